// The command history: its operations and position, repeats added once, the
// browsing of a command line with the text abandoned by Escape, and CSR_UP and
// CSR_DOWN on the program's command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command/history.h"
#include "command/pastebuf.h"
#include "screen/getstr.h"
#include "support/harness.h"

namespace {

using harness::cmd;
using harness::keys;
using harness::lit;
using harness::operator+;
using harness::rows;

class History_ : public ::testing::Test {
protected:
    // The history, the store and the kept prompt text start as a run starts: the
    // harness puts them back before each test.
    // The text after a step of the command history.
    static std::string step(int op, std::string_view text = "")
    {
        EXPECT_EQ(hist_mng(Cmd_hist, op, text), 0);
        return Cmd_hist.result;
    }
};

TEST_F(History_, OperationsAndPosition)
{
    EXPECT_EQ(step(HIST_OLDER, "i"), "");  // an empty history
    ASSERT_EQ(hist_mng(Cmd_hist, HIST_ADD, "a"), 0);
    ASSERT_EQ(hist_mng(Cmd_hist, HIST_ADD, "b"), 0);
    ASSERT_EQ(hist_mng(Cmd_hist, HIST_ADD, "b"), 0);  // a repeat of the last is not added
    EXPECT_EQ(Buf_cnt[BUF_CMDHIST], 2);
    EXPECT_EQ(step(HIST_OLDER, "i"), "b");
    EXPECT_EQ(step(HIST_OLDER), "a");
    EXPECT_EQ(step(HIST_OLDER), "");
    EXPECT_EQ(Cmd_hist.pos, 0);
    EXPECT_EQ(step(HIST_NEWER), "a");
    EXPECT_EQ(step(HIST_NEWER), "b");
    EXPECT_EQ(step(HIST_NEWER), "");
    EXPECT_EQ(Cmd_hist.pos, 3);
    // Behind the newest entry, the first look shows the newest.
    EXPECT_EQ(step(HIST_OLDER, "i"), "b");
    step(HIST_RESET);
    EXPECT_EQ(Cmd_hist.pos, 3);
    EXPECT_EQ(step(HIST_OLDER, "i"), "b");
    // An entry that is not the last added may come again.
    ASSERT_EQ(hist_mng(Cmd_hist, HIST_ADD, "a"), 0);
    EXPECT_EQ(Buf_cnt[BUF_CMDHIST], 3);
}

TEST_F(History_, BrowsingAndAccepting)
{
    for (const char *t : {"a", "b"})
        ASSERT_EQ(cmd_hist_accept(Hist_input{}, t), 0);
    Hist_input in;
    EXPECT_EQ(cmd_hist_browse(in, true), "b");
    EXPECT_EQ(cmd_hist_browse(in, true), "a");
    // The entry recalled and run unchanged is not added again; a changed one is.
    EXPECT_EQ(cmd_hist_accept(in, "a"), 0);
    EXPECT_EQ(Buf_cnt[BUF_CMDHIST], 2);
    EXPECT_EQ(cmd_hist_accept(in, "a2"), 0);
    EXPECT_EQ(Buf_cnt[BUF_CMDHIST], 3);
    EXPECT_EQ(cmd_hist_accept(Hist_input{}, "   "), 0);  // an empty line is no entry
    EXPECT_EQ(Buf_cnt[BUF_CMDHIST], 3);
    // A text abandoned with Escape comes back as newer than every entry.
    Esc_buff = "half";
    Esc_buff_flg = 1;
    cmd_hist_cancel();
    Hist_input next;
    EXPECT_EQ(cmd_hist_browse(next, true), "half");
    EXPECT_EQ(cmd_hist_browse(next, true), "a2");
    EXPECT_EQ(cmd_hist_browse(next, false), "half");
    EXPECT_EQ(cmd_hist_browse(next, false), "half");
    EXPECT_EQ(cmd_hist_browse(next, true), "a2");
    EXPECT_EQ(cmd_hist_browse(next, true), "b");
}

// The keys on the program's command line.
TEST(HistoryKeys, UpAndDownOnTheCommandLine)
{
    harness::Keys two = cmd("=a") + cmd("=b") + cmd("=b");
    auto prompt = [](const harness::Keys &k) {
        auto r = harness::edit({"text"}, k);
        return r.screen.text(24);
    };
    EXPECT_EQ(prompt(two + keys("F1", "Up")), "command: =b");
    EXPECT_EQ(prompt(two + keys("F1", "Up", "Up")), "command: =a");
    EXPECT_EQ(prompt(two + keys("F1", "Up", "Up", "Up")), "command:");  // =b came once
    EXPECT_EQ(prompt(two + keys("F1", "Up", "Up", "Up", "Down")), "command: =a");
    EXPECT_EQ(prompt(keys("F1", "Up")), "command:");
    // A recalled entry can be edited and run.
    auto r = harness::edit({"text"}, two + keys("F1", "Up", "Up", "Right", "Right", "BS", lit("c"), "Enter"));
    EXPECT_TRUE(rows(r.screen, 24, {"marked as 'c'"})) << r.screen.dump();
    // Running a recalled entry unchanged adds nothing: the position stays on it.
    harness::Keys again = two + keys("F1", "Up", "Up", "Enter");
    EXPECT_EQ(prompt(again + keys("F1", "Up")), "command: =a");
    EXPECT_EQ(prompt(again + keys("F1", "Up", "Up")), "command:");
    // Escape after typing keeps the text for the next command line.
    harness::Keys esc = two + keys("F1", lit("=z"), "Escape");
    EXPECT_EQ(prompt(esc + keys("F1", "Up")), "command: =z");
    EXPECT_EQ(prompt(esc + keys("F1", "Up", "Up")), "command: =b");
}

}  // namespace

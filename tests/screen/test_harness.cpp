// The screen-test harness itself: key scripts reach the key reader as typed, a
// used-up script ends the child with its screen, a hung child is killed, and the
// whole program runs with its arguments, working directory and mivo.ini.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <unistd.h>

#include "files/edinf.h"
#include "files/fatal.h"
#include "screen/console.h"
#include "screen/keydef.h"
#include "screen/message.h"
#include "support/harness.h"

namespace {

TEST(Harness, KeyNamesAndLiteralText)
{
    harness::Run r;
    r.keys = harness::keys("F1", "1,$d", "Enter", "Escape", harness::lit("F1"), "Ctrl-a", "\xe3\x81\x82");
    r.body = []() -> int {
        set_tty(0);
        for (;;)
            std::printf("%x ", getchr(1));
    };
    auto res = harness::run(r);
    EXPECT_EQ(res.status, harness::SCRIPT_END);
    EXPECT_FALSE(res.timed_out);
    // COMMAND, the typed text, Enter, Escape, "F1" as text, BOTOM_ADD, and the
    // UTF-8 character as its Shift-JIS code.
    EXPECT_EQ(res.out, "397e 31 2c 24 64 a 1b 46 31 1 82a0 ");
}

TEST(Harness, ScriptEndSendsTheScreenAndCursor)
{
    harness::Run r;
    r.keys = harness::keys("x");
    r.body = [] {
        set_tty(0);
        cls();
        display(2, 4, "drawn");
        reverse();
        display(0, 5, "rev");
        reverse_reset();
        move_csr(1, 6);
        getchr(0);
        getchr(0);  // the script is used up here
        std::printf("not reached\n");
        return 0;
    };
    auto res = harness::run(r);
    EXPECT_EQ(res.status, harness::SCRIPT_END);
    ASSERT_TRUE(res.have_screen);
    EXPECT_TRUE(harness::rows(res.screen, 5, {"         drawn", "       rev"}));
    EXPECT_TRUE(harness::reversed(res.screen, 6, 6, "..###."));
    EXPECT_EQ(res.screen.cur_row, 7);
    EXPECT_EQ(res.screen.cur_col, 9);
    // The same as one grid; a reverse cell, the cursor or a character elsewhere is a mismatch.
    EXPECT_TRUE(harness::grid(res.screen, 5, {"         drawn", "       «rev»", "        ‸"}));
    EXPECT_FALSE(harness::grid(res.screen, 5, {"         drawn", "       rev", "        ‸"}));
    EXPECT_FALSE(harness::grid(res.screen, 5, {"         drawn", "       «rev»", "       ‸"}));
    EXPECT_FALSE(harness::grid(res.screen, 5, {"         drawn", "       «rev»", ""}));
    EXPECT_FALSE(harness::grid(res.screen, 5, {"         drawn", "       «re»v", "        ‸"}));
    EXPECT_FALSE(harness::grid(res.screen, 5, {"        drawn", "       «rev»", "        ‸"}));
    EXPECT_EQ(res.out, "");
    // The terminal output was sent before the key was read.
    VtScreen term = harness::terminal(res, 25);
    EXPECT_EQ(term.row_text(5).substr(0, 14), "         drawn");
}

TEST(Harness, MismatchShowsTheScreenReadyToPaste)
{
    harness::Run r;
    r.body = [] {
        set_tty(0);
        cls();
        display(0, 0, "say \"hi\"");
        return 0;
    };
    auto res = harness::run(r);
    auto ok = harness::rows(res.screen, 1, {"something else"});
    ASSERT_FALSE(ok);
    std::string msg = ok.message();
    EXPECT_NE(msg.find("row 1: expected \"something else\", got \"       say \"hi\"\""), std::string::npos) << msg;
    EXPECT_NE(msg.find("    \"       say \\\"hi\\\"\",") , std::string::npos) << msg;
    EXPECT_NE(msg.find("cursor: row 1, column 16"), std::string::npos) << msg;
    auto region_fail = harness::region(res.screen, 1, 8, {"sax"});
    EXPECT_FALSE(region_fail);
    EXPECT_TRUE(harness::region(res.screen, 1, 8, {"say"}));
}

TEST(Harness, HungChildIsKilledAfterTheLimit)
{
    harness::Run r;
    r.limit = std::chrono::milliseconds(300);
    r.body = []() -> int {
        for (;;)
            pause();
    };
    auto res = harness::run(r);
    EXPECT_TRUE(res.timed_out);
    EXPECT_EQ(res.status, harness::TIMED_OUT);
    EXPECT_FALSE(res.have_screen);
}

TEST(Harness, ExitInsideTheProgramStillSendsTheScreen)
{
    harness::Run r;
    r.body = [] {
        set_tty(0);
        cls();
        display(0, 0, "before exit");
        std::exit(5);
        return 0;
    };
    auto res = harness::run(r);
    EXPECT_EQ(res.status, 5);
    ASSERT_TRUE(res.have_screen);
    EXPECT_TRUE(harness::rows(res.screen, 1, {"       before exit"}));
}

TEST(Harness, WholeProgramWithArgumentsFilesAndIni)
{
    harness::Run r;
    r.args = {"a.txt", "sub/b.txt"};
    r.files["a.txt"] = "alpha\r\nbeta\r\n";
    r.files["sub/b.txt"] = "beta\n";

    // The page and the status stay until the first key; the script ends there.
    auto res = harness::run(r);
    EXPECT_EQ(res.status, harness::SCRIPT_END) << res.err;
    EXPECT_TRUE(harness::rows(res.screen, 1, {"     1:alpha", "     2:beta", "     3:", ""}));
    EXPECT_TRUE(harness::rows(res.screen, 24, {"\"a.txt\" 3 lines"}));

    // Keys reach the edit loop: a quit ends the run with status 0.
    r.keys = harness::keys("Down", "F1", "Q", "Enter");
    res = harness::run(r);
    EXPECT_EQ(res.status, 0) << res.err << res.screen.dump();
    EXPECT_EQ(res.err, "");
    // The files are left as they were.
    EXPECT_EQ(res.files.size(), 2u);
    EXPECT_EQ(res.files["a.txt"], "alpha\r\nbeta\r\n");
    EXPECT_EQ(res.files["sub/b.txt"], "beta\n");

    // A missing file and the usage.
    r.args = {"a.txt", "missing.txt"};
    res = harness::run(r);
    EXPECT_EQ(res.status, 1);
    EXPECT_EQ(res.err, "\"missing.txt\": not found \n");
    r.args = {};
    res = harness::run(r);
    EXPECT_EQ(res.status, 1);
    EXPECT_EQ(res.out.substr(0, 12), "Usage: mivo ");

    // The run's own mivo.ini: a broken one stops the start.
    r.args = {"a.txt"};
    r.ini = "[KeyDefinition]\nNO_SUCH_FUNCTION = F1\n";
    res = harness::run(r);
    EXPECT_EQ(res.status, 1);
    EXPECT_NE(res.err, "");
}

TEST(Harness, ChildStartsFromAFreshState)
{
    // Whatever this process did before, the child starts as a run does.
    DATA_POS = 1;
    Scr_size = 10;
    Ins_mode = 2;
    Is_open_window = 1;
    Scr_mode_hook = nullptr;
    harness::Run r;
    r.body = [] {
        std::printf("%d %d %d %d %d\n", DATA_POS, Scr_size, Ins_mode, Is_open_window, Scr_mode_hook != nullptr);
        return 0;
    };
    auto res = harness::run(r);
    EXPECT_EQ(res.out, "8 23 0 0 1\n");
}

}  // namespace

// The buffer display b: the ruler, records with their numbers, pages and the keys
// that step through them, the refusals, the block form, and the text page drawn
// again afterwards; the same display with DISP as a way out (difference lines).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command/bufdisp.h"
#include "command/params.h"
#include "command/pastebuf.h"
#include "files/edinf.h"
#include "files/fatal.h"
#include "screen/console.h"
#include "screen/message.h"
#include "screen/render.h"
#include "support/harness.h"

namespace {

using harness::cmd;
using harness::keys;
using harness::operator+;
using harness::rows;

const std::string Ruler =
    "  line ....:....1....:....2....:....3....:....4....:....5....:....6....:....7....:....8.";

// Runs the program on t.txt holding the lines, with the keys.
harness::Result run(const std::vector<std::string> &lines, const harness::Keys &k)
{
    return harness::edit(lines, k);
}

TEST(BufDisp, UserBufferPageAndBack)
{
    auto r = run({"one", "\ttwo", "three"}, cmd("1,2y >>3") + cmd("3,3y >>3") + cmd("b 3"));
    EXPECT_TRUE(rows(r.screen, 1, {Ruler.substr(0, 79), "     1:one", "     2:        two", "     3:three", ""}))
        << r.screen.dump();
    EXPECT_TRUE(rows(r.screen, 24, {"page (p/n/q):"})) << r.screen.dump();
    EXPECT_TRUE(harness::cursor_at(r, 23, 7));  // the key is read at column 15
    // Keys other than n, p, q are ignored; q draws the text page again.
    r = run({"one", "\ttwo", "three"}, cmd("1,2y >>3") + cmd("b 3") + keys("x", "q"));
    EXPECT_TRUE(rows(r.screen, 1, {"     1:one", "     2:        two", "     3:three", ""})) << r.screen.dump();
    EXPECT_TRUE(rows(r.screen, 24, {""})) << r.screen.dump();
    // b and b 0 show the common buffer.
    r = run({"one", "two"}, cmd("2,2y") + cmd("b"));
    EXPECT_TRUE(rows(r.screen, 2, {"     1:two", ""})) << r.screen.dump();
    r = run({"one", "two"}, cmd("1,1y") + cmd("b 0"));
    EXPECT_TRUE(rows(r.screen, 2, {"     1:one", ""})) << r.screen.dump();
}

TEST(BufDisp, Refusals)
{
    struct Case {
        std::string command;
        std::string message;
    };
    for (const Case &c : std::vector<Case>{
             {"b", "buffer is empty"},
             {"b 4", "buffer is empty"},
             {"b -t", "buffer is empty"},  // no tags are kept yet: an empty list
             {"b -x", "\"-x\": invalid parameter"},
             {"b 21", "\"21\": invalid buffer No."},
         }) {
        auto r = run({"text"}, cmd(c.command));
        EXPECT_TRUE(rows(r.screen, 24, {c.message})) << c.command << r.screen.dump();
        EXPECT_TRUE(rows(r.screen, 1, {"     1:text"})) << c.command << r.screen.dump();
    }
}

TEST(BufDisp, PagesOfLongRecords)
{
    // 30 records of 100 bytes, two rows each: 11 records a page, never on the message line.
    std::vector<std::string> lines;
    for (int i = 1; i <= 30; ++i)
        lines.push_back(std::string(i < 10 ? 1 : 0, '0') + std::to_string(i) + std::string(98, 'x'));
    harness::Keys shown = cmd("1,30y 1") + cmd("b 1");
    auto row_of = [](int rec) { return "    " + std::string(rec < 10 ? 1 : 0, ' ') + std::to_string(rec) + ":"; };
    auto first_on = [&](const harness::Result &r) {
        std::string t = r.screen.text(2);
        return t.substr(0, 7);
    };
    auto r = run(lines, shown);
    EXPECT_EQ(first_on(r), row_of(1)) << r.screen.dump();
    EXPECT_EQ(r.screen.text(22).substr(0, 7), row_of(11)) << r.screen.dump();
    EXPECT_EQ(r.screen.text(23), "      :" + std::string(28, 'x')) << r.screen.dump();
    EXPECT_TRUE(rows(r.screen, 24, {"page (p/n/q):"}));
    EXPECT_EQ(first_on(run(lines, shown + keys("p"))), row_of(1));  // the first page stays
    EXPECT_EQ(first_on(run(lines, shown + keys("n"))), row_of(12));
    EXPECT_EQ(first_on(run(lines, shown + keys("PageUp"))), row_of(12));  // NEXT_PAGE
    EXPECT_EQ(first_on(run(lines, shown + keys("n", "N"))), row_of(23));
    r = run(lines, shown + keys("n", "n", "n"));  // the last page stays
    EXPECT_EQ(first_on(r), row_of(23));
    EXPECT_EQ(r.screen.text(16).substr(0, 7), row_of(30)) << r.screen.dump();
    EXPECT_EQ(r.screen.text(18), "") << r.screen.dump();
    EXPECT_EQ(first_on(run(lines, shown + keys("n", "n", "p"))), row_of(12));
    EXPECT_EQ(first_on(run(lines, shown + keys("n", "PageDown"))), row_of(1));  // PREV_PAGE
}

// A block in the common buffer: only its columns, each record read behind the
// block column so that its TABs take the columns they took in the text.
TEST(BufDisp, BlockForm)
{
    auto show = [](int origin) {
        harness::Run r;
        r.files["t.txt"] = "text\n";
        r.body = [origin] {
            if (harness::open_screen({"t.txt"}) != 0)
                return 2;
            del_buff(BUF_COMMON);
            put_buff(BUF_COMMON, "ab\tcd");
            put_buff(BUF_COMMON, "abcdefghij");
            put_buff(BUF_COMMON, "");
            set_buf_info(BUF_COMMON, 3, 6, origin);
            past_kind = PAST_BLOCK;
            cmd_set(Cmd.string, "-b");
            std::string line;
            int colm = 3;
            Cmd_env env{"t.txt", line, 0, colm, 1};
            return b_cmd(env) == 0 ? 0 : 3;
        };
        r.keys = {};
        return harness::run(r);
    };
    // Read behind 3 blanks, the TAB of "ab\tcd" runs to column 8: columns 3 to 8.
    auto r = show(BLK_FROM_REMOVE);
    EXPECT_TRUE(rows(r.screen, 2, {"     1:ab   c", "     2:abcdef", "     3:", ""})) << r.screen.dump();
    // A block cut by x is shown as it was kept.
    r = show(BLK_FROM_X);
    EXPECT_TRUE(rows(r.screen, 2, {"     1:ab      cd", "     2:abcdefghij", "     3:", ""})) << r.screen.dump();
}

// After x the common buffer holds the pieces x cut, which b -b shows as they are.
TEST(BufDisp, BlockCutByX)
{
    auto r = run({"ab\tcdefg", "abcdefghij", "a"}, cmd("2,4x 1,3") + cmd("b -b"));
    EXPECT_TRUE(rows(r.screen, 2, {"     1:b", "     2:bcd", "     3:", ""})) << r.screen.dump();
}

// The difference lines: the edit loop asks for them with the byte 0x01; DISP leaves.
TEST(BufDisp, DifferenceLinesLeaveWithDisp)
{
    harness::Run r;
    r.files["t.txt"] = "text\n";
    r.body = [] {
        if (harness::open_screen({"t.txt"}) != 0)
            return 2;
        put_buff(BUF_DIFF, "< old");
        put_buff(BUF_DIFF, "> new");
        cmd_set(Cmd.string, BDISP_DIFF);
        std::string line;
        int colm = 0;
        Cmd_env env{"t.txt", line, 0, colm, 1};
        int rc = b_cmd(env);
        message(1, msgf("left %d", rc));
        return 0;
    };
    r.keys = keys("F10");  // DISP
    auto res = harness::run(r);
    EXPECT_EQ(res.status, 0) << res.err;
    EXPECT_TRUE(rows(res.screen, 1, {"     1:text"})) << res.screen.dump();
    EXPECT_TRUE(rows(res.screen, 24, {"left 0"})) << res.screen.dump();
    r.keys = {};
    res = harness::run(r);
    EXPECT_TRUE(rows(res.screen, 2, {"     1:< old", "     2:> new"})) << res.screen.dump();
}

}  // namespace

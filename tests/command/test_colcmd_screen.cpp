// Where the column and block commands leave the view: the rows drawn after a line
// changed its row count, the block paste, and RETRIEVE of far lines, on the
// scripted console.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <functional>
#include <string>

#include "command/colcmd.h"
#include "command/interp.h"
#include "command/pastebuf.h"
#include "files/edinf.h"
#include "files/fatal.h"
#include "screen/console.h"
#include "screen/cursor.h"
#include "screen/message.h"
#include "screen/render.h"
#include "store/linestore.h"
#include "store/lines.h"
#include "support/harness.h"

namespace {

using harness::rows;

// "line 1" ... "line n" without a line end after the last one.
std::string numbered(int n) { return harness::text_of(harness::numbered(n, "line ")); }

// Opens file.txt holding text, runs act, and prints "top T csr R,C".
harness::Result after(const std::string &text, std::function<void()> act)
{
    // The cursor position is printed after act has run and is found through res.out, so a test can
    // check it apart from the rows in res.screen.
    return harness::on_page(text, [act] {
        act();
        std::printf("top %d csr %d,%d\n", Top_line, Csr_line, Csr_colm);
    });
}

// Runs a command line with the cursor on line lno at display byte pos.
void command(const char *text, int lno, int pos)
{
    std::array<char, DISP_SIZE> d{};
    get_data1(bf_getno(BF_FIRSTLINE, lno - 1), d);
    std::string line = d.data();
    int blk = 0;
    Cmd_env env{"file.txt", line, pos, blk, lno};
    cmd_line(text, env);
}

// Puts rows into the common buffer as a block with the flags.
void block(std::initializer_list<const char *> rows, int flags)
{
    // Emptying the buffer first keeps rows of an earlier block out of this one.
    del_buff(BUF_COMMON);
    for (const char *r : rows)
        put_buff(BUF_COMMON, r);
    // blk_paste takes neither the kind nor the flags as an argument, so block() has to run before
    // it.
    past_kind = PAST_BLOCK;
    past_flags = flags;
}

TEST(ColCmdScreen, ThreeRowBlockIntoTheMiddleOfALine)
{
    auto res = after("abcdef\n" + numbered(10), [] {
        block({"r1", "r2", "r3"}, PAST_MULTI | PAST_EOL);
        blk_paste(1, 3, 0, LC_TYPED);
    });
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_TRUE(rows(res.screen, 1, {"     1:abcr1", "     2:r2", "     3:r3", "     4:def", "     5:line 1"}))
        << res.screen.dump();
    EXPECT_NE(res.out.find("top 1 csr 0,3"), std::string::npos) << res.out;
}

TEST(ColCmdScreen, OneRowBlockRedrawsItsLineAndALongerOneTheRowsBelow)
{
    auto res = after(numbered(5), [] {
        block({"XY"}, PAST_SINGLE);
        Csr_line = 2;
        blk_paste(3, 2, 0, LC_SCREEN);
    });
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_TRUE(rows(res.screen, 2, {"     2:line 2", "     3:liXYne 3", "     4:line 4"})) << res.screen.dump();
    EXPECT_NE(res.out.find("top 1 csr 2,2"), std::string::npos) << res.out;
    res = after(numbered(5), [] {
        block({"0123456789012345678901234567890123456789012345678901234567890123456789"}, PAST_SINGLE);
        blk_paste(2, 6, 0, LC_SCREEN);
    });
    std::string digits;
    for (int i = 0; i < 7; ++i)
        digits += "0123456789";
    EXPECT_TRUE(rows(res.screen, 2, {"     2:line 2" + digits.substr(0, 66), "      :6789", "     3:line 3"}))
        << res.screen.dump();
}

TEST(ColCmdScreen, WholeRowsBeforeALineAndTheirRetrieve)
{
    auto res = after(numbered(10), [] {
        block({"r1", "r2"}, PAST_MULTI);
        blk_paste(3, 0, 0, LC_TYPED);
    });
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_TRUE(rows(res.screen, 2, {"     2:line 2", "     3:r1", "     4:r2", "     5:line 3"})) << res.screen.dump();
    // Ten lines and two pasted ones end at 12; the empty string checks that nothing is drawn
    // below.
    EXPECT_TRUE(rows(res.screen, 12, {"    12:line 10", ""})) << res.screen.dump();
    EXPECT_NE(res.out.find("top 1 csr 2,0"), std::string::npos) << res.out;
    res = after(numbered(10), [] {
        block({"r1", "r2"}, PAST_MULTI);
        blk_paste(3, 0, 0, LC_TYPED);
        blkpaste_restore();
    });
    EXPECT_TRUE(rows(res.screen, 2, {"     2:line 2", "     3:line 3", "     4:line 4"})) << res.screen.dump();
    EXPECT_TRUE(rows(res.screen, 10, {"    10:line 10", ""})) << res.screen.dump();
}

TEST(ColCmdScreen, ALineThatLosesRowsPullsTheRowsBelowUp)
{
    auto res = after("short\n" + std::string(100, 'a') + "\nnext\nlast", [] { command("1,80x 2:1", 1, 0); });
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_TRUE(rows(res.screen, 1, {"     1:short", "     2:" + std::string(20, 'a'), "     3:next", "     4:last", ""}))
        << res.screen.dump();
    EXPECT_NE(res.out.find("top 1 csr 1,0"), std::string::npos) << res.out;
}

TEST(ColCmdScreen, RetrieveOfFarLinesShowsTheFirstOfThem)
{
    auto res = after(numbered(300), [] {
        command("2x 150:3", 1, 0);
        gotoline(1, 1, 1);
        lastchg_restore();
    });
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_TRUE(rows(res.screen, 12, {"   150:line 150", "   151:line 151", "   152:line 152"})) << res.screen.dump();
    EXPECT_NE(res.out.find("top 139 csr 11,0"), std::string::npos) << res.out;
}

}  // namespace

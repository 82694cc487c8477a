// Where the line commands leave the view: the page drawn after a deletion or an
// insertion, the cursor, and the screen-line table, on the scripted console.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "command/linecmd.h"
#include "command/pastebuf.h"
#include "files/edinf.h"
#include "files/fatal.h"
#include "screen/console.h"
#include "screen/message.h"
#include "screen/render.h"
#include "store/linestore.h"
#include "store/lines.h"
#include "support/harness.h"

namespace {

using harness::rows;

// The screen-line table as letters per row: N no line, T first row, C continuation, L last row.
std::string linf_text()
{
    std::string s;
    // Walks the whole table, Scr_size rows, so rows without a line also appear in the result and a
    // test can check that what lies below the text was cleared.
    for (int r = 0; r < Scr_size; ++r) {
        const Linf_rec &l = Linf.at(static_cast<std::size_t>(r));
        std::string t;
        if (l.flags & LINF_NOLINE)
            t = "N";
        // The flags are tested one by one, not as alternatives, because a row can carry several: a
        // line that fits in one row is both first and last and gives "TL".
        if (l.flags & LINF_TOP)
            t += "T";
        if (l.flags & LINF_CONT)
            t += "C";
        if (l.flags & LINF_LAST)
            t += "L";
        s += (r ? " " : "") + t;
    }
    return s;
}

// "line 1" ... "line n" without a line end after the last one.
std::string numbered(int n) { return harness::text_of(harness::numbered(n, "line ")); }

// Opens file.txt holding text on the first page, runs act, and prints the page
// state: "linf ...", then "top T data D csr R,C next N".
harness::Result after(const std::string &text, std::function<void()> act)
{
    return harness::on_page(text, [act] {
        act();
        // The globals are printed inside the callback, right after act, so the tests can find them
        // as text in res.out. Csr_line counts rows from 0, while rows() counts them from 1.
        std::printf("linf %s\ntop %d data %d csr %d,%d next %d\n", linf_text().c_str(), Top_line, Data_num,
                    Csr_line, Csr_colm, Next_no);
    });
}

// "T" "L" or "TL" n times, joined by blanks.
std::string repeat(const std::string &t, int n)
{
    std::string s;
    for (int i = 0; i < n; i++)
        s += (i ? " " : "") + t;
    return s;
}

TEST(LineCmdScreen, DeleteInTheMiddleRedrawsFromItsRow)
{
    auto res = after(numbered(40), [] { del_lines(5, 7, LC_TYPED); });
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_TRUE(rows(res.screen, 4, {"     4:line 4", "     5:line 8", "     6:line 9"}));
    EXPECT_TRUE(rows(res.screen, 23, {"    23:line 26"}));
    EXPECT_NE(res.out.find("linf " + repeat("TL", 23)), std::string::npos) << res.out;
    EXPECT_NE(res.out.find("top 1 data 23 csr 4,0"), std::string::npos) << res.out;
}

TEST(LineCmdScreen, DeleteToTheEndClearsTheRowsBelow)
{
    auto res = after(numbered(10), [] { del_lines(8, 10, LC_TYPED); });
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_TRUE(rows(res.screen, 6, {"     6:line 6", "     7:line 7", "", "", ""}));
    EXPECT_NE(res.out.find("linf " + repeat("TL", 7) + " " + repeat("N", 16)), std::string::npos) << res.out;
    EXPECT_NE(res.out.find("top 1 data 7 csr 6,0 next -1"), std::string::npos) << res.out;
}

TEST(LineCmdScreen, DeleteToTheEndFromTheTopLineShowsTheLineBefore)
{
    auto res = after(numbered(30), [] {
        Top_line = 25;
        display_page(bf_getno(BF_FIRSTLINE, 24), 0);
        del_lines(25, 30, LC_TYPED);
    });
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_TRUE(rows(res.screen, 1, {"    24:line 24", ""}));
    EXPECT_NE(res.out.find("top 24 data 1 csr 0,0 next -1"), std::string::npos) << res.out;
}

TEST(LineCmdScreen, DeletingEveryLineShowsOneEmptyLine)
{
    auto res = after(numbered(10), [] { del_lines(1, 10, LC_TYPED); });
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_TRUE(rows(res.screen, 1, {"     1:", "", ""}));
    EXPECT_NE(res.out.find("linf TL " + repeat("N", 22)), std::string::npos) << res.out;
    EXPECT_NE(res.out.find("top 1 data 1 csr 0,0 next -1"), std::string::npos) << res.out;
}

TEST(LineCmdScreen, DeleteBelowTheScreenKeepsTheView)
{
    auto res = after(numbered(40), [] { del_lines(24, 40, LC_TYPED); });
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_TRUE(rows(res.screen, 23, {"    23:line 23"}));
    EXPECT_NE(res.out.find("top 1 data 23 csr 0,0 next -1"), std::string::npos) << res.out;
}

TEST(LineCmdScreen, PasteOnTheScreenRedrawsFromTheFirstLine)
{
    auto res = after(numbered(10), [] {
        put_buff(1, "x");
        put_buff(1, "y");
        paste_lines(3, 1, LC_TYPED);
    });
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_TRUE(rows(res.screen, 1, {"     1:line 1", "     2:line 2", "     3:x", "     4:y", "     5:line 3"}));
    EXPECT_TRUE(rows(res.screen, 12, {"    12:line 10", ""}));
    EXPECT_TRUE(rows(res.screen, 24, {"2 lines pasted"}));
    EXPECT_NE(res.out.find("top 1 data 12 csr 2,0 next -1"), std::string::npos) << res.out;
}

TEST(LineCmdScreen, PasteOffTheScreenMovesTheView)
{
    auto res = after(numbered(100), [] {
        put_buff(1, "x");
        paste_lines(60, 1, LC_TYPED);
    });
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_TRUE(rows(res.screen, 11, {"    59:line 59", "    60:x", "    61:line 60"}));
    EXPECT_NE(res.out.find("top 49 data 23 csr 11,0"), std::string::npos) << res.out;
}

TEST(LineCmdScreen, ALongLinePastedAtTheBottomIsScrolledIntoView)
{
    auto res = after(numbered(30), [] {
        put_buff(1, std::string(150, 'w'));
        paste_lines(23, 1, LC_TYPED);
    });
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_TRUE(rows(res.screen, 20, {"    22:line 22", "    23:" + std::string(72, 'w'), "      :" + std::string(72, 'w'),
                                      "      :" + std::string(6, 'w')}));
    EXPECT_NE(res.out.find("top 3 data 21 csr 20,0"), std::string::npos) << res.out;
}

TEST(LineCmdScreen, ReplacingByOneLineOfTheSameRowsRedrawsItInPlace)
{
    auto res = after(numbered(10), [] {
        Csr_line = 4;
        std::int32_t id = replace_line(1, 1, 5, LC_TYPED, {});
        // The row's table entry must carry the id that replace_line returned, even though only
        // this row needed redrawing.
        std::printf("same id %d\n", Linf[4].id == id ? 1 : 0);
    });
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_TRUE(rows(res.screen, 4, {"     4:line 4", "     5:line 1", "     6:line 6"}));
    EXPECT_NE(res.out.find("same id 1"), std::string::npos) << res.out;
    EXPECT_NE(res.out.find("csr 4,0"), std::string::npos) << res.out;
}

TEST(LineCmdScreen, ReplacingByAShorterLineTakesTheCursorToItsEnd)
{
    std::string text = numbered(4) + "\n" + std::string(100, 'v') + "\nlast";
    auto res = after(text, [] {
        Csr_line = 5;  // the second row of line 5
        Csr_colm = 10;
        replace_line(2, 2, 5, LC_TYPED, {});
    });
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_TRUE(rows(res.screen, 5, {"     5:line 2", "     6:last", ""}));
    EXPECT_NE(res.out.find("csr 4,5"), std::string::npos) << res.out;
}

TEST(LineCmdScreen, RetrieveOfAReplacedLineRedrawsTheRowsBelowWhenItsRowsChange)
{
    std::string text = std::string(100, 'v') + "\n" + numbered(10);
    auto res = after(text, [] {
        replace_line(1, 1, 5, LC_TYPED, {});  // line 5 becomes two rows long
        replace_line(0, 0, 0, LC_RETRIEVE, {});
    });
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_TRUE(rows(res.screen, 6, {"     5:line 4", "     6:line 5", "     7:line 6"}));
}

TEST(LineCmdScreen, MoveShowsTheMovedLines)
{
    auto res = after(numbered(100), [] { move_lines(3, 4, 80, LC_TYPED); });
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_TRUE(rows(res.screen, 11, {"    77:line 79", "    78:line 3", "    79:line 4", "    80:line 80"}));
    EXPECT_NE(res.out.find("csr 11,0"), std::string::npos) << res.out;
}

}  // namespace

// The edit loop and cursor movement run as the program runs them, with scripted
// keys: the remembered column, movement over double-byte characters and fillers,
// page keys, gotoline, the position report, the insert steps, control codes and
// the quit commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/edinf.h"
#include "files/fatal.h"
#include "screen/console.h"
#include "screen/cursor.h"
#include "screen/editloop.h"
#include "screen/message.h"
#include "store/lines.h"
#include "support/harness.h"
#include "support/sjis_samples.h"

namespace {

using harness::cmd;
using harness::cursor_at;
using harness::edit;
using harness::keys;
using harness::numbered;
using harness::operator+;
using harness::rows;
using harness::text_of;
using harness::times;

const std::string Aa = AA_KANJI;  // a double-byte character (Shift-JIS)

TEST(EditLoop, StatusStaysUntilTheFirstKeyWhichIsCarriedOut)
{
    auto r = edit(numbered(3), {});
    EXPECT_TRUE(rows(r.screen, 24, {"\"t.txt\" 3 lines"}));
    EXPECT_TRUE(cursor_at(r, 0, 0));
    r = edit(numbered(3), keys("CSR_DOWN"));
    EXPECT_TRUE(rows(r.screen, 24, {""}));
    EXPECT_TRUE(cursor_at(r, 1, 0));
}

TEST(Cursor, RememberedColumnOverShortAndLongLines)
{
    std::string long40(40, 'x');
    std::string kanji_at_29 = std::string(29, 'y') + Aa + "zz";  // a double-byte character on columns 29-30
    auto lines = std::vector<std::string>{"abc", long40, "abc", kanji_at_29, long40};
    auto k = times(30, "CSR_RIGHT");
    EXPECT_TRUE(cursor_at(edit(lines, k), 0, 30));  // beyond the end of a short line
    EXPECT_TRUE(cursor_at(edit(lines, k + times(1, "CSR_DOWN")), 1, 30));
    EXPECT_TRUE(cursor_at(edit(lines, k + times(2, "CSR_DOWN")), 2, 30));
    EXPECT_TRUE(cursor_at(edit(lines, k + times(3, "CSR_DOWN")), 3, 29));  // off the second byte
    EXPECT_TRUE(cursor_at(edit(lines, k + times(4, "CSR_DOWN")), 4, 30));
    // Any other key takes the cursor's column as the new one to keep.
    EXPECT_TRUE(cursor_at(edit(lines, k + times(3, "CSR_DOWN") + keys("CSR_LEFT", "CSR_DOWN")), 4, 28));
    EXPECT_TRUE(cursor_at(edit(lines, k + times(4, "CSR_DOWN") + times(4, "CSR_UP")), 0, 30));
}

TEST(Cursor, RightAndLeftOverDoubleByteCharactersAndFillers)
{
    // 71 letters, then a double-byte character pushed to the next row by a filler.
    std::string line = std::string(71, 'a') + Aa + "b";
    auto lines = std::vector<std::string>{"x" + Aa + "y", line, "c"};
    EXPECT_TRUE(cursor_at(edit(lines, keys("CSR_RIGHT")), 0, 1));
    EXPECT_TRUE(cursor_at(edit(lines, keys("CSR_RIGHT", "CSR_RIGHT")), 0, 3));  // two columns at once
    EXPECT_TRUE(cursor_at(edit(lines, keys("CSR_RIGHT", "CSR_RIGHT", "CSR_LEFT")), 0, 1));
    auto to70 = keys("CSR_DOWN") + times(70, "CSR_RIGHT");
    auto r = edit(lines, to70);
    EXPECT_TRUE(cursor_at(r, 1, 70));
    EXPECT_TRUE(rows(r.screen, 2, {"     2:" + std::string(71, 'a') + "-", "      :亜b"}));
    EXPECT_TRUE(cursor_at(edit(lines, to70 + keys("CSR_RIGHT")), 2, 0));  // over the filler
    EXPECT_TRUE(cursor_at(edit(lines, to70 + keys("CSR_RIGHT", "CSR_LEFT")), 1, 70));
    EXPECT_TRUE(cursor_at(edit(lines, to70 + keys("CSR_RIGHT", "CSR_RIGHT")), 2, 2));
    // The last row of a line ends at the last column: the bell, nothing moves.
    r = edit({"abc"}, times(75, "CSR_RIGHT"));
    EXPECT_TRUE(cursor_at(r, 0, 71));
    EXPECT_NE(r.term_out.find('\a'), std::string::npos);
    EXPECT_TRUE(cursor_at(edit(lines, keys("CSR_LEFT")), 0, 0));
}

// A row that ends with a filler before a double-byte character: a move up onto
// the filler lands left of it; a move down onto it goes on to the next row.
TEST(Cursor, VerticalMovesOntoAFiller)
{
    auto lines = std::vector<std::string>{std::string(72, 'c'), "x", "x", "x",
                                          std::string(71, 'a') + Aa + std::string(80, 'b'), "y"};
    auto to_filler = keys("End") + times(4, "CSR_DOWN");  // column 71, then down to line 5's filler
    struct Case {
        harness::Keys k;
        int row, col;
    } cases[] = {
        {keys("End"), 0, 71},
        {to_filler, 5, 0},                                   // down: the next row of line 5
        {to_filler + keys("CSR_UP"), 4, 70},                 // up from there: left of the filler
        {to_filler + times(2, "CSR_UP"), 3, 71},             // and on up to the line above
        {to_filler + keys("CSR_UP", "CSR_DOWN", "CSR_UP"), 4, 70},
        {to_filler + keys("CSR_DOWN", "CSR_UP", "CSR_UP"), 4, 70},
    };
    for (const Case &c : cases)
        EXPECT_TRUE(cursor_at(edit(lines, c.k), c.row, c.col));

    // CSR_TOP_L onto a filler on the top row.
    harness::Run run;
    run.args = {"t.txt"};
    run.files = {{"t.txt", text_of({std::string(71, 'a') + Aa, std::string(144, 'z')})}};
    run.ini = "[KeyDefinition]\nCSR_TOP_L=Ctrl-e\n";
    run.keys = keys("CSR_DOWN", "CSR_DOWN", "End", "Ctrl-e");
    EXPECT_TRUE(cursor_at(harness::run(run), 0, 70));
}

TEST(Cursor, NextPageWithALongLineAtTheBottom)
{
    auto lines = numbered(22);
    lines.push_back(std::string(150, 'w'));  // three rows, the first on the bottom row
    lines.push_back("after");
    auto r = edit(lines, keys("PageUp"));  // NEXT_PAGE
    EXPECT_TRUE(rows(r.screen, 1, {"    23:" + std::string(72, 'w'), "      :" + std::string(72, 'w'),
                                   "      :wwwwww", "    24:after", ""}));
    EXPECT_TRUE(cursor_at(r, 0, 0));
    r = edit(lines, keys("PageUp", "PageDown"));  // PREV_PAGE back
    EXPECT_TRUE(rows(r.screen, 1, {"     1:L1"}));
    EXPECT_TRUE(rows(r.screen, 23, {"    23:" + std::string(72, 'w')}));
    // At the end of the text NEXT_PAGE only rings.
    r = edit(numbered(5), keys("PageUp"));
    EXPECT_TRUE(rows(r.screen, 1, {"     1:L1"}));
    EXPECT_NE(r.term_out.find('\a'), std::string::npos);
}

TEST(Cursor, DownAtTheBottomScrollsInTheHiddenRowsOfALongLine)
{
    auto lines = numbered(22);
    lines.push_back(std::string(150, 'w'));
    lines.push_back("after");
    auto r = edit(lines, times(23, "CSR_DOWN"));
    // The long line's hidden rows come in: the text moves up by two rows and the
    // cursor goes to the line's second row.
    EXPECT_TRUE(rows(r.screen, 1, {"     3:L3"}));
    EXPECT_TRUE(rows(r.screen, 21, {"    23:" + std::string(72, 'w'), "      :" + std::string(72, 'w'),
                                    "      :wwwwww"}));
    EXPECT_TRUE(cursor_at(r, 21, 0));
    // One more brings in the next line.
    r = edit(lines, times(25, "CSR_DOWN"));
    EXPECT_TRUE(rows(r.screen, 1, {"     4:L4"}));
    EXPECT_TRUE(rows(r.screen, 23, {"    24:after"}));
    EXPECT_TRUE(cursor_at(r, 22, 0));
}

// Runs gotoline calls in the child on a file of n short lines and reports the page.
harness::Result goto_lines(int n, std::vector<int> targets)
{
    harness::Run r;
    r.files = {{"t.txt", text_of(numbered(n))}};
    r.body = [targets] {
        if (harness::load_files({"t.txt"}) != 0)
            return 2;
        set_tty(0);
        cls();
        Is_open_window = 1;
        for (int t : targets)
            gotoline(t, 0, 1);
        move_csr(Csr_colm, Csr_line);
        return 0;
    };
    return harness::run(r);
}

TEST(Cursor, GotolineScrollsNearLinesAndRecentresFarOnes)
{
    auto r = goto_lines(200, {1, 28});  // five lines below the screen: scrolled in
    EXPECT_TRUE(rows(r.screen, 1, {"     6:L6"}));
    EXPECT_TRUE(rows(r.screen, 23, {"    28:L28"}));
    EXPECT_TRUE(cursor_at(r, 22, 0));
    r = goto_lines(200, {1, 128});  // far away: the line on row 11
    EXPECT_TRUE(rows(r.screen, 1, {"   117:L117"}));
    EXPECT_TRUE(rows(r.screen, 12, {"   128:L128"}));
    EXPECT_TRUE(cursor_at(r, 11, 0));
    r = goto_lines(200, {128, 120});  // on the screen: only the cursor moves
    EXPECT_TRUE(rows(r.screen, 1, {"   117:L117"}));
    EXPECT_TRUE(cursor_at(r, 3, 0));
    r = goto_lines(200, {128, 110});  // seven lines above: scrolled in
    EXPECT_TRUE(rows(r.screen, 1, {"   110:L110"}));
    EXPECT_TRUE(cursor_at(r, 0, 0));
    r = goto_lines(200, {1, 500});  // past the end: the last line
    EXPECT_TRUE(rows(r.screen, 12, {"   200:L200", ""}));
    EXPECT_TRUE(cursor_at(r, 11, 0));
}

TEST(Cursor, PositionReport)
{
    auto lines = std::vector<std::string>{"\tabc", "x" + Aa + "yz"};
    auto r = edit(lines, keys("TAB", "CSR_RIGHT", "F9"));  // on b, the third character
    EXPECT_TRUE(rows(r.screen, 24, {"\"t.txt\": column = 10, data column = 3"}));
    // A filler is no column; a double-byte character is two.
    lines = {std::string(71, 'a') + Aa + "b"};
    r = edit(lines, times(71, "CSR_RIGHT") + keys("F9"));  // on the double-byte character
    EXPECT_TRUE(rows(r.screen, 24, {"\"t.txt\": column = 72, data column = 72"}));
    r = edit(lines, times(72, "CSR_RIGHT") + keys("F9"));  // on the b after it
    EXPECT_TRUE(rows(r.screen, 24, {"\"t.txt\": column = 74, data column = 74"}));
}

TEST(Cursor, TabStopsAndLineEnds)
{
    auto lines = std::vector<std::string>{"abcdefghijk", "L2"};
    EXPECT_TRUE(cursor_at(edit(lines, keys("TAB")), 0, 8));
    EXPECT_TRUE(cursor_at(edit(lines, keys("TAB", "TAB", "BACKTAB")), 0, 8));
    EXPECT_TRUE(cursor_at(edit(lines, keys("End")), 0, 10));
    EXPECT_TRUE(cursor_at(edit(lines, keys("End", "Home")), 0, 0));
    EXPECT_TRUE(cursor_at(edit(lines, keys("TAB", "Enter")), 1, 0));  // CR: the next line
    // Eight stops fit the row; the ninth would pass its end.
    auto r = edit(lines, times(10, "TAB"));
    EXPECT_TRUE(cursor_at(r, 0, 64));
    EXPECT_NE(r.term_out.find('\a'), std::string::npos);
}

TEST(EditLoop, InsertSteps)
{
    auto lines = std::vector<std::string>{"abc"};
    auto r = edit(lines, keys("Insert"));
    EXPECT_TRUE(rows(r.screen, 24, {"insert"}));
    EXPECT_TRUE(harness::reversed(r.screen, 24, 1, "######."));
    r = edit(lines, keys("Insert", "CSR_RIGHT"));
    EXPECT_TRUE(rows(r.screen, 24, {""}));
    r = edit(lines, keys("Insert", "Insert"));
    EXPECT_TRUE(rows(r.screen, 24, {"insert mode"}));
    r = edit(lines, keys("Insert", "Insert", "CSR_RIGHT", "CSR_DOWN"));
    EXPECT_TRUE(rows(r.screen, 24, {"insert mode"}));
    r = edit(lines, keys("Insert", "Insert", "Insert"));
    EXPECT_TRUE(rows(r.screen, 24, {""}));
    r = edit(lines, keys("Insert", "Insert", "Insert", "Insert"));
    EXPECT_TRUE(rows(r.screen, 24, {"insert"}));
    r = edit(lines, keys("Insert", "Insert", "CSR_RIGHT", "Insert"));  // not right after: back to overwrite
    EXPECT_TRUE(rows(r.screen, 24, {""}));
    r = edit(lines, keys("Insert", "Insert", "Escape"));
    EXPECT_TRUE(rows(r.screen, 24, {""}));
}

TEST(EditLoop, ControlCodeMessage)
{
    auto lines = std::vector<std::string>{"a\x01" "b\x17\tc\x7f", "\tx"};
    auto r = edit(lines, keys("CSR_RIGHT"));
    EXPECT_TRUE(rows(r.screen, 24, {"code:01(SOH)"}));
    r = edit(lines, keys("CSR_RIGHT", "CSR_RIGHT", "CSR_RIGHT"));
    EXPECT_TRUE(rows(r.screen, 24, {"code:17(STB)"}));
    r = edit(lines, keys("TAB", "CSR_RIGHT"));
    EXPECT_TRUE(rows(r.screen, 24, {"code:7f"}));
    r = edit(lines, keys("CSR_DOWN"));  // on a TAB
    EXPECT_TRUE(rows(r.screen, 24, {""}));
    EXPECT_EQ(code_message("a\x01" "b\x17\x09\x07\x07", 4), "");
    EXPECT_EQ(code_message("a\x01" "b\x17\x09\x07\x07", 5), "");
    EXPECT_EQ(code_message("\x7f", 0), "code:7f");
    EXPECT_EQ(code_message("\x80", 0), "code:80");
    EXPECT_EQ(code_message("\xb1", 0), "");
}

TEST(EditLoop, DoWithoutACommandAndUnknownCommands)
{
    auto r = edit(numbered(2), keys("F3"));
    EXPECT_TRUE(rows(r.screen, 24, {"no DO command"}));
    r = edit(numbered(2), keys("F1", "zz", "Enter"));
    EXPECT_TRUE(rows(r.screen, 24, {"\"zz\": invalid command"}));
    r = edit(numbered(2), keys("F1", "zz", "F1"));  // the COMMAND key cancels
    EXPECT_TRUE(rows(r.screen, 24, {""}));
}

TEST(EditLoop, QuitCommands)
{
    for (const char *q : {"q", "q!", "Q", " Q! "}) {
        auto r = edit(numbered(2), cmd(q));
        EXPECT_EQ(r.status, 0) << q;
        EXPECT_EQ(r.err, "") << q;
    }
    // A modified file is not left without "!".
    harness::Run run;
    run.files = {{"t.txt", "abc\n"}};
    run.keys = cmd("q");
    run.body = [] {
        if (harness::load_files({"t.txt"}) != 0)
            return 2;
        Modify_flag = 1;
        set_tty(0);
        int r = edit_loop("t.txt", 1, 0, 1, 0);
        return r == EDIT_END ? 0 : 3;
    };
    auto r = harness::run(run);
    EXPECT_EQ(r.status, harness::SCRIPT_END);
    EXPECT_TRUE(rows(r.screen, 24, {"this is modified"}));
    run.keys = cmd("q") + cmd("q!");
    r = harness::run(run);
    EXPECT_EQ(r.status, 0);
    run.keys = cmd("Q") + cmd("Q!");
    r = harness::run(run);
    EXPECT_EQ(r.status, 0);
}

TEST(EditLoop, QuitWithAnotherFileGoesToIt)
{
    harness::Run r;
    r.args = {"a.txt", "b.txt"};
    r.files = {{"a.txt", "in a"}, {"b.txt", "in b"}};
    r.keys = cmd("q");
    auto res = harness::run(r);
    EXPECT_EQ(res.status, harness::SCRIPT_END);
    EXPECT_TRUE(rows(res.screen, 1, {"     1:in b"}));
    EXPECT_TRUE(rows(res.screen, 24, {"\"b.txt\" 1 line"}));
}

}  // namespace

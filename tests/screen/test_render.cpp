// Page drawing through the screen-test harness: files read by the real start-up
// code, drawn with display_page and scr_init, checked on the screen image and in
// the screen-line table.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "files/edinf.h"
#include "files/fatal.h"
#include "screen/console.h"
#include "screen/keydef.h"
#include "screen/message.h"
#include "screen/render.h"
#include "store/linestore.h"
#include "store/lines.h"
#include "support/harness.h"

namespace {

using harness::region;
using harness::reversed;
using harness::rows;

// The screen-line table and page globals, as the child prints them.
std::string linf_text()
{
    std::string s;
    for (int r = 0; r < Scr_size; ++r) {
        const Linf_rec &l = Linf.at(static_cast<std::size_t>(r));
        std::string t;
        if (l.flags & LINF_NOLINE)
            t = "N";
        if (l.flags & LINF_TOP)
            t += "T";
        if (l.flags & LINF_CONT)
            t += "C" + std::to_string(l.row);
        if (l.flags & LINF_LAST)
            t += "L";
        s += (r ? " " : "") + t;
    }
    return s;
}

void print_state()
{
    std::printf("linf %s\ntop %d data %d csr %d,%d\n", linf_text().c_str(), Top_line, Data_num, Csr_line,
                Csr_colm);
}

// Opens file.txt with the given text as the program would (the command line args
// before it), draws the first page with its status, runs more, and prints the state.
harness::Result open_page(const std::string &text, std::function<void()> more = nullptr,
                          std::vector<std::string> args = {}, std::function<void()> before = nullptr)
{
    harness::Run r;
    r.files["file.txt"] = text;
    args.push_back("file.txt");
    r.body = [args, more, before] {
        if (before)
            before();
        if (harness::load_files(args) != 0)
            return 2;
        set_tty(0);
        scr_init(Ed_file, 1, 0, 1);
        if (more)
            more();
        print_state();
        return 0;
    };
    return harness::run(r);
}

// n lines "line 1" ... "line n", each ended by CR LF.
std::string numbered(int n) { return harness::text_of(harness::numbered(n, "line "), "\r\n", true); }

TEST(Render, ShortLinesEmptyLineAndRowsBelowTheText)
{
    auto res = open_page("first\r\n\r\nthird");
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_TRUE(rows(res.screen, 1, {"     1:first", "     2:", "     3:third", "", ""}));
    EXPECT_TRUE(rows(res.screen, 24, {"\"file.txt\" 3 lines"}));
    EXPECT_TRUE(reversed(res.screen, 24, 1, std::string(20, '.')));
    EXPECT_NE(res.out.find("linf TL TL TL N N N"), std::string::npos) << res.out;
    EXPECT_NE(res.out.find("top 1 data 3 csr 0,0"), std::string::npos) << res.out;
    EXPECT_EQ(res.screen.cur_row, 1);
    EXPECT_EQ(res.screen.cur_col, 8);
}

TEST(Render, WrappedLinesGetContinuationFields)
{
    std::string a72(72, 'a'), b73(72, 'b');
    b73 += 'B';
    auto res = open_page(a72 + "\r\n" + b73 + "\r\nend\r\n");
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_TRUE(rows(res.screen, 1, {"     1:" + a72, "     2:" + std::string(72, 'b'), "      :B", "     3:end",
                                     "     4:", ""}));
    EXPECT_NE(res.out.find("linf TL T C1L TL TL N"), std::string::npos) << res.out;
}

TEST(Render, DoubleByteCharacterPushedToTheNextRow)
{
    std::string line(71, 'x');
    line += "\x82\xa0yz";  // あ would start in the last column
    auto res = open_page(line + "\r\n");
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_TRUE(region(res.screen, 1, 1, {"     1:" + std::string(71, 'x') + "-", "      :あyz "}));
    EXPECT_NE(res.out.find("linf T C1L TL N"), std::string::npos) << res.out;
}

TEST(Render, TabsShowAsBlanksToTheNextStop)
{
    auto res = open_page("abcde\tX\r\n\tY\r\n");
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_TRUE(region(res.screen, 1, 1, {"     1:abcde   X ", "     2:        Y "}));

    // Tab length 4 from the command line.
    res = open_page("ab\tX\r\n", nullptr, {"-t", "4"});
    EXPECT_TRUE(region(res.screen, 1, 1, {"     1:ab  X "}));
}

TEST(Render, LineNumbersOff)
{
    std::string long80(80, 'q');
    auto res = open_page("plain\r\n" + long80 + "\r\n", nullptr, {}, [] {
        Num_disp = 0;
        DATA_POS = 1;
    });
    ASSERT_EQ(res.status, 0) << res.err;
    // 79 columns of text from column 1; the 80th column stays unused.
    EXPECT_TRUE(rows(res.screen, 1, {"plain", std::string(79, 'q'), "q", ""}));
    EXPECT_NE(res.out.find("linf TL T C1L TL N"), std::string::npos) << res.out;
}

TEST(Render, PageCutAtTheBottomRow)
{
    std::string text = numbered(21);
    text += std::string(72 * 3, 'w') + "\r\nafter\r\n";
    auto res = open_page(text, [] { std::printf("next %d\n", Next_no); });
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_TRUE(rows(res.screen, 21, {"    21:line 21", "    22:" + std::string(72, 'w'), "      :" + std::string(72, 'w')}));
    EXPECT_NE(res.out.find("TL TL T C1"), std::string::npos) << res.out;
    EXPECT_NE(res.out.find("top 1 data 22"), std::string::npos) << res.out;
    EXPECT_EQ(res.out.find("next -1"), std::string::npos) << res.out;  // more text follows
}

TEST(Render, PageFromARowClearsTheRowsBelow)
{
    auto res = open_page(numbered(30), [] {
        // Line 3 gets a longer text; the page from row 2 is drawn again with it.
        std::int32_t id = bf_getno(BF_FIRSTLINE, 2);
        bf_chgcmd(id, std::string(100, 'L'));
        display_page(id, 2);
        // Only lines 3 and 4 from row 2 on now: the rest of the page is cleared.
        bf_delcmd(bf_getno(BF_FIRSTLINE, 4));
        while (bf_getno(BF_FIRSTLINE, 4) >= 0)
            bf_delcmd(bf_getno(BF_FIRSTLINE, 4));
        display_page(id, 2);
    });
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_TRUE(rows(res.screen, 1, {"     1:line 1", "     2:line 2", "     3:" + std::string(72, 'L'),
                                     "      :" + std::string(28, 'L'), "     4:line 4", "", ""}));
    EXPECT_NE(res.out.find("linf TL TL T C1L TL N N"), std::string::npos) << res.out;
}

TEST(Render, StatusLineForms)
{
    struct Case {
        std::string text;
        std::vector<std::string> args;
        std::function<void()> more;
        std::string status;
    } cases[] = {
        {"only", {}, nullptr, "\"file.txt\" 1 line"},
        {"a\r\nb\r\n", {}, nullptr, "\"file.txt\" 3 lines"},
        {"a\r\n", {"-r"}, nullptr, "\"file.txt\" 2 lines, reading only"},
        {"a\r\n", {}, [] { Modify_flag = 1; }, "\"file.txt\" 2 lines, modified file"},
        {"a\r\n", {}, [] { Tag_note = "; tag's line not found "; }, "\"file.txt\" 2 lines; tag's line not found"},
        {"a\r\n", {}, [] { Entry_text = "error: x undeclared"; }, "\"file.txt\", error: x undeclared"},
    };
    for (const Case &c : cases) {
        harness::Run r;
        r.files["file.txt"] = c.text;
        std::vector<std::string> args = c.args;
        args.push_back("file.txt");
        auto more = c.more;
        r.body = [args, more] {
            if (harness::load_files(args) != 0)
                return 2;
            set_tty(0);
            if (more)
                more();
            scr_init(Ed_file, 1, 0, 1);
            // The note and the entry text are used once.
            std::printf("%zu %zu\n", Tag_note.size(), Entry_text.size());
            return 0;
        };
        auto res = harness::run(r);
        ASSERT_EQ(res.status, 0) << res.err;
        EXPECT_TRUE(rows(res.screen, 24, {c.status})) << c.status;
        EXPECT_EQ(res.out, "0 0\n");
    }
}

TEST(Render, StatusOfANewFile)
{
    harness::Run r;
    r.body = [] {
        if (harness::load_files({"new.txt"}) != 0)
            return 2;
        set_tty(0);
        scr_init(Ed_file, 1, 0, 1);
        return 0;
    };
    auto res = harness::run(r);
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_TRUE(rows(res.screen, 1, {"     1:", ""}));
    EXPECT_TRUE(rows(res.screen, 24, {"\"new.txt\" 1 line, new file"}));
    EXPECT_EQ(res.files.count("new.txt"), 0u);  // nothing written
}

TEST(Render, LongFileNameShortenedInTheStatus)
{
    std::string name(80, 'n');
    name += ".txt";
    harness::Run r;
    r.files[name] = "x\r\n";
    r.body = [name] {
        if (harness::load_files({name}) != 0)
            return 2;
        set_tty(0);
        scr_init(Ed_file, 1, 0, 1);
        return 0;
    };
    auto res = harness::run(r);
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_TRUE(rows(res.screen, 24, {"\"" + std::string(55, 'n') + "...\" 2 lines"}));
}

TEST(Render, ErrorTextKeepsTheEndOfAQuotedPart)
{
    std::string text;
    for (int i = 0; i < 90; ++i)
        text += static_cast<char>('0' + i % 10);
    auto res = open_page("a\r\n", [text] {
        Is_open_window = 1;
        errmsg(msgf("%d: \"%s\v: error code found ", 7, text.c_str()));
    });
    ASSERT_EQ(res.status, 0) << res.err;
    // 86 bytes: the message runs on into the second message line.
    std::string shown = "7: \"..." + text.substr(31) + "\": error code found ";
    EXPECT_TRUE(rows(res.screen, 24, {shown.substr(0, 80), shown.substr(80)}));
    EXPECT_TRUE(reversed(res.screen, 24, 1, std::string(80, '#')));
}

TEST(Render, StartLineAndColumn)
{
    harness::Run r;
    r.files["file.txt"] = numbered(100);
    r.body = [] {
        if (harness::load_files({"file.txt"}) != 0)
            return 2;
        set_tty(0);
        scr_init(Ed_file, 50, 3, 0);
        print_state();
        return 0;
    };
    auto res = harness::run(r);
    ASSERT_EQ(res.status, 0) << res.err;
    // Line 50 at row 11 (half of the 23 rows above it), the cursor on column 3.
    EXPECT_NE(res.out.find("top 39 data 23 csr 11,3"), std::string::npos) << res.out;
    EXPECT_TRUE(rows(res.screen, 1, {"    39:line 39"}));
    EXPECT_TRUE(rows(res.screen, 12, {"    50:line 50"}));
    EXPECT_TRUE(rows(res.screen, 24, {""}));  // no status without show
    EXPECT_EQ(res.screen.cur_row, 12);
    EXPECT_EQ(res.screen.cur_col, 11);

    // A column past the first row of a wrapped line puts the cursor on its row.
    r.files["file.txt"] = std::string(150, 'c') + "\r\n";
    r.body = [] {
        if (harness::load_files({"file.txt"}) != 0)
            return 2;
        set_tty(0);
        scr_init(Ed_file, 1, 75, 1);
        print_state();
        return 0;
    };
    res = harness::run(r);
    EXPECT_NE(res.out.find("csr 1,3"), std::string::npos) << res.out;
}

TEST(Render, SavedMessageSurvivesARedraw)
{
    auto res = open_page(numbered(3), [] {
        Is_open_window = 1;
        errmsg("bad ");
        message2("note");
        display_page(bf_head, 0);
    });
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_TRUE(rows(res.screen, 1, {"     1:line 1"}));
    EXPECT_TRUE(rows(res.screen, 24, {"bad", "note"}));
    EXPECT_TRUE(reversed(res.screen, 24, 1, "####."));
}

TEST(Render, FillingTheTableWithoutDrawing)
{
    auto res = open_page(numbered(3), [] {
        cls();
        Display_page_flg = 0;
        display_page(bf_head, 0);
        std::printf("flag %d write %d\n", Display_page_flg, Write_flag);
    });
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_TRUE(rows(res.screen, 1, {"", ""}));
    EXPECT_NE(res.out.find("flag 1 write 1"), std::string::npos);
    EXPECT_NE(res.out.find("linf TL TL TL TL N"), std::string::npos) << res.out;
}

TEST(Render, RangeRedrawnInPlace)
{
    // Line 2 changes but keeps its row count: only it is drawn again.
    auto res = open_page(numbered(5), [] {
        bf_chgcmd(bf_getno(BF_FIRSTLINE, 1), "changed");
        display(0, 3, "stale");  // line 4's row, which must stay as it is
        display_page_limit(2, 2);
    });
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_TRUE(rows(res.screen, 1, {"     1:line 1", "     2:changed", "     3:line 3", "     4:stale4"}));

    // Line 2 grows by a row: the lines after it move down.
    res = open_page(numbered(5), [] {
        bf_chgcmd(bf_getno(BF_FIRSTLINE, 1), std::string(80, 'g'));
        display_page_limit(2, 2);
    });
    EXPECT_TRUE(rows(res.screen, 1, {"     1:line 1", "     2:" + std::string(72, 'g'), "      :gggggggg",
                                     "     3:line 3", "     4:line 4", "     5:line 5", "     6:", ""}));
    EXPECT_NE(res.out.find("linf TL T C1L TL TL TL TL N"), std::string::npos) << res.out;

    // A range that starts below the screen moves the view there.
    res = open_page(numbered(100), [] { display_page_limit(80, 81); });
    EXPECT_TRUE(rows(res.screen, 12, {"    80:line 80"}));
    EXPECT_NE(res.out.find("top 69"), std::string::npos) << res.out;
}

TEST(Render, DisplayLineForms)
{
    auto res = open_page("x\r\n", [] {
        cls();
        display_line(12, 0, 0, "ab\t\a\a\a\a\acd");           // number, TAB and fill as blanks
        display_line(-1, 5, 1, "tail");                          // from column 5, no number
        display(0, 2, "0123456789");
        display_line(-2, 3, 2, "XY");                            // no number and no clear
        display(0, 3, "0123456789");
        display_line(-1, 3, 3, "XY");                            // the rest of the row cleared
        display_line1(7, 0, 4, std::string(72, 'a') + std::string(72, 'b') + "cc", 1, 3);
    });
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_TRUE(rows(res.screen, 1, {"    12:ab      cd", "            tail", "       012XY56789", "       012XY",
                                     "      :" + std::string(72, 'b'), "      :cc", ""}));
}

TEST(Render, SelectionKeepsTheRestOfTheRow)
{
    auto res = open_page("x\r\n", [] {
        display(0, 0, "0123456789");
        Do_cmd = REMOVE;
        display_line(-1, 0, 0, "AB");
    });
    EXPECT_TRUE(rows(res.screen, 1, {"     1:AB23456789"}));
}

}  // namespace

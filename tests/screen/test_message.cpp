// The message line and the second message line on the screen, the mode
// indicator, and the shortening of long messages with quoted names.
#include <gtest/gtest.h>

#include <string>

#include "files/edinf.h"
#include "files/fatal.h"
#include "screen/console.h"
#include "screen/keydef.h"
#include "screen/message.h"
#include "support/harness.h"

namespace {

using harness::grid;
using harness::region;
using harness::reversed;
using harness::rows;

// Runs body in a child with the screen open as the edit loop opens it.
harness::Result on_screen(std::function<void()> body, int term_rows = 25, harness::Keys keys = {})
{
    harness::Run r;
    r.term_rows = term_rows;
    r.keys = std::move(keys);
    r.body = [body] {
        set_tty(0);
        cls();
        Is_open_window = 1;
        body();
        return 0;
    };
    return harness::run(r);
}

TEST(Cutstr, QuotedPartsAndLimits)
{
    std::string name80(80, 'n');
    std::string tail80;
    for (int i = 0; i < 80; ++i)
        tail80 += static_cast<char>('a' + i % 26);
    struct Case {
        std::string text;
        int limit;
        std::string want;
    } cases[] = {
        {"\"a.txt\f: not found ", 158, "\"a.txt\": not found "},
        {"1: \"abc\v: error code found ", 158, "1: \"abc\": error code found "},
        // A quoted part of 60 bytes (quote through closing byte) is kept whole.
        {"\"" + std::string(58, 'x') + "\f!", 158, "\"" + std::string(58, 'x') + "\"!"},
        // 61 bytes: the start is kept, 55 bytes after the quote.
        {"\"" + std::string(59, 'x') + "\f!", 158, "\"" + std::string(55, 'x') + "...\"!"},
        {"\"" + name80 + "\f: not found ", 158, "\"" + std::string(55, 'n') + "...\": not found "},
        // Closed by 0x0B: the end is kept, 59 bytes before the closing byte.
        {"1: \"" + tail80 + "\v: x", 158, "1: \"..." + tail80.substr(21) + "\": x"},
        // A quote without a closing byte is copied as it is.
        {"say \"hi", 158, "say \"hi"},
        // Too long: "..." where fewer than 4 bytes of room were left.
        {std::string(20, 'z'), 10, std::string(7, 'z') + "..."},
        {std::string(10, 'z'), 10, std::string(10, 'z')},
        {"", 10, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cutstr(c.text, c.limit), c.want) << c.text;
}

TEST(Cutstr, DoubleByteCharactersStayWhole)
{
    auto times = [](std::string_view s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += s;
        return out;
    };
    std::string a = "\x82\xa0";  // hiragana A
    std::string name = times(a, 40);
    // Closed by 0x0C: the 56th byte would be the first half of a character, so 55 are kept.
    EXPECT_EQ(cutstr("\"" + name + "\f", 158), "\"" + times(a, 27) + "...\"");
    // Closed by 0x0B: the last 59 bytes would start on a second half, so 58 are kept.
    EXPECT_EQ(cutstr("\"" + name + "\v", 158), "\"..." + times(a, 29) + "\"");
    // Where they fall whole, 56 and 59 bytes are kept.
    EXPECT_EQ(cutstr("\"x" + name + "\f", 158), "\"x" + times(a, 27) + "...\"");
    EXPECT_EQ(cutstr("\"" + name + "x\v", 158), "\"..." + times(a, 29) + "x\"");
    // The "..." of a text cut at its limit never splits a character.
    EXPECT_EQ(cutstr(times(a, 20), 9), times(a, 3) + "...");
}

TEST(Messages, ErrorOnTheMessageLineInReverse)
{
    auto res = on_screen([] {
        message(1, "something");
        errmsg("\"abc.txt\f: not found ");
    });
    ASSERT_TRUE(res.have_screen) << res.err;
    EXPECT_TRUE(rows(res.screen, 24, {"\"abc.txt\": not found"}));
    EXPECT_TRUE(reversed(res.screen, 24, 1, std::string(21, '#') + "."));
    EXPECT_EQ(res.err, "");  // nothing on the standard error stream
}

TEST(Messages, ErrorBeforeTheScreenOpensGoesToStandardError)
{
    harness::Run r;
    r.body = [] {
        set_tty(0);
        cls();
        errmsg("\"abc\f: cannot open ");
        return 0;
    };
    auto res = harness::run(r);
    ASSERT_TRUE(res.have_screen);
    EXPECT_EQ(res.err, "\"abc\": cannot open \n");
    EXPECT_TRUE(rows(res.screen, 24, {""}));
}

TEST(Messages, ErrmsgSwitchedOff)
{
    auto res = on_screen([] {
        off_errmsg();
        if (errmsg("hidden ") != 0)
            std::exit(3);
        on_errmsg();
        errmsg("shown ");
    });
    EXPECT_EQ(res.status, 0);
    EXPECT_TRUE(rows(res.screen, 24, {"shown"}));
}

TEST(Messages, MessageAtAColumnAndAtTheLastColumn)
{
    auto res = on_screen([] {
        message(1, "command: ");
        message(20, "first");
        message(-1, "again");  // the column used last
    });
    EXPECT_TRUE(rows(res.screen, 24, {"command:           again"}));
    EXPECT_TRUE(reversed(res.screen, 24, 1, std::string(30, '.')));
}

TEST(Messages, SecondLineAndClearing)
{
    auto res = on_screen([] {
        errmsg("bad ");
        message2("OK ? ");
        clr_errmsg();  // both lines cleared, the second line's text stays saved
        errmsg_redisp();
    });
    EXPECT_TRUE(rows(res.screen, 24, {""}));
    EXPECT_TRUE(rows(res.screen, 25, {"OK ?"}));
    EXPECT_EQ(res.screen.cur_row, 25);

    res = on_screen([] {
        message2("OK ? ");
        message2("");
        errmsg_redisp();
    });
    EXPECT_TRUE(rows(res.screen, 25, {""}));
}

// On a 24-row terminal the second message line is shown on the last row while it
// holds text, the message line on the row above; a 25-row terminal shows both
// lines where they are.
TEST(Messages, SecondLineOnA24RowTerminal)
{
    for (int term_rows : {24, 25}) {
        SCOPED_TRACE(term_rows);
        auto body = [] {
            message(1, "\"f.txt\f: modified by the other");
            message2("read again ? (y/n) ");
        };
        auto res = on_screen(body, term_rows);
        VtScreen term = harness::terminal(res, term_rows);
        EXPECT_EQ(term.row_text(term_rows - 1).substr(0, 30), "\"f.txt\": modified by the other");
        EXPECT_EQ(term.row_text(term_rows).substr(0, 20), "read again ? (y/n)  ");
        EXPECT_EQ(term.cur_row, term_rows);
        // Once the question is answered the message line shows again.
        res = on_screen(
            [body] {
                body();
                getchr(0);
                message2("");
            },
            term_rows, harness::keys("y"));
        term = harness::terminal(res, term_rows);
        EXPECT_EQ(term.row_text(24).substr(0, 30), "\"f.txt\": modified by the other");
    }
}

// A message longer than the message line goes on at the start of the row below
// (on a 24-row terminal the two take the last two rows); the next text on the
// message line takes the rest away.
TEST(Messages, LongMessageRunsOnBelowTheMessageLine)
{
    const std::string path = "/home/user/documents/projects/" + std::string(34, 'p') + ".txt";  // 68 bytes
    const std::string written = "\"" + path + "\" 3 lines written";                            // 86 bytes
    for (int term_rows : {24, 25}) {
        SCOPED_TRACE(term_rows);
        auto res = on_screen([&] { message(1, written); }, term_rows);
        EXPECT_TRUE(rows(res.screen, 24, {written.substr(0, 80)}));
        EXPECT_TRUE(rows(res.screen, 25, {written.substr(80)}));
        VtScreen term = harness::terminal(res, term_rows);
        EXPECT_EQ(term.row_text(term_rows - 1), written.substr(0, 80));
        EXPECT_EQ(term.row_text(term_rows).substr(0, 7), written.substr(80) + " ");

        // The command prompt as F1 writes it: the message goes, both rows.
        res = on_screen(
            [&] {
                move_csr(0, 22);
                write_str("last text row");
                message(1, written);
                display(1 - DATA_POS, Scr_size, "command: ");
                line_clr();
                message2("");
            },
            term_rows);
        EXPECT_TRUE(rows(res.screen, 24, {"command:", ""}));
        term = harness::terminal(res, term_rows);
        EXPECT_EQ(term.row_text(23).substr(7, 14), "last text row ");
        EXPECT_EQ(term.row_text(24).substr(0, 10), "command:  ");
        EXPECT_EQ(term.cur_row, 24);
        EXPECT_EQ(term.cur_col, 10);
    }
    // An error cut to 158 bytes fills both rows in reverse video.
    auto res = on_screen([] { errmsg(std::string(200, 'e')); });
    EXPECT_TRUE(rows(res.screen, 24, {std::string(80, 'e'), std::string(75, 'e') + "..."}));
    EXPECT_EQ(res.screen.line25_rev.substr(0, 79), std::string(78, '#') + ".");
    // A double-byte character that the row's end would cut starts the row below.
    res = on_screen([] { message(1, std::string(79, 'a') + "\x88\x9f" + "b"); });
    EXPECT_TRUE(rows(res.screen, 24, {std::string(79, 'a'), "亜b"}));
    // A shorter message takes the rest away; a saved second line shows again.
    res = on_screen([&] {
        message(1, written);
        message(1, "short");
    });
    EXPECT_TRUE(rows(res.screen, 24, {"short", ""}));
    res = on_screen([&] {
        message2("OK ? ");
        errmsg(written);
        errmsg("bad ");
    });
    EXPECT_TRUE(rows(res.screen, 24, {"bad", "OK ?"}));
}

TEST(Messages, SavedMessageShownAgainAfterAClear)
{
    auto res = on_screen([] {
        message(12, "note");
        cls();
        errmsg_redisp();
    });
    EXPECT_TRUE(rows(res.screen, 24, {"           note"}));
    res = on_screen([] {
        errmsg("oops ");
        cls();
        errmsg_redisp();
    });
    EXPECT_TRUE(rows(res.screen, 24, {"oops"}));
    EXPECT_TRUE(reversed(res.screen, 24, 1, "#####."));
}

TEST(Messages, LongErrorShortened)
{
    auto res = on_screen([] { errmsg("\"" + std::string(80, 'f') + "\f: not found "); });
    EXPECT_TRUE(region(res.screen, 24, 1, {"\"" + std::string(55, 'f') + "...\": not found "}));
}

TEST(ModeIndicator, InsertRemoveAndSelect)
{
    struct Case {
        int ins;
        std::uint32_t do_cmd;
        std::string shown;
    } cases[] = {
        {1, 0, "insert"},
        {2, 0, "insert mode"},
        {0x8001, 0, "insert"},
        {0, REMOVE, "Remove"},
        {1, ADD_TAG, "Select tag name "},
        {0, 0, ""},
    };
    for (const Case &c : cases) {
        auto res = on_screen([c] {
            message(1, "old text");
            Ins_mode = c.ins;
            Do_cmd = c.do_cmd;
            display_mode();
        });
        const std::string mode = c.shown.empty() ? "" : "«" + c.shown + "»";
        EXPECT_TRUE(grid(res.screen, 24, {mode + "‸"})) << c.shown;
    }
}

TEST(ModeIndicator, TemporaryInsertEndedByFlagOne)
{
    auto res = on_screen([] {
        Ins_mode = 1;
        display_insmode(1);
        if (Ins_mode != 0)
            std::exit(3);
        Ins_mode = 2;
        display_insmode(1);  // continuous insert stays
    });
    EXPECT_EQ(res.status, 0);
    EXPECT_TRUE(rows(res.screen, 24, {"insert mode"}));
}

TEST(ModeIndicator, RedrawnAfterScrollingTheTextArea)
{
    auto res = on_screen([] {
        display(0, 3, "row four");
        Ins_mode = 2;
        display_insmode(0);
        scrol_area();
        scrol_up(1);
    });
    EXPECT_TRUE(rows(res.screen, 3, {"       row four"}));
    // The scroll clears the terminal and draws the indicator again.
    VtScreen term = harness::terminal(res, 25);
    EXPECT_EQ(term.row_text(3).substr(0, 15), "       row four");
    EXPECT_EQ(term.row_text(24).substr(0, 12), "insert mode ");
    EXPECT_EQ(term.row_rev(24).substr(0, 12), "###########.");
}

}  // namespace

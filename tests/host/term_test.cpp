// The terminal grid and its output: what reaches the terminal shows the grid,
// in one write per flush, and key events come from the device's bytes.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "host/charset.h"
#include "host/term.h"
#include "host/termdev.h"
#include "support/vt_screen.h"

namespace {

class TermTest : public ::testing::Test {
protected:
    void SetUp() override { start({}); }
    void TearDown() override
    {
        term_set_device(nullptr);
        term_force_utf8(-1);
    }

    void start(std::vector<std::string> script)
    {
        auto d = std::make_unique<ScriptDevice>(std::move(script));
        dev = d.get();
        term_set_device(std::move(d));
        ASSERT_EQ(term_begin(), 0);
        term_force_utf8(1);
    }
    // Sends pending output and feeds it to the emulated terminal.
    void flush_into(VtScreen &vt)
    {
        std::size_t before = dev->output().size();
        ASSERT_EQ(term_flush(), 0);
        vt.feed(std::string_view(dev->output()).substr(before));
    }
    // What a terminal shows after a full redraw of the grid.
    VtScreen redrawn(int rows = 25)
    {
        VtScreen vt(rows, TERM_COLS, term_is_utf8());
        term_invalidate();
        flush_into(vt);
        return vt;
    }

    ScriptDevice *dev = nullptr;
};

TEST_F(TermTest, NothingChangedWritesNothing)
{
    term_flush();
    int w = dev->writes();
    term_flush();
    EXPECT_EQ(dev->writes(), w);
    term_move(3, 5);
    term_put("abc");
    term_flush();
    EXPECT_EQ(dev->writes(), w + 1);
    // The same text written again changes no cell: only the cursor moves back,
    // the shortest way.
    std::size_t size = dev->output().size();
    term_move(3, 5);
    term_put("abc");
    term_move(3, 5);
    term_flush();
    EXPECT_EQ(dev->output().substr(size), "\r\x1b[4C");
}

TEST_F(TermTest, TextVideoAndClearsReachTheTerminal)
{
    VtScreen vt(25, TERM_COLS);
    term_move(1, 1);
    term_put("plain");
    term_reverse(1);
    term_put("REV");
    term_reverse(0);
    term_move(2, 3);
    term_put("\xb1\xb2\x01\x7f");  // two half-width katakana, two control bytes
    term_bell();
    flush_into(vt);
    EXPECT_EQ(vt.row_text(1).substr(0, 9), "plainREV ");
    EXPECT_EQ(vt.row_rev(1).substr(0, 9), ".....###.");
    EXPECT_EQ(vt.row_text(2).substr(0, 12), "  \xef\xbd\xb1\xef\xbd\xb2??  ");
    EXPECT_EQ(vt.bells, 1);
    EXPECT_EQ(vt.cur_row, 2);
    EXPECT_EQ(vt.cur_col, 7);
    term_move(1, 3);
    term_clear_eol();
    flush_into(vt);
    EXPECT_EQ(vt.row_text(1).substr(0, 9), "pl       ");
    EXPECT_EQ(vt.row_rev(1).substr(0, 9), ".........");
    term_clear_screen();
    flush_into(vt);
    EXPECT_EQ(vt.row_text(2), std::string(80, ' '));
    EXPECT_EQ(vt.unknown, 0);
}

TEST_F(TermTest, WritingPastTheLastColumnGoesOnNextRow)
{
    VtScreen vt(25, TERM_COLS);
    term_move(4, 78);
    term_put("abcde");
    flush_into(vt);
    EXPECT_EQ(vt.row_text(4).substr(77), "abc");
    EXPECT_EQ(vt.row_text(5).substr(0, 3), "de ");
    EXPECT_EQ(vt.cur_row, 5);
    EXPECT_EQ(vt.cur_col, 3);
}

TEST_F(TermTest, DoubleByteCharactersAlwaysFillTwoCells)
{
    VtScreen vt(25, TERM_COLS);
    term_move(1, 1);
    // Hiragana (wide), alpha and a box line (narrow in Unicode: a blank follows),
    // a code without a Unicode form (the geta mark), then an ASCII letter.
    term_put("\x82\xa0\x83\xbf\x84\x9f\xfc\xfc" "A");
    flush_into(vt);
    EXPECT_EQ(vt.at(1, 1).text, "\xe3\x81\x82");
    EXPECT_EQ(vt.at(1, 2).text, "");
    EXPECT_EQ(vt.at(1, 3).text, "\xce\xb1");
    EXPECT_EQ(vt.at(1, 4).text, " ");
    EXPECT_EQ(vt.at(1, 5).text, "\xe2\x94\x80");
    EXPECT_EQ(vt.at(1, 6).text, " ");
    EXPECT_EQ(vt.at(1, 7).text, "\xe3\x80\x93");
    EXPECT_EQ(vt.at(1, 8).text, "");
    EXPECT_EQ(vt.at(1, 9).text, "A");
    EXPECT_EQ(vt.cur_col, 10);
    // Overwriting the second byte of a pair leaves a byte that is no character;
    // with a byte that can be a trail, another pair.
    term_move(1, 2);
    term_put(" ");
    flush_into(vt);
    EXPECT_EQ(vt.row_text(1).substr(0, 4), "? \xce\xb1");
    term_move(1, 2);
    term_put("b");  // 0x82 0x62: a full-width C
    flush_into(vt);
    EXPECT_EQ(vt.row_text(1).substr(0, 5), "\xef\xbc\xa3\xce\xb1");
    EXPECT_EQ(vt.dump(), redrawn().dump());
}

TEST_F(TermTest, ShiftJisTerminalGetsTheBytes)
{
    term_force_utf8(0);
    term_move(1, 1);
    term_put("\x82\xa0\xb1\x01z");
    std::size_t before = dev->output().size();
    term_flush();
    EXPECT_NE(dev->output().find("\x82\xa0\xb1?z", before), std::string::npos);
}

TEST_F(TermTest, TypedUtf8BecomesShiftJisKeys)
{
    start({"\xe3\x81\x82", "\xe6\xbc\xa2", "\xef\xbd\xb1", "\xce\xb1", "\xe3\x83\xbc"});
    TermKey k;
    for (unsigned want : {0x82A0u, 0x8ABFu, 0xB1u, 0x83BFu, 0x815Bu}) {
        ASSERT_EQ(term_read_key(k), 0);
        EXPECT_EQ(k.kind, want > 0xFF ? KEY_PAIR : KEY_BYTE);
        EXPECT_EQ(k.value, want);
    }
    term_force_utf8(0);
    start({"\x8a\xbf", "\xb1"});
    term_force_utf8(0);
    ASSERT_EQ(term_read_key(k), 0);
    EXPECT_EQ(k.kind, KEY_PAIR);
    EXPECT_EQ(k.value, 0x8ABFu);
    ASSERT_EQ(term_read_key(k), 0);
    EXPECT_EQ(k.value, 0xB1u);
}

TEST_F(TermTest, CursorAfterADoubleByteCharacter)
{
    VtScreen vt(25, TERM_COLS);
    term_move(5, 10);
    term_put("\x88\x9f");
    term_move(5, 11);
    flush_into(vt);
    EXPECT_EQ(vt.cur_col, 11);
    term_move(5, 40);
    term_put("\x88\x9f");
    flush_into(vt);
    EXPECT_EQ(vt.cur_col, 42);
}

// The second message line (row 25) lies below a 24-row terminal: while it holds
// text the last row shows it instead of the message line; a 25-row terminal shows
// both where they are.
TEST_F(TermTest, SecondMessageLineOnAShortTerminal)
{
    for (int rows : {24, 25}) {
        SCOPED_TRACE(rows);
        start({});
        dev->rows_ = rows;
        VtScreen vt(rows, TERM_COLS);
        term_move(23, 1);
        term_put("text row");
        term_move(24, 1);
        term_put("message");
        flush_into(vt);
        EXPECT_EQ(vt.row_text(24).substr(0, 8), "message ");

        term_move(25, 1);
        term_reverse(1);
        term_put("OK ?");
        term_reverse(0);
        term_put(" (y/n)");
        flush_into(vt);
        EXPECT_EQ(vt.row_text(23).substr(0, 9), "text row ");
        if (rows == 24) {
            EXPECT_EQ(vt.row_text(24).substr(0, 12), "OK ? (y/n)  ");
            EXPECT_EQ(vt.row_rev(24).substr(0, 6), "####..");
            EXPECT_EQ(vt.cur_row, 24);  // the cursor stays with the question
            EXPECT_EQ(vt.cur_col, 11);
        } else {
            EXPECT_EQ(vt.row_text(24).substr(0, 8), "message ");
            EXPECT_EQ(vt.row_text(25).substr(0, 12), "OK ? (y/n)  ");
            EXPECT_EQ(vt.cur_row, 25);
        }

        // A change of the hidden message line shows once the second line is cleared.
        term_move(24, 1);
        term_put("changed");
        term_move(25, 1);
        term_clear_eol();
        flush_into(vt);
        EXPECT_EQ(vt.row_text(24).substr(0, 11), "changed    ");
        EXPECT_EQ(vt.row_rev(24).substr(0, 6), "......");
        if (rows == 25) {
            EXPECT_EQ(vt.row_text(25).substr(0, 4), "    ");
        }
        EXPECT_EQ(redrawn(rows), vt);
    }
}

// Moves rows top..bottom of the grid up by n (down for negative n) as the console
// layer does: by writing them again, with the hint.
void scroll_rows(int top, int bottom, int n)
{
    std::vector<std::pair<std::string, std::string>> rows;  // bytes and video of each row
    for (int r = top; r <= bottom; ++r) {
        std::string b, v;
        for (int c = 1; c <= TERM_COLS; ++c) {
            int rev = 0;
            b += static_cast<char>(term_cell(r, c, &rev));
            v += static_cast<char>(rev);
        }
        rows.emplace_back(b, v);
    }
    for (int r = top; r <= bottom; ++r) {
        int from = r + n;
        term_move(r, 1);
        term_clear_eol();
        if (from < top || from > bottom)
            continue;
        const auto &[b, v] = rows[static_cast<std::size_t>(from - top)];
        for (int c = 0; c < TERM_COLS; ++c) {
            term_reverse(v[static_cast<std::size_t>(c)]);
            term_put(std::string_view(b).substr(static_cast<std::size_t>(c), 1));
        }
        term_move(r, TERM_COLS);
    }
    term_reverse(0);
    term_scrolled(top, bottom, n);
}

// Random screen work, flushed now and then: the terminal fed only the
// differences shows the same as one fed a full redraw.
void random_work(std::mt19937 &rng, int steps)
{
    static const char *texts[] = {"hello", " ", "\xb1\xb2\xb3", "\x82\xa0\x82\xa2", "\x88\x9f", "ab\x83\x41",
                                  "\x81", "\x40", "\x1b", "xyz        w", "\x84\x9f\x84\xa0"};
    for (int i = 0; i < steps; ++i) {
        switch (rng() % 8) {
        case 0:
        case 1:
            term_move(1 + static_cast<int>(rng() % 25), 1 + static_cast<int>(rng() % 80));
            break;
        case 2:
        case 3:
            term_put(texts[rng() % std::size(texts)]);
            break;
        case 4:
            term_reverse(static_cast<int>(rng() % 2));
            break;
        case 5:
            term_clear_eol();
            break;
        case 6:
            if (rng() % 20 == 0)
                term_clear_screen();
            break;
        default:
            scroll_rows(1 + static_cast<int>(rng() % 5), 10 + static_cast<int>(rng() % 14),
                        static_cast<int>(rng() % 5) - 2);
        }
    }
}

TEST_F(TermTest, DifferencesShowWhatAFullRedrawShows)
{
    for (int utf8 : {1, 0}) {
        term_force_utf8(utf8);
        VtScreen vt(25, TERM_COLS, utf8);
        std::mt19937 rng(12345 + utf8);
        for (int round = 0; round < 300; ++round) {
            random_work(rng, 1 + static_cast<int>(rng() % 12));
            flush_into(vt);
            ASSERT_EQ(vt.unknown, 0);
            int row, col;
            term_cursor(row, col);
            if (row >= 1 && row <= 25 && col >= 1 && col <= TERM_COLS) {
                ASSERT_EQ(vt.cur_row, row);
                ASSERT_EQ(vt.cur_col, col);
            }
        }
        VtScreen full = redrawn();
        ASSERT_EQ(vt.dump(), full.dump());
    }
}

TEST_F(TermTest, ScrollingMovesRowsInsteadOfRedrawing)
{
    VtScreen vt(25, TERM_COLS);
    for (int r = 1; r <= 23; ++r) {
        term_move(r, 1);
        term_put("row " + std::to_string(r) + std::string(60, '.'));
    }
    flush_into(vt);
    // The text area moves up by one row and a new row is written at the bottom.
    for (int r = 1; r <= 22; ++r) {
        term_move(r, 1);
        term_clear_eol();
        term_put("row " + std::to_string(r + 1) + std::string(60, '.'));
    }
    term_move(23, 1);
    term_clear_eol();
    term_put("new");
    term_scrolled(1, 23, 1);
    std::size_t before = dev->output().size();
    flush_into(vt);
    std::string sent = dev->output().substr(before);
    EXPECT_NE(sent.find("\x1b[1;23r"), std::string::npos);
    EXPECT_LT(sent.size(), 60u);
    EXPECT_EQ(vt.dump(), redrawn().dump());
    // Scrolling down brings the rows back.
    for (int r = 23; r >= 2; --r) {
        term_move(r, 1);
        term_clear_eol();
        term_put("row " + std::to_string(r) + std::string(60, '.'));
    }
    term_move(1, 1);
    term_clear_eol();
    term_put("row 1" + std::string(60, '.'));
    term_scrolled(1, 23, -1);
    before = dev->output().size();
    flush_into(vt);
    EXPECT_LT(dev->output().size() - before, 120u);
    EXPECT_EQ(vt.dump(), redrawn().dump());
}

TEST_F(TermTest, KeysComeFromTheDeviceAndEachReadFlushesOnce)
{
    start({"a", "\x1b", "[A", "\x1b[A", "\x7f", "\xef\xbd\xb1", "\xf0\x9f\x98\x80"});
    TermKey k;
    int w = dev->writes();
    term_move(1, 1);
    term_put("x");
    ASSERT_EQ(term_read_key(k), 0);
    EXPECT_EQ(dev->writes(), w + 1);
    EXPECT_EQ(k.kind, KEY_BYTE);
    EXPECT_EQ(k.value, 'a');
    // A lone Escape, then '[' and 'A' typed later, are three keys.
    ASSERT_EQ(term_read_key(k), 0);
    EXPECT_EQ(k.value, 27u);
    ASSERT_EQ(term_read_key(k), 0);
    EXPECT_EQ(k.value, '[');
    ASSERT_EQ(term_read_key(k), 0);
    EXPECT_EQ(k.value, 'A');
    ASSERT_EQ(term_read_key(k), 0);
    EXPECT_EQ(k.kind, KEY_VK);
    EXPECT_EQ(k.value, 0x26u);
    ASSERT_EQ(term_read_key(k), 0);
    EXPECT_EQ(k.kind, KEY_BYTE);
    EXPECT_EQ(k.value, 8u);
    // Half-width katakana typed in UTF-8 is its Shift-JIS byte.
    ASSERT_EQ(term_read_key(k), 0);
    EXPECT_EQ(k.kind, KEY_BYTE);
    EXPECT_EQ(k.value, 0xB1u);
    // A character that Shift-JIS cannot hold.
    ASSERT_EQ(term_read_key(k), 0);
    EXPECT_EQ(k.kind, KEY_UCS);
    EXPECT_EQ(k.value, 0x1F600u);
    EXPECT_EQ(term_read_key(k), -1);
    EXPECT_EQ(dev->writes(), w + 1);  // nothing new to show: no further writes
}

TEST_F(TermTest, KeysTypedAheadAreShownOnceTheyAreRead)
{
    // Three keys in one burst (a held key): the screens between them are not
    // sent; when the input runs dry the last screen is, whole.
    start({"\x1b[5~\x1b[5~\x1b[5~", "x"});
    term_set_typeahead_limit(60000);  // however slowly this test runs
    TermKey k;
    term_move(1, 1);
    term_put("first");
    ASSERT_EQ(term_read_key(k), 0);  // the first screen goes out whatever waits
    int w = dev->writes();
    VtScreen vt(25, TERM_COLS);
    vt.feed(dev->output());
    std::size_t seen = dev->output().size();
    for (const char *page : {"page two", "page three"}) {
        term_move(1, 1);
        term_put(page);
        ASSERT_EQ(term_read_key(k), 0);
        EXPECT_EQ(k.kind, KEY_VK);
    }
    EXPECT_EQ(dev->writes(), w);
    term_move(2, 1);
    term_put("last");
    ASSERT_EQ(term_read_key(k), 0);  // the burst is used up: the screen is sent
    EXPECT_EQ(k.value, 'x');
    EXPECT_EQ(dev->writes(), w + 1);
    vt.feed(std::string_view(dev->output()).substr(seen));
    EXPECT_EQ(vt.row_text(1).substr(0, 10), "page three");
    EXPECT_EQ(vt.row_text(2).substr(0, 4), "last");
    term_set_typeahead_limit(100);
}

TEST_F(TermTest, CtrlCIsFoundAmongTypedKeys)
{
    start({"ab\x03" "c"});
    EXPECT_EQ(term_ctrl_c_pending(), 1);
    EXPECT_EQ(term_ctrl_c_pending(), 0);
    TermKey k;
    std::string got;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(term_read_key(k), 0);
        got += static_cast<char>(k.value);
    }
    EXPECT_EQ(got, "abc");
}

}  // namespace

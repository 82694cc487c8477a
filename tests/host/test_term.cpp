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

void random_work(std::mt19937 &rng, int steps);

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
    VtScreen redrawn(int rows = 25, int cols = TERM_COLS)
    {
        VtScreen vt(rows, cols, term_is_utf8());
        term_invalidate();
        flush_into(vt);
        return vt;
    }
    // Rounds of random screen work, each flushed into vt (a terminal of rows x
    // cols): the terminal's cursor stands where the view shows the cursor, and
    // every check_every rounds the terminal shows what a full redraw shows.
    void random_rounds(VtScreen &vt, std::mt19937 &rng, int rounds, int check_every, int rows, int cols)
    {
        for (int round = 1; round <= rounds; ++round) {
            random_work(rng, 1 + static_cast<int>(rng() % 12));
            flush_into(vt);
            ASSERT_EQ(vt.unknown, 0);
            int row, col;
            term_shown_cursor(row, col);
            if (row > 0) {
                ASSERT_EQ(vt.cur_row, row) << "round " << round;
                ASSERT_EQ(vt.cur_col, col) << "round " << round;
            }
            if (round % check_every == 0) {
                ASSERT_EQ(vt.dump(), redrawn(rows, cols).dump()) << "round " << round;
            }
        }
    }
    // The device's size (as after a resize, without the signal).
    void size(int rows, int cols)
    {
        dev->rows_ = rows;
        dev->cols_ = cols;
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
    // Hiragana (wide), alpha (narrow in Unicode: a blank follows), a box line
    // (narrow: its line goes on), a code without a Unicode form (the geta mark),
    // then an ASCII letter.
    term_put("\x82\xa0\x83\xbf\x84\x9f\xfc\xfc" "A");
    flush_into(vt);
    EXPECT_EQ(vt.at(1, 1).text, "\xe3\x81\x82");
    EXPECT_EQ(vt.at(1, 2).text, "");
    EXPECT_EQ(vt.at(1, 3).text, "\xce\xb1");
    EXPECT_EQ(vt.at(1, 4).text, " ");
    EXPECT_EQ(vt.at(1, 5).text, "\xe2\x94\x80");
    EXPECT_EQ(vt.at(1, 6).text, "\xe2\x94\x80");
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
// text the last row shows it and the row above the message line, in place of the
// last text row; a 25-row terminal shows both where they are.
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
        EXPECT_EQ(vt.row_text(23).substr(0, 9), "text row ");
        EXPECT_EQ(vt.row_text(24).substr(0, 8), "message ");

        term_move(25, 1);
        term_reverse(1);
        term_put("OK ?");
        term_reverse(0);
        term_put(" (y/n)");
        flush_into(vt);
        EXPECT_EQ(vt.row_text(rows - 1).substr(0, 8), "message ");
        EXPECT_EQ(vt.row_text(rows).substr(0, 12), "OK ? (y/n)  ");
        EXPECT_EQ(vt.row_rev(rows).substr(0, 6), "####..");
        EXPECT_EQ(vt.cur_row, rows);  // the cursor stays with the question
        EXPECT_EQ(vt.cur_col, 11);
        if (rows == 25) {
            EXPECT_EQ(vt.row_text(23).substr(0, 9), "text row ");
        }

        // Once the second line is cleared the text row comes back.
        term_move(24, 1);
        term_put("changed");
        term_move(25, 1);
        term_clear_eol();
        flush_into(vt);
        EXPECT_EQ(vt.row_text(23).substr(0, 9), "text row ");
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

// Text typed into row r at column c (insert > 0: that many bytes of text go in and
// the rest of the row moves right) or deleted from it (insert < 0), as the editor
// redraws a row after typing: the row from c on written again, ending at column 79.
void type_into_row(int r, int c, int insert, std::string_view text)
{
    std::string b, v;
    for (int k = c; k <= TERM_COLS - 1; ++k) {
        int rev = 0;
        int ch = term_cell(r, k, &rev);
        b += static_cast<char>(ch == 0 ? ' ' : ch);
        v += static_cast<char>(rev);
    }
    if (insert > 0) {
        b.insert(0, text.substr(0, static_cast<std::size_t>(insert)));
        v.insert(0, static_cast<std::size_t>(insert), v.empty() ? 0 : v[0]);
    } else {
        std::size_t n = std::min(b.size(), static_cast<std::size_t>(-insert));
        b.erase(0, n);
        v.erase(0, n);
    }
    b.resize(static_cast<std::size_t>(TERM_COLS - c), ' ');
    v.resize(b.size(), 0);
    term_move(r, c);
    for (std::size_t k = 0; k < b.size(); ++k) {
        term_reverse(v[k]);
        term_put(std::string_view(b).substr(k, 1));
    }
    term_reverse(0);
    term_move(r, c);  // the cursor where the typing goes on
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
        random_rounds(vt, rng, 300, 300, 25, TERM_COLS);
    }
}

// The same on terminals smaller and larger than the screen, each taken after a
// resize with something else on it.
TEST_F(TermTest, DifferencesOnTerminalsOfEverySize)
{
    const std::pair<int, int> sizes[] = {{20, 60}, {24, 80}, {2, 30}, {1, 20}, {12, 79}, {30, 100}, {23, 41}};
    std::mt19937 rng(777);
    for (int utf8 : {1, 0}) {
        term_force_utf8(utf8);
        for (auto [rows, cols] : sizes) {
            SCOPED_TRACE(std::to_string(rows) + "x" + std::to_string(cols) + (utf8 ? " UTF-8" : " SJIS"));
            size(rows, cols);
            term_redraw();
            VtScreen vt(rows, cols, utf8);
            vt.feed("\x1b[1;1r\x1b[7mleft over");  // what the terminal held, a scroll region too
            random_rounds(vt, rng, 120, 20, rows, cols);
        }
    }
}

// A terminal of 20 x 60 shows 19 of the 23 text rows, the window following the
// cursor's row, and the message line on its last row; columns beyond the 60th
// come into view while the cursor stands there.
TEST_F(TermTest, SmallTerminalShowsAWindowWithTheCursor)
{
    size(20, 60);
    for (int r = 1; r <= 23; ++r) {
        term_move(r, 1);
        term_put("row " + std::to_string(r));
    }
    term_move(3, 59);
    term_put("\x88\x9f");  // a double-byte character across columns 59-60
    term_move(4, 60);
    term_put("\x88\x9f");  // across columns 60-61: cut by the terminal's edge
    term_move(5, 20);
    term_put("\x88\x9f");  // across columns 20-21
    term_move(24, 1);
    term_put("message line" + std::string(60, '.') + "end");
    struct Step {
        int row, col;           // the cursor
        int first;              // text row shown on the terminal's first row
        int left;               // columns hidden at the left
        int cur_row, cur_col;   // where the terminal shows the cursor
    } steps[] = {
        {5, 10, 1, 0, 5, 10},
        {22, 5, 4, 0, 19, 5},   // below the window: it moves down just enough
        {24, 30, 4, 0, 20, 30}, // on the message line: the window stays
        {2, 1, 2, 0, 1, 1},     // above it: it moves up just enough
        {24, 75, 2, 20, 20, 55},
        {3, 61, 2, 20, 2, 41},
        {3, 60, 2, 0, 2, 60},
    };
    VtScreen vt(20, 60);
    for (const Step &s : steps) {
        SCOPED_TRACE(std::to_string(s.row) + "," + std::to_string(s.col));
        term_move(s.row, s.col);
        flush_into(vt);
        EXPECT_EQ(vt.row_text(1).substr(0, 8), (s.left ? std::string(8, ' ') : "row " + std::to_string(s.first) + "    ").substr(0, 8));
        EXPECT_EQ(vt.row_text(20).substr(0, 12), std::string("message line").substr(s.left ? 12 : 0) + (s.left ? "............" : ""));
        EXPECT_EQ(vt.cur_row, s.cur_row);
        EXPECT_EQ(vt.cur_col, s.cur_col);
        EXPECT_EQ(vt.dump(), redrawn(20, 60).dump());
        EXPECT_EQ(vt.unknown, 0);
    }
    // Edges cut double-byte characters in half: the halves show blank.
    term_move(3, 1);
    flush_into(vt);
    EXPECT_EQ(vt.at(2, 59).text, "\xe4\xba\x9c");  // 亜 on row 3 (the window starts at row 2)
    EXPECT_EQ(vt.at(3, 60).text, " ");
    term_move(3, 65);
    flush_into(vt);  // 20 columns hidden
    EXPECT_EQ(vt.at(2, 39).text, "\xe4\xba\x9c");
    EXPECT_EQ(vt.at(3, 40).text, "\xe4\xba\x9c");  // whole now
    EXPECT_EQ(vt.at(4, 1).text, " ");               // cut by the left edge
    EXPECT_EQ(vt.dump(), redrawn(20, 60).dump());
}

// A resize while the program waits for a key: the whole screen goes out at once,
// at the new size, in one write, before the next key is read.
TEST_F(TermTest, ResizeRedrawsTheWholeScreenAtOnce)
{
    start({"a", ScriptDevice::resize_to(20, 60), "b", ScriptDevice::resize_to(25, 80), "c"});
    for (int r = 1; r <= 24; ++r) {
        term_move(r, 1);
        term_put("line " + std::to_string(r) + std::string(70, '-'));
    }
    term_move(22, 3);
    TermKey k;
    ASSERT_EQ(term_read_key(k), 0);
    EXPECT_EQ(k.value, 'a');
    std::size_t before = dev->output().size();
    int writes = dev->writes();
    ASSERT_EQ(term_read_key(k), 0);
    EXPECT_EQ(k.value, 'b');
    EXPECT_EQ(dev->writes(), writes + 1);
    std::string sent = dev->output().substr(before);
    EXPECT_EQ(sent.find("\x1b[r"), sent.find("\x1b[?25l") + 6);  // the scroll region is reset first
    VtScreen small(20, 60);
    small.feed("junk the terminal kept\r\njunk");
    small.feed(sent);
    EXPECT_EQ(small.row_text(19), "line 22" + std::string(53, '-'));
    EXPECT_EQ(small.row_text(20), "line 24" + std::string(53, '-'));
    EXPECT_EQ(small.cur_row, 19);
    EXPECT_EQ(small.cur_col, 3);
    // Back to the full size: every row where it belongs.
    before = dev->output().size();
    ASSERT_EQ(term_read_key(k), 0);
    EXPECT_EQ(k.value, 'c');
    VtScreen big(25, 80);
    big.feed(std::string_view(dev->output()).substr(before));
    EXPECT_EQ(big.row_text(1).substr(0, 8), "line 1--");
    EXPECT_EQ(big.dump(), redrawn(25, 80).dump());
}

// On a UTF-8 terminal a box-drawing character is drawn one cell wide: the cell
// after it takes the horizontal line of the same weight when the character has a
// right arm, else a blank, so that ruled tables stay joined. Every box-drawing
// character of Shift-JIS is listed.
TEST_F(TermTest, BoxDrawingJoinedOnTheRight)
{
    static const struct {
        unsigned code;
        const char *glyph, *pad;
    } box[] = {
        {0x849F, "─", "─"}, {0x84A0, "│", " "}, {0x84A1, "┌", "─"}, {0x84A2, "┐", " "},
        {0x84A3, "┘", " "}, {0x84A4, "└", "─"}, {0x84A5, "├", "─"}, {0x84A6, "┬", "─"},
        {0x84A7, "┤", " "}, {0x84A8, "┴", "─"}, {0x84A9, "┼", "─"}, {0x84AA, "━", "━"},
        {0x84AB, "┃", " "}, {0x84AC, "┏", "━"}, {0x84AD, "┓", " "}, {0x84AE, "┛", " "},
        {0x84AF, "┗", "━"}, {0x84B0, "┣", "━"}, {0x84B1, "┳", "━"}, {0x84B2, "┫", " "},
        {0x84B3, "┻", "━"}, {0x84B4, "╋", "━"}, {0x84B5, "┠", "─"}, {0x84B6, "┯", "━"},
        {0x84B7, "┨", " "}, {0x84B8, "┷", "━"}, {0x84B9, "┿", "━"}, {0x84BA, "┝", "━"},
        {0x84BB, "┰", "─"}, {0x84BC, "┥", " "}, {0x84BD, "┸", "─"}, {0x84BE, "╂", "─"},
    };
    // The list holds every Shift-JIS code shown as a box-drawing character.
    int listed = 0;
    for (unsigned code = 0x8140; code <= 0xFCFC; ++code) {
        std::string u = term_text(std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)});
        if (u.size() != 3 || u[0] != '\xe2' || (u[1] != '\x94' && u[1] != '\x95'))
            continue;
        bool found = false;
        for (const auto &b : box)
            found = found || b.code == code;
        EXPECT_TRUE(found) << std::hex << code << " " << u;
        ++listed;
    }
    EXPECT_EQ(listed, static_cast<int>(std::size(box)));
    VtScreen vt(25, TERM_COLS);
    for (std::size_t i = 0; i < std::size(box); ++i) {
        term_move(1 + static_cast<int>(i % 8), 1 + static_cast<int>(i / 8) * 3);
        term_put(std::string{static_cast<char>(box[i].code >> 8), static_cast<char>(box[i].code & 0xFF)});
    }
    flush_into(vt);
    for (std::size_t i = 0; i < std::size(box); ++i) {
        int row = 1 + static_cast<int>(i % 8), col = 1 + static_cast<int>(i / 8) * 3;
        EXPECT_EQ(vt.at(row, col).text, box[i].glyph) << std::hex << box[i].code;
        EXPECT_EQ(vt.at(row, col + 1).text, box[i].pad) << std::hex << box[i].code;
    }
    EXPECT_EQ(vt.dump(), redrawn().dump());
    // A table row; a Shift-JIS terminal gets the bytes, two cells each.
    term_move(10, 1);
    term_put("\x84\xa1\x84\x9f\x84\xa6\x84\x9f\x84\xa2");
    flush_into(vt);
    EXPECT_EQ(vt.row_text(10).substr(0, 28), "┌───┬───┐ ");
    term_force_utf8(0);
    std::size_t before = dev->output().size();
    term_flush();
    EXPECT_NE(dev->output().find("\x84\xa1\x84\x9f\x84\xa6\x84\x9f\x84\xa2", before), std::string::npos);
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

TEST_F(TermTest, TypingIntoARowMovesItsCellsInsteadOfSendingThem)
{
    VtScreen vt(25, TERM_COLS);
    term_move(5, 8);
    term_put("the quick brown fox jumps over the lazy dog");
    flush_into(vt);
    // What each change costs besides getting the cursor to the row and back.
    auto typed = [&](int insert, std::string_view text) {
        std::size_t before = dev->output().size();
        type_into_row(5, 12, insert, text);
        flush_into(vt);
        std::string out = dev->output().substr(before);
        for (const char *move : {"\r\x1b[11C", "\x1b[5;12H"})
            for (std::size_t p; (p = out.find(move)) != std::string::npos;)
                out.erase(p, std::string_view(move).size());
        return out;
    };
    EXPECT_EQ(typed(1, "Q"), "\x1b[@Q");
    EXPECT_EQ(typed(2, "\x93\xfa"), "\x1b[2@\xe6\x97\xa5");  // a double-byte character: two cells
    EXPECT_EQ(typed(-3, ""), "\x1b[3P");
    EXPECT_EQ(vt.row_text(5).substr(0, 52), "       the quick brown fox jumps over the lazy dog  ");
    EXPECT_EQ(vt.dump(), redrawn().dump());
}

// Random typing and deleting inside rows of text, double-byte characters and
// reverse cells among them, on terminals narrower, as wide as and wider than the
// screen: the terminal fed the inserts, deletes and differences shows what a full
// redraw shows.
TEST_F(TermTest, TypingIntoRowsOnTerminalsOfEverySize)
{
    static const char *texts[] = {"a", "\x88\x9f", "\xb1", "xy", "\x82\xa0\x82\xa2", " "};
    std::mt19937 rng(4242);
    for (int utf8 : {1, 0}) {
        term_force_utf8(utf8);
        for (auto [rows, cols] : {std::pair{25, 80}, std::pair{24, 60}, std::pair{25, 100}}) {
            SCOPED_TRACE(std::to_string(rows) + "x" + std::to_string(cols) + (utf8 ? " UTF-8" : " SJIS"));
            size(rows, cols);
            term_redraw();
            term_clear_screen();
            for (int r = 1; r <= 10; ++r) {
                term_move(r, 8);
                term_reverse(r % 4 == 0);
                term_put("row \x88\x9f text \xb1\xb2 with words and \x82\xa0 more words here");
            }
            term_reverse(0);
            VtScreen vt(rows, cols, utf8);
            flush_into(vt);
            for (int round = 0; round < 200; ++round) {
                int insert = static_cast<int>(rng() % 9) - 4;
                type_into_row(1 + static_cast<int>(rng() % 10), 8 + static_cast<int>(rng() % 50), insert,
                              texts[rng() % std::size(texts)]);
                flush_into(vt);
                ASSERT_EQ(vt.unknown, 0);
                if (round % 10 == 9) {
                    ASSERT_EQ(vt.dump(), redrawn(rows, cols).dump()) << "round " << round;
                }
            }
        }
    }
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

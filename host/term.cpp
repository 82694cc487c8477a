// The terminal screen as a grid of Shift-JIS cells and the keyboard as key events.
// Operations change the wanted grid; a flush compares it with what the terminal
// shows and sends only the difference, converted to the terminal's character set.
#include "host/term.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <locale.h>
#include <vector>

#include "codes/sjis.h"
#include "codes/unicode.h"
#include "host/charset.h"
#include "host/termdev.h"

void (*After_flush)() = nullptr;

namespace {

// A cell of the wanted grid: the byte written there and its video.
struct Cell {
    unsigned char b = 0;
    unsigned char rev = 0;
};

// A cell as the terminal draws it: a glyph and its video. A single byte's glyph is
// the byte; a double-byte character's is its Shift-JIS code flagged PAIR. A wide glyph takes its cell and
// the next, which holds CONT.
struct Glyph {
    std::uint32_t g = ' ';
    unsigned char rev = 0;
    bool operator==(const Glyph &) const = default;
};
constexpr std::uint32_t WIDE = 0x80000000u;  // flag: the glyph takes two cells
constexpr std::uint32_t PAIR = 0x40000000u;  // flag: a Shift-JIS double-byte character
constexpr std::uint32_t UCS = 0x20000000u;   // flag: a Unicode character (UTF-8 terminal only)
constexpr std::uint32_t CONT = 0xFFFFFFFFu;  // right half of a wide glyph
constexpr char GETA[] = "\xe3\x80\x93";      // shown for a character without a Unicode form

using Row = std::array<Cell, TERM_COLS>;
using GlyphRow = std::array<Glyph, TERM_COLS>;

std::array<Row, TERM_ROWS> Want;           // what the screen should show
std::array<GlyphRow, TERM_ROWS> Shown;     // what the terminal shows
std::array<bool, TERM_ROWS> Dirty{};       // rows changed since they were last sent
int Cur_row = 1, Cur_col = 1;              // the cursor of the wanted screen
int Rev = 0;                               // video for what is written next
int Bells = 0;                             // bells to sound with the next output
bool Shown_unknown = true;                 // the terminal must be cleared and redrawn
int Term_row = 0, Term_col = 0;            // the terminal's cursor after the last flush; 0 = not known
std::vector<std::array<int, 3>> Scrolls;   // scroll hints since the last flush
// The terminal's scroll region as last set ({0, 0}: the whole screen or not
// known). It is left in place between scrolls, so that scrolling the text
// area again costs no region bytes; leaving the screen resets it.
std::array<int, 2> Region{0, 0};
int Utf8 = 1;                              // terminal character set (term_is_utf8)
int Lay_text = 23;                         // text rows of the screen the editor lays out
int Lay_cols = TERM_COLS;                  // its columns
// How the terminal shows a character of the text, found once per character: its
// UTF-8 bytes and the cells it takes (0 not yet known; 3 no form, GETA is shown).
struct Form {
    std::array<char, 4> u{};
    unsigned char len = 0;
    unsigned char cells = 0;
};
std::array<Form, 0x10000> Pair_forms{};    // per double-byte code
std::array<Form, 0x100> Kana_forms{};      // per half-width katakana byte
std::string Inq;                           // key bytes read but not yet decoded
std::chrono::steady_clock::time_point Last_flush;  // when the screen was last sent
std::chrono::milliseconds Flush_every{100};  // longest a held key delays the screen
constexpr std::size_t MAX_SCROLLS = 16;    // scroll hints kept between two flushes
constexpr std::size_t SMALL_CHANGE = 64;   // bytes of a change drawn without hiding the cursor

// State of the terminal while a flush builds its output.
struct Emit {
    std::string out;
    int row = 0, col = 0;  // terminal cursor; 0 = not known
    int rev = -1;          // terminal video; -1 = not known
    int rows = 0;          // rows of the terminal
    int cols = TERM_COLS;  // cells of a row that are drawn (at most TERM_COLS)
    int width = TERM_COLS; // columns of the terminal (the cursor waits to wrap after the last)
};

// How the terminal shows the wanted screen. When the terminal has the rows, row r
// shows row r; on fewer rows the message line takes the last row (the second
// message line, while it holds text, the last and the message line the one above)
// and the rows above show a window of the text rows that holds the cursor's row.
// On fewer columns a window of the columns is shown, moved right in steps of half
// the width while the cursor stands beyond it.
struct View {
    int rows = 0;          // the terminal's rows
    int cols = 0;          // the cells of a row drawn: the terminal's columns, at most TERM_COLS
    bool whole = true;     // terminal row r shows row r
    int text = 0;          // otherwise: terminal rows 1..text show text rows top+1..top+text
    int top = 0;
    int msg = 0;           // the terminal rows of the message line and of the second
    int second = 0;        //   message line (0: not shown)
    int left = 0;          // columns hidden at the left
    bool operator==(const View &) const = default;
};
View Last_view;                            // the view the terminal shows
int View_top = 0;                          // text rows above the window, kept while the cursor is in it

// Cells the terminal gives the first character of UTF-8 text: 1 or 2 by wcwidth
// in a UTF-8 locale (whatever the program's own locale), 0 for one it cannot show
// alone.
int utf8_cells(std::string_view u)
{
    static locale_t utf8_loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    if (utf8_loc == nullptr)
        return 2;  // no way to ask: most double-byte characters are wide
    locale_t old = uselocale(utf8_loc);
    wchar_t wc = 0;
    std::mbstate_t st{};
    std::size_t n = std::mbrtowc(&wc, u.data(), u.size(), &st);
    int w = n == 0 || n > u.size() ? -1 : wcwidth(wc);
    uselocale(old);
    return w == 1 || w == 2 ? w : 0;
}

// The two bytes of a double-byte code.
std::string pair_bytes(unsigned code)
{
    return {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

// Fills a form from the UTF-8 text of a character.
void set_form(Form &f, std::string_view u)
{
    int cells = u.empty() || u.size() > f.u.size() ? 0 : utf8_cells(u);
    if (cells == 0)
        u = GETA;
    std::copy(u.begin(), u.end(), f.u.begin());
    f.len = static_cast<unsigned char>(u.size());
    f.cells = static_cast<unsigned char>(cells == 0 ? 3 : cells);
}

// The form of a double-byte character on a UTF-8 terminal.
const Form &pair_form(unsigned code)
{
    Form &f = Pair_forms[code & 0xFFFF];
    if (f.cells == 0)
        set_form(f, term_utf8(pair_bytes(code)));
    return f;
}

// The form of a half-width katakana byte on a UTF-8 terminal.
const Form &kana_form(unsigned char b)
{
    Form &f = Kana_forms[b];
    if (f.cells == 0)
        set_form(f, term_utf8(std::string(1, static_cast<char>(b))));
    return f;
}

// Right arms of the box-drawing characters U+2500..U+257F: '-' none, 'l' light,
// 'h' heavy, 'd' double (made by tools/gen_box_arms.py from the Unicode names).
constexpr std::string_view Box_right_arm =
    "lh--lh--lh--lhlh----lhlh----lhll"
    "lhhh--------llhhllhhllhhllhhllhh"
    "llllhlhhhlhhlh--d-dld---dld---dl"
    "d---dlddlddldl--l-----l---h-h-l-";

// The glyph in the cell after a double-byte character that the terminal draws one
// cell wide: a box-drawing character with a right arm is followed by the
// horizontal line of the same weight (─ ━ ═), so that ruled lines stay joined;
// any other character by a blank.
std::uint32_t narrow_pad(unsigned code)
{
    const Form &f = pair_form(code);
    if (f.len != 3 || static_cast<unsigned char>(f.u[0]) != 0xE2)
        return ' ';
    std::uint32_t u = (static_cast<std::uint32_t>(f.u[0] & 0x0F) << 12) |
                      (static_cast<std::uint32_t>(f.u[1] & 0x3F) << 6) | static_cast<std::uint32_t>(f.u[2] & 0x3F);
    if (u < 0x2500 || u >= 0x2500 + Box_right_arm.size())
        return ' ';
    switch (Box_right_arm[u - 0x2500]) {
    case 'l': return UCS | 0x2500;
    case 'h': return UCS | 0x2501;
    case 'd': return UCS | 0x2550;
    default: return ' ';
    }
}

// The glyphs of a wanted row. A double-byte character always fills two cells:
// wide, or narrow and followed by a blank or the line that joins it on the right.
GlyphRow render_row(const Row &r)
{
    GlyphRow g;
    for (int c = 0; c < TERM_COLS; ++c) {
        unsigned char b = r[c].b;
        g[c].rev = r[c].rev;
        if (b == 0 || b == ' ') {
            g[c].g = ' ';
        } else if (b > 0x20 && b < 0x7F) {
            g[c].g = b;
        } else if (is_kana_byte(b)) {
            g[c].g = b;
        } else if (is_lead_byte(b) && c + 1 < TERM_COLS && is_trail_byte(r[c + 1].b)) {
            unsigned code = static_cast<unsigned>(b) << 8 | r[c + 1].b;
            g[c + 1].rev = g[c].rev;
            bool wide = !Utf8 || pair_form(code).cells != 1;  // 3: no form, GETA is wide
            g[c].g = code | PAIR | (wide ? WIDE : 0);
            g[c + 1].g = wide ? CONT : narrow_pad(code);
            ++c;
        } else {
            g[c].g = '?';  // a control byte or a byte that is no character
        }
    }
    return g;
}

// A short control sequence, built without the heap.
struct Seq {
    std::array<char, 32> b{};
    std::size_t n = 0;
    void put(char c) { b[n++] = c; }
    void num(int v) { n = static_cast<std::size_t>(std::to_chars(b.data() + n, b.data() + b.size(), v).ptr - b.data()); }
    // "ESC [ n c", or "ESC [ c" when n is 1.
    void csi(int v, char c)
    {
        put('\x1b');
        put('[');
        if (v != 1)
            num(v);
        put(c);
    }
    std::string_view view() const { return {b.data(), n}; }
};

// Whether a line feed at the terminal's cursor only moves it down a row (it
// scrolls at the bottom of the scroll region).
bool lf_moves(const Emit &e)
{
    int bottom = Region[0] != 0 ? Region[1] : e.rows;
    return e.row >= 1 && e.row < e.rows && e.row != bottom;
}

// Moves the terminal's cursor in the fewest bytes: absolute, along the row, or
// to the next row by CR LF.
void emit_move(Emit &e, int row, int col)
{
    if (e.row == row && e.col == col)
        return;
    Seq best, alt;
    best.put('\x1b');
    best.put('[');
    if (row != 1 || col != 1) {
        best.num(row);
        if (col != 1) {
            best.put(';');
            best.num(col);
        }
    }
    best.put('H');
    if (e.row == row && e.col >= 1 && col > e.col) {
        alt.csi(col - e.col, 'C');
    } else if (e.row == row) {  // also from the pending wrap after the last column
        alt.put('\r');
        if (col > 1)
            alt.csi(col - 1, 'C');
    } else if (row == e.row + 1 && lf_moves(e)) {
        alt.put('\r');
        alt.put('\n');
        if (col > 1)
            alt.csi(col - 1, 'C');
    }
    e.out += alt.n != 0 && alt.n < best.n ? alt.view() : best.view();
    e.row = row;
    e.col = col;
}

void emit_video(Emit &e, int rev)
{
    if (e.rev == rev)
        return;
    e.out += rev ? "\x1b[7m" : "\x1b[0m";
    e.rev = rev;
}

void emit_glyph(Emit &e, const Glyph &g)
{
    if (g.g == CONT)
        return;
    emit_video(e, g.rev);
    std::uint32_t u = g.g & ~(WIDE | PAIR | UCS);
    if (g.g & UCS) {  // a box-drawing line, three bytes in UTF-8
        e.out += static_cast<char>(0xE0 | (u >> 12));
        e.out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        e.out += static_cast<char>(0x80 | (u & 0x3F));
    } else if (g.g & PAIR) {
        if (!Utf8) {
            e.out += static_cast<char>(u >> 8);
            e.out += static_cast<char>(u & 0xFF);
        } else {
            const Form &f = pair_form(u);
            e.out.append(f.u.data(), f.len);
        }
    } else if (Utf8 && is_kana_byte(static_cast<unsigned char>(u))) {
        const Form &f = kana_form(static_cast<unsigned char>(u));
        e.out.append(f.u.data(), f.len);
    } else {
        e.out += static_cast<char>(u);
    }
}

bool blank(const Glyph &g) { return g.g == ' ' && g.rev == 0; }

bool is_wide(const Glyph &g) { return g.g != CONT && (g.g & WIDE) != 0; }

// Sends the glyphs of cells [from, to] of row r from where the cursor is.
void emit_cells(Emit &e, const GlyphRow &want, int from, int to)
{
    for (int k = from; k <= to; ++k)
        emit_glyph(e, want[k]);
    e.col = to + 2 > e.width ? 0 : to + 2;
}

// Gets the cursor to cell `to` of row r (1-based) with the video of that cell,
// either by moving there or by sending cells [from, to) again from cell `from`,
// whichever costs fewer bytes (a tie goes to sending when tie_sends).
void resend_if_shorter(Emit &e, int r, const GlyphRow &want, int from, int to, bool tie_sends)
{
    Emit over = e;
    over.out.clear();
    Emit move = over;
    emit_move(over, r, from + 1);
    emit_cells(over, want, from, to - 1);
    emit_video(over, want[to].rev);
    emit_move(move, r, to + 1);
    emit_video(move, want[to].rev);
    if (over.out.size() < move.out.size() || (tie_sends && over.out.size() == move.out.size())) {
        e.out += over.out;
        e.row = over.row;
        e.col = over.col;
        e.rev = over.rev;
    }
}

// Sends the cells of row r (1-based) that differ between want and what the
// terminal shows. Unchanged cells between two changes are sent again when that
// costs fewer bytes than moving the cursor over them.
void emit_diff(Emit &e, int r, const GlyphRow &want, const GlyphRow &shown)
{
    int last = e.cols - 1;  // last cell that is not a plain blank
    while (last >= 0 && blank(want[last]))
        --last;
    std::array<bool, TERM_COLS> send{};
    bool clear = false;  // the row is cleared from last + 1 on
    for (int c = 0; c < e.cols; ++c) {
        bool differs = !(shown[c] == want[c]);
        if (c <= last)
            send[c] = differs;
        else
            clear = clear || differs;
    }
    int c = 0;
    while (c < e.cols && !send[c])
        ++c;
    while (c < e.cols) {
        // Both renderings hold whole wide glyphs, so a changed half means a changed
        // glyph and a run never starts on a right half.
        int end = c;
        while (end + 1 < e.cols && send[end + 1])
            ++end;
        if (is_wide(want[end]))
            ++end;  // the glyph covers its right half too
        // Near the row's start, going to its first column and sending the cells
        // before the change again may be shorter than moving there.
        if (c > 0 && c < 8 && !(e.row == r && e.col >= 1 && e.col <= c + 1))
            resend_if_shorter(e, r, want, 0, c, false);
        emit_move(e, r, c + 1);
        emit_cells(e, want, c, end);
        int next = end + 1;
        while (next < e.cols && !send[next])
            ++next;
        if (next < e.cols && e.col != 0)  // the unchanged cells up to the next change
            resend_if_shorter(e, r, want, end + 1, next, true);
        c = next;
    }
    if (clear) {
        emit_move(e, r, last + 2);
        emit_video(e, 0);
        e.out += "\x1b[K";
    }
}

// The row as the terminal of e shows it after inserting (k > 0) or deleting (k <
// 0) |k| blank cells at cell c; false when that would cut a wide glyph at c or
// push text into columns beyond the drawn ones that are meant to stay blank.
bool shifted(const Emit &e, const GlyphRow &shown, int c, int k, GlyphRow &out)
{
    const int n = std::abs(k), cols = e.cols;
    if (c + n >= cols || shown[c].g == CONT || (k < 0 && shown[c + n].g == CONT))
        return false;
    if (k > 0 && e.width > cols)
        for (int j = cols - n; j < cols; ++j)
            if (!blank(shown[j]))
                return false;
    out = shown;
    if (k > 0) {
        for (int j = cols - 1; j >= c + n; --j)
            out[j] = shown[j - n];
        for (int j = c; j < c + n; ++j)
            out[j] = Glyph{};
    } else {
        for (int j = c; j < cols - n; ++j)
            out[j] = shown[j + n];
        for (int j = cols - n; j < cols; ++j)
            out[j] = Glyph{};
    }
    if (is_wide(out[cols - 1]))
        out[cols - 1] = Glyph{};  // its right half went over the edge
    return true;
}

// Sends row r (1-based) as want has it: the cells that differ, or, when text was
// typed into or deleted from the row so that the rest of it only moved, the
// terminal's insert or delete of cells and then what still differs; whichever is
// shorter.
void emit_row(Emit &e, int r, const GlyphRow &want, GlyphRow &shown)
{
    int c = 0;
    while (c < e.cols && want[c] == shown[c])
        ++c;
    if (c == e.cols) {
        shown = want;
        return;
    }
    Emit best = e;
    best.out.clear();
    emit_diff(best, r, want, shown);
    GlyphRow moved;
    for (int k : {1, 2, -1, -2, 3, 4, 5, 6, 7, 8, -3, -4, -5, -6, -7, -8}) {
        // The first cell that would move must land where it is wanted.
        const int n = std::abs(k);
        if (c + n >= e.cols || !(k > 0 ? want[c + n] == shown[c] : want[c] == shown[c + n]))
            continue;
        if (!shifted(e, shown, c, k, moved))
            continue;
        Emit t = e;
        t.out.clear();
        emit_move(t, r, c + 1);
        emit_video(t, 0);
        Seq q;
        q.csi(std::abs(k), k > 0 ? '@' : 'P');
        t.out += q.view();
        emit_diff(t, r, want, moved);
        if (t.out.size() < best.out.size())
            best = std::move(t);
    }
    e.out += best.out;
    e.row = best.row;
    e.col = best.col;
    e.rev = best.rev;
    shown = want;
}

// Whether a wanted row shows anything: a character or a reverse cell.
bool row_has_text(const Row &r)
{
    for (const Cell &c : r)
        if ((c.b != 0 && c.b != ' ') || c.rev)
            return true;
    return false;
}

// The view of the wanted screen on a terminal of rows x width (see View).
View make_view(int rows, int width)
{
    View v;
    v.rows = rows;
    v.cols = std::min(width, TERM_COLS);
    int msg = Lay_text + 1;  // the message line
    bool second = msg < TERM_ROWS && row_has_text(Want[msg]);
    if (rows >= msg + (second ? 1 : 0)) {
        v.whole = true;
        View_top = 0;
    } else {
        v.whole = false;
        int bottom = second && rows >= 2 ? 2 : 1;
        v.text = rows - bottom;
        v.msg = second && bottom == 1 ? 0 : v.text + 1;
        v.second = second ? rows : 0;
        int t = View_top;
        if (Cur_row >= 1 && Cur_row <= Lay_text && v.text > 0) {  // keep the cursor's row in the window
            if (Cur_row <= t)
                t = Cur_row - 1;
            else if (Cur_row > t + v.text)
                t = Cur_row - v.text;
        }
        v.top = View_top = std::clamp(t, 0, std::max(0, Lay_text - v.text));
    }
    int used = std::min(Lay_cols, TERM_COLS);
    int col = std::clamp(Cur_col, 1, used);
    if (v.cols < used && col > v.cols) {
        int step = std::max(1, v.cols / 2);
        v.left = std::min(used - v.cols, (col - v.cols + step - 1) / step * step);
    }
    return v;
}

// The wanted row (1-based) that terminal row r shows, 0 for none.
int source_of(const View &v, int r)
{
    if (v.whole)
        return r <= TERM_ROWS ? r : 0;
    if (r <= v.text)
        return v.top + r;
    if (r == v.msg)
        return Lay_text + 1;
    if (r == v.second)
        return Lay_text + 2;
    return 0;
}

// The terminal row that shows wanted row w, 0 for none.
int term_row_of(const View &v, int w)
{
    if (w < 1)
        return 0;
    if (v.whole)
        return w <= v.rows ? w : 0;
    if (w > v.top && w <= v.top + v.text)
        return w - v.top;
    if (w == Lay_text + 1)
        return v.msg;
    if (w == Lay_text + 2)
        return v.second;
    return 0;
}

// The glyphs terminal row r shows: its wanted row from the first column shown;
// half of a wide character cut by an edge of the window shows as a blank.
GlyphRow view_row(const View &v, int r)
{
    int src = source_of(v, r);
    GlyphRow g{};
    if (src < 1)
        return g;
    GlyphRow full = render_row(Want[src - 1]);
    if (v.left == 0 && v.cols == TERM_COLS)
        return full;
    for (int c = 0; c < v.cols && c + v.left < TERM_COLS; ++c)
        g[c] = full[c + v.left];
    if (v.left > 0 && g[0].g == CONT)
        g[0].g = ' ';
    if (v.cols > 0 && is_wide(g[v.cols - 1]))
        g[v.cols - 1].g = ' ';
    return g;
}

// Moves the terminal's rows top..bottom up by n (down for negative n) when that
// saves drawing; the rows moved are marked to be compared again in redo.
void emit_scroll(Emit &e, const View &v, int top, int bottom, int n, std::array<bool, TERM_ROWS> &redo)
{
    if (top < 1 || bottom > e.rows || top >= bottom || n == 0 || std::abs(n) > bottom - top)
        return;
    int t = top - 1, b = bottom - 1;
    int as_is = 0, moved = 0;
    for (int r = t; r <= b; ++r) {
        GlyphRow w = view_row(v, r + 1);
        as_is += w == Shown[r];
        int from = r + n;
        moved += from >= t && from <= b && w == Shown[from];
    }
    if (moved <= as_is + 1)
        return;
    emit_video(e, 0);
    if (Region != std::array<int, 2>{top, bottom}) {
        e.out += "\x1b[" + std::to_string(top) + ';' + std::to_string(bottom) + 'r';
        Region = {top, bottom};
    }
    if (n > 0) {
        e.out += "\x1b[" + std::to_string(bottom) + ";1H";
        for (int k = 0; k < n; ++k)
            e.out += '\n';
    } else {
        e.out += "\x1b[" + std::to_string(top) + ";1H";
        for (int k = 0; k < -n; ++k)
            e.out += "\x1bM";
    }
    e.row = e.col = 0;
    GlyphRow empty{};
    if (n > 0) {
        for (int r = t; r <= b; ++r)
            Shown[r] = r + n <= b ? Shown[r + n] : empty;
    } else {
        for (int r = b; r >= t; --r)
            Shown[r] = r + n >= t ? Shown[r + n] : empty;
    }
    for (int r = t; r <= b; ++r)
        redo[r] = true;
}

int fill_input(int timeout_ms)
{
    std::array<unsigned char, 4096> buf;
    int n = term_device().read(buf.data(), static_cast<int>(buf.size()), timeout_ms);
    if (n > 0)
        Inq.append(reinterpret_cast<const char *>(buf.data()), static_cast<std::size_t>(n));
    return n;
}

// Whether a whole key is already waiting to be read. Only keys already read
// count: a read takes all the terminal holds, so keys that come faster than they
// are handled pile up here without another call.
bool key_waiting()
{
    if (Inq.empty() || !term_is_open() || (term_is_utf8() ? 1 : 0) != Utf8)
        return false;  // the flush sets the character set the keys are read in
    return decode_term_key(Inq, true, Utf8).used > 0;
}

// Moves rows on the terminal instead of drawing them again: as the scroll hints
// say while the view stays, or by the rows the window of text rows moved.
void send_scrolls(Emit &e, const View &v, std::array<bool, TERM_ROWS> &redo)
{
    if (Shown_unknown) {
        Scrolls.clear();
        return;
    }
    if (!(v == Last_view)) {
        View same = Last_view;
        same.top = v.top;
        if (same == v && !v.whole)
            emit_scroll(e, v, 1, v.text, v.top - Last_view.top, redo);
        Scrolls.clear();
        return;
    }
    for (const auto &h : Scrolls) {
        int top = h[0], bottom = h[1];
        if (!v.whole) {  // the part of the region in the window of text rows
            if (top < 1 || bottom > Lay_text)
                continue;
            top = std::max(top, v.top + 1) - v.top;
            bottom = std::min(bottom, v.top + v.text) - v.top;
        }
        emit_scroll(e, v, top, bottom, h[2], redo);
    }
    Scrolls.clear();
}

}  // namespace

int term_begin()
{
    if (term_open() != 0)
        return -1;
    term_clear_screen();
    term_invalidate();
    Term_row = Term_col = 0;
    Cur_row = Cur_col = 1;
    Rev = 0;
    Bells = 0;
    Scrolls.clear();
    Region = {0, 0};
    Last_view = View{};
    View_top = 0;
    Inq.clear();
    Last_flush = {};  // the first screen is sent whatever is typed ahead
    return 0;
}

void term_set_layout(int text_rows, int cols)
{
    Lay_text = std::clamp(text_rows, 0, TERM_ROWS - 2);
    Lay_cols = std::clamp(cols, 1, TERM_COLS);
}

void term_redraw()
{
    term_invalidate();
    Region = {-1, -1};  // a resized terminal may have dropped its scroll region
    Term_row = Term_col = 0;
    Scrolls.clear();
}

void term_end()
{
    if (term_is_open())
        term_flush();
    term_close();
}

void term_move(int row, int col)
{
    Cur_row = row;
    Cur_col = col;
}

void term_put(std::string_view bytes)
{
    for (char ch : bytes) {
        if (Cur_col > TERM_COLS) {
            Cur_col = 1;
            ++Cur_row;
        }
        if (Cur_row >= 1 && Cur_row <= TERM_ROWS && Cur_col >= 1) {
            Cell &cell = Want[Cur_row - 1][Cur_col - 1];
            cell.b = static_cast<unsigned char>(ch);
            cell.rev = static_cast<unsigned char>(Rev);
            Dirty[Cur_row - 1] = true;
        }
        ++Cur_col;
    }
    if (Cur_col > TERM_COLS) {  // the console goes on at the start of the next row
        Cur_col = 1;
        ++Cur_row;
    }
}

void term_clear_eol()
{
    if (Cur_row < 1 || Cur_row > TERM_ROWS)
        return;
    for (int c = std::max(Cur_col, 1); c <= TERM_COLS; ++c)
        Want[Cur_row - 1][c - 1] = Cell{};
    Dirty[Cur_row - 1] = true;
}

void term_clear_screen()
{
    Want = {};
    Dirty.fill(true);
}

void term_reverse(int on)
{
    Rev = on ? 1 : 0;
}

void term_bell()
{
    ++Bells;
}

void term_scrolled(int top, int bottom, int n)
{
    if (!Scrolls.empty()) {  // one scroll by the sum moves the same rows
        auto &l = Scrolls.back();
        if (l[0] == top && l[1] == bottom && (l[2] > 0) == (n > 0)) {
            l[2] += n;
            return;
        }
    }
    if (Scrolls.size() < MAX_SCROLLS)  // beyond, the rows are simply redrawn
        Scrolls.push_back({top, bottom, n});
}

void term_invalidate()
{
    Shown_unknown = true;
    Dirty.fill(true);
}

int term_flush()
{
    if (!term_is_open())
        return 0;
    int utf8 = term_is_utf8() ? 1 : 0;
    if (utf8 != Utf8) {  // the character set changed: every glyph is drawn anew
        Utf8 = utf8;
        Shown_unknown = true;
    }
    int rows = term_device().rows(), width = term_device().cols();
    if (rows <= 0 || rows > TERM_ROWS)
        rows = TERM_ROWS;
    if (width <= 0)
        width = TERM_COLS;
    View v = make_view(rows, width);
    Emit e;
    e.out.reserve(8192);  // a whole screen of double-byte text fits
    e.rows = rows;
    e.cols = v.cols;
    e.width = width;
    e.row = Term_row;
    e.col = Term_col;
    e.rev = 0;  // every flush leaves the terminal in normal video
    if (Shown_unknown) {
        if (Region[0] < 0) {
            e.out += "\x1b[r";
            Region = {0, 0};
        }
        e.out += "\x1b[0m\x1b[H\x1b[2J";
        e.row = e.col = 1;
        Shown.fill(GlyphRow{});
    }
    std::array<bool, TERM_ROWS> redo{};
    bool moved = Shown_unknown || !(v == Last_view);
    for (int r = 1; r <= rows; ++r) {
        int src = source_of(v, r);
        redo[r - 1] = moved || (src >= 1 && Dirty[src - 1]);
    }
    send_scrolls(e, v, redo);
    Shown_unknown = false;
    Last_view = v;
    Dirty.fill(false);
    for (int r = 1; r <= rows; ++r)
        if (redo[r - 1])
            emit_row(e, r, view_row(v, r), Shown[r - 1]);
    // The cursor is hidden while anything but a small change (typing) is drawn.
    bool drew = e.out.size() > SMALL_CHANGE;
    for (; Bells > 0; --Bells)
        e.out += '\a';
    emit_video(e, 0);
    int cur_row = term_row_of(v, Cur_row), cur_col = Cur_col - v.left;
    if (cur_row >= 1 && cur_col >= 1 && cur_col <= v.cols)
        emit_move(e, cur_row, cur_col);
    Term_row = e.row;
    Term_col = e.col;
    if (e.out.empty())
        return 0;
    if (drew)
        e.out = "\x1b[?25l" + e.out + "\x1b[?25h";  // no cursor flicker while drawing
    return term_device().write(e.out);
}

void term_cursor(int &row, int &col)
{
    row = Cur_row;
    col = Cur_col;
}

void term_shown_cursor(int &row, int &col)
{
    row = term_row_of(Last_view, Cur_row);
    col = Cur_col - Last_view.left;
    if (row < 1 || col < 1 || col > Last_view.cols)
        row = col = 0;
}

int term_cell(int row, int col, int *reverse)
{
    if (row < 1 || row > TERM_ROWS || col < 1 || col > TERM_COLS)
        return 0;
    const Cell &c = Want[row - 1][col - 1];
    if (reverse)
        *reverse = c.rev;
    return c.b;
}

int term_read_key(TermKey &key)
{
    if (term_is_open() && term_device().resized())
        term_redraw();
    // While keys come faster than the screen is drawn (a held key, a paste), the
    // output waits for the input to run dry, at most Flush_every, so the terminal
    // is not fed screens that are overwritten at once.
    auto now = std::chrono::steady_clock::now();
    if (!key_waiting() || now - Last_flush >= Flush_every) {
        if (term_flush() != 0)
            return -1;
        Last_flush = now;
        if (After_flush != nullptr)
            After_flush();
    }
    for (;;) {
        if (Inq.empty()) {
            int n = fill_input(-1);
            if (n < 0)
                return -1;
            if (n == 0) {  // the wait was woken: after a resize or a stop the whole screen goes out again
                bool resized = term_device().resized() != 0;  // each question takes its flag
                if (term_take_resumed() || resized)
                    term_redraw();
                if (term_flush() != 0)
                    return -1;
                continue;
            }
        }
        KeyDecode d = decode_term_key(Inq, true, Utf8);
        if (d.used == 0) {
            int n = fill_input(d.wait == WAIT_SHORT ? ESC_TIMEOUT_MS : -1);
            if (n > 0 || (n == 0 && d.wait != WAIT_SHORT))
                continue;
            d = decode_term_key(Inq, false, Utf8);
            if (n < 0 && d.kind == KEY_NONE)
                return -1;
        }
        key.kind = d.kind;
        key.value = d.value;
        if (d.kind == KEY_UCS) {  // typed UTF-8: its Shift-JIS form, if it has one
            int s = term_key(std::string_view(Inq).substr(0, static_cast<std::size_t>(d.used)));
            if (s >= 0) {
                key.kind = s > 0xFF ? KEY_PAIR : KEY_BYTE;
                key.value = static_cast<unsigned>(s);
            }
        }
        Inq.erase(0, static_cast<std::size_t>(d.used));
        if (d.kind == KEY_NONE)
            continue;
        return 0;
    }
}

void term_set_typeahead_limit(int ms)
{
    Flush_every = std::chrono::milliseconds(ms);
}

int term_ctrl_c_pending()
{
    if (!term_is_open())
        return 0;
    fill_input(0);
    std::size_t p = Inq.find('\x03');
    if (p == std::string::npos)
        return 0;
    Inq.erase(p, 1);
    return 1;
}

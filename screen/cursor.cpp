// Cursor movement and scrolling. The cursor lives on screen coordinates (Csr_line,
// Csr_colm); a line of the text takes one or more rows, and Linf says which line
// and which of its rows every text row shows. Scrolling moves the console's text
// rows and draws only the rows that come in.
#include "screen/cursor.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "codes/sjis.h"
#include "command/colexpr.h"
#include "files/edinf.h"
#include "screen/console.h"
#include "screen/editline.h"
#include "screen/keydef.h"
#include "screen/message.h"
#include "screen/render.h"
#include "store/linestore.h"
#include "store/lines.h"

int Rem_colm = 0;

void cursor_reset()
{
    Rem_colm = 0;
}

namespace {

// A display-form line read from the store.
struct Line_text {
    std::array<char, DISP_SIZE> buf{};
    std::string_view text() const { return std::string_view(buf.data(), strnlen(buf.data(), buf.size())); }
};

}  // namespace

static std::int32_t next_id(std::int32_t id);
static std::int32_t prev_id(std::int32_t id);
static std::int32_t line_id(int number);
static int line_rows(std::int32_t id);
static int last_row_with_text();
static bool top_partial();
static bool bottom_partial();
static int row_of_line(int number);
static void layout(std::int32_t top_id, int top_no, int top_row, int from, int to);
static void draw_rows(std::int32_t id, int no, std::string_view text, int row, int seg_from, int seg_to);
static int top_hidden();
static int bottom_hidden();
static int scroll_rows(int n);
static void goto_pos(int pos);
static int goto_near(int number);
static int goto_far(int number, int draw);
static int ring();
static void left_line(std::int32_t old_id);
static void vertical_column(int direction);
static int key_up();
static int key_down();
static int key_top_l();
static int key_btm_l();
static int key_right();
static int key_left();
static int key_tab();
static int key_baktab();
static int key_cr();
static int key_scroll_up();
static int key_scroll_dwn();
static int key_next_page();
static int key_prev_page();
static int key_word(bool fwd);

// ---- Public operations ----

int gotoline(int number, int mode, int draw)
{
    drop_edit_line();
    if (Total_lines <= 0) {
        Top_line = 1;
        layout(-1, 1, 0, 0, draw ? Scr_size : 0);
        Csr_line = Csr_colm = 0;
        return 0;
    }
    number = std::clamp(number, 1, Total_lines);
    if (mode != 1 && Data_num > 0 && !(Linf[0].flags & LINF_NOLINE) && goto_near(number) == 0)
        return 0;
    return goto_far(number, draw);
}

int redraw_page()
{
    cls();
    const Linf_rec top = Linf[0];
    layout(top.flags & LINF_NOLINE ? -1 : top.id, Top_line, top.row, 0, Scr_size);
    return 0;
}

// Rows of the screen's first line above the screen (0 when it starts on it).
static int top_hidden()
{
    return top_partial() ? Linf[0].row : 0;
}

// Rows of the screen's last line below the screen (0 when it ends on it).
static int bottom_hidden()
{
    if (!bottom_partial())
        return 0;
    const Linf_rec &b = Linf[static_cast<std::size_t>(Scr_size - 1)];
    return line_rows(b.id) - 1 - b.row;
}

int csr_fwd(int n)
{
    goto_pos(csr_position() + n);
    return 0;
}

int csr_back(int n)
{
    goto_pos(std::max(0, csr_position() - n));
    return 0;
}

int csr_adjust(std::string_view line, int direction)
{
    if (Csr_colm < 0 || Csr_line < 0 || Csr_line >= Scr_size || Csr_colm >= Colm_size) {
        errmsg("program error");
        return -1;
    }
    for (int step = 0; step < 2; ++step) {
        int pos = csr_position();
        if (is_Kanji(line, pos) == -1)
            goto_pos(direction == 1 ? pos + 1 : pos - 1);
        else if (pos < static_cast<int>(line.size()) && line[static_cast<std::size_t>(pos)] == DISP_MARK)
            goto_pos(direction == -1 ? pos - 1 : (pos / Colm_size + 1) * Colm_size);
        else
            break;
    }
    return 0;
}

int csr_settle()
{
    load_edit_line();
    if (Csr_colm >= Colm_size)
        Csr_colm = Colm_size - 1;
    return csr_adjust(edit_text(), -1);
}

int scroll_in_prev()
{
    if (top_partial())
        return scroll_top_rest();
    if (Prev_no < 0)
        return -1;
    return scroll_rows(-line_rows(Prev_no));
}

int scroll_in_next()
{
    if (bottom_partial())
        return scroll_btm_rest();
    if (Next_no < 0)
        return -1;
    return scroll_rows(line_rows(Next_no));
}

int scroll_top_rest()
{
    return scroll_rows(-top_hidden());
}

int scroll_btm_rest()
{
    return scroll_rows(bottom_hidden());
}

bool is_vertical_key(int key)
{
    return key == CSR_UP || key == CSR_DOWN || key == CSR_TOP_L || key == CSR_BTM_L;
}

bool is_cursor_key(int key)
{
    switch (key) {
    case CSR_UP: case CSR_DOWN: case CSR_RIGHT: case CSR_LEFT: case CSR_TOP_L: case CSR_BTM_L:
    case CSR_TOP_C: case CSR_BTM_C: case CSR_TOP: case CSR_BOTOM: case TAB: case BAKTAB: case CR:
    case FWD_WORD: case BAK_WORD: case SCROLL_UP: case SCROLL_DWN: case NEXT_PAGE: case PREV_PAGE:
    case CSR_POS:
        return true;
    default:
        return false;
    }
}

int csr_key(int key)
{
    switch (key) {
    case CSR_UP: return key_up();
    case CSR_DOWN: return key_down();
    case CSR_RIGHT: return key_right();
    case CSR_LEFT: return key_left();
    case CSR_TOP_L: return key_top_l();
    case CSR_BTM_L: return key_btm_l();
    case CSR_TOP_C:
        Csr_colm = 0;
        return 0;
    case CSR_BTM_C:
        Csr_colm = Colm_size - 1;
        return csr_adjust(edit_text(), -1);
    case CSR_TOP:
        goto_pos(0);
        return 0;
    case CSR_BOTOM:
        goto_pos(std::max(0, static_cast<int>(edit_text().size()) - 1));
        return csr_adjust(edit_text(), -1);
    case TAB: return key_tab();
    case BAKTAB: return key_baktab();
    case CR: return key_cr();
    case FWD_WORD: return key_word(true);
    case BAK_WORD: return key_word(false);
    case SCROLL_UP: return key_scroll_up();
    case SCROLL_DWN: return key_scroll_dwn();
    case NEXT_PAGE: return key_next_page();
    case PREV_PAGE: return key_prev_page();
    case CSR_POS: return csr_pos_disp();
    default: return ring();
    }
}

int row_line_no(int row)
{
    int n = Top_line;
    for (int r = 0; r < row && r < Scr_size; ++r)
        if (Linf[static_cast<std::size_t>(r)].flags & LINF_LAST)
            ++n;
    return n;
}

int csr_line_no()
{
    return row_line_no(Csr_line);
}

int csr_position()
{
    int r = std::clamp(Csr_line, 0, LINF_SIZE - 1);
    return Csr_colm + Linf[static_cast<std::size_t>(r)].row * Colm_size;
}

int csr_pos_disp()
{
    std::string_view line = edit_text();
    int pos = csr_position();
    std::string text = msgf("\"%s\f: column = %d, data column = %d", Ed_file != nullptr ? Ed_file : "",
                            ret_colm_pos(pos, line) + 1, ret_data_pos2(pos, line) + 1);
    message(1, text);
    return 0;
}

// ---- Lines of the store ----

// The line after id, or -1.
static std::int32_t next_id(std::int32_t id)
{
    if (id < 0 || id >= bf_nchunk)
        return -1;
    return bf_next[static_cast<std::size_t>(id)];
}

// The line before id, or -1.
static std::int32_t prev_id(std::int32_t id)
{
    if (id < 0 || id >= bf_nchunk)
        return -1;
    return bf_prev[static_cast<std::size_t>(id)];
}

// Id of line `number` (1-based), or -1.
static std::int32_t line_id(int number)
{
    return number < 1 ? -1 : bf_getno(BF_FIRSTLINE, number - 1);
}

// Screen rows that line id takes.
static int line_rows(std::int32_t id)
{
    Line_text l;
    if (id < 0 || get_data1(id, l.buf) < 0)
        return 1;
    return get_lines(static_cast<int>(l.text().size()));
}

// ---- The rows of the screen ----

// The last text row that shows a line, -1 when none does.
static int last_row_with_text()
{
    for (int r = Scr_size - 1; r >= 0; --r)
        if (!(Linf[static_cast<std::size_t>(r)].flags & LINF_NOLINE))
            return r;
    return -1;
}

// Whether the top row continues a line from above the screen.
static bool top_partial()
{
    return !(Linf[0].flags & LINF_NOLINE) && Linf[0].row > 0;
}

// Whether the bottom row shows a line that goes on below the screen.
static bool bottom_partial()
{
    const Linf_rec &b = Linf[static_cast<std::size_t>(Scr_size - 1)];
    return !(b.flags & (LINF_NOLINE | LINF_LAST));
}

// The row where line `number` starts, or -1 when it does not start on the screen.
static int row_of_line(int number)
{
    int n = Top_line;
    for (int r = 0; r < Scr_size; ++r) {
        const Linf_rec &l = Linf[static_cast<std::size_t>(r)];
        if (l.flags & LINF_NOLINE)
            return -1;
        if ((l.flags & LINF_TOP) && n == number)
            return r;
        if (l.flags & LINF_LAST)
            ++n;
    }
    return -1;
}

// Lays the text rows out from row top_row of line top_id (number top_no) at row 0,
// setting Linf, Top_line, Prev_no, Next_no and Data_num; draws the rows from..to-1.
static void layout(std::int32_t top_id, int top_no, int top_row, int from, int to)
{
    Top_line = top_no;
    std::int32_t p = prev_id(top_id);
    Prev_no = p < 0 ? BF_FIRSTLINE : p;
    Next_no = -1;
    Linf[static_cast<std::size_t>(Scr_size)] = Linf_rec{-1, LINF_NOLINE, 0};
    int r = 0, lines = 0, no = top_no, idx = top_row;
    std::int32_t id = top_id;
    Line_text l;
    while (id >= 0 && r < Scr_size && get_data1(id, l.buf) >= 0) {
        int n = get_lines(static_cast<int>(l.text().size()));
        int first = r, seg0 = idx;
        for (; idx < n && r < Scr_size; ++idx, ++r) {
            auto flags = static_cast<std::uint8_t>((idx == 0 ? LINF_TOP : LINF_CONT) | (idx == n - 1 ? LINF_LAST : 0));
            Linf[static_cast<std::size_t>(r)] = Linf_rec{id, flags, static_cast<std::uint8_t>(idx)};
        }
        ++lines;
        int a = std::max(first, from), b = std::min(r, to);
        if (a < b)
            draw_rows(id, no, l.text(), a, seg0 + a - first, seg0 + b - first);
        if (idx < n) {  // cut at the bottom
            auto flags = static_cast<std::uint8_t>(LINF_CONT | (idx == n - 1 ? LINF_LAST : 0));
            Linf[static_cast<std::size_t>(Scr_size)] = Linf_rec{id, flags, static_cast<std::uint8_t>(idx)};
            id = next_id(id);
            break;
        }
        id = next_id(id);
        idx = 0;
        ++no;
    }
    Next_no = id;
    Data_num = lines;
    for (; r < Scr_size; ++r) {
        Linf[static_cast<std::size_t>(r)] = Linf_rec{-1, LINF_NOLINE, 0};
        if (r >= from && r < to) {
            clear_row(r);
        }
    }
}

// Draws the rows seg_from..seg_to-1 of a line (number no) from text row `row`.
static void draw_rows(std::int32_t id, int no, std::string_view text, int row, int seg_from, int seg_to)
{
    (void)id;
    for (int r = row; r < row + seg_to - seg_from; ++r) {
        clear_row(r);
    }
    display_line1(no, 0, row, text, seg_from, seg_to);
}

// Moves the text up by n rows (down for negative n), bringing in the rows below
// (above); the cursor row moves with the text. Returns the rows moved.
static int scroll_rows(int n)
{
    if (n == 0 || (Linf[0].flags & LINF_NOLINE))
        return 0;
    std::int32_t id = Linf[0].id;
    int idx = Linf[0].row, no = Top_line, k = std::abs(n);
    while (k > 0 && n > 0) {
        int rows = line_rows(id);
        if (idx + k < rows) {
            idx += k;
            k = 0;
        } else if (next_id(id) < 0) {
            break;
        } else {
            k -= rows - idx;
            id = next_id(id);
            idx = 0;
            ++no;
        }
    }
    while (k > 0 && n < 0) {
        if (idx > 0) {
            int step = std::min(idx, k);
            idx -= step;
            k -= step;
        } else if (prev_id(id) < 0) {
            break;
        } else {
            id = prev_id(id);
            idx = line_rows(id);
            --no;
        }
    }
    int m = n > 0 ? n - k : n + k;
    if (m == 0)
        return 0;
    if (std::abs(m) < Scr_size) {
        scrol_area();
        if (m > 0)
            scrol_up(m);
        else
            scrol_dwn(-m);
        layout(id, no, idx, m > 0 ? Scr_size - m : 0, m > 0 ? Scr_size : -m);
    } else {
        layout(id, no, idx, 0, Scr_size);
    }
    Csr_line -= m;
    return std::abs(m);
}

// Puts the cursor on display position pos of its line, scrolling in the row if needed.
static void goto_pos(int pos)
{
    pos = std::max(0, pos);
    int r = Csr_line - Linf[static_cast<std::size_t>(std::clamp(Csr_line, 0, LINF_SIZE - 1))].row + pos / Colm_size;
    int m = 0;
    if (r < 0)
        m = -scroll_rows(r);
    else if (r > Scr_size - 1)
        m = scroll_rows(r - (Scr_size - 1));
    Csr_line = std::clamp(r - m, 0, Scr_size - 1);
    Csr_colm = pos % Colm_size;
}

// gotoline without redrawing: the line already starts on the screen, or the lines
// up to it take at most half the text rows and are scrolled in; -1 when neither.
static int goto_near(int number)
{
    int first = Top_line + (top_partial() ? 1 : 0);
    int r = row_of_line(number);
    if (number >= first && r >= 0 && (Linf[static_cast<std::size_t>(r)].flags & LINF_LAST ||
                                      r + line_rows(Linf[static_cast<std::size_t>(r)].id) <= Scr_size)) {
        Csr_line = r;
        Csr_colm = 0;
        return 0;
    }
    int half = Scr_size / 2;
    if (number < first) {
        int need = top_hidden();
        std::int32_t id = Prev_no;
        for (int n = Top_line - 1; n >= number && need <= half && id >= 0; --n, id = prev_id(id))
            need += line_rows(id);
        if (need > half)
            return -1;
        scroll_rows(-need);
        Csr_line = Csr_colm = 0;
        return 0;
    }
    int need = bottom_hidden();
    std::int32_t id = Next_no;
    for (int n = Top_line + Data_num; n <= number && need <= half && id >= 0; ++n, id = next_id(id))
        need += line_rows(id);
    if (need > half)
        return -1;
    scroll_rows(need);
    Csr_line = std::max(0, row_of_line(number));
    Csr_colm = 0;
    return 0;
}

// gotoline by redrawing: the line with at most half the text rows above it.
static int goto_far(int number, int draw)
{
    std::int32_t target = line_id(number);
    std::int32_t top = target;
    int top_no = number, above = 0;
    while (top_no > 1) {
        int r = line_rows(prev_id(top));
        if (above + r > Scr_size / 2)
            break;
        above += r;
        top = prev_id(top);
        --top_no;
    }
    int over = std::min(above, std::max(0, above + line_rows(target) - Scr_size));
    int top_row = 0;
    for (int k = over; k > 0;) {  // the target runs past the bottom: start lower
        int rows = line_rows(top) - top_row;
        if (k < rows) {
            top_row += k;
            break;
        }
        k -= rows;
        top = next_id(top);
        top_row = 0;
        ++top_no;
    }
    if (draw && top_row == 0) {
        Top_line = top_no;
        display_page(top, 0);
    } else {
        if (draw)
            cls();
        layout(top, top_no, top_row, 0, draw ? Scr_size : 0);
    }
    Csr_line = above - over;
    Csr_colm = 0;
    return 0;
}

// ---- Keys ----

// The bell for a key that cannot be carried out; -1.
static int ring()
{
    bell();
    return -1;
}

// After a vertical movement: forget the edit line when the cursor left its line.
static void left_line(std::int32_t old_id)
{
    if (Linf[static_cast<std::size_t>(Csr_line)].id != old_id)
        drop_edit_line();
}

// The remembered column on the cursor's new row, kept off half characters. A
// move up steps left off a filler (direction -1): stepping to the next row, as a
// move down does, would take the cursor back to the row it came from.
static void vertical_column(int direction)
{
    Csr_colm = std::clamp(Rem_colm, 0, Colm_size - 1);
    csr_adjust(edit_text(), direction);
}

static int key_up()
{
    if (Csr_line == 0 && Top_line == 1 && !top_partial())
        return ring();
    std::int32_t old = Linf[static_cast<std::size_t>(Csr_line)].id;
    put_edit_line();
    if (top_partial() && old == Linf[0].id)
        scroll_top_rest();
    if (Csr_line == 0 && scroll_in_prev() <= 0)
        return ring();
    --Csr_line;
    left_line(old);
    vertical_column(-1);
    return 0;
}

static int key_down()
{
    int b = Scr_size - 1;
    const Linf_rec &here = Linf[static_cast<std::size_t>(Csr_line)];
    if (Csr_line < b && (Linf[static_cast<std::size_t>(Csr_line + 1)].flags & LINF_NOLINE))
        return ring();
    if (Csr_line == b && (here.flags & LINF_LAST) && Next_no < 0)
        return ring();
    std::int32_t old = here.id;
    put_edit_line();
    if (bottom_partial() && old == Linf[static_cast<std::size_t>(b)].id)
        scroll_btm_rest();
    if (Csr_line == b && scroll_in_next() <= 0)
        return ring();
    ++Csr_line;
    left_line(old);
    vertical_column(0);
    return 0;
}

static int key_top_l()
{
    std::int32_t old = Linf[static_cast<std::size_t>(Csr_line)].id;
    put_edit_line();
    scroll_top_rest();
    Csr_line = 0;
    left_line(old);
    vertical_column(-1);
    return 0;
}

static int key_btm_l()
{
    std::int32_t old = Linf[static_cast<std::size_t>(Csr_line)].id;
    Csr_line = std::max(0, last_row_with_text());
    left_line(old);
    vertical_column(0);
    return 0;
}

static int key_right()
{
    std::string_view line = edit_text();
    int pos = csr_position();
    int rows = get_lines(static_cast<int>(line.size()));
    if (Linf[static_cast<std::size_t>(Csr_line)].row >= rows - 1 &&
        (Csr_colm >= Colm_size - 1 || (Csr_colm == Colm_size - 2 && is_Kanji(line, pos) == 1)))
        return ring();
    goto_pos(pos + 1);
    return csr_adjust(edit_text(), 1);
}

static int key_left()
{
    if (Linf[static_cast<std::size_t>(Csr_line)].row == 0 && Csr_colm == 0)
        return ring();
    goto_pos(csr_position() - 1);
    return csr_adjust(edit_text(), -1);
}

static int key_tab()
{
    std::string_view line = edit_text();
    int pos = csr_position(), tab = std::clamp(Tab_len, 1, 16);
    int stop = (pos / tab + 1) * tab;
    if (stop == pos + 1 && is_Kanji(line, pos) == 1)
        stop += tab;
    if (stop > get_lines(static_cast<int>(line.size())) * Colm_size - 1)
        return ring();
    goto_pos(stop);
    return csr_adjust(edit_text(), 1);
}

static int key_baktab()
{
    int pos = csr_position(), tab = std::clamp(Tab_len, 1, 16);
    if (pos == 0)
        return ring();
    goto_pos((pos - 1) / tab * tab);
    return csr_adjust(edit_text(), -1);
}

static int key_cr()
{
    int no = csr_line_no();
    if (no >= Total_lines)
        return 0;
    gotoline(no + 1, 0, 1);
    return 0;
}

static int key_scroll_up()
{
    if (!bottom_partial() && Next_no < 0)
        return ring();
    std::int32_t old = Linf[static_cast<std::size_t>(Csr_line)].id;
    put_edit_line();
    scroll_in_next();
    if (Csr_line < 0) {  // the cursor's row went off the top
        Csr_line = 0;
        if (Linf[0].id != old)
            Csr_colm = 0;
    }
    left_line(old);
    return csr_adjust(edit_text(), 0);
}

static int key_scroll_dwn()
{
    if (Top_line == 1 && !top_partial())
        return ring();
    std::int32_t old = Linf[static_cast<std::size_t>(Csr_line)].id;
    put_edit_line();
    scroll_in_prev();
    if (Csr_line > Scr_size - 1) {  // the cursor's row went off the bottom
        Csr_line = Scr_size - 1;
        if (Linf[static_cast<std::size_t>(Csr_line)].id != old) {
            while (Csr_line > 0 && !(Linf[static_cast<std::size_t>(Csr_line)].flags & LINF_TOP))
                --Csr_line;
            Csr_colm = 0;
        }
    }
    left_line(old);
    return csr_adjust(edit_text(), 0);
}

static int key_next_page()
{
    if (!bottom_partial() && Next_no < 0)
        return ring();
    drop_edit_line();
    int b = Scr_size - 1;
    std::int32_t id = Linf[static_cast<std::size_t>(b)].id;
    int no = row_line_no(b);
    if (Linf[static_cast<std::size_t>(b)].row > 0 && id == Linf[0].id) {  // one line fills the screen
        id = next_id(id);
        ++no;
    }
    if (id < 0)
        return ring();
    Top_line = no;
    display_page(id, 0);
    Csr_line = Csr_colm = 0;
    return 0;
}

static int key_prev_page()
{
    if (!top_partial() && Prev_no < 0)
        return ring();
    drop_edit_line();
    std::int32_t top = Linf[0].id;
    int no = Top_line, rows = 0;
    for (std::int32_t p = prev_id(top); p >= 0; p = prev_id(p)) {
        int r = line_rows(p);
        if (rows + r > Scr_size - 1 && no != Top_line)
            break;
        rows += r;
        top = p;
        --no;
        if (rows >= Scr_size - 1)
            break;
    }
    Top_line = no;
    display_page(top, 0);
    Csr_line = Csr_colm = 0;
    return 0;
}

static int key_word(bool fwd)
{
    int p = fwd ? fwd_word_pos(edit_text(), csr_position()) : bak_word_pos(edit_text(), csr_position());
    if (p >= 0) {
        goto_pos(p);
        return 0;
    }
    // The first word of a following line, or the last word of a preceding one.
    Line_text l;
    int step = fwd ? 1 : -1;
    auto along = [fwd](std::int32_t id) { return fwd ? next_id(id) : prev_id(id); };
    int no = csr_line_no() + step;
    for (std::int32_t id = along(Linf[static_cast<std::size_t>(Csr_line)].id);
         id >= 0 && no >= 1 && no <= Total_lines; id = along(id), no += step) {
        if (get_data1(id, l.buf) < 0)
            break;
        p = fwd ? fwd_word_first(l.text()) : bak_word_last(l.text());
        if (p >= 0) {
            gotoline(no, 0, 1);
            goto_pos(p);
            return 0;
        }
    }
    return 0;
}

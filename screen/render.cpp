// Page drawing from the line store: each line expanded to its display form and
// written row by row with its number field, the screen-line table filled as rows
// are used, ranges redrawn in place, and the status line of an opened file.
#include "screen/render.h"

#include <algorithm>
#include <array>
#include <climits>

#include "codes/sjis.h"
#include "command/pastebuf.h"
#include "files/edinf.h"
#include "screen/console.h"
#include "screen/cursor.h"
#include "screen/keydef.h"
#include "screen/message.h"
#include "store/linestore.h"
#include "store/lines.h"

int Display_page_flg = 1;
int Write_flag = 1;
std::string Tag_note;
std::string Entry_text;
std::string Save_note;

static int Buffers_cleared = 0;  // 1 once scr_init has emptied buffers 0 and 28

// Longest file name the status line shows.
constexpr std::size_t STATUS_NAME_MAX = 100;
// Longest error-list entry text the status line shows.
constexpr std::size_t STATUS_ENTRY_MAX = 256;

static std::int32_t fetch(std::int32_t id, std::string &disp);
static void set_linf(int row, std::int32_t id, std::uint8_t flags, int index);
static void set_line_linf(int row, std::int32_t id, int n);
static std::string screen_form(std::string_view text);
static int line_rows(std::int32_t id);
static std::string cut_chars(std::string_view s, std::size_t max);

// ---- Pages ----

int display_page(std::int32_t id, int row)
{
    if (Write_flag != -1)
        Write_flag = 0;
    if (row == 0) {
        if (Display_page_flg) {
            cls();
            if (Scr_mode_hook)
                Scr_mode_hook(0);  // the clear took the mode indicator with it
        }
        std::int32_t prev = id >= 0 ? bf_getno(id, -1) : -1;
        Prev_no = prev >= 0 ? prev : BF_FIRSTLINE;
    }
    int count = 0;  // lines that end above row
    for (int r = 0; r < row && r < LINF_SIZE; ++r)
        count += (Linf.at(static_cast<std::size_t>(r)).flags & LINF_LAST) != 0;
    int r = row;
    std::int32_t cur = id;
    std::string disp;
    while (r < Scr_size && cur >= 0) {
        std::int32_t next = fetch(cur, disp);
        if (next == -2)
            break;  // no such line
        int n = get_lines(static_cast<int>(disp.size()));
        if (Display_page_flg)
            display_line(Top_line + count, 0, r, disp);
        set_line_linf(r, cur, n);
        ++count;
        r += n;
        cur = next;
    }
    for (int k = r; k <= Scr_size; ++k) {
        set_linf(k, -1, LINF_NOLINE, 0);
        if (Display_page_flg && row != 0 && k < Scr_size)
            clear_row(k);
    }
    Next_no = cur;
    int shown = 0;  // lines with a row on the screen
    for (int k = 0; k < Scr_size && k < LINF_SIZE; ++k) {
        const Linf_rec &l = Linf.at(static_cast<std::size_t>(k));
        shown += (l.flags & LINF_TOP) != 0 || (k == 0 && (l.flags & LINF_CONT) != 0);
    }
    Data_num = shown;
    Display_page_flg = 1;
    if (Write_flag != -1)
        Write_flag = 1;
    errmsg_redisp();
    return 0;
}

int display_page_limit(int first, int last)
{
    const Linf_rec &top = Linf.at(0);
    const Linf_rec &bottom = Linf.at(static_cast<std::size_t>(Scr_size - 1));
    int first_on = Top_line + ((top.flags & LINF_CONT) ? 1 : 0);
    int last_on = Top_line + Data_num - 1;
    if (!(bottom.flags & (LINF_LAST | LINF_NOLINE)))
        --last_on;
    if (first < first_on || first > last_on) {
        gotoline(first, 1, 1);
        return 0;
    }
    int row = 0;  // the row where line first starts
    for (int n = first_on; row < Scr_size; ++row)
        if ((Linf.at(static_cast<std::size_t>(row)).flags & LINF_TOP) && n++ == first)
            break;
    std::int32_t cur = Linf.at(static_cast<std::size_t>(row)).id;
    std::string disp;
    for (int n = first; n <= last && row < Scr_size && cur >= 0; ++n) {
        std::int32_t id = cur;
        if (Linf.at(static_cast<std::size_t>(row)).id != id || !(Linf.at(static_cast<std::size_t>(row)).flags & LINF_TOP))
            return display_page(id, row);  // the lines on the screen are no longer these
        std::int32_t next = fetch(id, disp);
        if (next == -2)
            break;
        int rows_now = get_lines(static_cast<int>(disp.size()));
        int rows_had = line_rows(id);
        bool continues = row + rows_had >= Scr_size;  // its last row is below the screen
        if (rows_now != rows_had && !(continues && rows_now >= Scr_size - row))
            return display_page(id, row);
        display_line(n, 0, row, disp);
        set_line_linf(row, id, rows_now);
        row += rows_now;
        cur = next;
    }
    return 0;
}

// ---- Lines ----

void display_line(int number, int x, int row, std::string_view text)
{
    display_line1(number, x, row, text, 0, INT_MAX);
}

void display_line1(int number, int x, int row, std::string_view text, int from, int to)
{
    std::string s = screen_form(text);
    int r = row;
    std::size_t pos = 0;  // start of the segment in s
    int col = std::max(x, 0);  // data column of the segment's first byte
    bool drawn = false;        // a row was written (the cursor is at its end)
    if (s.empty() && from == 0 && to > 0 && r < Scr_size) {
        if (number >= 0)
            display_no(r, number);
        move_csr(col, r);
        drawn = true;
    }
    for (int seg = 0; pos < s.size() && seg < to && r < Scr_size; ++seg) {
        std::size_t n = static_cast<std::size_t>(std::max(Colm_size - col, 0));
        if (n == 0)
            break;  // x lies past the text columns: nothing fits
        std::string_view part = std::string_view(s).substr(pos, n);
        if (seg >= from) {
            if (seg == 0 && number >= 0)
                display_no(r, number);
            else if (seg > 0)
                display_no(r, -1);
            display(col, r, part);
            drawn = true;
            ++r;
        }
        pos += part.size();
        col = 0;
    }
    if (drawn && number != -2 && !selecting())
        clrline(1);
}

void display_seg(int number, int row, std::string_view text, int seg, int rev_from, int rev_to)
{
    if (row < 0 || row >= Scr_size || Colm_size <= 0)
        return;
    display_no(row, seg == 0 ? number : -1);
    std::string s = screen_form(text);
    const int from = seg * Colm_size;
    const int to = std::min(static_cast<int>(s.size()), from + Colm_size);
    move_csr(0, row);
    for (int p = from; p < to;) {
        const bool rev = p >= rev_from && p <= rev_to;
        int q = p;
        while (q < to && (q >= rev_from && q <= rev_to) == rev)
            ++q;
        if (rev)
            reverse();
        else
            reverse_reset();
        write_str(std::string_view(s).substr(static_cast<std::size_t>(p), static_cast<std::size_t>(q - p)));
        p = q;
    }
    reverse_reset();
    clrline(1);
}

// ---- Status of an opened file ----

int redraw_text()
{
    const Linf_rec &top = Linf.at(0);
    if (top.id >= 0 && !(top.flags & LINF_CONT)) {
        display_page(top.id, 0);
        return 0;
    }
    // A page that starts inside a line is drawn anew around the cursor's line.
    int pos = csr_position();
    gotoline(std::max(csr_line_no(), 1), 1, 1);
    csr_fwd(pos);
    return 0;
}

int scr_init(std::string_view name, int line, int column, int show)
{
    if (show) {
        clear_row(Scr_size + 1);
        Error_out2 = 0;
        std::string_view nm = unquoted(name);
        std::string s = "\"" + cut_chars(nm, STATUS_NAME_MAX) + "\f";
        if (!Entry_text.empty()) {
            s += ", " + cut_chars(Entry_text, STATUS_ENTRY_MAX);
            Entry_text.clear();
        } else {
            s += msgf(" %d %s", Total_lines, Total_lines == 1 ? "line" : "lines");
            const Edinf_rec *rec = Edit_no >= 0 ? Edinf.at(static_cast<std::size_t>(Edit_no)) : nullptr;
            if (Write_inhibit)
                s += ", reading only";
            else if (rec != nullptr && rec->new_file)
                s += ", new file";
            else if (Modify_flag)
                s += ", modified file";
            s += Tag_note;
            Tag_note.clear();
        }
        s += Save_note;
        Save_note.clear();
        show_status(s);
    }
    Top_line = 1;
    if (!Buffers_cleared) {
        del_buff(0);
        del_buff(BUF_COMMON);
        Buffers_cleared = 1;
    }
    gotoline(line, 1, 1);
    if (Colm_size > 0) {
        Csr_colm = column % Colm_size;
        Csr_line = std::min(Csr_line + column / Colm_size, Scr_size - 1);
    }
    move_csr(Csr_colm, Csr_line);
    return 0;
}

void render_reset()
{
    Display_page_flg = 1;
    Write_flag = 1;
    Tag_note.clear();
    Entry_text.clear();
    Save_note.clear();
    Buffers_cleared = 0;
}

// ---- Helpers ----

// The line id in display form into disp; returns the id of the next line (-1
// after the last line), or -2 when id names no line.
static std::int32_t fetch(std::int32_t id, std::string &disp)
{
    static std::array<char, LINE_SIZE> src;
    static std::array<char, DISP_SIZE> dst;
    std::int32_t len = -1;
    std::int32_t next = bf_seqget(0, id, src, len);
    disp.clear();
    if (len < 0)
        return -2;
    dst[0] = '\0';
    exp_data(src, dst);
    disp.assign(dst.data());
    return next;
}

static void set_linf(int row, std::int32_t id, std::uint8_t flags, int index)
{
    if (row < 0 || row >= LINF_SIZE)
        return;
    Linf.at(static_cast<std::size_t>(row)) = Linf_rec{id, flags, static_cast<std::uint8_t>(index)};
}

// The table entries of a line of n rows starting at row (the rows below the
// screen's last are left out).
static void set_line_linf(int row, std::int32_t id, int n)
{
    for (int k = 0; k < n && row + k <= Scr_size; ++k) {
        std::uint8_t f = k == 0 ? LINF_TOP : LINF_CONT;
        set_linf(row + k, id, static_cast<std::uint8_t>(f | (k == n - 1 ? LINF_LAST : 0)), k);
    }
}


// A display form as the screen shows it: TAB and its fill as blanks, the marker
// before a pushed double-byte character as '-'.
static std::string screen_form(std::string_view text)
{
    std::string s(text);
    for (char &c : s) {
        if (c == DISP_TAB || c == DISP_FILL)
            c = ' ';
        else if (c == DISP_MARK)
            c = '-';
    }
    return s;
}

// Rows line id has in Linf from its first row on the screen.
static int line_rows(std::int32_t id)
{
    int n = 0;
    for (int r = 0; r <= Scr_size && r < LINF_SIZE; ++r) {
        const Linf_rec &l = Linf.at(static_cast<std::size_t>(r));
        if (l.id != id || (l.flags & LINF_NOLINE))
            continue;
        ++n;
        if (l.flags & LINF_LAST)
            break;
    }
    return n;
}

// The first bytes of s, at most max, without cutting a double-byte character.
static std::string cut_chars(std::string_view s, std::size_t max)
{
    return std::string(s.substr(0, whole_chars(s, max)));
}

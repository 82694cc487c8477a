// In-line editing: each key changes the edit line in display form, lays it out
// anew as the store would expand it (TAB fill, markers before double-byte
// characters at row ends), redraws the rows from the change on and puts the
// cursor by the character's place in the file form, so that what the screen shows
// is what gets written.
#include "screen/editkeys.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <vector>

#include "codes/sjis.h"
#include "command/colcmd.h"
#include "command/linecmd.h"
#include "command/pastebuf.h"
#include "files/config.h"
#include "files/edinf.h"
#include "host/clipboard.h"
#include "screen/console.h"
#include "screen/cursor.h"
#include "screen/editline.h"
#include "screen/editloop.h"
#include "screen/keydef.h"
#include "screen/message.h"
#include "screen/render.h"
#include "store/limits.h"
#include "store/linestore.h"
#include "store/lines.h"

// A stored line is shorter than this; typing stops short of it.
static constexpr int LINE_LIMIT = TEXT_LINE_MAX;

static std::string Join_text;       // the line a JOIN took, in display form, for RETRIEVE
static std::string Clip_print;      // fingerprint of the clipboard text last seen
static int Clip_pending = 0;        // 1 while the start-up read of the clipboard runs
static Clip_job Clip_startup;       // that read
static int Fresh_at = -1;           // screen row of the fresh row while Fresh_row is set

static int overwrite_char(std::string &d, int q, std::string_view ch);
static int insert_char(std::string &d, int q, std::string_view ch);
static int put_changed(const std::string &old, std::string d, int f_cursor);
static bool fits(int len);
static int room_for(std::string_view d, std::int32_t more = 0);
static int ring();
static std::string key_bytes(int key);
static int edit_len();
static int to_temp_insert();
static int save_piece(std::string_view d, int s, int e);
static int cut_piece(int s, int e, int cursor_at);
static void open_fresh_row();
static void scroll_up_one();
static std::int32_t next_line_id(std::int32_t id);
static void redraw_rows_below(int old_rows, int new_rows);
static int last_char_start(std::string_view d);
static void record_split();
static void split_view(int n, int pos);
static int new_line_key();
static int botom_add();
static int del_char();
static int del_word();
static int del_botom();
static int del_top();
static int del_line();
static int join_line();
static int space_key();
static int ins_sp();
static int paste_key();
static int retrieve_key();
static int retrieve_run(std::uint32_t cmd);
static void clip_note_startup();
static int clip_fill(std::string_view text, int no);

// ---- Typing ----

int type_char(int key)
{
    if (load_edit_line() < 0)
        return ring();
    const std::string old(edit_text());
    std::string d = old;
    const int q = csr_position();
    const int ins = Ins_mode & 0x7fff;
    const int len = static_cast<int>(d.size());
    const bool too_long = ins ? std::max(len, q) + Tab_len > LINE_LIMIT - 1 || q + 1 > LINE_LIMIT - 1
                              : q + Tab_len + 2 >= LINE_LIMIT;
    if (too_long) {
        errmsg("too long data ");
        return -1;
    }
    pad_line(d, q);
    const std::string ch = key_bytes(key);
    const int end = ins ? insert_char(d, q, ch) : overwrite_char(d, q, ch);
    if (room_for(d) < 0)
        return -1;
    touch_line();
    if (put_changed(old, d, file_off(d, end)) < 0)
        return -1;
    ++Type_cnt;
    return 0;
}

int split_line()
{
    Type_cnt = 0;
    if (load_edit_line() < 0)
        return ring();
    if (Total_lines >= LINES_MAX) {
        errmsg("total lines exceed max.");
        return -1;
    }
    std::string d(edit_text());
    const int old_rows = get_lines(static_cast<int>(d.size())) + (Fresh_row ? 1 : 0);
    const int q = std::min(csr_position(), static_cast<int>(d.size()));
    std::string head = d.substr(0, static_cast<std::size_t>(q));
    std::string tail = d.substr(static_cast<std::size_t>(q));
    if (!head.empty() && head.back() == DISP_MARK)
        head.pop_back();  // the filler at the cut is dropped
    std::string indent;
    if (Indent) {
        std::size_t k = d.find_first_not_of(std::string_view(" \t\a", 3));
        k = k == std::string::npos ? d.size() : k;
        if (static_cast<int>(k) < Colm_size - 2)
            indent = d.substr(0, k);
    }
    std::string next = indent + tail;
    relayout(next);
    relayout(indent);
    if (room_for(head, text_chunks(next)) < 0)
        return -1;
    record_split();
    const int n = csr_line_no();
    set_edit_text(head);
    put_edit_line();
    const int rc = ins_line(Edit_id, next, n + 1) < 0 ? -1 : 0;
    redraw_rows_below(old_rows, get_lines(static_cast<int>(head.size())) + (rc == 0 ? get_lines(static_cast<int>(next.size())) : 0));
    if (rc == 0)
        split_view(n, static_cast<int>(indent.size()));
    return rc;
}

int back_space()
{
    if (Type_cnt <= 0 || load_edit_line() < 0)
        return ring();
    const std::string old(edit_text());
    std::string d = old;
    const int q = std::min(csr_position(), static_cast<int>(d.size()));
    // The start of the character before the cursor: the last one that ends at or before it.
    int s = -1, e = -1;
    for (int p = 0; p < q;) {
        int cs, ce;
        char_span(d, p, cs, ce);
        if (ce > q)
            break;
        if (d[static_cast<std::size_t>(p)] != DISP_MARK) {
            s = cs;
            e = ce;
        }
        p = ce;
    }
    if (s < 0)
        return ring();
    if ((Ins_mode & 0x7fff) != 0 || e >= static_cast<int>(d.size()))
        d.erase(static_cast<std::size_t>(s), static_cast<std::size_t>(e - s));
    else
        d.replace(static_cast<std::size_t>(s), static_cast<std::size_t>(e - s), static_cast<std::size_t>(e - s), ' ');
    if (room_for(d) < 0 || put_changed(old, d, file_off(d, s)) < 0)
        return -1;
    --Type_cnt;
    return 0;
}

// Writes ch over display position q of d (laid out again afterwards); returns
// the position just after it in d.
static int overwrite_char(std::string &d, int q, std::string_view ch)
{
    const int n = static_cast<int>(ch.size());
    if (n == 2 && q % Colm_size == Colm_size - 1) {
        // No room on this row: a filler takes the last column and the character
        // goes to the start of the next row.
        if (q < static_cast<int>(d.size()) && (d[static_cast<std::size_t>(q)] == DISP_TAB || d[static_cast<std::size_t>(q)] == DISP_FILL))
            tabsp_to_sp(d, q, q);
        if (q < static_cast<int>(d.size()))
            d[static_cast<std::size_t>(q)] = DISP_MARK;
        else
            d += DISP_MARK;
        ++q;
    }
    for (int k = q; k < q + n && k < static_cast<int>(d.size()); ++k)
        if (d[static_cast<std::size_t>(k)] == DISP_TAB || d[static_cast<std::size_t>(k)] == DISP_FILL)
            tabsp_to_sp(d, k, k);
    // A double-byte character only half covered leaves a blank for its other half.
    if (q > 0 && is_Kanji(d, q) == -1)
        d[static_cast<std::size_t>(q - 1)] = ' ';
    if (is_Kanji(d, q + n - 1) == 1)
        d[static_cast<std::size_t>(q + n)] = ' ';
    if (static_cast<int>(d.size()) < q + n)
        d.resize(static_cast<std::size_t>(q + n), ' ');
    d.replace(static_cast<std::size_t>(q), static_cast<std::size_t>(n), ch);
    return q + n;
}

// Inserts ch at display position q of d; returns the position just after it.
static int insert_char(std::string &d, int q, std::string_view ch)
{
    if (q < static_cast<int>(d.size()) && d[static_cast<std::size_t>(q)] == DISP_FILL)
        tabsp_to_sp(d, q, q);  // inside a TAB: its columns stay, as blanks
    d.insert(static_cast<std::size_t>(q), ch);
    return q + static_cast<int>(ch.size());
}

// Lays out the changed edit line d, stores it in the edit line, redraws it and puts
// the cursor on the character at file-form offset f_cursor; -1 after "too long data ".
static int put_changed(const std::string &old, std::string d, int f_cursor)
{
    if (!relayout(d) || !fits(static_cast<int>(d.size()))) {
        errmsg("too long data ");
        return -1;
    }
    const int old_rows = get_lines(static_cast<int>(old.size())) + (Fresh_row ? 1 : 0);
    std::size_t from = 0;
    while (from < old.size() && from < d.size() && old[from] == d[from])
        ++from;
    set_edit_text(d);
    edit_redraw(old_rows, static_cast<int>(from));
    place_csr(disp_pos(d, f_cursor));
    return 0;
}

// Whether a display form of len bytes may be stored.
static bool fits(int len)
{
    return len < DISP_MAX;
}

// Before a key changes the edit line to d (and then adds lines of `more` chunks):
// makes sure the store takes it when it is written back, so that a full store
// refuses the key instead of losing the line's text later; -1 after
// "buffer overflowed " and the bell, with nothing changed.
static int room_for(std::string_view d, std::int32_t more)
{
    if (line_reserve(Edit_id, d, more) == 0)
        return 0;
    bell();
    return -1;
}

// ---- Layout helpers ----

bool relayout(std::string &d)
{
    std::array<char, DISP_SIZE> file{};
    red_data(d, file);
    std::array<char, DISP_SIZE> out{};
    if (exp_data(file, out) != 0)
        return false;
    d.assign(out.data(), strnlen(out.data(), out.size()));
    return true;
}

int file_off(std::string_view d, int p)
{
    int n = 0;
    for (int i = 0; i < p && i < static_cast<int>(d.size()); ++i)
        n += d[static_cast<std::size_t>(i)] != DISP_FILL && d[static_cast<std::size_t>(i)] != DISP_MARK;
    return n;
}

int disp_pos(std::string_view d, int f)
{
    int n = 0;
    for (std::size_t i = 0; i < d.size(); ++i) {
        if (d[i] == DISP_FILL || d[i] == DISP_MARK)
            continue;
        if (n++ == f)
            return static_cast<int>(i);
    }
    return static_cast<int>(d.size());
}

void char_span(std::string_view d, int p, int &s, int &e)
{
    const int len = static_cast<int>(d.size());
    s = p;
    e = p + 1;
    if (p < 0 || p >= len)
        return;
    char c = d[static_cast<std::size_t>(p)];
    if (c == DISP_TAB || c == DISP_FILL) {
        while (s > 0 && d[static_cast<std::size_t>(s)] == DISP_FILL)
            --s;
        while (e < len && d[static_cast<std::size_t>(e)] == DISP_FILL)
            ++e;
    } else if (is_dbl_char(d, static_cast<std::size_t>(p))) {
        e = p + 2;
    }
}

void cut_range(std::string &d, int s, int e)
{
    e = std::min(e, static_cast<int>(d.size()));
    if (s >= e)
        return;
    tabsp_to_sp(d, s, e - 1);
    d.erase(static_cast<std::size_t>(s), static_cast<std::size_t>(e - s));
}

std::string piece_text(std::string_view d, int s, int e)
{
    const int len = static_cast<int>(d.size());
    e = std::min(e, len);
    if (s >= e)
        return {};
    std::string p(d.substr(static_cast<std::size_t>(s), static_cast<std::size_t>(e - s)));
    // A TAB cell cut by the start or by the end becomes blanks in the piece.
    for (std::size_t k = 0; k < p.size() && p[k] == DISP_FILL; ++k)
        p[k] = ' ';
    if (e < len && d[static_cast<std::size_t>(e)] == DISP_FILL) {
        for (std::size_t k = p.size(); k-- > 0 && (p[k] == DISP_FILL || p[k] == DISP_TAB);) {
            bool tab = p[k] == DISP_TAB;
            p[k] = ' ';
            if (tab)
                break;
        }
    }
    std::array<char, DISP_SIZE> file{};
    red_data(p, file);
    return std::string(file.data(), strnlen(file.data(), file.size()));
}

// ---- The screen ----

int edit_row0()
{
    int r = std::clamp(Csr_line, 0, LINF_SIZE - 1);
    return Csr_line - Linf[static_cast<std::size_t>(r)].row;
}

void edit_redraw(int old_rows, int from)
{
    std::string_view d = edit_text();
    const int rows = get_lines(static_cast<int>(d.size()));
    int r0 = edit_row0();
    if (rows == old_rows) {
        int seg = std::clamp(from, 0, std::max(static_cast<int>(d.size()) - 1, 0)) / Colm_size;
        if (r0 + seg < 0)
            seg = -r0;
        Fresh_row = 0;  // a fresh row that was counted is one of the line's rows now
        if (seg < rows && r0 + seg < Scr_size)
            display_line1(seg == 0 ? csr_line_no() : -1, 0, r0 + seg, d, seg, rows);
        return;
    }
    redraw_rows_below(old_rows, rows);
}

// Redraws the text from the edit line on after the rows from its first one changed
// from old_rows to new_rows: the rows below move as a block first, so that the
// terminal can scroll them instead of drawing them again.
static void redraw_rows_below(int old_rows, int new_rows)
{
    put_edit_line();  // the rows below are drawn from the store, and scrolling reads it
    Fresh_row = 0;
    int r0 = edit_row0();
    if (r0 < 0) {
        scroll_top_rest();
        r0 = edit_row0();
    }
    if (new_rows != old_rows && r0 + std::max(new_rows, old_rows) < Scr_size) {
        if (new_rows > old_rows) {
            scrol_area_var(r0 + old_rows + 1, Scr_size);
            scrol_dwn(new_rows - old_rows);
        } else {
            scrol_area_var(r0 + new_rows + 1, Scr_size);
            scrol_up(old_rows - new_rows);
        }
        scrol_area();
    }
    display_page(Edit_id, std::max(r0, 0));
    Csr_line = std::max(r0, 0);  // the cursor's old row may belong to another line now
    Csr_colm = 0;
}

void place_csr(int p)
{
    std::string_view d = edit_text();
    const int rows = get_lines(static_cast<int>(d.size()));
    if (p >= rows * Colm_size) {
        if (!Fresh_row)
            open_fresh_row();
        Csr_line = Fresh_at;
        Csr_colm = 0;
        return;
    }
    const int row = edit_row0() + p / Colm_size;
    if (row < 0 || row >= Scr_size)
        put_edit_line();  // scrolling draws the rows it brings in from the store
    set_csr(p);
}

// Opens an empty row below the edit line, which ends on a row boundary, as a row
// of the line: the rows below move down, or the text scrolls up when the line
// ends on the bottom row.
static void open_fresh_row()
{
    put_edit_line();
    const int rows = get_lines(edit_len());
    int last = edit_row0() + rows - 1;
    if (last > Scr_size - 1) {
        scroll_btm_rest();
        last = edit_row0() + rows - 1;
    }
    if (last < Scr_size - 1) {
        Fresh_at = last + 1;
        scrol_area_var(Fresh_at + 1, Scr_size);
        scrol_dwn(1);
        scrol_area();
        Fresh_row = 1;
    } else {
        scroll_up_one();
        Fresh_at = Scr_size - 1;
        Fresh_row = 2;
    }
    Linf[static_cast<std::size_t>(Fresh_at - 1)].flags &= static_cast<std::uint8_t>(~LINF_LAST);
    Linf[static_cast<std::size_t>(Fresh_at)] =
        Linf_rec{Edit_id, static_cast<std::uint8_t>(LINF_CONT | LINF_LAST), static_cast<std::uint8_t>(rows)};
    clear_row(Fresh_at);
    display_no(Fresh_at, -1);
    if (Fresh_row == 1) {
        display_page(next_line_id(Edit_id), Fresh_at + 1);
    } else {
        Next_no = next_line_id(Edit_id);
        Linf[static_cast<std::size_t>(Scr_size)] = Linf_rec{-1, LINF_NOLINE, 0};
    }
    Csr_line = Fresh_at;
    Csr_colm = 0;
}

void fresh_row_end()
{
    if (!Fresh_row)
        return;
    const int kind = Fresh_row;
    Fresh_row = 0;
    put_edit_line();
    const int at = Fresh_at;
    Linf[static_cast<std::size_t>(at - 1)].flags |= LINF_LAST;
    Linf[static_cast<std::size_t>(at)] = Linf_rec{-1, LINF_NOLINE, 0};
    if (kind == 1) {
        scrol_area_var(at + 1, Scr_size);
        scrol_up(1);
        scrol_area();
    }
    // The row shows what follows the line again: the next line, or nothing.
    display_page(next_line_id(Edit_id), at);
    Csr_line = at - 1;
    const int len = edit_len();
    Csr_colm = len == 0 ? 0 : (len - 1) % Colm_size;
    csr_adjust(edit_text(), -1);
}

// Moves the whole text area up by one row; the bottom row is left for the caller.
static void scroll_up_one()
{
    scrol_area();
    scrol_up(1);
    const Linf_rec top = Linf[0];
    const std::size_t rows = static_cast<std::size_t>(std::clamp(Scr_size, 1, LINF_SIZE - 1));
    std::copy(Linf.begin() + 1, Linf.begin() + static_cast<std::ptrdiff_t>(rows) + 1, Linf.begin());
    Linf[rows - 1] = Linf_rec{-1, LINF_NOLINE, 0};
    if (top.flags & LINF_LAST) {
        Prev_no = top.id;
        ++Top_line;
    }
    int shown = 0;
    for (int r = 0; r < Scr_size; ++r) {
        const Linf_rec &l = Linf[static_cast<std::size_t>(r)];
        shown += (l.flags & LINF_TOP) != 0 || (r == 0 && (l.flags & LINF_CONT) != 0);
    }
    Data_num = shown;
    --Csr_line;
}

// The line after id, or -1.
static std::int32_t next_line_id(std::int32_t id)
{
    return id < 0 ? -1 : bf_getno(id, 1);
}


// ---- Resave ----

void touch_line()
{
    if (Edit_touched || load_edit_line() < 0)
        return;
    Resave.cmd = RS_REPLACED;
    Resave.del_saved = 0;
    Resave.line1 = Resave.line2 = csr_line_no();
    Resave.line3 = 0;
    Resave.id = Edit_id;
    resave_set_text(edit_text());
    Edit_touched = 1;
}

// The record of a line split (Enter, NEW_LINE): the lines inserted after the first
// line of the record grow by one.
static void record_split()
{
    touch_line();
    if (Resave.cmd & RS_JOINED) {
        Edit_touched = 0;  // a JOIN is undone alone: this split starts a record of its own
        touch_line();
    }
    if (Resave.cmd & RS_INSERTED) {
        ++Resave.line2;
    } else {
        Resave.cmd |= RS_INSERTED;
        Resave.line2 = Resave.line1 + 1;
    }
}

// After a split of line n: the cursor on display position pos of line n + 1, the
// new line the edit line within the same record.
static void split_view(int n, int pos)
{
    drop_edit_line();
    gotoline(n + 1, 0, 1);
    load_edit_line();
    Edit_touched = 1;
    place_csr(pos);
}

// ---- Function keys ----

int edit_fn_key(int key)
{
    switch (key) {
    case NEW_LINE: return new_line_key();
    case BOTOM_ADD: return botom_add();
    case DEL_CHAR: return del_char();
    case DEL_WORD: return del_word();
    case DEL_BOTOM: return del_botom();
    case DEL_TOP: return del_top();
    case DEL_LINE: return del_line();
    case JOIN: return join_line();
    case SPACE: return space_key();
    case INS_SP: return ins_sp();
    case PASTE: return paste_key();
    case RETRIEVE: return retrieve_key();
    default: return ring();
    }
}

// NEW_LINE: an empty line after the cursor's line becomes the edit line, in
// temporary insert when the mode was overwrite.
static int new_line_key()
{
    if (load_edit_line() < 0)
        return ring();
    if (Total_lines >= LINES_MAX) {
        errmsg("total lines exceed max.");
        return -1;
    }
    if (room_for(edit_text(), 1) < 0)
        return -1;
    put_edit_line();
    to_temp_insert();
    record_split();
    const int n = csr_line_no();
    const int rows = get_lines(edit_len());
    const int rc = ins_line(Edit_id, "", n + 1) < 0 ? -1 : 0;
    redraw_rows_below(rows, rows + (rc == 0 ? 1 : 0));
    if (rc == 0)
        split_view(n, 0);
    return rc;
}

// BOTOM_ADD: the cursor just after the line's data, in temporary insert.
static int botom_add()
{
    if (load_edit_line() < 0)
        return ring();
    to_temp_insert();
    place_csr(edit_len());
    return 0;
}

// DEL_CHAR: the character under the cursor goes into the common buffer as a fresh
// piece and out of the line; overwrite mode turns into temporary insert.
static int del_char()
{
    if (load_edit_line() < 0)
        return ring();
    std::string_view d = edit_text();
    const int q = csr_position();
    if (q >= static_cast<int>(d.size()))
        return ring();
    int s, e;
    char_span(d, q, s, e);
    if (cut_piece(s, e, s) < 0)
        return -1;
    if (edit_len() > 0 && csr_position() >= edit_len())  // past the end: back onto the last character
        place_csr(last_char_start(edit_text()));
    if ((Ins_mode & 0x7fff) == 0) {
        Ins_mode = 1 | INS_KEEP;
        display_insmode(0);
    }
    return 0;
}

// DEL_WORD: the word at or after the cursor (from the cursor on) goes into the
// common buffer and out of the line.
static int del_word()
{
    if (load_edit_line() < 0)
        return ring();
    std::string d(edit_text());
    const int q = csr_position();
    const int len = static_cast<int>(d.size());
    if (q >= len)
        return ring();
    int s = q, e;
    char_span(d, q, s, e);
    if (e < len) {
        s = word_sta_pos(d, q);
        if (s < 0) {
            errmsg("no word ");
            return -1;
        }
        int last = word_end_pos(d, s);
        int ls, le;
        char_span(d, last, ls, le);
        e = le;
    }
    return cut_piece(s, e, s) < 0 ? -1 : to_temp_insert();
}

// DEL_BOTOM: from the cursor to the end of the line.
static int del_botom()
{
    if (load_edit_line() < 0 || Fresh_row || csr_position() >= edit_len())
        return ring();
    return cut_piece(csr_position(), edit_len(), csr_position()) < 0 ? -1 : to_temp_insert();
}

// DEL_TOP: from the start of the line up to the cursor; the cursor goes to position 0.
static int del_top()
{
    if (load_edit_line() < 0 || Fresh_row || csr_position() > edit_len() || csr_position() == 0)
        return ring();
    return cut_piece(0, csr_position(), 0) < 0 ? -1 : to_temp_insert();
}

// Moves display bytes [s, e) of the edit line into the common buffer as a fresh
// piece and removes them (TAB cells cut by the ends keep their other columns as
// blanks); the cursor goes to the place of display position cursor_at. -1 after
// "cannot save " (nothing changed).
static int cut_piece(int s, int e, int cursor_at)
{
    const std::string old(edit_text());
    std::string d = old;
    const int f = file_off(d, cursor_at);
    cut_range(d, s, e);  // a TAB cell cut by an end becomes blanks: the line may grow
    if (room_for(d) < 0 || save_piece(old, s, e) < 0)
        return -1;
    touch_line();
    return put_changed(old, d, f);
}

// The text of display bytes [s, e) of d becomes the common buffer's only piece
// (kind 2, fresh single piece); -1 after "cannot save ".
static int save_piece(std::string_view d, int s, int e)
{
    std::string text = piece_text(d, s, e);
    del_buff(BUF_COMMON);
    if (put_buff(BUF_COMMON, text) == nullptr) {
        past_kind = PAST_EMPTY;
        errmsg("cannot save ");
        return -1;
    }
    past_kind = PAST_BLOCK;
    past_flags = PAST_SINGLE;
    set_buf_info(BUF_COMMON, s, static_cast<int>(text.size()), BLK_FROM_SCREEN);
    common_buffer_changed();
    return 0;
}

// DEL_LINE: the cursor's line goes into the common buffer as a whole line and out
// of the text (a file of one line keeps it, emptied).
static int del_line()
{
    if (load_edit_line() < 0 || Fresh_row)
        return ring();
    std::string d(edit_text());
    std::array<char, DISP_SIZE> file{};
    red_data(d, file);
    if (Total_lines <= 1 && d.empty())
        return ring();
    del_buff(BUF_COMMON);
    if (put_buff(BUF_COMMON, file.data()) == nullptr) {
        past_kind = PAST_EMPTY;
        errmsg("buffer overflowed ");
        return -1;
    }
    past_kind = PAST_LINES;
    past_flags = 0;
    if (Total_lines <= 1) {
        touch_line();
        put_changed(d, "", 0);
        return 0;
    }
    const int n = csr_line_no();
    std::int32_t prev = bf_getno(Edit_id, -1);
    drop_edit_line();
    del_lines(n, n, LC_RETRIEVE);  // the bare deletion with its screen placement
    Resave.cmd = RS_DELETED;
    Resave.del_saved = 0;
    Resave.line1 = Resave.line2 = n;
    Resave.line3 = 0;
    Resave.id = prev >= 0 ? prev : BF_FIRSTLINE;
    resave_set_text(d);
    Csr_colm = 0;
    return 0;
}

// JOIN: the next line, without its leading blanks and TABs, is appended after one
// blank and deleted.
static int join_line()
{
    if (load_edit_line() < 0 || Fresh_row)
        return ring();
    const std::int32_t next = next_line_id(Edit_id);
    std::array<char, DISP_SIZE> buf{};
    if (next < 0 || get_data1(next, buf) < 0)
        return ring();
    std::string nd(buf.data(), strnlen(buf.data(), buf.size()));
    const std::string old(edit_text());
    if (static_cast<int>(old.size() + 1 + nd.size()) + Tab_len >= LINE_LIMIT) {
        errmsg("too long data ");
        return -1;
    }
    std::size_t k = nd.find_first_not_of(std::string_view(" \t\a", 3));
    std::string d = old + " " + (k == std::string::npos ? std::string() : nd.substr(k));
    if (!relayout(d) || !fits(static_cast<int>(d.size()))) {
        errmsg("too long data ");
        return -1;
    }
    if (room_for(d) < 0)
        return -1;
    put_edit_line();
    if (!Edit_touched || Resave.cmd != RS_REPLACED || Resave.id != Edit_id)
        Edit_touched = 0;  // the JOIN starts a record of its own
    touch_line();
    Resave.cmd |= RS_JOINED;
    Join_text = nd;
    const int n = csr_line_no();
    const int pos = csr_position();
    set_edit_text(d);
    put_edit_line();
    delete_data(next, n + 1);
    --Total_lines;
    redraw_rows_below(get_lines(static_cast<int>(old.size())) + get_lines(static_cast<int>(nd.size())),
                      get_lines(static_cast<int>(d.size())));
    place_csr(pos);
    return 0;
}

// SPACE: in overwrite mode, the character under the cursor becomes a blank, and the
// run of blanks up to the cursor with the rest of its TAB cell becomes one TAB when
// nothing but blanks follows in the cell; the cursor moves one column right.
static int space_key()
{
    if ((Ins_mode & 0x7fff) != 0 || load_edit_line() < 0)
        return ring();
    const std::string old(edit_text());
    std::string d = old;
    const int q = csr_position();
    const int len = static_cast<int>(d.size());
    if (q >= len)
        return ring();
    auto blank = [&d](int k) {
        char c = d[static_cast<std::size_t>(k)];
        return c == ' ' || c == DISP_TAB || c == DISP_FILL;
    };
    if (!blank(q)) {
        int s, e;
        char_span(d, q, s, e);
        std::fill(d.begin() + s, d.begin() + e, ' ');
    }
    const int tab = std::clamp(Tab_len, 1, 16);
    const int cell = q / tab * tab;
    const int cell_end = std::min(cell + tab, len);
    bool rest_blank = true;
    for (int k = q + 1; k < cell_end; ++k)
        rest_blank = rest_blank && blank(k);
    if (rest_blank) {
        int s = q;
        while (s > cell && blank(s - 1))
            --s;
        std::string t(1, DISP_TAB);
        t.append(static_cast<std::size_t>(cell + tab - s - 1), DISP_FILL);
        d.replace(static_cast<std::size_t>(s), static_cast<std::size_t>(cell_end - s), t);
    }
    if (!relayout(d)) {
        errmsg("too long data ");
        return -1;
    }
    if (room_for(d) < 0)
        return -1;
    touch_line();
    const int old_rows = get_lines(len);
    set_edit_text(d);
    edit_redraw(old_rows, q);
    // One column right, but not off the line's last row.
    place_csr(std::min(q + 1, get_lines(static_cast<int>(d.size())) * Colm_size - 1));
    return 0;
}

// INS_SP: a blank inserted at the cursor, as the column insert puts it in.
static int ins_sp()
{
    if (load_edit_line() < 0)
        return ring();
    const LastChange was = Resave;
    const int was_touched = Edit_touched;
    touch_line();  // the column insert leaves the screen editor's record to it
    const std::int32_t id = Edit_id;
    const int rc = col_insert(csr_line_no(), csr_position(), " ", LC_SCREEN);
    if (rc < 0) {
        Resave = was;  // refused (a full store): the line and its record as they were
        if (load_edit_line() == id)
            Edit_touched = was_touched;
        bell();
        return -1;
    }
    if (load_edit_line() == id)
        Edit_touched = 1;  // the same line: its record goes on
    return rc;
}

// PASTE: the clipboard's text when it changed, else the common buffer, at the cursor.
static int paste_key()
{
    if (load_edit_line() < 0)
        return ring();
    if (clip_import(0, BUF_COMMON) < 0)
        return -1;
    if (past_kind == PAST_EMPTY || Buf_cnt[BUF_COMMON] == 0) {
        errmsg("no pasting data ");
        return -1;
    }
    int n = csr_line_no();
    const int pos = csr_position();
    drop_edit_line();
    int rc = 0;
    if (past_kind == PAST_LINES) {
        int k = paste_lines(n, 0, LC_SCREEN);
        rc = k < 0 ? -1 : 0;
        n += std::max(k, 0);  // the cursor's line moved down
    } else {
        rc = blk_paste(n, pos, 0, LC_SCREEN) < 0 ? -1 : 0;
    }
    drop_edit_line();
    gotoline(n, 0, 1);
    load_edit_line();
    place_csr(pos);
    csr_adjust(edit_text(), -1);
    return rc;
}

// RETRIEVE: undoes the change the last-change record describes.
static int retrieve_key()
{
    drop_edit_line();
    const std::uint32_t cmd = Resave.cmd;
    if (cmd == 0)
        return ring();
    int rc = retrieve_run(cmd);
    Resave.cmd = 0;
    if (Error_out != 1)
        display_mode();
    csr_settle();
    return rc;
}

// The undo of each kind of change.
static int retrieve_run(std::uint32_t cmd)
{
    if (cmd & RS_REPLACED) {
        // Undoing a JOIN puts the line back and the joined line after it: both or neither.
        if ((cmd & RS_JOINED) && line_reserve(Resave.id, Resave.text.data(), text_chunks(Join_text)) < 0)
            return -1;
        if (replace_line(0, 0, 0, LC_RETRIEVE, {}) < 0)
            return -1;
        if (cmd & RS_JOINED) {
            resave_set_text(Join_text);
            Resave.del_saved = 0;
            return paste_lines(Resave.line1 + 1, 0, LC_RETRIEVE) < 0 ? -1 : 0;
        }
        if (cmd & RS_INSERTED)
            return del_lines(Resave.line1 + 1, Resave.line2, LC_RETRIEVE);
        return 0;
    }
    switch (cmd) {
    case RS_DELETED:
        if (Resave.del_saved == DEL_AREA)  // an area removal: the block back in its place
            return blk_paste(Resave.line1, Resave.colm, 0, LC_RETRIEVE) < 0 ? -1 : 0;
        return paste_lines(Resave.line1, 0, LC_RETRIEVE) < 0 ? -1 : 0;
    case RS_INSERTED:
        return del_lines(Resave.line1, Resave.line2, LC_RETRIEVE);
    case RS_MOVED:
        return move_lines(Resave.line1, Resave.line2, Resave.line3, LC_RETRIEVE);
    case RS_LASTCHG:
        return lastchg_restore();
    case RS_BLKPASTE:
        return blkpaste_restore();
    default:
        return ring();
    }
}

// ---- The clipboard ----

int clip_import(int mode, int no)
{
    if (mode == 1) {
        clip_abandon(Clip_startup);
        Clip_pending = clip_start(Clip_startup) == 0;
        Clip_print.clear();
        return 0;
    }
    clip_note_startup();
    std::string text;
    if (clip_read(text) != 0 || text.empty())
        return 0;  // no clipboard, or nothing in it: the common buffer as it is
    std::string print = clip_fingerprint(text);
    if (print == Clip_print)
        return 0;
    Clip_print = print;
    return clip_fill(text, no);
}

std::string clip_fingerprint(std::string_view text)
{
    std::string print = std::to_string(text.size()) + ":";
    if (text.size() <= CLIP_PRINT_MAX)
        return print.append(text);
    std::uint32_t sum = 0, k = 256;
    for (char c : text)
        sum += static_cast<unsigned char>(c) | k++;
    return print + "#" + std::to_string(sum);
}

void common_buffer_changed()
{
    if (Resave.cmd == RS_DELETED && Resave.del_saved != 0)
        Resave.cmd = 0;
}

void editkeys_reset()
{
    clip_abandon(Clip_startup);
    Clip_pending = 0;
    Clip_print.clear();
    Join_text.clear();
    Fresh_at = -1;
}

// Takes the fingerprint of the clipboard as it was at start-up, once that read is
// done (a read given up leaves it unknown).
static void clip_note_startup()
{
    if (!Clip_pending)
        return;
    Clip_pending = 0;
    // The read has the time limit from its start: a tool still running after that
    // is given up at once.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        Clip_startup.started + std::chrono::milliseconds(CLIP_TIME_LIMIT_MS) - std::chrono::steady_clock::now());
    std::string text;
    if (clip_finish(Clip_startup, static_cast<int>(std::max<long long>(left.count(), 0)), text) == 0 && !text.empty())
        Clip_print = clip_fingerprint(text);
}

// Empties buffer no and fills it with the lines of text (broken at CR LF, CR or
// LF, each cut to the longest line; control bytes other than TAB dropped) as a
// block; 1, or -1 after "cannot save " with the buffer left empty.
static int clip_fill(std::string_view text, int no)
{
    del_buff(no);
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            lines.emplace_back();
        } else if ((c >= 0x20 && c != 0x7F) || c == '\t') {
            if (lines.back().size() < static_cast<std::size_t>(BUF_LINE_MAX))
                lines.back() += static_cast<char>(c);
        }
    }
    std::size_t longest = 0;
    for (const std::string &l : lines) {
        if (put_buff(no, l) == nullptr) {
            del_buff(no);
            if (no == BUF_COMMON)
                past_kind = PAST_EMPTY;
            errmsg("cannot save ");
            return -1;
        }
        longest = std::max(longest, l.size());
    }
    if (no == BUF_COMMON) {
        common_buffer_changed();
        past_kind = PAST_BLOCK;
        past_flags = lines.size() >= 2 ? PAST_MULTI : 0;
        set_buf_info(no, 0, static_cast<int>(longest), BLK_FROM_SCREEN);
    }
    return 1;
}

// ---- Small helpers ----

static int ring()
{
    bell();
    return -1;
}

// The bytes of a typed key code.
static std::string key_bytes(int key)
{
    if (key > 0xFF)
        return {static_cast<char>(key >> 8), static_cast<char>(key & 0xFF)};
    return std::string(1, static_cast<char>(key));
}

// Display position of the last character of d (its TAB, its first byte); 0 when empty.
static int last_char_start(std::string_view d)
{
    int last = 0;
    for (int p = 0, s, e; p < static_cast<int>(d.size()); p = e) {
        char_span(d, p, s, e);
        if (d[static_cast<std::size_t>(p)] != DISP_MARK)
            last = s;
    }
    return last;
}

// Display length of the edit line.
static int edit_len()
{
    return static_cast<int>(edit_text().size());
}

// Overwrite mode becomes a temporary insert that outlasts the current key; 0.
static int to_temp_insert()
{
    if ((Ins_mode & 0x7fff) == 0) {
        Ins_mode = 1 | INS_KEEP;
        display_insmode(0);
    } else if ((Ins_mode & 0x7fff) == 1) {
        Ins_mode |= INS_KEEP;
    }
    return 0;
}

// Column and block commands: ranges of characters on lines, insertion at columns,
// the rows of the common buffer's block, the block paste, and the last-change
// buffer that RETRIEVE puts back.
#include "command/colcmd.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "codes/sjis.h"
#include "command/colexpr.h"
#include "command/params.h"
#include "command/pastebuf.h"
#include "files/edinf.h"
#include "screen/console.h"
#include "screen/cursor.h"
#include "screen/editline.h"
#include "screen/editloop.h"
#include "screen/message.h"
#include "screen/render.h"
#include "search/subst.h"
#include "store/linestore.h"
#include "store/lines.h"

// A line must stay shorter than this in stored form.
static constexpr int LINE_LIMIT = BF_LINEMAX;
// Most characters of a decoded string parameter.
static constexpr int STR_CHARS = 256;

namespace {

// What a command working on several lines has done.
struct Tally {
    int first = 0;      // number of the first line changed, 0 while none
    int pos = 0;        // where the cursor goes on that line
    int changed = 0;    // lines changed
    int skipped = 0;    // lines passed over
    bool stopped = false;  // a line stopped the command (its message is shown)
};

// The lines a block paste makes, in file form.
struct PastePlan {
    std::vector<std::string> lines;  // texts in order; lines[0] replaces the target when joined
    bool joined = false;             // the first row was joined into the target line
    int first_width = 0;             // display bytes the first row occupies
    int end_line = 0;                // index in lines of the line holding the last pasted byte
    int end_pos = 0;                 // its display position (the line's length for a pasted line break)
};

}  // namespace

static int area_given(std::string_view line, int csr, int sel, int &start, int &end, int &count, bool &s_expr,
                      bool &e_expr);
static int sep_of(int sel);
static void area_count(std::string_view line, int count, int &start, int &end);
static int x_line(int csr, std::int32_t id, int n, bool first, Tally &tl);
static int x_row(std::string_view piece, bool first);
static int i_line(int col, const char *expr, int csr, std::string_view text, std::int32_t id, int n, Tally &tl);
static int f_line(int csr, std::string_view str, std::int32_t id, int n, Tally &tl);
static std::string fill_text(std::string_view str, int w, int col);
static int block_put(Cmd_env &env, bool over);
static int put_row(const std::string &row, std::int32_t id, int n, int col, const char *expr, int blk, bool over);
static int paste_plan(std::string_view target, int pos, const std::vector<std::string> &rows, bool exists, int mode,
                      PastePlan &plan);
static int reserve_plan(const PastePlan &plan);
static int paste_apply(int line, std::int32_t id, const PastePlan &plan, std::vector<std::int32_t> &ids);
static std::int32_t begin_lines(const char *msg, bool note, int &first, int &last);
static int take_string(std::string &text, int unesc, const char *no_slash, const char *bad);
static int read_rows(int no, std::vector<std::string> &rows);
static int insert_at(std::string &line, int pos, std::string_view text);
static std::int32_t line_id(int n);
static bool read_disp(std::int32_t id, std::string &out);
static std::string file_form(std::string_view disp);
static int expand(std::string_view file, std::string &out);
static int disp_len(std::string_view file);
static bool fits(std::string_view disp);
static bool is_blank_byte(char c);
static void drop_markers(std::string &s);
static bool lastchg_pair(int k, std::string_view &text, int &id, int &n);
static int lastchg_reserve(int pairs);
static int save_old(std::int32_t id, int n);
static std::int32_t add_line(std::int32_t after, std::string_view text, int n);
static void note_one(int n, std::int32_t id, std::string_view old);
static void note_many(int first);
static void show_line(int n);
static void show_from(int n);
static void report_skipped(int n);
static void fail(const char *msg);
static int program_error();

// ---- Ranges ------------------------------------------------------------------

int set_colmarea(std::string_view line, int csr, int sel, int &start, int &end, int &first)
{
    const int len = static_cast<int>(line.size());
    if (csr > 0 && is_Kanji(line, csr) == -1)
        --csr;
    int count = -1;
    bool s_expr = false, e_expr = false;
    end = -1;
    int rc = area_given(line, csr, sel, start, end, count, s_expr, e_expr);
    if (rc != 0)
        return rc;
    if (end >= 0 && is_Kanji(line, end) == 1)
        ++end;
    if ((end >= 0 && start > end) || count == 0) {
        errmsg("number or position error");
        return AREA_INVALID;
    }
    if (start >= len)
        return AREA_BEYOND;
    if (!s_expr && line[static_cast<std::size_t>(start)] == DISP_MARK)
        ++start;
    first = start;
    if (end >= 0 && end < len && !e_expr && line[static_cast<std::size_t>(end)] == DISP_MARK)
        --end;
    if (count > 0 && end < 0)
        area_count(line, count, start, end);
    return end >= start ? 0 : AREA_INVALID;
}

int tabsp_to_sp(std::string &line, int start, int end)
{
    const int len = static_cast<int>(line.size());
    if (start < 0 || start >= len)
        return 0;
    end = std::min(end, len - 1);
    auto at = [&](int i) -> char & { return line[static_cast<std::size_t>(i)]; };
    if (at(start) == DISP_FILL) {
        int t = start;
        while (t > 0 && at(t) == DISP_FILL)
            --t;
        for (int q = t; q < start; ++q)
            at(q) = ' ';
    }
    if (end >= start && at(end) == DISP_TAB)
        at(end) = ' ';
    for (int q = std::max(end, start) + 1; q < len && at(q) == DISP_FILL; ++q)
        at(q) = ' ';
    for (int q = start; q <= end; ++q)
        if (at(q) == DISP_TAB || at(q) == DISP_FILL)
            at(q) = ' ';
    return 0;
}

int get_cutlen(std::string_view line, int start, int end)
{
    const int len = static_cast<int>(line.size());
    if (start < 0 || start >= len)
        return 0;
    int n = 0;
    for (int q = start; q <= end; ++q)
        n += q >= len || line[static_cast<std::size_t>(q)] != DISP_MARK;
    return n;
}

int upd_pos(int pos, std::string_view line, int step)
{
    if (pos >= 0 && pos < static_cast<int>(line.size()) && line[static_cast<std::size_t>(pos)] == DISP_MARK)
        return pos + step;
    return pos;
}

void set_csr(int pos)
{
    int cur = csr_position();
    if (pos >= cur)
        csr_fwd(pos - cur);
    else
        csr_back(cur - pos);
}

void pad_line(std::string &line, int pos)
{
    int p = static_cast<int>(line.size());
    if (p >= pos)
        return;
    const int tab = std::max(1, Tab_len);
    int stop = (p + tab - 1) / tab * tab;
    if (Pad_data == '\t' && stop + tab <= pos) {
        line.append(static_cast<std::size_t>(stop - p), ' ');
        for (p = stop; p + tab <= pos; p += tab) {
            line += DISP_TAB;
            line.append(static_cast<std::size_t>(tab - 1), DISP_FILL);
        }
    }
    line.append(static_cast<std::size_t>(pos - p), ' ');
}

// ---- x -----------------------------------------------------------------------

int x_cmd(Cmd_env &env)
{
    int first = 0, last = 0;
    std::int32_t id = begin_lines("illegal lines ", true, first, last);
    if (id < 0)
        return -1;
    Tally tl;
    for (int n = first; n <= last && id >= 0 && !tl.stopped; ++n, id = bf_getno(id, 1))
        if (x_line(env.csr_pos, id, n, n == first, tl) < 0 && n == first)
            break;
    if (tl.changed == 0) {
        Resave.cmd = 0;
        return -1;
    }
    if (tl.changed == 1)
        show_line(first);
    else
        show_from(first);
    set_csr(tl.pos);
    report_skipped(tl.skipped);
    if (first == last) {
        if ((Ins_mode & 0x7fff) == 0)
            Ins_mode = 1 | INS_KEEP;  // typing goes on where the characters were
    } else {
        note_many(first);
    }
    return 0;
}

// x on line n (id): the piece of the range goes to the block, the old text to the
// last-change buffer, the rest back to the line. 0 changed, 1 skipped, -1 stopped
// or (first line) refused, after a message.
static int x_line(int csr, std::int32_t id, int n, bool first, Tally &tl)
{
    std::string t;
    if (!read_disp(id, t)) {
        tl.stopped = true;
        return program_error();
    }
    int s = 0, e = 0, f0 = 0;
    int rc = set_colmarea(t, csr, 0, s, e, f0);
    if (rc != 0) {
        if (first) {
            fail("invalid range ");
            return -1;
        }
        ++tl.skipped;
        // A line with nothing in the range keeps its place in the block.
        if (x_row(rc == AREA_BEYOND ? "\n" : "", false) < 0) {
            tl.stopped = true;
            return -1;
        }
        return 1;
    }
    e = std::min(e, static_cast<int>(t.size()) - 1);
    tabsp_to_sp(t, s, e);
    std::string piece = t.substr(static_cast<std::size_t>(s), static_cast<std::size_t>(e - s + 1));
    drop_markers(piece);
    if (save_old(id, n) < 0 || x_row(piece, first) < 0) {
        tl.stopped = true;
        return -1;
    }
    set_buf_info(BUF_COMMON, 0, get_cutlen(t, s, e), BLK_FROM_X);
    bool after_mark = s > 0 && t[static_cast<std::size_t>(s - 1)] == DISP_MARK;
    t.erase(static_cast<std::size_t>(s), static_cast<std::size_t>(e - s + 1));
    if (update_data(id, t) < 0) {
        tl.stopped = true;
        return -1;
    }
    if (tl.changed++ == 0) {
        tl.first = n;
        tl.pos = f0;
        std::string now;
        // The filler that pushed a cut double-byte character to the next row may be gone.
        if (after_mark && f0 == s && read_disp(id, now) && (static_cast<int>(now.size()) < s ||
                                                            now[static_cast<std::size_t>(s - 1)] != DISP_MARK))
            tl.pos = s - 1;
    }
    return 0;
}

// Adds a row to the block of the common buffer (the first row empties it first); 0, or -1 after "cannot save ".
static int x_row(std::string_view piece, bool first)
{
    if (first) {
        del_buff(BUF_COMMON);
        past_kind = PAST_EMPTY;
    }
    if (put_buff(BUF_COMMON, piece) == nullptr) {
        errmsg("cannot save ");
        return -1;
    }
    past_kind = PAST_BLOCK;
    past_flags = first ? PAST_SINGLE : (past_flags & ~PAST_SINGLE) | PAST_MULTI;
    return 0;
}

// ---- i -----------------------------------------------------------------------

int i_cmd(Cmd_env &env)
{
    int col = -1;  // the column of a number, found again on each line
    const char *expr = Cmd.expr[0];
    if (expr == nullptr && Cmd.tag[0] != TAG_EMPTY) {
        col = Cmd.value[0] - 1;
        int pos = ret_data_pos(1, col, env.line);
        if (pos < 0 || std::max(pos, static_cast<int>(env.line.size())) + Tab_len >= LINE_LIMIT) {
            errmsg("invalid data position ");
            return -1;
        }
    }
    std::string text;
    if (take_string(text, 1, "illegal command ", "invalid inserting data ") < 0)
        return -1;
    int first = 0, last = 0;
    std::int32_t id = begin_lines("invalid lines ", true, first, last);
    if (id < 0)
        return -1;
    Tally tl;
    int n = first;
    for (; n <= last && id >= 0; ++n, id = bf_getno(id, 1))
        if (i_line(col, expr, env.csr_pos, text, id, n, tl) < 0)
            break;
    if (tl.changed == 0) {
        Resave.cmd = 0;
        return -1;
    }
    if (first == last) {
        show_line(first);
        set_csr(tl.pos);
        return 0;
    }
    show_from(first);
    if (tl.stopped && n != first)
        gotoline(n, 0, 1);  // the view shows where the command stopped
    else
        set_csr(tl.pos);
    note_many(first);
    return 0;
}

// i on line n (id) at column col, where expr (evaluated from csr) says, or at the
// cursor position csr; 0, or -1 after a message.
static int i_line(int col, const char *expr, int csr, std::string_view text, std::int32_t id, int n, Tally &tl)
{
    tl.stopped = true;
    std::string t;
    if (!read_disp(id, t))
        return program_error();
    if (save_old(id, n) < 0)
        return -1;
    int pos = col >= 0 ? ret_data_pos(1, col, t) : csr;
    if (expr != nullptr && (pos = colm_ana(t, expr, csr, nullptr)) < 0) {
        fail("invalid column ");
        return -1;
    }
    int p = insert_at(t, pos, text);
    if (p < 0 || update_data(id, t) < 0)  // a full store leaves the line as it was
        return -1;
    if (tl.changed++ == 0) {
        tl.first = n;
        tl.pos = p;
    }
    tl.stopped = false;
    return 0;
}

int col_insert(int line, int pos, std::string_view text, int mode)
{
    drop_edit_line();
    std::int32_t id = line_id(line);
    std::string t;
    if (!read_disp(id, t))
        return program_error();
    std::string old = t;
    int p = insert_at(t, std::max(pos, 0), text);
    if (p < 0 || update_data(id, t) < 0)  // a full store leaves the line as it was
        return -1;
    if (mode == LC_TYPED)
        note_one(line, id, old);
    show_line(line);
    set_csr(mode == LC_TYPED ? p : pos);
    return 0;
}

// ---- u and f -----------------------------------------------------------------

int u_cmd(Cmd_env &env)
{
    drop_edit_line();
    const int n = env.csr_lno;
    std::int32_t id = line_id(n);
    std::string t;
    if (!read_disp(id, t))
        return program_error();
    int s = 0, e = 0, f0 = 0;
    if (set_colmarea(t, env.csr_pos, 0, s, e, f0) != 0) {
        fail("invalid range ");
        return -1;
    }
    std::string str;
    if (take_string(str, 0, "illegal command ", "illegal command ") < 0)
        return -1;
    const std::string old = t;
    e = std::min(e, static_cast<int>(t.size()) - 1);
    tabsp_to_sp(t, s, e);
    std::string cut = t.substr(static_cast<std::size_t>(s), static_cast<std::size_t>(e - s + 1));
    drop_markers(cut);
    t.replace(static_cast<std::size_t>(s), static_cast<std::size_t>(e - s + 1), subst_build(str, cut));
    if (!fits(t)) {
        errmsg("too long data found ");
        return -1;
    }
    if (update_data(id, t) < 0)  // a full store leaves the line as it was
        return -1;
    note_one(n, id, old);
    Cmd.fill_pos = s;
    show_line(n);
    set_csr(s);
    return 0;
}

int f_cmd(Cmd_env &env)
{
    std::string str;
    if (take_string(str, 1, "no filling data ", "illegal command ") < 0)
        return -1;
    int first = 0, last = 0;
    std::int32_t id = begin_lines("illegal lines ", false, first, last);
    if (id < 0)
        return -1;
    Tally tl;
    for (int n = first; n <= last && id >= 0 && !tl.stopped; ++n, id = bf_getno(id, 1))
        f_line(env.csr_pos, str, id, n, tl);
    if (tl.changed == 0)
        return tl.stopped ? -1 : 0;
    if (tl.changed == 1)
        show_line(tl.first);
    else
        show_from(tl.first);
    set_csr(tl.pos);
    note_many(tl.first);
    if (!tl.stopped)
        report_skipped(tl.skipped);
    return 0;
}

// f on line n (id): the range cut out and filled with str repeated to its width; 0 changed or skipped, -1 stopped.
static int f_line(int csr, std::string_view str, std::int32_t id, int n, Tally &tl)
{
    std::string t;
    if (!read_disp(id, t)) {
        tl.stopped = true;
        return program_error();
    }
    int s = 0, e = 0, f0 = 0;
    if (set_colmarea(t, csr, 0, s, e, f0) != 0) {
        ++tl.skipped;
        return 0;
    }
    if (str.empty()) {
        errmsg("no filling data ");
        tl.stopped = true;
        return -1;
    }
    if (save_old(id, n) < 0) {
        tl.stopped = true;
        return -1;
    }
    e = std::min(e, static_cast<int>(t.size()) - 1);
    const int w = get_cutlen(t, s, e);
    tabsp_to_sp(t, s, e);
    t.replace(static_cast<std::size_t>(s), static_cast<std::size_t>(e - s + 1), fill_text(str, w, s));
    if (!fits(t)) {
        errmsg("too long data found ");
        tl.stopped = true;
        return -1;
    }
    if (update_data(id, t) < 0) {
        tl.stopped = true;
        return -1;
    }
    Cmd.fill_pos = s;
    if (tl.changed++ == 0) {
        tl.first = n;
        tl.pos = s;
    }
    return 0;
}

// str repeated byte by byte to the width w from display column col: a TAB counts to
// the next tab stop, one that would pass w becomes blanks, and a double-byte character
// that would pass w becomes a blank, so that no half character is left.
static std::string fill_text(std::string_view str, int w, int col)
{
    std::string out;
    if (str.empty())
        return std::string(static_cast<std::size_t>(std::max(w, 0)), ' ');
    const int tab = std::max(1, Tab_len);
    int width = 0;
    for (std::size_t k = 0; width < w; k = k < str.size() ? k : 0) {
        if (is_dbl_char(str, k)) {
            if (width + 2 > w) {
                out += ' ';
                ++width;
            } else {
                out.append(str.substr(k, 2));
                width += 2;
            }
            k += 2;
        } else if (str[k] == '\t') {
            int step = tab - (col + width) % tab;
            if (width + step > w) {
                step = w - width;
                out.append(static_cast<std::size_t>(step), ' ');
            } else {
                out += '\t';
            }
            width += step;
            ++k;
        } else {
            out += str[k++];
            ++width;
        }
    }
    return out;
}

// ---- I and O -----------------------------------------------------------------

int I_cmd(Cmd_env &env)
{
    return block_put(env, false);
}

int O_cmd(Cmd_env &env)
{
    return block_put(env, true);
}

// I (over false) or O: the block's rows put at the target column, one row per line
// from the cursor line down; 0, or -1 after a message.
static int block_put(Cmd_env &env, bool over)
{
    if (get_buf_size(BUF_COMMON) <= 0 || past_kind == PAST_LINES) {
        errmsg("no block data ");
        return -1;
    }
    if (past_kind == PAST_EMPTY || Buf_cnt.at(BUF_COMMON) == 0) {
        errmsg("buffer is empty ");
        return -1;
    }
    int col = ret_colm_pos(env.csr_pos, env.line);
    const char *expr = Cmd.expr[0];
    if (expr == nullptr && Cmd.tag[0] != TAG_EMPTY) {
        if (Cmd.value[0] < 1 || Cmd.value[0] > COLM_MAX) {
            errmsg("invalid column ");
            return -1;
        }
        col = Cmd.value[0] - 1;
    }
    std::vector<std::string> rows;
    read_rows(BUF_COMMON, rows);
    drop_edit_line();
    del_buff(BUF_LASTCHG);
    Tally tl;
    std::int32_t id = line_id(env.csr_lno);
    for (std::size_t k = 0; k < rows.size(); ++k, id = bf_getno(id, 1)) {
        const int n = env.csr_lno + static_cast<int>(k);
        if (id < 0 || n > Total_lines) {
            tl.skipped += static_cast<int>(rows.size() - k);  // the text ends before the block
            break;
        }
        int rc = put_row(rows[k], id, n, col, expr, env.blk_colm, over);
        if (rc < 0) {
            tl.stopped = true;
            break;
        }
        tl.changed += rc == 0;
        tl.skipped += rc == 1;
    }
    show_from(env.csr_lno);
    set_csr(env.csr_pos);
    if (tl.changed > 0)
        note_many(env.csr_lno);
    if (!tl.stopped)
        report_skipped(tl.skipped);
    return tl.stopped && tl.changed == 0 ? -1 : 0;
}

// Puts one row of the block on line n (id); 0 changed, 1 skipped, 2 left as it was
// (the line-feed row of a line x passed over), -1 stopped after a message.
static int put_row(const std::string &row, std::int32_t id, int n, int col, const char *expr, int blk, bool over)
{
    std::string t, rd;
    if (!read_disp(id, t))
        return program_error();
    int pos = ret_data_pos(1, col, t);
    if (expr != nullptr && (pos = colm_ana(t, expr, pos, nullptr)) < 0) {
        bell();
        return 1;
    }
    // The block column as leading blanks makes the row's TABs expand as they did in place.
    if (expand(std::string(static_cast<std::size_t>(std::max(blk, 0)), ' ') + row, rd) != 0)
        return 1;
    int s = 0, e = 0, f0 = 0;
    if (set_colmarea(rd, blk, 1, s, e, f0) != 0 || s >= static_cast<int>(rd.size()))
        return 1;
    if (save_old(id, n) < 0)
        return -1;
    if (row == "\n")
        return 2;
    const int w = get_cutlen(rd, s, e);
    e = std::min(e, static_cast<int>(rd.size()) - 1);
    tabsp_to_sp(rd, s, e);
    std::string part = rd.substr(static_cast<std::size_t>(s), static_cast<std::size_t>(e - s + 1));
    drop_markers(part);
    if (get_buf_cmd(BUF_COMMON) != BLK_FROM_X && static_cast<int>(part.size()) < w)
        part.append(static_cast<std::size_t>(w - static_cast<int>(part.size())), ' ');
    pos = upd_pos(pos, t, 1);
    if (over && pos < static_cast<int>(t.size())) {
        int q = std::min(pos + static_cast<int>(part.size()), static_cast<int>(t.size())) - 1;
        if (is_Kanji(t, q) == 1) {
            ++q;  // no half character stays: its other half becomes a blank
            part += ' ';
        }
        tabsp_to_sp(t, pos, q);
        t.erase(static_cast<std::size_t>(pos), static_cast<std::size_t>(q - pos + 1));
    }
    if (insert_at(t, pos, part) < 0)
        return -1;
    return update_data(id, t) < 0 ? -1 : 0;
}

// ---- Block paste -------------------------------------------------------------

int pblk_cmd(Cmd_env &env)
{
    const bool given = Cmd.tag[0] != TAG_EMPTY && Cmd.tag[0] != TAG_DEFAULT;
    const int line = given ? Cmd.value[0] : env.csr_lno;
    int pos = given ? 0 : env.csr_pos;
    if (Cmd.tag[3] != TAG_EMPTY) {
        std::string t;
        if (line <= Total_lines && !read_disp(line_id(line), t))
            return program_error();
        if (Cmd.expr[3] != nullptr) {
            int p = colm_ana(t, Cmd.expr[3], pos, nullptr);
            if (p < 0) {
                fail("invalid column ");
                return -1;
            }
            // "$" names the last character; the paste goes after it.
            if (Cmd.expr[3][0] == '$' && p < static_cast<int>(t.size()))
                p += is_dbl_char(t, static_cast<std::size_t>(p)) ? 2 : 1;
            pos = p;
        } else {
            pos = ret_data_pos(1, Cmd.value[3] - 1, t);
        }
    }
    return blk_paste(line, pos, Cmd.value[2], LC_TYPED) < 0 ? -1 : 0;
}

int blk_paste(int line, int pos, int no, int mode)
{
    if (no < 0 || no > BUF_USER_LAST) {
        errmsg("invalid buffer No.");
        return -1;
    }
    drop_edit_line();
    std::vector<std::string> rows;
    if (read_rows(no == 0 ? BUF_COMMON : no, rows) == 0) {
        errmsg(no == 0 ? std::string("buffer is empty ") : msgf("No.%d buffer is empty ", no));
        return -1;
    }
    line = std::clamp(line, 1, Total_lines + 1);
    const std::int32_t id = line <= Total_lines ? line_id(line) : -1;
    std::string t;
    if (line <= Total_lines && !read_disp(id, t))
        return program_error();
    pos = std::max(pos, 0);
    if (is_Kanji(t, pos) == -1)
        --pos;
    PastePlan plan;
    if (paste_plan(t, pos, rows, id >= 0, mode, plan) < 0 || reserve_plan(plan) < 0)
        return -1;
    std::vector<std::int32_t> ids;
    if (paste_apply(line, id, plan, ids) < 0)
        return -1;
    if (mode != LC_RETRIEVE) {
        Resave.cmd = RS_BLKPASTE;
        Resave.del_saved = plan.joined ? 1 : 0;
        Resave.line1 = line;
        Resave.colm = plan.joined ? pos : 0;
        Resave.line2 = line + plan.end_line;
        Resave.line3 = plan.end_pos;
        Resave.id = ids.front();
        Resave.id2 = ids.at(static_cast<std::size_t>(plan.end_line));
        resave_set_text(t);  // the target line as it was, for an exact undo
    }
    if (plan.joined && plan.lines.size() == 1)
        show_line(line);
    else
        show_from(line);
    set_csr(plan.joined ? pos : 0);
    return plan.first_width;
}

// The lines that pasting rows into the display-form target (exists false: after the
// last line) at pos makes; 0, or -1 after "too long data " or "total lines exceed max.".
static int paste_plan(std::string_view target, int pos, const std::vector<std::string> &rows, bool exists, int mode,
                      PastePlan &plan)
{
    bool ends_nl = (past_flags & PAST_EOL) != 0;
    bool whole = (past_flags & PAST_MULTI) != 0 || ((past_flags & PAST_SINGLE) != 0 && ends_nl);
    if (mode == LC_RETRIEVE)
        ends_nl = whole = false;  // an area removal comes back exactly as it was cut
    const std::size_t n = rows.size();
    if (!exists || (pos == 0 && whole)) {
        plan.lines = rows;
        plan.end_line = static_cast<int>(n) - 1;
        plan.end_pos = disp_len(rows.back());
        plan.first_width = disp_len(rows.front());
    } else {
        std::string d(target);
        if (static_cast<int>(d.size()) < pos)
            d.append(static_cast<std::size_t>(pos) - d.size(), ' ');
        if (pos < static_cast<int>(d.size()) && d[static_cast<std::size_t>(pos)] == DISP_FILL)
            tabsp_to_sp(d, pos, pos);  // the TAB cell split here keeps its columns as blanks
        const std::string head = file_form(d.substr(0, static_cast<std::size_t>(pos)));
        const std::string tail = file_form(d.substr(static_cast<std::size_t>(pos)));
        plan.joined = true;
        plan.first_width = disp_len(head + rows.front()) - disp_len(head);
        plan.lines.push_back(head + rows.front());
        for (std::size_t k = 1; k + 1 < n; ++k)
            plan.lines.push_back(rows[k]);
        if (n == 1) {
            plan.lines.front() += tail;
            plan.end_pos = pos + plan.first_width - 1;
        } else if (ends_nl) {
            plan.lines.push_back(rows.back());
            plan.end_pos = disp_len(rows.back());
            plan.lines.push_back(tail);
        } else {
            plan.lines.push_back(rows.back() + tail);
            plan.end_pos = disp_len(rows.back()) - 1;
        }
        plan.end_line = static_cast<int>(n) - 1;
    }
    for (const std::string &l : plan.lines) {
        std::string d;
        if (static_cast<int>(l.size()) >= LINE_LIMIT || expand(l, d) != 0) {
            errmsg("too long data ");
            return -1;
        }
    }
    if (Total_lines + static_cast<int>(plan.lines.size()) - (plan.joined ? 1 : 0) > LINES_MAX) {
        errmsg("total lines exceed max.");
        return -1;
    }
    return 0;
}

// Makes sure the store takes the planned lines before the first is written (a
// joined first line counted whole); 0, or -1 after "buffer overflowed ".
static int reserve_plan(const PastePlan &plan)
{
    std::int64_t need = 0;
    for (const std::string &l : plan.lines)
        need += bf_chunks(l.size());
    return edit_reserve(static_cast<std::int32_t>(std::min<std::int64_t>(need, INT32_MAX)));
}

// Writes the planned lines: the joined first one over line id, the others inserted
// from line `line` on; their ids into ids. 0, or -1 when the store took nothing.
static int paste_apply(int line, std::int32_t id, const PastePlan &plan, std::vector<std::int32_t> &ids)
{
    std::int32_t after = line > 1 ? line_id(line - 1) : BF_FIRSTLINE;
    for (std::size_t k = 0; k < plan.lines.size(); ++k) {
        if (k == 0 && plan.joined) {
            update_data(id, plan.lines[0]);
            after = id;
        } else {
            after = add_line(after, plan.lines[k], line + static_cast<int>(k));
            if (after < 0)
                return ids.empty() ? -1 : 0;
        }
        ids.push_back(after);
    }
    return 0;
}

// ---- RETRIEVE ----------------------------------------------------------------

int blkpaste_restore()
{
    drop_edit_line();
    const int line1 = Resave.line1;
    std::int32_t id = Resave.id;
    std::string last;
    if (Resave.cmd != RS_BLKPASTE || id < 0 || !read_disp(Resave.id2, last)) {
        bell();
        return -1;
    }
    // A joined paste added the lines after line1 (and one more when the line break
    // after the last row was pasted); otherwise line1..line2 are all new.
    const bool joined = Resave.del_saved != 0;
    // The joined line gets its old text back after the pasted lines go: sure of the
    // room first (not counting what they free), so that it is never left half undone.
    if (joined && line_reserve(id, Resave.text.data(), 0) < 0)
        return -1;
    int added = Resave.line2 - line1 + (joined ? (Resave.line3 >= static_cast<int>(last.size()) ? 1 : 0) : 1);
    std::int32_t cur = joined ? bf_getno(id, 1) : id;
    for (; added > 0 && cur >= 0 && Total_lines > 1; --added) {
        std::int32_t next = bf_getno(cur, 1);
        delete_data(cur, joined ? line1 + 1 : line1);
        --Total_lines;
        cur = next;
    }
    if (joined)
        update_data(id, Resave.text.data());
    Resave.cmd = 0;  // the lines it names are gone: never twice
    show_from(std::min(line1, Total_lines));
    if (joined)
        set_csr(Resave.colm);
    return 0;
}

int lastchg_restore()
{
    drop_edit_line();
    const int pairs = Buf_cnt.at(BUF_LASTCHG) / 2;
    if (pairs == 0) {
        bell();
        return -1;
    }
    if (lastchg_reserve(pairs) < 0)
        return -1;  // nothing restored: the record stays as it is
    int first = INT_MAX, rc = 0;
    std::string_view text;
    // Backwards, so that a line recorded twice ends with its oldest text.
    for (int k = pairs - 1; k >= 0; --k) {
        int id = -1, n = 0;
        if (!lastchg_pair(k, text, id, n))
            continue;
        if (update_data(id, text) < 0) {
            rc = -1;  // stopped there, its message shown: the lines before it are restored
            break;
        }
        first = std::min(first, n);
    }
    del_buff(BUF_LASTCHG);
    if (first != INT_MAX)
        show_from(first);
    return rc;
}

// Pair k of the last-change buffer: its line's id and number, and its old text; false when unreadable.
static bool lastchg_pair(int k, std::string_view &text, int &id, int &n)
{
    std::string_view key;
    if (get_buff(BUF_LASTCHG, key, 2, 2 * k + 1) != 0 || get_buff(BUF_LASTCHG, text, 2, 2 * k + 2) != 0)
        return false;
    // The key is "id,n".
    const char *end = key.data() + key.size();
    auto [comma, e1] = std::from_chars(key.data(), end, id);
    if (e1 != std::errc() || comma == end || *comma != ',')
        return false;
    return std::from_chars(comma + 1, end, n).ec == std::errc();
}

// Makes sure the store takes every old text the last-change buffer puts back, in the
// order they go back (a line recorded twice takes its texts in turn); 0, or -1 after
// "buffer overflowed " with nothing changed.
static int lastchg_reserve(int pairs)
{
    std::unordered_map<std::int32_t, std::int32_t> has;  // chunks of each line as the restore goes
    std::array<char, LINE_SIZE> buf;
    std::int64_t need = 0, peak = 0;
    std::string_view text;
    for (int k = pairs - 1; k >= 0; --k) {
        int id = -1, n = 0;
        if (!lastchg_pair(k, text, id, n))
            continue;
        auto at = has.find(id);
        if (at == has.end()) {
            const std::int32_t len = bf_getcmd(id, buf);
            if (len < 0)
                continue;  // no such line: its update says so
            at = has.emplace(id, bf_chunks(static_cast<std::size_t>(len))).first;
        }
        const std::int32_t now = text_chunks(text);
        need += now - at->second;
        at->second = now;
        peak = std::max(peak, need);
    }
    return peak == 0 ? 0 : edit_reserve(static_cast<std::int32_t>(std::min<std::int64_t>(peak, INT32_MAX)));
}

// ---- Helpers of the ranges ------------------------------------------------------

// What the pair sel of Cmd gives on the line: start, and end or count (-1 while not
// known), telling which came from column expressions; 0, or an AREA_* failure.
static int area_given(std::string_view line, int csr, int sel, int &start, int &end, int &count, bool &s_expr,
                      bool &e_expr)
{
    const int a = sel ? 2 : 0, b = a + 1;
    const int len = static_cast<int>(line.size());
    const int m = Cmd.value[a], n = Cmd.value[b];
    const char *mx = Cmd.expr[a], *nx = Cmd.expr[b];
    const bool has_n = Cmd.tag[b] != TAG_EMPTY;
    const int base = sel ? ret_colm_pos(csr, line) : 0;  // the column that numbers count from
    if (Cmd.tag[a] == TAG_EMPTY) {
        // The block's width from the cursor; a block of x reaches the end of the line.
        start = ret_data_pos(1, ret_colm_pos(csr, line), line);
        end = get_buf_cmd(BUF_COMMON) == BLK_FROM_X ? len - 1 : start + get_buf_size(BUF_COMMON) - 1;
        return start > end ? AREA_INVALID : 0;
    }
    if (mx != nullptr) {
        if ((start = colm_ana(line, mx, csr, nullptr)) < 0)
            return AREA_BEYOND;
        s_expr = true;
    } else {
        start = has_n ? ret_data_pos(1, base + m - 1, line) : sel ? ret_data_pos(1, base, line) : csr;
    }
    if (!has_n) {
        count = mx != nullptr ? 1 : m;
    } else if (nx != nullptr) {
        if ((end = colm_ana(line, nx, start, nullptr)) < 0)
            return AREA_BEYOND;
        e_expr = true;
    } else if (mx == nullptr && start >= len) {
        return AREA_INVALID;  // columns that start beyond the line
    } else if (sep_of(sel) == 1) {
        count = n;
    } else {
        end = ret_data_pos(0, base + n - 1, line);
        if (mx == nullptr) {
            end = std::min(end, len - 1);
            if (start > end)
                return AREA_INVALID;
        }
    }
    return 0;
}

// The separator of the pair sel: 0 none, 1 ":", 2 ",".
static int sep_of(int sel)
{
    return sel ? Cmd.sep2 : Cmd.sep1;
}

// The end of a range of count characters from start (0x08 fillers not counted);
// for x, a run of blanks longer than the count gives its last count blanks.
static void area_count(std::string_view line, int count, int &start, int &end)
{
    const int len = static_cast<int>(line.size());
    int r = start;
    while (r + 1 < len && is_blank_byte(line[static_cast<std::size_t>(r + 1)]))
        ++r;
    if ((Cmd.flags & CMD_x) != 0 && is_blank_byte(line[static_cast<std::size_t>(start)]) && r - start + 1 > count) {
        // x in a run of blanks takes the run's last blanks, so the cursor keeps its place.
        start = r - count + 1;
        end = r;
        return;
    }
    end = start;
    for (int p = start, k = 0; k < count && p < len;) {
        if (line[static_cast<std::size_t>(p)] == DISP_MARK) {
            ++p;
            continue;
        }
        int w = is_dbl_char(line, static_cast<std::size_t>(p)) ? 2 : 1;
        end = p + w - 1;
        p += w;
        ++k;
    }
}

// ---- Helpers -----------------------------------------------------------------

// The start of x, i and f: the <lines> of slots 2 and 3 checked (refused with msg),
// last limited to the text, the edit line written back, the last-change buffer
// emptied, and with note line first noted in Resave as the one line changed. The id
// of line first, or -1 after a message.
static std::int32_t begin_lines(const char *msg, bool note, int &first, int &last)
{
    first = Cmd.value[2];
    last = Cmd.value[3];
    if (first < 1 || first > Total_lines || first > last) {
        errmsg(msg);
        return -1;
    }
    drop_edit_line();
    last = std::min(last, Total_lines);
    std::int32_t id = line_id(first);
    std::string old;
    if (!read_disp(id, old))
        return program_error();
    if (note)
        note_one(first, id, old);
    del_buff(BUF_LASTCHG);
    return id;
}

// The string of Cmd (/text/ after blanks) decoded into text, hexadecimal escapes always,
// backslashes dropped with unesc; 0, or -1 after no_slash (no opening "/"), bad (no
// closing "/") or "illegal command " (text after it).
static int take_string(std::string &text, int unesc, const char *no_slash, const char *bad)
{
    const char *s = Cmd.string.data();
    while (*s == ' ' || *s == '\t')
        ++s;
    if (*s != '/') {
        errmsg(no_slash);
        return -1;
    }
    const char *after = set_string(unesc, 1, '/', s + 1, text, STR_CHARS);
    if (after == nullptr) {
        errmsg(bad);
        return -1;
    }
    while (*after == ' ' || *after == '\t')
        ++after;
    if (*after != '\0') {
        errmsg("illegal command ");
        return -1;
    }
    return 0;
}

// The records of store buffer no, a line-feed row (a line x passed over) read as an empty row; their number.
static int read_rows(int no, std::vector<std::string> &rows)
{
    std::string rec;
    for (int rc = get_buff(no, rec, 0, 0); rc == 0; rc = get_buff(no, rec, 1, 0))
        rows.push_back(rec == "\n" ? std::string() : rec);
    return static_cast<int>(rows.size());
}

// Inserts text into the display-form line at pos as i does (before a character whose
// second byte pos names): the line padded up to pos,
// a run of blanks taking a string of spaces at its end, a TAB cell under pos turned
// into blanks, never between a 0x08 filler and its character. The position used, or
// -1 after "too long data found " (line unchanged).
static int insert_at(std::string &line, int pos, std::string_view text)
{
    const int len = static_cast<int>(line.size());
    if (std::max(len, pos) + static_cast<int>(text.size()) + Tab_len >= LINE_LIMIT) {
        errmsg("too long data found ");
        return -1;
    }
    if (is_Kanji(line, pos) == -1)
        --pos;  // never between the two bytes of a character
    std::string t = line;
    pad_line(t, pos);
    const int n = static_cast<int>(t.size());
    const bool spaces = !text.empty() && text.find_first_not_of(' ') == std::string_view::npos;
    if (pos < n && spaces && is_blank_byte(t[static_cast<std::size_t>(pos)])) {
        while (pos + 1 < n && is_blank_byte(t[static_cast<std::size_t>(pos + 1)]))
            ++pos;
    } else if (pos < n && t[static_cast<std::size_t>(pos)] == DISP_FILL) {
        tabsp_to_sp(t, pos, pos);
    }
    if (pos > 0 && t[static_cast<std::size_t>(pos - 1)] == DISP_MARK)
        --pos;
    t.insert(static_cast<std::size_t>(pos), text);
    if (!fits(t)) {
        errmsg("too long data found ");
        return -1;
    }
    line = std::move(t);
    return pos;
}

// Id of line n (from 1), -1 when there is none.
static std::int32_t line_id(int n)
{
    return n < 1 ? -1 : bf_getno(BF_FIRSTLINE, n - 1);
}

// The display form of line id; false when there is no such line or its display form does not fit.
static bool read_disp(std::int32_t id, std::string &out)
{
    std::array<char, LINE_SIZE> buf{};
    out.clear();
    if (id < 0 || bf_getcmd(id, buf) < 0)
        return false;
    return expand(std::string_view(buf.data()), out) == 0;
}

// The file form of a display-form text.
static std::string file_form(std::string_view disp)
{
    std::vector<char> buf(disp.size() + 1);
    red_data(disp, buf);
    return std::string(buf.data());
}

// Expands the file-form text into out; exp_data's result (0, or -1 when cut).
static int expand(std::string_view file, std::string &out)
{
    std::vector<char> src(file.begin(), file.end());
    src.push_back('\0');
    std::array<char, DISP_SIZE> dst{};
    int rc = exp_data(src, dst);
    out.assign(dst.data(), strnlen(dst.data(), dst.size()));
    return rc;
}

// Display length of the file-form text.
static int disp_len(std::string_view file)
{
    std::string d;
    expand(file, d);
    return static_cast<int>(d.size());
}

// Whether the display-form text can be stored and shown whole.
static bool fits(std::string_view disp)
{
    std::string f = file_form(disp), d;
    return static_cast<int>(f.size()) < LINE_LIMIT && expand(f, d) == 0;
}

// A blank of a range: space, TAB or TAB fill.
static bool is_blank_byte(char c)
{
    return c == ' ' || c == DISP_TAB || c == DISP_FILL;
}

// Removes the 0x08 fillers of a piece of a display form.
static void drop_markers(std::string &s)
{
    std::erase(s, DISP_MARK);
}

// Saves line id (number n) as stored into the last-change buffer; 0, or -1 after "cannot save ".
static int save_old(std::int32_t id, int n)
{
    if (put_buff(BUF_LASTCHG, msgf("%d,%d", id, n)) == nullptr || put_buff2(BUF_LASTCHG, id) == nullptr) {
        errmsg("cannot save ");
        return -1;
    }
    return 0;
}

// Inserts the file-form text after `after` as line n, Total_lines following; the new
// id (also when only its journal record failed), or -1 when nothing was stored.
static std::int32_t add_line(std::int32_t after, std::string_view text, int n)
{
    auto next = [after] { return after == BF_FIRSTLINE ? bf_head : bf_getno(after, 1); };
    const std::int32_t before = next();
    std::int32_t id = insert_data(after, text, n);
    if (id < 0) {
        id = next();
        if (id < 0 || id == before)
            return -1;
    }
    ++Total_lines;
    return id;
}

// Resave: one line (n, id) changed; its old display form is kept for RETRIEVE.
static void note_one(int n, std::int32_t id, std::string_view old)
{
    Resave.cmd = RS_REPLACED;
    Resave.del_saved = 0;
    Resave.line1 = Resave.line2 = n;
    Resave.line3 = 0;
    Resave.id = id;
    resave_set_text(old);
}

// Resave: lines from line first on changed; their old texts are in the last-change buffer.
static void note_many(int first)
{
    Resave.cmd = RS_LASTCHG;
    Resave.del_saved = 0;
    Resave.line1 = Resave.line2 = first;
    Resave.line3 = 0;
}

// Shows line n after its text changed, with the cursor on its first row: in place
// when it keeps its rows, else the page from its row down.
static void show_line(int n)
{
    gotoline(n, 0, 1);
    const int row = Csr_line;
    const std::int32_t id = line_id(n);
    std::string t;
    read_disp(id, t);
    int had = 1;
    for (int r = row; r + 1 < Scr_size && !(Linf.at(static_cast<std::size_t>(r)).flags & LINF_LAST); ++r)
        ++had;
    const bool whole = Linf.at(static_cast<std::size_t>(row + had - 1)).flags & LINF_LAST;
    if (whole && had == lines_cnt(t))
        display_line(n, 0, row, t);
    else
        display_page(id, row);
}

// Shows the text from line n on after lines changed, with the cursor on n's first row
// (the screen-line table may still name lines that were there before).
static void show_from(int n)
{
    gotoline(n, 0, 1);
    display_page(line_id(n), Csr_line);
}

// Reports lines that a command passed over.
static void report_skipped(int n)
{
    if (n == 1)
        errmsg("skipped line exists ");
    else if (n > 1)
        errmsg("skipped lines exist ");
}

// Shows msg unless an error is showing already (a column expression reports its own).
static void fail(const char *msg)
{
    if (Error_out != 1)
        errmsg(msg);
}

static int program_error()
{
    errmsg("program error");
    return -1;
}

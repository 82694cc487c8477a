// Line commands: d, y, p (whole lines), c, m, o and r on the line store, with the
// last-change record for RETRIEVE and the placement of the view afterwards.
#include "command/linecmd.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <string>
#include <vector>

#include "codes/eucjis.h"
#include "codes/sjis.h"
#include "codes/unicode.h"
#include "command/colcmd.h"
#include "command/colexpr.h"
#include "command/params.h"
#include "command/pastebuf.h"
#include "files/edinf.h"
#include "files/readtext.h"
#include "host/fname.h"
#include "host/fs.h"
#include "screen/console.h"
#include "screen/cursor.h"
#include "screen/message.h"
#include "screen/render.h"
#include "store/limits.h"
#include "store/linestore.h"
#include "store/lines.h"

// A line of a file read by r is taken at most this many bytes at a time.
static constexpr std::size_t R_READ_MAX = 3135;
// The first bytes of a file read by r must pass the text check.
static constexpr std::size_t R_HEAD_CHECK = TEXT_LINE_MAX;

namespace {

// What the screen showed of line `first` before lines were deleted from it on.
struct DelView {
    int row;               // first row of the line, -1 when it did not start on the screen
    bool below;            // it was the line just below the screen
    std::int32_t prev_id;  // the line before it (-101 at the top)
};

// A file being read by r.
struct ReadFile {
    std::FILE *fp = nullptr;
    std::string name;   // the name without quotes
    int code = CODE_SJIS;
    int no = 0;         // number in the file of the line read last
    std::string stop;   // why the reading stopped early, empty when it did not
};

}  // namespace

static int program_error();
static int bad_first(int first);
static std::int32_t line_id(int n);
static std::int32_t after_id(int n);
static int insert_records(int target, int no, std::int32_t &first_id, bool &cut);
static int reserve_records(int no, std::int32_t gone);
static int paste_retrieve(int target);
static void resave_note(std::uint32_t cmd, int line1, int line2);
static int buf_number(int no);
static int delete_run(std::int32_t id, int first, int last, bool &to_end);
static int move_run(int first, int last, int target);
static int replace_retrieve();
static void replace_view(int target, int old_rows, int k, std::int32_t id, std::string_view text, int single);

static int r_check(int from, int to, std::string_view code, std::string_view name0, ReadFile &f);
static int r_skip(ReadFile &f, int from);
static int r_insert(ReadFile &f, int at, int to);
static int r_take(ReadFile &f, std::string_view line, int lines, std::string &conv, std::string_view &text);
static int text_fault(std::string_view s);

static int row_of_line(int n);
static void draw_page(std::int32_t id, int row);
static void goto_line(int n);
static DelView view_before_delete(int first, std::int32_t id);
static void view_after_delete(int first, const DelView &v, bool to_end, std::int32_t next);
static void view_empty_text(std::int32_t id);
static void view_inserted(int n, std::int32_t id);

// ---- Commands ----------------------------------------------------------------

int del_lines(int first, int last, int mode)
{
    const bool own = mode == LC_TYPED || mode == LC_SCREEN;
    if (own) {
        if (bad_first(first))
            return -1;
        // The deleted lines stay in the common buffer; a failed save changes nothing.
        if (yank_lines(first, last, 0, 0, LC_INNER) < 0)
            return -1;
    }
    if (first < 1 || first > Total_lines)
        return 0;
    last = std::min(last, Total_lines);
    std::int32_t id = line_id(first);
    if (id < 0)
        return program_error();
    DelView v = view_before_delete(first, id);
    bool to_end = false;
    std::int32_t next = delete_run(id, first, last, to_end);
    if (mode == LC_INNER)
        return 0;  // the caller refills an emptied text
    if (Total_lines == 0) {
        // The text never has fewer than one line.
        std::int32_t e = ins_line(BF_FIRSTLINE, "", 1);
        if (e < 0)
            return -1;
        view_empty_text(e);
    } else {
        view_after_delete(first, v, to_end, next);
    }
    if (own) {
        resave_note(RS_DELETED, first, last);
        Resave.del_saved = 1;
    }
    return 0;
}

int yank_lines(int first, int last, int no, int append, int mode)
{
    if (mode != LC_INNER && bad_first(first))
        return -1;
    if (no < 0 || no > BUF_USER_LAST) {
        errmsg(msgf("\"%d\f: invalid buffer No.", no));
        return -1;
    }
    no = buf_number(no);
    if (!append)
        del_buff(no);
    past_kind = PAST_LINES;
    if (first < 1 || first > Total_lines)
        return 0;
    last = std::min(last, Total_lines);
    std::int32_t id = line_id(first);
    std::array<char, LINE_SIZE> buf;
    int n = 0;
    for (int k = first; k <= last; k++, n++) {
        std::int32_t len = -1;
        std::int32_t next = id < 0 ? -1 : bf_seqget(0, id, buf, len);
        if (len < 0)
            return program_error();
        if (put_buff(no, std::string_view(buf.data(), static_cast<std::size_t>(len))) == nullptr) {
            errmsg("cannot save ");
            return -1;
        }
        id = next;
    }
    if (mode == LC_TYPED)
        message(1, msgf("%d lines yanked", n));
    return n;
}

int yank_target(std::string_view arg, int &append)
{
    std::size_t p = 0;
    auto blanks = [&] {
        while (p < arg.size() && (arg[p] == ' ' || arg[p] == '\t'))
            p++;
    };
    blanks();
    append = 0;
    if (arg.substr(p, 2) == ">>") {
        append = 1;
        p += 2;
        blanks();
    }
    std::size_t d = p;
    int no = 0;
    while (d < arg.size() && arg[d] >= '0' && arg[d] <= '9' && no <= BUF_USER_LAST)
        no = no * 10 + (arg[d++] - '0');
    std::size_t end = d;
    while (end < arg.size() && (arg[end] == ' ' || arg[end] == '\t'))
        end++;
    if (no > BUF_USER_LAST || end != arg.size()) {
        std::string tok(arg.substr(p, arg.find_first_of(" \t", p) - p).substr(0, 127));
        errmsg(msgf("\"%.120s\f: invalid buffer No.", tok.c_str()));
        return -1;
    }
    return no;
}

int paste_lines(int target, int no, int mode)
{
    if (no < 0 || no > BUF_USER_LAST) {
        errmsg("invalid buffer No.");
        return -1;
    }
    if (mode == LC_RETRIEVE && Resave.del_saved == 0)
        return paste_retrieve(target);
    target = std::clamp(target, 1, Total_lines + 1);
    if (Buf_cnt.at(static_cast<std::size_t>(buf_number(no))) == 0) {
        if (mode == LC_INNER)
            return 0;
        errmsg(no == 0 ? std::string("buffer is empty ") : msgf("No.%d buffer is empty ", no));
        return -1;
    }
    std::int32_t first_id = -1;
    bool cut = false;
    int n = insert_records(target, buf_number(no), first_id, cut);
    if (n <= 0)
        return n < 0 || cut ? -1 : 0;
    if (mode == LC_INNER)
        return n;
    view_inserted(target, first_id);
    if (mode == LC_RETRIEVE)
        return n;
    resave_note(RS_INSERTED, target, target + n - 1);
    // A paste cut short has shown why; the count would hide it.
    if (mode == LC_TYPED && !cut)
        message(1, n == 1 ? std::string("1 line pasted ") : msgf("%d lines pasted ", n));
    return n;
}

int copy_lines(int first, int last, int target, int mode)
{
    if (mode != LC_INNER) {
        if (bad_first(first))
            return -1;
        if (first <= target && target < last) {
            errmsg(msgf("%d: illegal line ", target));
            return -1;
        }
    }
    if (first > Total_lines)
        return 0;
    last = std::min(last, Total_lines);
    if ((last - first) + Total_lines > LINES_MAX - 1) {
        errmsg("total lines exceed max.");
        return -1;
    }
    if (yank_lines(first, last, 0, 0, LC_INNER) < 0)
        return -1;
    target = std::clamp(target, 1, Total_lines + 1);
    std::int32_t first_id = -1;
    bool cut = false;
    int n = insert_records(target, BUF_COMMON, first_id, cut);
    if (n <= 0 || mode == LC_INNER)
        return n < 0 || cut ? -1 : 0;
    view_inserted(target, first_id);
    if (mode != LC_RETRIEVE)
        resave_note(RS_INSERTED, target, target + (last - first));
    return 0;
}

int move_lines(int first, int last, int target, int mode)
{
    if (mode != LC_INNER && bad_first(first))
        return -1;
    if (first <= target && target <= last && !(mode == LC_RETRIEVE && target == first)) {
        errmsg(msgf("%d: illegal line ", target));
        return -1;
    }
    if (first > Total_lines)
        return 0;
    last = std::min(last, Total_lines);
    if (mode == LC_RETRIEVE && target == first) {
        goto_line(first);  // undoing a move that changed nothing
        return 0;
    }
    int count = last - first + 1;
    int ins = move_run(first, last, target);
    if (ins < 0)
        return -1;
    past_kind = PAST_EMPTY;  // the common buffer served as the move's working store
    if (mode == LC_INNER)
        return 0;
    goto_line(ins);
    if (mode == LC_RETRIEVE)
        return 0;
    if (first < target) {
        resave_note(RS_MOVED, target - count, target - 1);
        Resave.line3 = first;
    } else {
        resave_note(RS_MOVED, target, target + count - 1);
        Resave.line3 = count + first;
    }
    return 0;
}

std::int32_t replace_line(int first, int last, int target, int mode, std::span<char> cur)
{
    if (mode == LC_RETRIEVE)
        return replace_retrieve();
    if (first < 1 || first > Total_lines) {
        // Nothing to put in the line's place: it would only be lost.
        errmsg(msgf("%d: line is invalid ", first));
        return -1;
    }
    if (first <= target && target <= last) {
        errmsg(msgf("%d: illegal line ", target));
        return -1;
    }
    last = std::min(last, Total_lines);
    std::int32_t tid = line_id(target);
    std::array<char, DISP_SIZE> old{};
    if (tid < 0 || get_data1(tid, old) < 0)
        return program_error();
    const int old_rows = lines_cnt(old.data());
    const int row0 = row_of_line(target);
    // The cursor's continuation row within the target, -1 when it is elsewhere.
    int k = row0 >= 0 && Csr_line >= row0 && Csr_line < LINF_SIZE && Linf[Csr_line].id == tid ? Linf[Csr_line].row : -1;
    if (yank_lines(first, last, 0, 0, LC_INNER) < 0)
        return -1;
    // The store must take the new lines before the old one goes.
    if (reserve_records(BUF_COMMON, tid) < 0)
        return -1;
    if (mode != LC_INNER)
        resave_set_text(old.data());
    if (del_lines(target, target, LC_INNER) < 0)
        return -1;
    std::int32_t id = -1;
    bool cut = false;
    int n = insert_records(target, BUF_COMMON, id, cut);
    if (n <= 0)
        return -1;
    std::array<char, DISP_SIZE> now{};
    get_data1(id, now);
    if (!cur.empty()) {
        std::size_t len = std::min(std::strlen(now.data()), cur.size() - 1);
        std::copy_n(now.begin(), len, cur.begin());
        cur[len] = '\0';
    }
    if (mode == LC_INNER)
        return id;
    replace_view(target, old_rows, k, id, now.data(), n == 1);
    resave_note(n > 1 ? RS_REPLACED | RS_INSERTED : RS_REPLACED, target, n > 1 ? target + (last - first) : target);
    Resave.id = id;
    return id;
}

int read_lines(int at, int from, int to, std::string_view code, std::string_view name, int mode)
{
    ReadFile f;
    if (r_check(from, to, code, name, f) < 0)
        return -1;
    if (at < 1 || at > Total_lines + 1) {
        std::fclose(f.fp);
        errmsg(msgf("%d: invalid line ", at));
        return -1;
    }
    int n = r_skip(f, from) < 0 ? -1 : r_insert(f, at, to);
    std::fclose(f.fp);
    if (n < 0)
        return -1;
    if (n == 0) {
        errmsg(f.stop.empty() ? std::string("no adding data ") : f.stop);
        return -1;
    }
    if (mode == LC_INNER)
        return 0;
    view_inserted(at, line_id(at));
    if (!f.stop.empty())
        errmsg(f.stop);
    else if (mode == LC_TYPED)
        message(1, msgf("read %d lines from \"%s\f", n, f.name.c_str()));
    if (mode != LC_RETRIEVE)
        resave_note(RS_INSERTED, at, at + n - 1);
    return 0;
}

// ---- Handlers ----------------------------------------------------------------

int d_cmd(Cmd_env &)
{
    if (chk_lines(2) < 0)
        return -1;
    return del_lines(Cmd.value[0], Cmd.value[1], LC_TYPED);
}

int y_cmd(Cmd_env &)
{
    if (chk_lines(2) < 0)
        return -1;
    int append = 0;
    int no = yank_target(Cmd.string.data(), append);
    if (no < 0)
        return -1;
    return yank_lines(Cmd.value[0], Cmd.value[1], no, append, LC_TYPED);
}

int p_cmd(Cmd_env &env)
{
    if (past_kind == PAST_BLOCK)
        return pblk_cmd(env);
    // Whole lines take no column: a <colm> in slot 3 is dropped.
    if (Cmd.count > 3) {
        Cmd.count = 3;
        Cmd.tag[3] = TAG_EMPTY;
        Cmd.expr[3] = nullptr;
    }
    if (chk_lines(3) < 0)
        return -1;
    return paste_lines(Cmd.value[0], Cmd.value[2], LC_TYPED);
}

int c_cmd(Cmd_env &)
{
    if (chk_lines(3) < 0)
        return -1;
    return copy_lines(Cmd.value[0], Cmd.value[1], Cmd.value[2], LC_TYPED);
}

int m_cmd(Cmd_env &)
{
    if (chk_lines(3) < 0)
        return -1;
    return move_lines(Cmd.value[0], Cmd.value[1], Cmd.value[2], LC_TYPED);
}

int o_cmd(Cmd_env &env)
{
    if (chk_lines(3) < 0)
        return -1;
    std::array<char, DISP_SIZE> cur{};
    std::int32_t id = replace_line(Cmd.value[0], Cmd.value[1], Cmd.value[2], LC_TYPED, cur);
    if (id >= 0)
        env.line = cur.data();
    return id;
}

int r_cmd(Cmd_env &env)
{
    if (chk_lines(4) < 0)
        return -1;
    int at = (Cmd.tag[0] & TAG_EMPTY) != 0 ? env.csr_lno : Cmd.value[0];
    return read_lines(at, Cmd.value[2], Cmd.value[3], Cmd.code.data(), Cmd.string.data(), LC_TYPED);
}

// ---- Helpers of the commands -------------------------------------------------

static int program_error()
{
    errmsg("program error");
    return -1;
}

// Refuses a first line below 1 (a typed 0); 1 after the message, else 0.
static int bad_first(int first)
{
    if (first >= 1)
        return 0;
    errmsg(msgf("%d: line is invalid ", first));
    return 1;
}

// Id of line n (from 1), -1 when there is none.
static std::int32_t line_id(int n)
{
    return n < 1 ? -1 : bf_getno(BF_FIRSTLINE, n - 1);
}

// The id after which a line becomes line n: -101 for the head, -1 when line n - 1 is missing.
static std::int32_t after_id(int n)
{
    return n <= 1 ? BF_FIRSTLINE : line_id(n - 1);
}

std::int32_t ins_line(std::int32_t after, std::string_view text, int n)
{
    const std::int32_t used = bf_nchunk - bf_nfree;
    std::int32_t id = insert_data(after, text, n);
    if (id >= 0) {
        Total_lines++;
        return id;
    }
    if (bf_nchunk - bf_nfree != used)
        Total_lines++;  // stored (it took chunks), only the journal record is missing
    return -1;
}

// Inserts the records of store buffer no before line target, in order; the lines
// inserted (the first one's id in first_id), -1 after "program error". A full text
// or a failed insertion stops the paste after its message (cut set).
static int insert_records(int target, int no, std::int32_t &first_id, bool &cut)
{
    cut = false;
    std::int32_t after = after_id(target);
    if (after == -1)
        return program_error();
    if (reserve_records(no, -1) < 0)
        return -1;
    std::string_view rec;
    int n = 0;
    for (int rc = get_buff(no, rec, 0, 0); rc == 0; rc = get_buff(no, rec, 1, 0)) {
        if (Total_lines >= LINES_MAX) {
            errmsg("total lines exceed max.");
            cut = true;
            break;
        }
        std::int32_t id = ins_line(after, rec.substr(0, BUF_LINE_MAX), target + n);
        if (id < 0) {
            cut = true;
            break;
        }
        if (n++ == 0)
            first_id = id;
        after = id;
    }
    return n;
}

// Makes sure the store takes the records of buffer no that a paste inserts (as
// many as the line limit leaves room for), when line gone (-1: none) is deleted
// first and leaves its room; 0, or -1 after the message.
static int reserve_records(int no, std::int32_t gone)
{
    std::array<char, LINE_SIZE> text;
    const std::int32_t gone_len = gone < 0 ? -1 : bf_getcmd(gone, text);
    const int room = LINES_MAX - Total_lines + (gone_len < 0 ? 0 : 1);
    std::int64_t need = buf_sum(no, std::min(Buf_cnt.at(static_cast<std::size_t>(no)), room), bf_chunks);
    if (gone_len >= 0)
        need -= bf_chunks(static_cast<std::size_t>(gone_len));
    return need <= 0 ? 0 : edit_reserve(static_cast<std::int32_t>(std::min<std::int64_t>(need, INT32_MAX)));
}

// RETRIEVE of a line deleted by the screen editor: Resave's old text goes back as
// line target, after the line whose id Resave holds; 1, or -1 after a message.
static int paste_retrieve(int target)
{
    if (Total_lines >= LINES_MAX) {
        errmsg("total lines exceed max.");
        return -1;
    }
    if (edit_reserve(bf_chunks(std::strlen(Resave.text.data()))) < 0)
        return -1;
    std::int32_t id = ins_line(Resave.id, Resave.text.data(), target);
    if (id < 0)
        return -1;
    view_inserted(target, id);
    return 1;
}

// Fills Resave for a change of lines line1..line2 by this command.
static void resave_note(std::uint32_t cmd, int line1, int line2)
{
    Resave.cmd = cmd;
    Resave.del_saved = 0;
    Resave.line1 = line1;
    Resave.line2 = line2;
    Resave.line3 = 0;
}

// The store number of a user's buffer number (0 is the common buffer).
static int buf_number(int no)
{
    return no == 0 ? BUF_COMMON : no;
}

// Deletes lines first..last from line id on (each at line first, so that marks
// follow); to_end tells whether the text ended there. The id that followed, or -1.
static int delete_run(std::int32_t id, int first, int last, bool &to_end)
{
    std::int32_t next = -1;
    for (int k = first; k <= last && id >= 0; k++) {
        next = bf_getno(id, 1);
        delete_data(id, first);  // a journal failure is reported there; the line is gone
        Total_lines--;
        id = next;
    }
    to_end = next < 0;
    return next;
}

// The move proper: yank into the common buffer, delete, paste at the insertion
// line; that line, or -1 after a message.
static int move_run(int first, int last, int target)
{
    int n = yank_lines(first, last, 0, 0, LC_INNER);
    if (n < 0 || del_lines(first, last, LC_INNER) < 0)
        return -1;
    int ins = first < target ? target - n : target;
    // The lines deleted have left the room their copies take: the paste's
    // reservation cannot refuse.
    std::int32_t id = -1;
    bool cut = false;
    if (insert_records(ins, BUF_COMMON, id, cut) < 0 || cut)
        return -1;
    return ins;
}

// RETRIEVE of a replaced line: its old text goes back; the line's id, or -1.
static std::int32_t replace_retrieve()
{
    std::array<char, DISP_SIZE> now{};
    if (get_data1(Resave.id, now) < 0)
        return program_error();
    const int old_rows = lines_cnt(now.data());
    if (update_data(Resave.id, Resave.text.data()) < 0)
        return -1;
    get_data1(Resave.id, now);
    replace_view(Resave.line1, old_rows, -1, Resave.id, now.data(), 1);
    return Resave.id;
}

// ---- r ------------------------------------------------------------------------

// The parameters of r, then the file opened into f; 0, or -1 after a message.
static int r_check(int from, int to, std::string_view code, std::string_view name0, ReadFile &f)
{
    if (from < 1 || to < from) {
        errmsg("illegal lines ");
        return -1;
    }
    std::string_view c = code.substr(0, 2);
    if (c == "-E" || c == "-J" || c == "-U")
        f.code = c[1] == 'E' ? CODE_EUC : c[1] == 'J' ? CODE_JIS : CODE_UNICODE;
    else if (!code.empty()) {
        errmsg(msgf("\"%.120s\f: invalid parameter ", std::string(code).c_str()));
        return -1;
    }
    f.name = rm_quat(std::string(name0).c_str());
    if (f.name.empty()) {
        errmsg("no file name ");
        return -1;
    }
    const char *fmt = nullptr;
    int kind = FS_NONE;
    if ((f.fp = open_text_file(f.name, kind)) != nullptr)
        fmt = nullptr;
    else if (kind == FS_NONE)
        fmt = "\"%s\f: file not found ";
    else if (kind == FS_DIR)
        fmt = "\"%s\f: directory ";
    else if (kind == FS_SPECIAL)
        fmt = "\"%s\f: not a text file ";
    else
        fmt = "\"%s\f: cannot open ";
    if (fmt != nullptr) {
        errmsg(msgf(fmt, f.name.c_str()));
        return -1;
    }
    return 0;
}

// Checks the head of the file, then passes over the lines before line from; 0, or -1 after a message.
static int r_skip(ReadFile &f, int from)
{
    std::string head(R_HEAD_CHECK, '\0');
    head.resize(std::fread(head.data(), 1, head.size(), f.fp));
    if (std::ferror(f.fp) || chk_text(head) >= 0) {
        errmsg(msgf("\"%s\f: not a text file ", f.name.c_str()));
        return -1;
    }
    std::rewind(f.fp);
    int eol = 0;
    // Any file number gives the reader's wording for a text being edited.
    for (int reset = 1; f.no < from - 1; reset = 0) {
        auto line = fgets2(reset, f.fp, f.name, 0, eol, f.stop);
        if (!line) {
            errmsg(f.stop.empty() ? msgf("\"%s\f: no data of the lines ", f.name.c_str()) : f.stop);
            return -1;
        }
        f.no++;
        if (line->size() >= R_READ_MAX) {
            std::string t(*line);
            errmsg(msgf("%d: \"%.100s\f: too long data of \"%s\f", f.no, t.c_str(), f.name.c_str()));
            return -1;
        }
    }
    return 0;
}

// Inserts the lines up to line `to` of the file before line at, stopping at the
// first one that cannot be taken (f.stop says why); the lines inserted, or -1
// after a message when the store cannot take them (nothing is inserted then).
static int r_insert(ReadFile &f, int at, int to)
{
    std::int32_t after = after_id(at);
    if (after == -1)
        return program_error();
    // The lines are taken first, so that the store is sized for all of them
    // before the first goes in.
    std::vector<std::string> lines;
    std::string conv;
    std::int64_t chunks = 0;
    int eol = 0;
    while (f.no < to) {
        auto line = fgets2(f.no == 0, f.fp, f.name, 0, eol, f.stop);
        if (!line)
            break;  // the end of the file, or the reader's message in f.stop
        f.no++;
        std::string_view text;
        if (r_take(f, *line, Total_lines + static_cast<int>(lines.size()), conv, text) < 0)
            break;
        lines.emplace_back(text);
        chunks += bf_chunks(text.size());
    }
    if (!lines.empty() && edit_reserve(static_cast<std::int32_t>(std::min<std::int64_t>(chunks, INT32_MAX))) < 0)
        return -1;
    int n = 0;
    for (const std::string &text : lines) {
        std::int32_t id = ins_line(after, text, at + n);
        if (id < 0) {
            f.stop = "program error";
            break;
        }
        after = id;
        n++;
    }
    return n;
}

// Tests and converts one line read, to become line lines + 1 of the text; 0 with the
// text to insert, or -1 with f.stop set.
static int r_take(ReadFile &f, std::string_view line, int lines, std::string &conv, std::string_view &text)
{
    auto too_long = [&](std::string_view t) {
        std::string s(t);
        f.stop = msgf("%d: \"%.100s\f: too long data of \"%s\f", f.no, s.c_str(), f.name.c_str());
        return -1;
    };
    if (line.size() >= R_READ_MAX)
        return too_long(line);
    text = line;
    if (f.code != CODE_SJIS) {
        conv.clear();
        int rc = f.code == CODE_EUC ? euctosj(line, conv) : f.code == CODE_JIS ? jistosj(line, conv) : unitosj(line, conv);
        if (rc != 0) {
            f.stop = msgf("%d: \"%s\v: error code found ", f.no, conv.c_str());
            return -1;
        }
        text = conv;
    }
    std::vector<char> src(text.begin(), text.end());
    src.push_back('\0');
    std::array<char, DISP_SIZE> disp;
    if (text.size() >= static_cast<std::size_t>(LINE_SIZE - 2) || exp_data(src, disp) == -1)
        return too_long(text);
    if (int b = text_fault(text); b >= 0) {
        f.stop = msgf("x'%02x': no text code at the line %d of \"%.100s\f", b, f.no, f.name.c_str());
        return -1;
    }
    if (lines >= LINES_MAX) {
        f.stop = "total lines exceed max.";
        return -1;
    }
    return 0;
}

// The first byte of s that is no text (a control byte other than TAB, LF, FF and
// ESC; 0x7F and above unless katakana or a valid double-byte character), or -1.
static int text_fault(std::string_view s)
{
    for (std::size_t i = 0; i < s.size(); i++) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x20) {
            if (c != '\t' && c != '\n' && c != '\f' && c != 0x1b)
                return c;
        } else if (c >= 0x7f && !is_kana_byte(c)) {
            if (!is_dbl_char(s, i))
                return c;
            i++;
        }
    }
    return -1;
}

// ---- Screen placement --------------------------------------------------------

// First row of line n on the screen; for the line after the last one, the first
// row below the text when the text ends on the screen; -1 when it is not shown.
static int row_of_line(int n)
{
    int num = Top_line;
    for (int r = 0; r < Scr_size && r < LINF_SIZE; r++) {
        std::uint8_t fl = Linf[r].flags;
        if (r > 0 && (fl & LINF_TOP))
            num++;
        if ((fl & LINF_TOP) && num == n)
            return r;
        if (fl & LINF_NOLINE)
            return r > 0 && n == num + 1 ? r : -1;
    }
    return -1;
}

// Draws the text from line id on at row `row`, rebuilding Linf from there.
static void draw_page(std::int32_t id, int row)
{
    display_page(id, row);
}

// Moves the view to line n, redrawn around it.
static void goto_line(int n)
{
    gotoline(n, 1, 1);
}

// The screen's view of line first (id) before lines are deleted from it.
static DelView view_before_delete(int first, std::int32_t id)
{
    DelView v;
    v.row = row_of_line(first);
    if (v.row >= 0 && (Linf[v.row].flags & LINF_NOLINE))
        v.row = -1;
    v.below = v.row < 0 && Next_no == id;
    v.prev_id = bf_prev[static_cast<std::size_t>(id)];
    if (v.prev_id < 0)
        v.prev_id = BF_FIRSTLINE;
    return v;
}

// Places the view after lines were deleted from line first on (next: the line that
// followed them, to_end: nothing did).
static void view_after_delete(int first, const DelView &v, bool to_end, std::int32_t next)
{
    if (v.row < 0) {
        if (v.below && to_end)
            Next_no = -1;  // the screen only learns that nothing follows
        else
            goto_line(first);
        return;
    }
    Csr_colm = 0;
    if (!to_end) {
        draw_page(next, v.row);
        Csr_line = v.row;
        return;
    }
    if (first == Top_line) {
        Top_line = first - 1;
        draw_page(v.prev_id, 0);
        Csr_line = 0;
        return;
    }
    for (int r = v.row; r < LINF_SIZE; r++) {
        Linf[r] = Linf_rec{-1, LINF_NOLINE, 0};
        if (r < Scr_size) {
            clear_row(r);
        }
    }
    int up = v.row - 1;
    while (up > 0 && !(Linf[up].flags & LINF_TOP))
        up--;
    Csr_line = std::max(up, 0);
    Next_no = -1;
    Data_num = first - Top_line;
}

// The text was emptied and holds the one empty line id: a fresh screen with it on row 0.
static void view_empty_text(std::int32_t id)
{
    cls();
    display_no(0, 1);
    Linf.fill(Linf_rec{-1, LINF_NOLINE, 0});
    Linf[0] = Linf_rec{id, static_cast<std::uint8_t>(LINF_TOP | LINF_LAST), 0};
    Top_line = 1;
    Data_num = 1;
    Prev_no = BF_FIRSTLINE;
    Next_no = -1;
    Csr_line = 0;
    Csr_colm = 0;
}

// Places the view after lines were inserted as lines n and on (id: line n).
static void view_inserted(int n, std::int32_t id)
{
    int row = row_of_line(n);
    if (row < 0) {
        goto_line(n);
        return;
    }
    draw_page(id, row);
    Csr_line = row;
    Csr_colm = 0;
    // A line that runs on below the bottom row is scrolled into view (scroll_rows
    // moves the cursor's row with the text).
    const Linf_rec &b = Linf[static_cast<std::size_t>(Scr_size - 1)];
    if (b.id == id && !(b.flags & (LINF_NOLINE | LINF_LAST)))
        scroll_btm_rest();
}

// Shows line target after o replaced it by the line id (text; single: one line
// replaced it); k is the cursor's continuation row in the old line, -1 when the
// cursor was elsewhere.
static void replace_view(int target, int old_rows, int k, std::int32_t id, std::string_view text, int single)
{
    int row = row_of_line(target);
    if (row < 0) {
        goto_line(target);
        return;
    }
    int rows = lines_cnt(text);
    if (single && rows == old_rows) {
        display_line(target, 0, row, text);
        for (int r = row; r < row + rows && r < LINF_SIZE; r++)
            Linf[r].id = id;
    } else {
        view_inserted(target, id);
    }
    if (k < 0)
        return;
    if (k < rows) {
        Csr_line = std::min(row + k, Scr_size - 1);
    } else {
        Csr_line = std::min(row + rows - 1, Scr_size - 1);
        int len = static_cast<int>(text.size());
        Csr_colm = len == 0 ? 0 : (len - 1) % std::max(1, Colm_size);
        csr_adjust(text, -1);
    }
}

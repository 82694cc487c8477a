// Writing the current file's text to disk: the checks of the target, the question
// before overwriting a file changed by another program, the lines in the file's
// code and line ends, and the record after the write. How the bytes reach the disk
// safely is files/safewrite's.
#include "files/writetext.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "codes/eucjis.h"
#include "codes/unicode.h"
#include "command/params.h"
#include "command/pastebuf.h"
#include "files/edinf.h"
#include "files/safewrite.h"
#include "host/fname.h"
#include "host/fs.h"
#include "screen/console.h"
#include "screen/message.h"
#include "store/journal.h"
#include "store/lines.h"
#include "store/linestore.h"
#include "store/mem.h"

// Output codes of the code option; CODE_SJIS .. CODE_UNICODE keep their values.
static constexpr int WCODE_DEFAULT = -1;  // no option: the own file's code, else Shift-JIS
static constexpr int WCODE_NONE = CODE_ASIS;  // "-N": written as stored
// A target name may be at most this long.
static constexpr std::size_t TARGET_MAX = 259;

// Where the text goes.
struct Target {
    std::string name;       // as the user named it (quotes removed); shown in messages
    std::string sys;        // the name as the system knows it
    bool own = false;       // the file of the current record
    bool append = false;    // ">>": added at the end
    bool exists = false;    // the name exists
    bool rename = false;    // a new file written whole under another name takes that name
    struct stat st {};      // status of the existing name
};

static int parse_code(std::string_view code);
static int check_range(int first, int last);
static int set_target(const Edinf_rec &r, std::string_view name, bool append, bool lines, bool bang, Target &t);
static int check_target(const Edinf_rec &r, bool bang, Target &t);
static bool writable(const Target &t);
static int ask_write_anyway(const Edinf_rec &r, const Target &t);
static int put_text(const Target &t, int first, int last, int code, std::string_view eol, int &count);
static int put_lines(Output &o, int first, int last, int code, std::string_view eol, int &count, std::string &msg);
static int convert(int code, std::string_view text, std::string &out);
static std::string_view eol_bytes(std::uint8_t eol);
static int after_write(Edinf_rec &r, const Target &t, int first, int last, int code, int count);
static bool whole_range(int first, int last);
static void take_name(Edinf_rec &r, const std::string &name);
static void rebase_partial(int first, int last);

int write_cmd(int first, int last, bool lines, std::string_view name, bool append, bool bang,
              std::string_view code)
{
    Edinf_rec *r = edinf_at(Edit_no);
    if (r == nullptr || r->state == ST_DROPPED) {
        errmsg("cannot write ");
        return -1;
    }
    int wcode = parse_code(code);
    if (wcode == -2)
        return -1;
    if (!lines) {
        first = 1;
        last = Total_lines;
    } else if (check_range(first, last) < 0) {
        return -1;
    }
    Target t;
    if (set_target(*r, name, append, lines, bang, t) < 0)
        return -1;
    if (wcode == WCODE_DEFAULT)
        wcode = t.own ? r->code : CODE_SJIS;
    t.rename = !t.append && !t.own && r->new_file && first == 1 && last == Total_lines;
    if (t.own && !bang && ask_write_anyway(*r, t) < 0)
        return -1;
    int count = 0;
    if (put_text(t, first, last, wcode, eol_bytes(r->eol), count) < 0)
        return -1;
    return after_write(*r, t, first, last, wcode, count);
}

int write_copy(const Edinf_rec &r, std::string_view path, int code, mode_t mode, std::string &msg)
{
    Output o;
    msg.clear();
    if (out_open(o, path, OUT_NEW, mode) < 0)
        return -1;
    int count = 0;
    int rc = put_lines(o, 1, Total_lines, code, eol_bytes(r.eol), count, msg);
    if (rc == 0)
        return out_commit(o);
    out_abort(o);
    return -1;
}

void split_write_text(std::string_view text, std::string &code, std::string &name, bool &append)
{
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    auto skip = [&](std::size_t p) {
        while (p < text.size() && blank(text[p]))
            p++;
        return p;
    };
    std::size_t p = skip(0);
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (code.empty() && p + 1 < text.size() && text[p] == '-' && letter(text[p + 1]) &&
        (p + 2 == text.size() || blank(text[p + 2]))) {
        // An option the interpreter did not take as a code; refused by write_cmd.
        code.assign(text.substr(p, 2));
        p = skip(p + 2);
    }
    append = text.substr(p, 2) == ">>";
    if (append)
        p = skip(p + 2);
    std::size_t e = text.size();
    while (e > p && blank(text[e - 1]))
        e--;
    name.assign(text.substr(p, e - p));
}

int write_handler(Cmd_env &env)
{
    (void)env;
    if (chk_lines(2) < 0)
        return -1;
    std::string code(Cmd.code.data()), name;
    bool append = false;
    split_write_text(Cmd.string.data(), code, name, append);
    // Without lines the interpreter has filled in the whole text.
    return write_cmd(Cmd.value[0], Cmd.value[1], Par_given.range, name, append, (Cmd.flags & CMD_BANG) != 0,
                     code);
}

// ---- Checks before anything is opened ----

// The output code of the option text (its first two characters count);
// WCODE_DEFAULT without one, -2 after "invalid parameter".
static int parse_code(std::string_view code)
{
    if (code.empty())
        return WCODE_DEFAULT;
    int c = code_option(code);
    if (c >= 0)
        return c;
    std::string text(code);
    errmsg(msgf("\"%.120s\f: invalid parameter ", text.c_str()));
    return -2;
}

// A given range must lie within the text; 0, or -1 after "line is invalid".
static int check_range(int first, int last)
{
    if (first < 1 || first > Total_lines) {
        errmsg(msgf("%d: line is invalid ", first));
        return -1;
    }
    if (last < first || last > Total_lines) {
        errmsg(msgf("%d: line is invalid ", last));
        return -1;
    }
    return 0;
}

// Works out the target from the name and refuses what may not be written; 0, or -1
// (after a message, except for a name that is too long).
static int set_target(const Edinf_rec &r, std::string_view name, bool append, bool lines, bool bang, Target &t)
{
    t.append = append;
    if (name.empty() && append) {
        errmsg("no file name ");
        return -1;
    }
    if (name.empty()) {
        t.name = r.name;
        t.own = true;
    } else {
        t.name = std::string(unquoted(name));
        if (t.name.size() > TARGET_MAX)
            return -1;
        t.own = same_file(t.name, r.is_full ? r.name : r.full_path) != 0;
    }
    if (t.own) {
        // Any name of the file being edited counts as its own name.
        if (Write_inhibit) {
            errmsg("reading only ");
            return -1;
        }
        if (lines && !bang) {
            errmsg("partial overwriting, use '... w!' ");
            return -1;
        }
        if (append) {
            errmsg(msgf("\"%s\f: editing file ", t.name.c_str()));
            return -1;
        }
    }
    return check_target(r, bang, t);
}

// The tests of the target as it is on disk; 0, or -1 after a message.
static int check_target(const Edinf_rec &r, bool bang, Target &t)
{
    const char *nm = t.name.c_str();
    t.sys = sys_name(t.name);
    t.exists = stat(t.sys.c_str(), &t.st) == 0;
    std::string msg;
    if (t.exists && S_ISDIR(t.st.st_mode))
        msg = msgf("\"%s\f: directory ", nm);
    else if (t.exists && t.own && r.new_file && !bang)
        msg = msgf("\"%s\f: file exists ", nm);  // someone made it meanwhile
    else if (t.exists && !t.own && find_edinf(t.name) >= 0)
        msg = msgf("\"%s\f: editing file ", nm);
    else if (t.exists && !writable(t))
        msg = msgf("\"%.100s\f: reading only file ", nm);
    else if (t.exists && !t.own && !t.append && !bang)
        msg = msgf("\"%s\f: file exists ", nm);
    else if (!t.exists && t.append)
        msg = msgf("\"%s\f: file not found ", nm);
    if (msg.empty())
        return 0;
    errmsg(msg);
    return -1;
}

// A file without any write permission bit counts as read-only for every user,
// root included, as a read-only attribute would.
static bool writable(const Target &t)
{
    return (t.st.st_mode & 0222) != 0 && access(t.sys.c_str(), W_OK) == 0;
}

// The own file was changed on disk since it was read or written: asks before
// overwriting another program's text. 0 to write (also when nothing changed),
// -1 when the user says no.
static int ask_write_anyway(const Edinf_rec &r, const Target &t)
{
    std::int64_t now = t.exists && S_ISREG(t.st.st_mode) ? static_cast<std::int64_t>(t.st.st_mtime) : -1;
    if (r.mtime == 0 || now < 0 || static_cast<std::uint32_t>(now) == r.mtime)
        return 0;
    std::string e = msgf("\"%s\f: modified by the other", t.name.c_str());
    errmsg(e);
    message(static_cast<int>(e.size()) + 1, ", write anyway ? (y/n) ");
    for (;;) {
        int key = getchr(1);
        if (key == 'y' || key == 'Y') {
            clr_errmsg();
            return 0;
        }
        if (key == 'n' || key == 'N') {
            clr_errmsg();
            return -1;
        }
    }
}

// ---- Writing ----

// Writes the range and commits it; the line count (the empty last line included)
// in count. 0, or -1 after a message, the target then being as it was.
static int put_text(const Target &t, int first, int last, int code, std::string_view eol, int &count)
{
    Output o;
    if (out_open(o, t.name, t.append ? OUT_APPEND : OUT_REPLACE) < 0) {
        errmsg(msgf("\"%s\f: cannot open ", t.name.c_str()));
        return -1;
    }
    std::string msg;
    int rc = put_lines(o, first, last, code, eol, count, msg);
    if (rc == 0)
        rc = out_commit(o);
    else
        out_abort(o);
    if (rc == 0)
        return 0;
    errmsg(msg.empty() ? std::string("writing error ") : msg);
    if (!o.backup.empty())  // written in place, and the old text could not be put back
        message2(msgf("\"%s\f: the old text is kept here ", o.backup.c_str()));
    return -1;
}

// Walks the store from line first to last and hands each line with its line end
// (none after the file's last line, which is left out when empty) to the output.
// 0, or -1 with the message in msg (empty for a failed write).
static int put_lines(Output &o, int first, int last, int code, std::string_view eol, int &count, std::string &msg)
{
    std::array<char, LINE_SIZE> buf{};
    std::string conv;
    std::int32_t id = bf_getno(BF_FIRSTLINE, first - 1);
    for (int no = first; no <= last; no++) {
        std::int32_t len = -1;
        std::int32_t next = id < 0 ? -1 : bf_seqget(0, id, buf, len);
        if (len < 0) {
            msg = "program error";
            return -1;
        }
        // An empty line is stored as one NUL byte, or as no byte right after reading.
        std::string_view text(buf.data(), strnlen(buf.data(), static_cast<std::size_t>(len)));
        if (no == Total_lines && text.empty()) {
            count++;
            break;
        }
        if (code >= CODE_EUC && code <= CODE_UNICODE) {
            if (convert(code, text, conv) < 0) {
                msg = msgf("%d: \"%s\v: error code found ", no, conv.c_str());
                return -1;
            }
            text = conv;
        }
        if (out_put(o, text) < 0 || (no < Total_lines && out_put(o, eol) < 0))
            return -1;
        count++;
        id = next;
    }
    return 0;
}

// Converts a Shift-JIS line to the output code; -1 when a character has no form
// there (out then holds what came before it).
static int convert(int code, std::string_view text, std::string &out)
{
    out.clear();
    if (code == CODE_EUC)
        return sjtoeuc(text, out);
    if (code == CODE_JIS)
        return sjtojis(text, out);
    return sjtouni(text, out);
}

// The bytes of a line end; a file that has not shown one yet gets LF.
static std::string_view eol_bytes(std::uint8_t eol)
{
    switch (eol) {
    case EOL_CRLF:
        return "\r\n";
    case EOL_CR:
        return "\r";
    default:
        return "\n";
    }
}

// ---- After a successful write ----

// Tells what was written and brings the record up to date; 0, or -1 when the
// written file cannot be looked up.
static int after_write(Edinf_rec &r, const Target &t, int first, int last, int code, int count)
{
    std::string shown = "\"" + t.name + "\"";
    std::string m = msgf(t.append ? "%s %d lines added" : "%s %d lines written", shown.c_str(), count);
    if (t.own || t.rename) {
        std::int64_t mtime = file_mtime(t.name);
        if (mtime < 0)
            return -1;
        if (t.rename)
            take_name(r, t.name);
        r.mtime = static_cast<std::uint32_t>(mtime);
        // The file on disk is now in the code written and exists.
        r.code = code == WCODE_NONE ? CODE_SJIS : code;
        r.new_file = 0;
        cancelLog(r.log_name, Edit_no);
        if (whole_range(first, last)) {
            // Later changes must name lines as a fresh read of the written file does.
            log_rebase();
            Modify_flag = 0;
        } else {
            rebase_partial(first, last);
        }
        r.modified = static_cast<std::uint8_t>(Modify_flag);
    }
    message(1, m);
    return 0;
}

// True when writing lines first..last gives the same file as writing all lines
// (an empty last line is never written).
static bool whole_range(int first, int last)
{
    if (first != 1)
        return false;
    if (last == Total_lines)
        return true;
    if (last != Total_lines - 1)
        return false;
    std::array<char, LINE_SIZE> buf{};
    return bf_getcmd(bf_getno(BF_FIRSTLINE, last), buf) >= 0 && buf[0] == '\0';
}

// The record takes the name of the file its text was written to.
static void take_name(Edinf_rec &r, const std::string &name)
{
    freeMem(r.name);
    freeMem(r.full_path);
    r.name = setstr(name);
    r.is_full = isFullPathname(name);
    r.full_path = r.is_full ? nullptr : setstr(full_path(name));
    Ed_file = r.name;
}

// After a range was written over the own file, the text still holds every line
// but the disk only the range. The store is rebuilt as a fresh read of the written
// file gives it, and the lines outside the range are put back as journalled
// changes, so the file stays modified and leaving it and coming back gives back
// exactly this text.
static void rebase_partial(int first, int last)
{
    Snapshot snap = store_snapshot();
    const std::vector<std::int32_t> &old_ids = snap.ids;
    std::vector<std::string_view> lines;
    for (std::size_t i = 0; i < snap.ids.size(); i++) {
        std::string_view l = snap.line(i);
        lines.push_back(l.substr(0, std::min(l.size(), l.find('\0'))));  // a line ends at its first NUL
    }
    const int total = static_cast<int>(lines.size());
    if (last > total)
        return;
    std::vector<std::int32_t> map(static_cast<std::size_t>(bf_nchunk), -1);
    auto at = [&](int no) -> std::size_t { return static_cast<std::size_t>(no - 1); };
    bf_init();
    for (int no = first; no <= last; no++)
        map[static_cast<std::size_t>(old_ids[at(no)])] = bf_setcmd(lines[at(no)]);
    // Every written line had its line end, so a fresh read ends with the end marker.
    std::int32_t marker = last < total ? bf_setcmd(std::string_view("\0", 1)) : -1;
    std::int32_t prev = BF_FIRSTLINE;
    for (int no = 1; no < first; no++) {
        prev = insert_data(prev, lines[at(no)], -1);
        map[static_cast<std::size_t>(old_ids[at(no)])] = prev;
    }
    prev = map[static_cast<std::size_t>(old_ids[at(last)])];
    for (int no = last + 1; no <= total; no++) {
        prev = insert_data(prev, lines[at(no)], -1);
        map[static_cast<std::size_t>(old_ids[at(no)])] = prev;
    }
    if (marker >= 0)
        delete_data(marker, -1);
    remap_line_ids(map);
}

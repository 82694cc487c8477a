// Writing the current file's text to disk. A file is replaced through a
// temporary file in its directory that is flushed and renamed over it, so a
// failed write never leaves it half written; appending grows it in place and
// cuts it back to its old length when the write fails.
#include "files/writetext.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "codes/eucjis.h"
#include "codes/unicode.h"
#include "command/params.h"
#include "command/pastebuf.h"
#include "files/edinf.h"
#include "host/fname.h"
#include "host/fs.h"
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
// Output is handed to the system in pieces of about this size.
static constexpr std::size_t OUT_CHUNK = 1 << 16;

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

// An open output: a temporary file to rename, a file grown in place, or a
// special file (a device, a pipe) written directly.
struct Sink {
    int fd = -1;
    std::string path;       // the file replaced or appended to
    std::string tmp;        // the temporary file; empty when writing in place
    bool append = false;    // grown in place from size0
    off_t size0 = 0;        // length before appending
    std::string buf;        // bytes not yet handed to the system
};

static int parse_code(std::string_view code);
static int check_range(int first, int last);
static int set_target(const Edinf_rec &r, std::string_view name, bool append, bool lines, bool bang, Target &t);
static int check_target(const Edinf_rec &r, bool bang, Target &t);
static bool writable(const Target &t);
static int put_text(const Target &t, int first, int last, int code, std::string_view eol, int &count);
static int put_lines(Sink &s, int first, int last, int code, std::string_view eol, int &count, std::string &msg);
static int convert(int code, std::string_view text, std::string &out);
static int sink_open(const Target &t, Sink &s);
static int sink_temp(const Target &t, Sink &s);
static int sink_put(Sink &s, std::string_view data);
static int sink_flush(Sink &s);
static int sink_commit(Sink &s);
static void sink_abort(Sink &s);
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
    int count = 0;
    if (put_text(t, first, last, wcode, eol_bytes(r->eol), count) < 0)
        return -1;
    return after_write(*r, t, first, last, wcode, count);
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

// ---- Writing ----

// Writes the range and commits it; the line count (the empty last line included)
// in count. 0, or -1 after a message, the target then being as it was.
static int put_text(const Target &t, int first, int last, int code, std::string_view eol, int &count)
{
    Sink s;
    if (sink_open(t, s) < 0) {
        errmsg(msgf("\"%s\f: cannot open ", t.name.c_str()));
        return -1;
    }
    std::string msg;
    int rc = put_lines(s, first, last, code, eol, count, msg);
    if (rc == 0)
        rc = sink_commit(s);
    else
        sink_abort(s);
    if (rc == 0)
        return 0;
    errmsg(msg.empty() ? std::string("writing error ") : msg);
    return -1;
}

// Walks the store from line first to last and hands each line with its line end
// (none after the file's last line, which is left out when empty) to the sink.
// 0, or -1 with the message in msg (empty for a failed write).
static int put_lines(Sink &s, int first, int last, int code, std::string_view eol, int &count, std::string &msg)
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
        if (sink_put(s, text) < 0 || (no < Total_lines && sink_put(s, eol) < 0))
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

// Opens the output for the target; 0, or -1 (nothing has changed on disk).
static int sink_open(const Target &t, Sink &s)
{
    s.path = t.sys;
    if (t.append) {
        s.append = true;
        s.fd = open(t.sys.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        struct stat st {};
        if (s.fd >= 0 && fstat(s.fd, &st) == 0) {
            s.size0 = st.st_size;
            return 0;
        }
        if (s.fd >= 0)
            close(s.fd);
        s.fd = -1;
        return -1;
    }
    if (t.exists && !S_ISREG(t.st.st_mode)) {
        // A device or a pipe is written as it is; it cannot be replaced.
        s.fd = open(t.sys.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        return s.fd >= 0 ? 0 : -1;
    }
    return sink_temp(t, s);
}

// Makes the temporary file beside the file to replace (the file a symbolic link
// names), with the permission bits and owner that file has, or those a new file gets.
static int sink_temp(const Target &t, Sink &s)
{
    if (t.exists) {
        std::array<char, PATH_MAX> real{};
        if (realpath(t.sys.c_str(), real.data()) == nullptr)
            return -1;
        s.path = real.data();
    }
    std::size_t slash = s.path.rfind('/');
    std::string dir = slash == std::string::npos ? std::string() : s.path.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? s.path : s.path.substr(slash + 1);
    s.tmp = dir + "." + base.substr(0, 64) + ".mivo-XXXXXX";
    s.fd = mkostemp(s.tmp.data(), O_CLOEXEC);
    if (s.fd < 0) {
        s.tmp.clear();
        return -1;
    }
    mode_t mode;
    if (t.exists) {
        // Keeping the owner needs privileges; a file that cannot keep it still keeps its bits.
        if (fchown(s.fd, t.st.st_uid, t.st.st_gid) != 0) {
            // kept as the writer's own
        }
        mode = t.st.st_mode & 07777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    if (fchmod(s.fd, mode) != 0) {
        sink_abort(s);
        return -1;
    }
    return 0;
}

// Adds bytes to the output; -1 when handing them to the system failed.
static int sink_put(Sink &s, std::string_view data)
{
    s.buf.append(data);
    return s.buf.size() >= OUT_CHUNK ? sink_flush(s) : 0;
}

// Hands the gathered bytes to the system; -1 on a failed or short write.
static int sink_flush(Sink &s)
{
    std::size_t done = 0;
    while (done < s.buf.size()) {
        ssize_t n = write(s.fd, s.buf.data() + done, s.buf.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return -1;
        done += static_cast<std::size_t>(n);
    }
    s.buf.clear();
    return 0;
}

// Finishes the output: flushed to the disk, closed, and the temporary file renamed
// over the target. 0, or -1 with everything undone.
static int sink_commit(Sink &s)
{
    bool regular = !s.tmp.empty() || s.append;
    if (sink_flush(s) < 0 || (regular && fsync(s.fd) != 0)) {
        sink_abort(s);
        return -1;
    }
    int fd = s.fd;
    s.fd = -1;
    if (close(fd) != 0) {
        if (!s.tmp.empty())
            unlink(s.tmp.c_str());
        return -1;
    }
    if (s.tmp.empty())
        return 0;
    if (rename(s.tmp.c_str(), s.path.c_str()) != 0) {
        unlink(s.tmp.c_str());
        return -1;
    }
    // The rename itself reaches the disk with the directory.
    std::size_t slash = s.path.rfind('/');
    std::string dir = slash == std::string::npos ? std::string(".") : s.path.substr(0, slash + 1);
    int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
    return 0;
}

// Gives up the output: the temporary file removed, an appended file cut back.
static void sink_abort(Sink &s)
{
    if (s.fd >= 0) {
        if (s.append && ftruncate(s.fd, s.size0) != 0) {
            // nothing more can be done; the write error is reported
        }
        close(s.fd);
        s.fd = -1;
    }
    if (!s.tmp.empty())
        unlink(s.tmp.c_str());
    s.buf.clear();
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
    std::vector<std::int32_t> old_ids;
    std::vector<std::string> lines = store_snapshot(old_ids);
    for (std::string &l : lines)
        l.resize(strnlen(l.data(), l.size()));  // a line ends at its first NUL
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

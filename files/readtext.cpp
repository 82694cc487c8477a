// Reading a text file into the line store, line by line, whatever its line ends.
#include "files/readtext.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "codes/eucjis.h"
#include "codes/sjis.h"
#include "codes/unicode.h"
#include "files/edinf.h"
#include "files/filecmd.h"
#include "host/fname.h"
#include "host/fs.h"
#include "lists/names.h"
#include "screen/console.h"
#include "screen/editloop.h"
#include "screen/message.h"
#include "store/journal.h"
#include "store/limits.h"
#include "store/linestore.h"

// A physical line is taken at most this many bytes at a time.
static constexpr std::size_t READ_CHUNK = 3135;
// The first bytes of a file must pass the text check before it is read.
static constexpr std::size_t HEAD_CHECK = TEXT_LINE_MAX;

// --- the line reader's state; it belongs to one file read ---
static std::string Rd_buf;      // bytes read from the file
static std::size_t Rd_pos = 0;  // first byte of Rd_buf not yet taken
static bool Rd_eof = false;     // the file has no more bytes
static bool Rd_err = false;     // reading the file failed

static void rd_reset();
static std::size_t rd_fill(std::FILE *fp);
static int open_failed(const std::string &name, Edinf_rec *r, int kind);
static int head_check(std::FILE *fp, const std::string &name);
static int ask_read_again(std::FILE *fp, const std::string &name, int n);
static int read_lines(std::FILE *fp, const std::string &name, int n, int limit);
static int convert_line(std::string_view &text, int code, int no, std::string &out);
static int line_error(std::string_view line, int no, const std::string &name);
static int disp_len(std::string_view line);
static std::size_t disp_bound(std::string_view line);

int set_text(int n, int announce)
{
    Edinf_rec *r = edinf_at(n);
    if (r == nullptr)
        return -1;
    Total_lines = 0;
    Total_lines = read_text(r->name, n, announce, -1);
    if (Total_lines == READ_DECLINED) {
        cancelLog(r->log_name, n);
        r->modified = MOD_UNREADABLE;
        return -1;
    }
    if (Total_lines <= 0) {
        r->modified = MOD_UNREADABLE;
        return -1;
    }
    // Replays the journal of the changes left unsaved, or starts it on the first
    // read; refuses a file of more than TEXT_LINES_MAX lines.
    return log_start(n) < 0 ? -1 : 0;
}

int reload_text(int n)
{
    Edinf_rec *r = edinf_at(n);
    if (r == nullptr || r->log_name == nullptr)
        return -1;
    bf_init();
    Total_lines = 0;
    std::string name(unquoted(r->name));
    if (r->new_file) {
        Total_lines = bf_setcmd(std::string_view()) < 0 ? -1 : 1;
    } else {
        int kind = FS_NONE;
        std::FILE *fp = open_text_file(name, kind);
        if (fp == nullptr) {
            errmsg(msgf(kind == FS_NONE ? "\"%s\f: not found " : "\"%s\f: cannot open ", name.c_str()));
            return -1;
        }
        if (head_check(fp, name) != 0)
            return -1;
        Total_lines = read_lines(fp, name, n, -1);
    }
    if (Total_lines <= 0)
        return -1;
    Log_resave = 1;
    int rc = resavelog(r->log_name, r->journal);
    Log_resave = 0;
    return rc;
}

int read_text(std::string_view name0, int n, int announce, int limit)
{
    Edinf_rec *r = edinf_at(n);
    if (n >= 0 && r == nullptr)
        return -1;
    if (r != nullptr)
        bf_init();
    std::string name(unquoted(name0));
    if (r != nullptr && r->new_file) {
        bf_setcmd(std::string_view());
        return 1;
    }
    int kind = FS_NONE;
    std::FILE *fp = open_text_file(name, kind);
    if (fp == nullptr)
        return open_failed(name, r, kind);
    if (r != nullptr) {
        if (mtime_chk(name, n) != 0) {
            int rc = ask_read_again(fp, name, n);
            if (rc != 0)
                return rc;
        }
        // What is read now is the file as it is on disk at this time.
        std::int64_t t = file_mtime(name);
        if (t >= 0)
            r->mtime = static_cast<std::uint32_t>(t);
    }
    if (head_check(fp, name) != 0)
        return -1;
    int cnt = read_lines(fp, name, n, limit);
    if (cnt >= 0 && announce && Edit_mode == 0 && Is_open_window) {
        reverse();
        display(1 - DATA_POS, Scr_size, "\"" + name + "\"");
        reverse_reset();
        line_clr();
    }
    return cnt;
}

int chk_textfile(std::string_view name, int limit)
{
    if (read_text(name, -1, 0, limit) > 0)
        return 0;
    add_name(&ErrFile_lst, unquoted(name));
    return -1;
}

std::optional<std::string_view> fgets2(int reset, std::FILE *fp, std::string_view name, int n,
                                       int &eol, std::string &msg)
{
    msg.clear();
    eol = EOL_NONE;
    if (reset)
        rd_reset();
    std::size_t lf = rd_fill(fp);
    if (Rd_err) {
        msg = msgf("\"%s\f: cannot edit ", std::string(name).c_str());
        return std::nullopt;
    }
    std::string_view rest(Rd_buf);
    rest.remove_prefix(Rd_pos);
    if (rest.empty())
        return std::nullopt;

    // The physical line runs to its line feed; its first CR, if any, ends the line.
    std::string_view seg = rest.substr(0, lf == std::string_view::npos ? rest.size() : lf + 1);
    std::size_t cr = seg.find('\r');
    std::string_view line = seg;
    std::size_t used = seg.size();
    if (cr != std::string_view::npos) {
        // CRs before a CR LF are a damaged line end; other CRs in a row end empty
        // lines (a file with lone CR line ends is written so).
        std::size_t run = seg.find_first_not_of('\r', cr);
        if (run != std::string_view::npos && run > cr + 1 && seg[run] == '\n') {
            std::string text(seg.substr(0, lf == std::string_view::npos ? seg.size() : lf));
            msg = msgf("\"%s\f: illegal line found: \"%s\f", std::string(name).c_str(), text.c_str());
            return std::nullopt;
        }
        line = seg.substr(0, cr);
        bool crlf = cr + 1 < seg.size() && seg[cr + 1] == '\n';
        eol = crlf ? EOL_CRLF : EOL_CR;
        used = cr + (crlf ? 2 : 1);
    } else if (lf != std::string_view::npos) {
        line = seg.substr(0, lf);
        eol = EOL_LF;
    }
    Rd_pos += used;

    if (!line.empty() && line.front() == '\0') {
        msg = msgf("\"%s\f: null line found! ", std::string(name).c_str());
        return std::nullopt;
    }
    if (chk_text(line) >= 0) {
        msg = msgf(n < 0 ? "\"%s\f: not a text file " : "\"%s\f: cannot edit ", std::string(name).c_str());
        return std::nullopt;
    }
    return line;
}

int chk_text(std::string_view buf)
{
    // The refused bytes are all below 0x40, so none of them can be the second
    // byte of a double-byte character: the first one anywhere is the answer.
    for (std::size_t i = 0; i < buf.size(); i++) {
        switch (buf[i]) {
        case '\0':
        case 0x07:
        case 0x08:
        case 0x1A:
            return static_cast<int>(i);
        default:
            break;
        }
    }
    return -1;
}

int mtime_chk(std::string_view name, int n)
{
    std::int64_t t = file_mtime(name);
    if (t < 0) {
        std::string nm(name);
        errmsg(msgf("\"%s\f: not found ", nm.c_str()));
        return -1;
    }
    Edinf_rec *r = edinf_at(n);
    if (r == nullptr)
        return 0;
    auto now = static_cast<std::uint32_t>(t);
    if (r->mtime == 0)
        r->mtime = now;
    // Only unsaved changes are at stake (not a file whose last read failed).
    bool changes = r->modified == 1 || r->modified == 3;
    return changes && r->mtime != now ? -1 : 0;
}

// Forgets what the line reader held of the previous file.
static void rd_reset()
{
    Rd_buf.clear();
    Rd_pos = 0;
    Rd_eof = false;
    Rd_err = false;
}

// Reads on until the untaken bytes hold a line feed, fill a chunk, or the file
// ends; where the first line feed lies among the untaken bytes, or npos.
static std::size_t rd_fill(std::FILE *fp)
{
    std::string_view rest = std::string_view(Rd_buf).substr(Rd_pos);
    std::size_t lf = rest.find('\n');
    if (lf != std::string_view::npos || Rd_eof)
        return lf;
    // What was taken goes only when more must be read: once per block.
    Rd_buf.erase(0, Rd_pos);
    Rd_pos = 0;
    std::array<char, 65536> block;
    while (!Rd_eof && Rd_buf.size() < READ_CHUNK) {
        std::size_t got = std::fread(block.data(), 1, block.size(), fp);
        if (got < block.size()) {
            Rd_eof = true;
            Rd_err = std::ferror(fp) != 0;
        }
        std::size_t at = Rd_buf.size();
        Rd_buf.append(block.data(), got);
        if (const void *p = std::memchr(block.data(), '\n', got))
            return at + static_cast<std::size_t>(static_cast<const char *>(p) - block.data());
    }
    return std::string_view::npos;
}

// A file that cannot be opened (kind from open_text_file): a vanished file is
// edited as one empty line, unless it had unsaved changes; a FIFO, a device or a
// socket is no text, and one that exists but cannot be opened is refused.
static int open_failed(const std::string &name, Edinf_rec *r, int kind)
{
    if (r == nullptr)
        return -1;
    if (kind == FS_NONE && (r->modified == 1 || r->modified == 3))
        return READ_DECLINED;
    if (kind != FS_NONE) {
        const char *fmt = kind == FS_SPECIAL ? "\"%s\f: not a text file "
                          : kind == FS_DIR   ? "\"%s\f: directory "
                                             : "\"%s\f: cannot open ";
        errmsg(msgf(fmt, name.c_str()));
        return -1;
    }
    bf_setcmd(std::string_view());
    return 1;
}

// The first bytes of the file must be text; the file is then read from its start.
static int head_check(std::FILE *fp, const std::string &name)
{
    std::string head(HEAD_CHECK, '\0');
    std::size_t got = std::fread(head.data(), 1, head.size(), fp);
    head.resize(got);
    if (std::ferror(fp)) {
        std::fclose(fp);
        errmsg(msgf("\"%s\f: cannot edit ", name.c_str()));
        return -1;
    }
    if (chk_text(head) >= 0) {
        std::fclose(fp);
        errmsg(msgf("\"%s\f: not a text file ", name.c_str()));
        return -1;
    }
    std::rewind(fp);
    return 0;
}

// The file changed on disk while it has unsaved changes: asks whether to read it
// again. 0 to read it (its changes are dropped), READ_DECLINED when declined.
static int ask_read_again(std::FILE *fp, const std::string &name, int n)
{
    Edinf_rec *r = edinf_at(n);
    std::string e = msgf("\"%s\f: modified by the other", name.c_str());
    errmsg(e);
    message(errmsg_size() + 1, ", read again ? (y/n) ");
    int key = 0;
    do {
        key = getchr(1);
        std::int64_t t = file_mtime(name);
        if (t >= 0)
            r->mtime = static_cast<std::uint32_t>(t);
    } while (key != 'y' && key != 'Y' && key != 'n' && key != 'N');
    if (key == 'y' || key == 'Y') {
        cancelLog(r->log_name, n);
        r->modified = 0;
        r->line = 1;
        r->column = 0;
        Modify_flag = 0;
        return 0;
    }
    std::fclose(fp);
    clear_row(Scr_size);
    return READ_DECLINED;
}

// Reads the lines of fp (file n, or -1 to check only) into the store and closes
// fp; returns the count with the end marker, or -1 after a message.
static int read_lines(std::FILE *fp, const std::string &name, int n, int limit)
{
    Edinf_rec *r = edinf_at(n);
    if (r != nullptr)
        r->eol = EOL_NONE;
    int cnt = 0;
    int eol = EOL_NONE;
    int last_eol = EOL_NONE;
    std::string msg;
    std::string conv;
    for (int reset = 1;; reset = 0) {
        if (r == nullptr && limit > 0 && cnt >= limit)
            break;
        std::optional<std::string_view> got = fgets2(reset, fp, name, n, eol, msg);
        if (!got)
            break;
        std::string_view text = *got;
        if (r != nullptr && convert_line(text, r->code, cnt + 1, conv) != 0) {
            std::fclose(fp);
            return -1;
        }
        if (line_error(text, cnt + 1, name) != 0) {
            std::fclose(fp);
            return -1;
        }
        cnt++;
        last_eol = eol;
        if (r == nullptr)
            continue;
        if (r->eol == EOL_NONE)
            r->eol = static_cast<std::uint8_t>(eol);
        if (bf_setcmd(text) < 0) {
            std::fclose(fp);
            errmsg(msgf("\"%s\f: too large file ", name.c_str()));
            return -1;
        }
    }
    std::fclose(fp);
    if (!msg.empty()) {
        errmsg(msg);
        return -1;
    }
    if (cnt == 0) {
        // An empty file is one empty line, which is written back as no byte at all.
        if (r != nullptr && bf_setcmd(std::string_view()) < 0) {
            errmsg(msgf("\"%s\f: too large file ", name.c_str()));
            return -1;
        }
        return 1;
    }
    if (last_eol != EOL_NONE) {
        // The end marker gives back the final line end when the file is written.
        if (r != nullptr && bf_setcmd(std::string_view("\0", 1)) < 0) {
            errmsg(msgf("\"%s\f: too large file ", name.c_str()));
            return -1;
        }
        cnt++;
    }
    return cnt;
}

// Converts a line of a file in another code to Shift-JIS (text then views out);
// 0, or -1 after "error code found".
static int convert_line(std::string_view &text, int code, int no, std::string &out)
{
    if (code != CODE_EUC && code != CODE_JIS && code != CODE_UNICODE)
        return 0;
    out.clear();
    int rc = code == CODE_EUC ? euctosj(text, out) : code == CODE_JIS ? jistosj(text, out) : unitosj(text, out);
    if (rc != 0) {
        errmsg(msgf("%d: \"%s\v: error code found ", no, out.c_str()));
        return -1;
    }
    text = out;
    return 0;
}

// Reports a line that is too long as stored or as shown; 0 when it fits.
static int line_error(std::string_view line, int no, const std::string &name)
{
    if (line.size() < static_cast<std::size_t>(TEXT_LINE_MAX) &&
        (disp_bound(line) < DISP_LINE_MAX || disp_len(line) < DISP_LINE_MAX))
        return 0;
    std::string text(line);
    errmsg(msgf("%d: \"%.100s\f: too long data of \"%s\f", no, text.c_str(), name.c_str()));
    return -1;
}

// A bound on the length of the line's display form that needs no walk over its
// characters: a byte takes one column, a double-byte character at most three
// (with its row-end marker), a TAB at most a tab length.
static std::size_t disp_bound(std::string_view line)
{
    const std::size_t tab = Tab_len > 0 ? static_cast<std::size_t>(Tab_len) : 8;
    if (std::memchr(line.data(), '\t', line.size()) != nullptr)
        return line.size() * std::max<std::size_t>(tab, 2);
    return line.size() + line.size() / 2 + 1;
}

// Length of the line's display form (tabs to their stops, a marker before a
// double-byte character that would start in a row's last column), counted no
// further than the display limit.
static int disp_len(std::string_view line)
{
    const int tab = Tab_len > 0 ? Tab_len : 8;
    const int cols = Colm_size > 1 ? Colm_size : 72;
    int p = 0;
    for (std::size_t i = 0; i < line.size() && p < DISP_LINE_MAX; i++) {
        // Single-byte characters other than TAB take a column each: eight at a
        // time while there are such runs.
        for (std::uint64_t x; i + 8 <= line.size() && p + 8 < DISP_LINE_MAX; i += 8, p += 8) {
            constexpr std::uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
            std::memcpy(&x, line.data() + i, 8);
            const std::uint64_t tabs = x ^ (ones * '\t');
            if ((x & highs) != 0 || ((tabs - ones) & ~tabs & highs) != 0)
                break;
        }
        if (i >= line.size())
            break;
        if (is_dbl_char(line, i)) {
            if (p % cols == cols - 1)
                p++;
            p += 2;
            i++;
        } else if (line[i] == '\t') {
            p += tab - p % tab;
        } else {
            p++;
        }
    }
    return p;
}

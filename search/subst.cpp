// The substitute command: parsing with the look-ahead for pat2, the replacement
// builder, the walk over the range (without questions, or asking before each
// replacement with the match in reverse video), the undo record in paste buffer 29
// and the screen brought up to date.
#include "search/subst.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>

#include "codes/sjis.h"
#include "command/colexpr.h"
#include "command/linecmd.h"
#include "command/params.h"
#include "command/pastebuf.h"
#include "files/edinf.h"
#include "files/fatal.h"
#include "screen/console.h"
#include "screen/cursor.h"
#include "screen/keydef.h"
#include "screen/message.h"
#include "screen/render.h"
#include "search/engine.h"
#include "search/regex.h"
#include "store/linestore.h"
#include "store/lines.h"

// The question of the asking mode.
static constexpr char ASK_PROMPT[] = "change? (y/n/q) ";

namespace {

// A pattern compiled for the search engine.
struct Pattern {
    std::string buf;
    const char *pat = nullptr;
    int mode = 0;
};

// A match in a line: its first and last byte.
struct Match {
    std::size_t start;
    std::size_t end;
};

// The state of one substitute command.
struct Run {
    const Subst_req *req = nullptr;
    Pattern p1;                 // the pattern a line must hold
    Pattern p2;                 // the pattern replaced (pat2, else pat1 again)
    bool matched = false;       // some match was found
    int changed = 0;            // lines changed
    int first_changed = 0;      // number of the first changed line
    int last_changed = 0;       // number of the last changed line
    int rows_changed = 0;       // number of the first changed line whose screen rows changed
    int csr_line = 0;           // where the cursor goes: line number (0: stays)
    std::string csr_text;       // that line's text (stored form)
    std::size_t csr_off = 0;    // byte offset in it
    bool quit = false;          // the user answered q
};

}  // namespace

static void build_into(std::string &out, std::string_view str, std::string_view matched);
static const char *take_part(int unesc, int hex, const char *p, std::string &out, int limit);
static int take_count(std::string_view rest, int &count);
static int compile(const std::string &text, Pattern &p);
static bool find(const Pattern &p, std::string_view line, std::size_t from, Match &m);
static std::size_t step_char(std::string_view s, std::size_t i);
static int replace_line(const Run &r, std::string_view line, std::string &out, std::size_t &last);
static int store_line(Run &r, std::int32_t id, int lno, std::string_view old, const std::string &now);
static int screen_rows(std::string_view text);
static int disp_form(std::string_view text, std::array<char, DISP_SIZE> &dst);
static std::string_view stored_text(const std::array<char, BF_LINEMAX + 1> &buf, std::int32_t len);
static int walk(int first, int last, Run &r);
static int ask_line(Run &r, std::int32_t id, int lno, std::string_view line);
static int ask_key();
static void show_match(int lno, std::string_view text, const Match &m);
static int line_row(int lno);
static bool wholly_shown(int lno);
static void finish_screen(const Run &r, bool asked);
static void cursor_to(int lno, std::string_view text, std::size_t off);

// ---- Parsing ----

int subst_parse(std::string_view text, Subst_req &req)
{
    auto illegal = [] {
        errmsg("illegal parameter ");
        return -1;
    };
    const std::string src(text.substr(0, text.find('\0')));
    if (src.empty() || src[0] != '/' || src.compare(0, 2, "//") == 0)
        return illegal();
    const int unesc = Regexp ? 0 : 1;
    const char *p = take_part(unesc, 0, src.c_str() + 1, req.pat1, SUBST_PAT_LIMIT);
    if (p == nullptr || *p == '\0')
        return illegal();
    // pat1/pat2/str/ when two more closing slashes follow pat1's.
    const auto at = static_cast<std::size_t>(p - src.c_str());
    const std::size_t e1 = delim_pos(src, at, '/');
    req.has_pat2 = e1 != std::string::npos && delim_pos(src, e1 + 1, '/') != std::string::npos;
    req.pat2.clear();
    if (req.has_pat2) {
        p = take_part(unesc, 0, p, req.pat2, SUBST_PAT_LIMIT);
        if (p == nullptr || req.pat2.empty())
            return illegal();
    }
    p = take_part(0, 1, p, req.str, SUBST_LINE_MAX);
    if (p == nullptr || take_count(p, req.count) < 0)
        return illegal();
    return 0;
}

std::string subst_build(std::string_view str, std::string_view matched)
{
    std::string out;
    build_into(out, str, matched);
    return out;
}

// Appends the replacement of one match to out (subst_build's text).
static void build_into(std::string &out, std::string_view str, std::string_view matched)
{
    const std::size_t top = out.size();
    for (std::size_t i = 0; i < str.size();) {
        if (is_dbl_char(str, i)) {
            out.append(str.substr(i, 2));
            i += 2;
        } else if (str[i] == '\\' && i + 1 < str.size() && str[i + 1] == '%') {
            if (out.size() - top + matched.size() >= static_cast<std::size_t>(SUBST_LINE_MAX))
                break;
            out.append(matched);
            i += 2;
        } else if (str[i] == '\\' && i + 1 < str.size() && str[i + 1] == '\\') {
            out += '\\';
            i += 2;
        } else {
            out += str[i++];
        }
    }
    out.resize(top + whole_chars(std::string_view(out).substr(top), SUBST_BUILT_MAX));
}

// A part of the parameter text from p up to its closing '/' into out (an empty part
// is a '/' right away); the position after the '/', or null when it is missing.
static const char *take_part(int unesc, int hex, const char *p, std::string &out, int limit)
{
    if (*p == '/') {
        out.clear();
        return p + 1;
    }
    return set_string(unesc, hex, '/', p, out, limit);
}

// What follows the last '/': nothing (all), '?' (ask) or a count above 0; 0, or -1.
static int take_count(std::string_view rest, int &count)
{
    while (!rest.empty() && is_blank(rest.back()))
        rest.remove_suffix(1);
    if (rest.empty()) {
        count = SUBST_ALL;
        return 0;
    }
    if (rest == "?") {
        count = SUBST_ASK;
        return 0;
    }
    long n = 0;
    for (char c : rest) {
        if (!is_digit(c))
            return -1;
        n = std::min(n * 10 + (c - '0'), 1000000L);
    }
    if (n < 1)
        return -1;
    count = static_cast<int>(n);
    return 0;
}

// ---- The command ----

int s_cmd(Cmd_env &)
{
    if (chk_lines(2) < 0)
        return -1;
    Subst_req req;
    if (subst_parse(Cmd.string.data(), req) < 0)
        return -1;
    return substitute(Cmd.value[0], Cmd.value[1], req);
}

int substitute(int first, int last, const Subst_req &req)
{
    if (first < 1) {
        errmsg(msgf("%d: line is invalid ", first));
        return -1;
    }
    Run r;
    r.req = &req;
    // An illegal pattern ends the command before anything changed.
    if (compile(req.pat1, r.p1) < 0 || compile(req.has_pat2 ? req.pat2 : req.pat1, r.p2) < 0)
        return -1;
    del_buff(BUF_LASTCHG);
    int rc = walk(first, std::min(last, Total_lines), r);
    if (r.changed > 0) {
        Resave.cmd = RS_LASTCHG;
        Resave.del_saved = 0;
        Resave.line1 = r.first_changed;
        Resave.line2 = r.rows_changed;
        Resave.line3 = 0;
    }
    finish_screen(r, req.count == SUBST_ASK);
    if (rc < 0)
        return -1;
    if (!r.matched) {
        errmsg("unmatch ");
        return -2;
    }
    return 0;
}

// Compiles a pattern (unanchored); 0, or -1 after "illegal pattern ".
static int compile(const std::string &text, Pattern &p)
{
    p.pat = set_serstr(0, text, p.buf, p.mode, 0);
    if (p.pat != nullptr)
        return 0;
    errmsg(msgf("\"%s\f: illegal pattern ", text.c_str()));
    return -1;
}

// Walks lines first to last (the stored forms) and substitutes in each; 0 when the
// walk ended, -1 after a message when it stopped.
static int walk(int first, int last, Run &r)
{
    static std::array<char, BF_LINEMAX + 1> buf;
    std::int32_t id = first <= last ? bf_getno(BF_FIRSTLINE, first - 1) : -1;
    std::string now;
    StopOnInterrupt stop;
    for (int lno = first; lno <= last && id >= 0 && !r.quit; ++lno) {
        if (poll_interrupt()) {
            errmsg("Interrupt");
            return -1;
        }
        std::int32_t len = -1;
        const std::int32_t next = bf_seqget(0, id, buf, len);
        const std::string_view line = stored_text(buf, len);
        Match m{};
        if (!line.empty() && find(r.p1, line, 0, m)) {
            int rc = 0;
            if (r.req->count == SUBST_ASK) {
                rc = ask_line(r, id, lno, line);
            } else {
                std::size_t at = 0;
                rc = replace_line(r, line, now, at);
                if (rc > 0 && Interrupt) {
                    errmsg("Interrupt");  // a search of this line was cut short: it stays as it was
                    return -1;
                }
                if (rc > 0) {
                    r.matched = true;
                    rc = store_line(r, id, lno, line, now);
                    r.csr_line = lno;
                    r.csr_text = now;
                    r.csr_off = at;
                }
            }
            if (rc < 0)
                return -1;
        }
        id = next;
    }
    return 0;
}

// Replaces at most the request's count of matches of the target in line into out
// (at: where the last replacement starts); the number replaced, or -1 after
// "program error" when the new line would be too long.
static int replace_line(const Run &r, std::string_view line, std::string &out, std::size_t &last)
{
    out.clear();
    std::size_t pos = 0;
    int n = 0;
    Match m{};
    while (n < r.req->count && pos < line.size() && find(r.p2, line, pos, m)) {
        out.append(line.substr(pos, m.start - pos));
        last = out.size();
        build_into(out, r.req->str, line.substr(m.start, m.end - m.start + 1));
        pos = m.end + 1;
        ++n;
        if (out.size() >= static_cast<std::size_t>(SUBST_LINE_MAX))
            break;
    }
    if (n == 0)
        return 0;
    out.append(line.substr(std::min(pos, line.size())));
    if (out.size() >= static_cast<std::size_t>(SUBST_LINE_MAX)) {
        errmsg("program error");
        return -1;
    }
    return n;
}

// Finds the pattern in the rest of line from byte `from`, the rest being a subject of
// its own (so that ^ matches at its start); true with the match in m.
static bool find(const Pattern &p, std::string_view line, std::size_t from, Match &m)
{
    const std::string_view rest = line.substr(from);
    const char *end = nullptr;
    const char *s = strcheck(p.mode, 0, p.pat, rest, SRCH_NOPOS, &end);
    if (s == nullptr || end == nullptr || end < s)
        return false;  // a match of no text would leave the walk where it is
    m.start = from + static_cast<std::size_t>(s - rest.data());
    m.end = from + static_cast<std::size_t>(end - rest.data());
    // A match ends on the last byte of its last character.
    if (m.end + 1 < line.size() && is_Kanji(line, static_cast<int>(m.end)) == 1)
        ++m.end;
    return true;
}

// The byte after the character at i.
static std::size_t step_char(std::string_view s, std::size_t i)
{
    return i + (is_dbl_char(s, i) ? 2 : 1);
}

// Stores the changed line (number lno, id) after its undo record; notes what the
// screen needs. 0, or -1 after a message.
static int store_line(Run &r, std::int32_t id, int lno, std::string_view old, const std::string &now)
{
    const int rows_now = screen_rows(now);
    if (rows_now < 0) {
        errmsg("program error");  // its display form would be cut: the line could not be edited whole
        return -1;
    }
    std::array<char, 32> rec;
    char *e = std::to_chars(rec.data(), rec.data() + 15, id).ptr;
    *e++ = ',';
    e = std::to_chars(e, e + 15, lno).ptr;
    if (put_buff(BUF_LASTCHG, std::string_view(rec.data(), static_cast<std::size_t>(e - rec.data()))) == nullptr ||
        put_buff(BUF_LASTCHG, old) == nullptr) {
        errmsg("cannot save ");
        return -1;
    }
    const int rows_had = screen_rows(old);
    const int rc = update_data(id, now);
    if (r.changed++ == 0)
        r.first_changed = lno;
    r.last_changed = lno;
    if (rows_now != rows_had && r.rows_changed == 0)
        r.rows_changed = lno;
    return rc < 0 ? -1 : 0;
}

// The screen rows a stored text takes, or -1 when its display form would be cut.
static int screen_rows(std::string_view text)
{
    // Without TABs a text no wider than a row is shown as it is.
    if (text.size() <= static_cast<std::size_t>(std::max(Colm_size, 1)) && text.find('\t') == std::string_view::npos)
        return 1;
    std::array<char, DISP_SIZE> disp;
    return disp_form(text, disp) < 0 ? -1 : lines_cnt(disp.data());
}

// The display form of a stored text into dst; exp_data's result (-1 when cut).
static int disp_form(std::string_view text, std::array<char, DISP_SIZE> &dst)
{
    std::array<char, LINE_SIZE> src;
    const std::size_t n = std::min(text.size(), src.size() - 1);
    std::copy_n(text.begin(), n, src.begin());
    src[n] = '\0';
    return n < text.size() ? -1 : exp_data(src, dst);
}

// The text of a stored line read into buf (an empty line is stored as one NUL).
static std::string_view stored_text(const std::array<char, BF_LINEMAX + 1> &buf, std::int32_t len)
{
    if (len <= 0 || (len == 1 && buf[0] == '\0'))
        return {};
    return std::string_view(buf.data(), static_cast<std::size_t>(len));
}

// ---- Asking ----

// Visits the matches of the target in line lno (id), asking for each; 0, or -1
// after a message.
static int ask_line(Run &r, std::int32_t id, int lno, std::string_view line)
{
    const std::string old(line);
    std::string text(line);
    bool saved = false;
    std::size_t pos = 0;
    Match m{};
    while (!r.quit && pos < text.size() && find(r.p2, text, pos, m)) {
        r.matched = true;
        show_match(lno, text, m);
        r.csr_line = lno;
        r.csr_text = text;
        r.csr_off = m.start;
        const int key = ask_key();
        std::array<char, DISP_SIZE> disp;
        if (key != 'y') {
            disp_form(text, disp);
            display_line(lno, 0, line_row(lno), disp.data());
            r.quit = key == 'q';
            pos = step_char(text, m.start);
            continue;
        }
        const std::string built = subst_build(r.req->str, std::string_view(text).substr(m.start, m.end - m.start + 1));
        std::string now = text.substr(0, m.start) + built + text.substr(m.end + 1);
        if (now.size() >= static_cast<std::size_t>(SUBST_LINE_MAX)) {
            errmsg("program error");
            return -1;
        }
        if (!saved) {
            if (store_line(r, id, lno, old, now) < 0)
                return -1;
            saved = true;
        } else if (screen_rows(now) < 0) {
            errmsg("program error");
            return -1;
        } else if (update_data(id, now) < 0) {
            return -1;
        }
        text = std::move(now);
        r.csr_text = text;
        display_page_limit(lno, lno);
        pos = m.start + built.size();
    }
    if (saved && r.rows_changed == 0 && screen_rows(old) != screen_rows(text))
        r.rows_changed = lno;
    return 0;
}

// Reads keys until y, n or q (either case); the answer in lower case.
static int ask_key()
{
    message(1, ASK_PROMPT);
    for (;;) {
        const int k = getchr(1);
        if (k == 'y' || k == 'n' || k == 'q')
            return k;
        if (k == 'Y' || k == 'N' || k == 'Q')
            return k - 'A' + 'a';
    }
}

// Brings line lno wholly onto the screen and draws the match in reverse video.
static void show_match(int lno, std::string_view text, const Match &m)
{
    if (!wholly_shown(lno))
        gotoline(lno, 0, 1);
    const int row = line_row(lno);
    if (row < 0)
        return;
    std::array<char, DISP_SIZE> disp;
    disp_form(text, disp);
    const std::string_view d(disp.data());
    display_line(lno, 0, row, d);
    int from = rtnpos(text, static_cast<int>(m.start));
    int to = rtnpos(text, static_cast<int>(m.end));
    while (to + 1 < static_cast<int>(d.size()) && d[static_cast<std::size_t>(to) + 1] == DISP_FILL)
        ++to;  // a TAB with the columns it fills
    const int w = std::max(1, Colm_size);
    reverse();
    for (int c = from; c <= to && c < static_cast<int>(d.size());) {
        const int stop = std::min(to + 1, (c / w + 1) * w);  // the end of this screen row
        std::string cells(d.substr(static_cast<std::size_t>(c), static_cast<std::size_t>(stop - c)));
        for (char &ch : cells)
            ch = ch == DISP_TAB || ch == DISP_FILL ? ' ' : ch == DISP_MARK ? '-' : ch;
        if (row + c / w < Scr_size)
            display(c % w, row + c / w, cells);
        c = stop;
    }
    reverse_reset();
}

// ---- The screen ----

// The screen row where line lno starts, -1 when it does not start on the screen.
static int line_row(int lno)
{
    for (int r = 0; r < Scr_size && r < LINF_SIZE; ++r) {
        const Linf_rec &l = Linf[static_cast<std::size_t>(r)];
        if (l.flags & LINF_NOLINE)
            return -1;
        if ((l.flags & LINF_TOP) && row_line_no(r) == lno)
            return r;
    }
    return -1;
}

// Whether every row of line lno is on the screen.
static bool wholly_shown(int lno)
{
    const int row = line_row(lno);
    if (row < 0)
        return false;
    for (int r = row; r < Scr_size && r < LINF_SIZE; ++r)
        if (Linf[static_cast<std::size_t>(r)].flags & LINF_LAST)
            return true;
    return false;
}

// After the walk: the changed lines on the screen drawn again in place (or the view
// moved to the last changed line when it is not on the screen), the cursor placed.
static void finish_screen(const Run &r, bool asked)
{
    if (asked) {
        if (Error_out == 2)
            clr_errmsg();  // the question is answered
    } else if (r.changed > 0) {
        const bool top_stale = (Linf[0].flags & LINF_CONT) && Top_line >= r.first_changed && Top_line <= r.last_changed;
        if (!wholly_shown(r.last_changed) || top_stale) {
            gotoline(r.last_changed, 1, 1);
        } else {
            const int first_on = Top_line + ((Linf[0].flags & LINF_CONT) ? 1 : 0);
            display_page_limit(std::max(r.first_changed, first_on), r.last_changed);
        }
    }
    if (r.csr_line > 0)
        cursor_to(r.csr_line, r.csr_text, r.csr_off);
}

// Puts the cursor on byte off of line lno (stored text), scrolling it into view.
static void cursor_to(int lno, std::string_view text, std::size_t off)
{
    gotoline(lno, 0, 1);
    csr_fwd(rtnpos(text, static_cast<int>(off)));
}

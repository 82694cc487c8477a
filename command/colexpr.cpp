// Column expressions, word-motion positions, string decoding, column/offset
// conversions and file-name quoting.
#include "command/colexpr.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "codes/sjis.h"
#include "screen/message.h"
#include "search/engine.h"
#include "store/limits.h"
#include "store/lines.h"

namespace {
// A column expression ends at the end of its text, a blank, ',' or ':'.
bool ends_expr(std::string_view e, std::size_t i)
{
    if (i >= e.size())
        return true;
    const char c = e[i];
    return c == '\0' || c == ' ' || c == '\t' || c == '\a' || c == ',' || c == ':';
}

// The evaluation state of one column expression on one display-form line.
struct ColEval {
    std::string_view line;
    int len;
    std::vector<char> kf;  // byte classes of the line: 0 single, 1 first, 2 second byte
    int pos = 0;
    bool over = false;     // the position counts as beyond the end of the line
    bool quiet = false;    // "!": no "no word ", no beyond-the-end test, '>' looks backward
    bool lenient = false;  // "!>+1<": a failing backward look leaves the position at 0

    explicit ColEval(std::string_view l) : line(l), len(static_cast<int>(l.size())), kf(l.size() + 3, 0)
    {
        set_kflag(line, kf.data(), static_cast<int>(kf.size()));
    }
    bool word(int p) const { return p >= 0 && p < len && is_word_char(line.substr(static_cast<std::size_t>(p))); }
    int next(int p) const { return p + (p >= 0 && p < len && kf[static_cast<std::size_t>(p)] == 1 ? 2 : 1); }
    // Start of the character before p; -1 at the start of the line.
    int prev(int p) const
    {
        if (p <= 0)
            return -1;
        if (p > len)
            return p - 1;
        return kf[static_cast<std::size_t>(p - 1)] == 2 ? p - 2 : p - 1;
    }
};
} // namespace

static int read_count(std::string_view e, std::size_t &i, int &n);
static std::size_t pattern_close(std::string_view e, std::size_t i);
static int step_term(ColEval &v, std::string_view e, std::size_t &i);
static int word_term(ColEval &v, std::string_view e, std::size_t &i);
static int word_first(ColEval &v, bool is_end);
static int pattern_term(ColEval &v, std::string_view e, std::size_t &i);
static int skip_blanks(std::string_view line, int p, const char *again, bool forward);
static int hex_digit(const char *&p);
static const char *unquote(const char *name, std::string &buf);

int colm_ana(std::string_view line, std::string_view expr, int start, std::size_t *end)
{
    ColEval v(line);
    v.pos = start < 0 ? 0 : start;
    if (v.pos >= v.len) {
        v.pos = v.len > 0 ? v.prev(v.len) : 0;
        v.over = true;
    }
    v.lenient = expr.starts_with("!>+1<");
    std::size_t i = 0;
    int rc = 0;
    while (rc == 0 && !ends_expr(expr, i)) {
        switch (expr[i]) {
        case '!':
            v.quiet = true;
            ++i;
            break;
        case '^':
            v.pos = 0;
            v.over = false;
            ++i;
            break;
        case '$':
            v.over = v.len == 0;
            v.pos = v.len > 0 ? v.prev(v.len) : 0;
            ++i;
            break;
        case '+':
        case '-':
            rc = step_term(v, expr, i);
            break;
        case '<':
        case '>':
            rc = word_term(v, expr, i);
            break;
        case '/':
            rc = pattern_term(v, expr, i);
            break;
        default:
            rc = -1;
        }
    }
    if (end != nullptr)
        *end = i;
    return rc < 0 ? -1 : v.pos;
}

int colm_ana_chk(std::string_view expr, std::size_t *end)
{
    std::size_t i = 0;
    if (ends_expr(expr, 0))
        return -1;
    while (!ends_expr(expr, i)) {
        const char c = expr[i++];
        int n = 0;
        if (c == '<' || c == '>') {
            while (i < expr.size() && expr[i] == '.')
                ++i;
        } else if (c == '+' || c == '-') {
            if (read_count(expr, i, n) == 0 || n < 1 || n > COLM_STEP_MAX)
                return -1;
        } else if (c == '/') {
            const std::size_t close = pattern_close(expr, i - 1);
            if (close == std::string_view::npos)
                return -1;
            i = close + 1;
            if (read_count(expr, i, n) > 0 && n == 0)
                return -1;
        } else if (c != '^' && c != '$') {
            return -1;
        }
    }
    if (end != nullptr)
        *end = i;
    return 0;
}

int fwd_word_pos(std::string_view line, int pos)
{
    return skip_blanks(line, colm_ana(line, "!>+1<", pos, nullptr), "!>+1<", true);
}

int fwd_word_first(std::string_view line)
{
    return skip_blanks(line, colm_ana(line, "!<", 0, nullptr), "!>+1<", true);
}

int bak_word_pos(std::string_view line, int pos)
{
    const char *expr = pos < static_cast<int>(line.size()) ? "!-1><" : "!><";
    return skip_blanks(line, colm_ana(line, expr, pos, nullptr), "!-1><", false);
}

int bak_word_last(std::string_view line)
{
    return skip_blanks(line, colm_ana(line, "!$><", 0, nullptr), "!-1><", false);
}

const char *set_string(int unesc, int hex, int delim, const char *src, std::string &dst, int limit)
{
    dst.clear();
    const char *p = src;
    int n = 0;
    for (; *p != '\0' && n < limit; ++n) {
        if (n > 0 && *p == static_cast<char>(delim))
            break;
        if (is_dbl_char(p)) {
            dst.append(p, 2);
            p += 2;
        } else if (*p == '\\' && p[1] != '\0') {
            if (hex && p[1] == 'x') {
                p += 2;
                const int b = hex_digit(p) * 16 + hex_digit(p);
                dst += static_cast<char>(b);
                if (is_lead_byte(static_cast<unsigned char>(b)))
                    dst += static_cast<char>(hex_digit(p) * 16 + hex_digit(p));
                continue;
            }
            const char *q = p + 1;
            const int cl = is_dbl_char(q) ? 2 : 1;
            if (unesc && *q != '*' && *q != '?')
                dst.append(q, static_cast<std::size_t>(cl));
            else
                dst.append(p, static_cast<std::size_t>(cl + 1));
            p = q + cl;
        } else {
            dst += *p++;
        }
    }
    if (delim == 0)
        return *p == '\0' ? p : nullptr;
    return n > 0 && *p == static_cast<char>(delim) ? p + 1 : nullptr;
}

int ret_data_pos(int end, int col, std::string_view line)
{
    const int len = static_cast<int>(line.size());
    int c = 0, p = 0;
    while (p < len) {
        if (line[static_cast<std::size_t>(p)] == DISP_MARK) {
            if (c == col)
                return end ? p + 1 : (p > 0 ? p - 1 : 0);
            ++p;
        } else if (is_dbl_char(line, static_cast<std::size_t>(p))) {
            if (col == c || col == c + 1)
                return end ? p : p + 1;
            c += 2;
            p += 2;
        } else {
            if (c == col)
                return p;
            ++c;
            ++p;
        }
    }
    return p + (col > c ? col - c : 0);
}

int ret_data_pos2(int off, std::string_view line)
{
    return off < 0 ? 0 : redpos(line, off);
}

int ret_colm_pos(int n, std::string_view line)
{
    int c = 0;
    for (int i = 0; i < n; ++i)
        if (i >= static_cast<int>(line.size()) || line[static_cast<std::size_t>(i)] != DISP_MARK)
            ++c;
    return c;
}

int rest_file(std::string &name, int quote)
{
    std::erase(name, '"');
    if (quote && name.find(' ') != std::string::npos)
        name = '"' + name + '"';
    return 0;
}

const char *add_quat(const char *name)
{
    static std::string buf;
    const std::string_view n(name);
    if (n.starts_with('"') || n.find(' ') == std::string_view::npos)
        return name;
    std::size_t k = std::min<std::size_t>(n.size(), QUOTE_NAME_MAX);
    if (k < n.size() && is_Kanji(n, static_cast<int>(k)) < 0) // do not split a double-byte character
        --k;
    buf = '"';
    buf.append(n.substr(0, k));
    buf += '"';
    return buf.c_str();
}

const char *rm_quat(const char *name)
{
    static std::string buf;
    return unquote(name, buf);
}

const char *rm_quat2(const char *name)
{
    static std::string buf;
    return unquote(name, buf);
}

// Reads decimal digits at e[i] into n (capped); the number of digits, 0 when none.
static int read_count(std::string_view e, std::size_t &i, int &n)
{
    int digits = 0;
    n = 0;
    for (; i < e.size() && std::isdigit(static_cast<unsigned char>(e[i])); ++i, ++digits)
        if (n < 100000)
            n = n * 10 + (e[i] - '0');
    return digits;
}

// Position of the '/' closing the pattern opened at e[i]; npos when it is missing.
// A backslash takes the next character with it; double-byte characters go whole; a NUL ends the scan.
static std::size_t pattern_close(std::string_view e, std::size_t i)
{
    return delim_pos(e.substr(0, e.find('\0', i + 1)), i + 1, '/');
}

// "+n" or "-n": n characters right or left. 0, or -1.
static int step_term(ColEval &v, std::string_view e, std::size_t &i)
{
    const bool fwd = e[i++] == '+';
    int n = 0;
    if (read_count(e, i, n) == 0 || n < 1 || n > COLM_STEP_MAX)
        return -1;
    if (!fwd) {
        for (; n > 0; --n) {
            v.pos = v.prev(v.pos);
            if (v.pos < 0)
                return -1;
            v.over = v.pos >= v.len;
        }
        return 0;
    }
    if (v.over)
        --n;
    while (n > 0) {
        if (v.over || v.pos >= v.len) {
            ++v.pos;
            --n;
        } else if (v.line[static_cast<std::size_t>(v.pos)] == DISP_MARK) {
            ++v.pos; // a step off a filler does not count
        } else {
            v.pos = v.next(v.pos);
            --n;
        }
        if (v.pos >= v.len)
            v.over = true;
    }
    return 0;
}

// "<" or ">" with its dots: start or end of the word, then of the following words. 0, or -1.
static int word_term(ColEval &v, std::string_view e, std::size_t &i)
{
    const bool is_end = e[i++] == '>';
    int dots = 0;
    for (; i < e.size() && e[i] == '.'; ++i)
        ++dots;
    int rc = (v.over && !v.quiet) ? -1 : word_first(v, is_end);
    for (; rc == 0 && dots > 0; --dots) {
        while (v.word(v.pos))
            v.pos = v.next(v.pos);
        while (v.pos < v.len && !v.word(v.pos))
            v.pos = v.next(v.pos);
        if (v.pos >= v.len)
            rc = -1;
        else if (is_end)
            v.pos = word_end_pos(v.line, v.pos);
    }
    if (rc < 0 && !v.quiet)
        errmsg("no word ");
    v.over = false;
    return rc < 0 ? -1 : 0;
}

// The word at or after the position (quiet '>': at or before it): its start or end. 0, or -1.
static int word_first(ColEval &v, bool is_end)
{
    if (v.word(v.pos)) {
        if (is_end) {
            v.pos = word_end_pos(v.line, v.pos);
        } else {
            for (int q = v.prev(v.pos); q >= 0 && v.word(q); q = v.prev(q))
                v.pos = q;
        }
    } else if (is_end && v.quiet) {
        int p = v.pos > v.len ? v.len : v.pos;
        do
            p = v.prev(p);
        while (p >= 0 && !v.word(p));
        if (p < 0) {
            if (!v.lenient)
                return -1;
            v.pos = 0;
            return 0;
        }
        v.pos = p;
    } else {
        const int p = v.pos < v.len ? word_sta_pos(v.line, v.pos) : -1;
        if (p < 0)
            return -1;
        v.pos = is_end ? word_end_pos(v.line, p) : p;
    }
    return v.pos >= v.len ? -1 : 0;
}

// "/pattern/n": the start of the n-th match from the position. 0, or -1.
static int pattern_term(ColEval &v, std::string_view e, std::size_t &i)
{
    const std::size_t open = i;
    const std::size_t close = pattern_close(e, open);
    if (close == std::string_view::npos)
        return -1;
    i = close + 1;
    int n = 0;
    if (read_count(e, i, n) == 0)
        n = 1;
    else if (n == 0)
        return -1;
    std::size_t stop = i;
    while (!ends_expr(e, stop)) // the rest of the expression, quoted when unmatched
        stop = e[stop] == '/' && pattern_close(e, stop) != std::string_view::npos ? pattern_close(e, stop) + 1
                                                                                  : stop + 1;
    std::string buf;
    int mode = 0;
    const char *pat = set_serstr(0, e.substr(open + 1, close - open - 1), buf, mode, 0);
    if (pat == nullptr)
        return -1;
    int from = v.pos;
    for (; n > 0; --n) {
        const char *end = nullptr;
        const char *s = strcheck(mode, 0, pat, v.line, from, &end);
        if (s == nullptr) {
            errmsg(msgf("\"%s\f: unmatched ", std::string(e.substr(open, stop - open)).c_str()));
            return -1;
        }
        v.pos = static_cast<int>(s - v.line.data());
        from = static_cast<int>(end - v.line.data()) + 1;
    }
    v.over = false;
    return 0;
}

// Applies again the word motion `again` while p stands on a blank, TAB or TAB fill;
// the position reached, or -1 (also when the motion stops moving).
static int skip_blanks(std::string_view line, int p, const char *again, bool forward)
{
    while (p >= 0 && p < static_cast<int>(line.size())) {
        const char c = line[static_cast<std::size_t>(p)];
        if (c != ' ' && c != '\t' && c != DISP_FILL)
            return p;
        const int q = colm_ana(line, again, p, nullptr);
        if (q < 0 || (forward ? q <= p : q >= p))
            return -1;
        p = q;
    }
    return p;
}

// One hexadecimal digit at p (advancing past it); a non-digit counts 0, the end of the text is not passed.
static int hex_digit(const char *&p)
{
    if (*p == '\0')
        return 0;
    const auto c = static_cast<unsigned char>(*p++);
    if (std::isdigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

// name without enclosing double quotes, cut to UNQUOTE_NAME_MAX bytes, in buf; else name itself.
static const char *unquote(const char *name, std::string &buf)
{
    const std::string_view n(name);
    if (n.size() < 2 || !n.starts_with('"') || !n.ends_with('"'))
        return name;
    std::string_view in = n.substr(1, n.size() - 2);
    const std::size_t most = UNQUOTE_NAME_MAX;
    if (in.size() > most)
        in = in.substr(0, is_Kanji(in, UNQUOTE_NAME_MAX) < 0 ? most - 1 : most);
    buf.assign(in);
    return buf.c_str();
}

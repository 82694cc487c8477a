// Parameters of command lines: syntax tests, evaluation into Cmd, line checks.
#include "command/params.h"

#include <cstdint>
#include <cstring>

#include "codes/sjis.h"
#include "command/marks.h"
#include "files/edinf.h"
#include "screen/message.h"

// ---- Globals ----

// The parameters of the command being run.
Cmd_rec Cmd = {0, {}, {TAG_EMPTY, TAG_EMPTY, TAG_EMPTY, TAG_EMPTY}, {}, 0, 0, 0, 0, {}, {}, {}};
// Presence flags of the line being tested.
Par_flags Par_given;

// The first failure of the syntax tests of the current line.
static std::string First_err;

void params_reset()
{
    cmd_clear();
    // cmd_clear leaves fill_pos and last alone, because they must outlive a single command; only
    // this full reset empties them.
    Cmd.fill_pos = 0;
    Cmd.last.fill('\0');
    first_err_clear();
}

static bool ends_word(std::string_view s, int p);
static int read_num(std::string_view s, int &p);
static int slash_close(std::string_view s, int p);
static int colexp_term(std::string_view s, int p, bool &bare_pattern);
static int range_tail(std::string_view s, int p, int m, int mode);
static int fail(std::string msg);
static int bad_param(std::string_view s, int q, const char *what, int width = 120);
static int line_value(int c, int &v);
static int dollar_value(std::uint32_t kind);

// ---- First-error buffer ----

void first_err_clear()
{
    First_err.clear();
    // The flags describe the same line as the message, so both go together; a flag left over would
    // count as given on the next line.
    Par_given = {};
}

void first_err_set(std::string msg)
{
    if (First_err.empty())
        First_err = std::move(msg);
}

// The reference follows the buffer, so a caller that means to restore this state later with
// first_err_put has to copy the string first.
const std::string &first_err() { return First_err; }

void first_err_put(std::string msg) { First_err = std::move(msg); }

void cmd_clear()
{
    Cmd.count = 0;
    Cmd.value = {0, 0, 0, 0};
    Cmd.tag = {TAG_EMPTY, TAG_EMPTY, TAG_EMPTY, TAG_EMPTY};
    Cmd.expr = {nullptr, nullptr, nullptr, nullptr};
    Cmd.sep1 = 0;
    Cmd.sep2 = 0;
    Cmd.flags = 0;
    // Ending the two texts at their first byte is enough for readers that stop at the NUL; the
    // bytes behind it keep their old content.
    Cmd.code[0] = '\0';
    Cmd.string[0] = '\0';
}

// ---- Words ----

int skip_blank(std::string_view s, int p)
{
    int n = static_cast<int>(s.size());
    while (p < n && is_blank(s[p]))
        p++;
    return p;
}

int nsp_skip(std::string_view s, int p)
{
    int n = static_cast<int>(s.size());
    if (p < n && s[p] == '"') {
        for (p++; p < n && s[p] != '"';)
            p += is_dbl_char(s, p) ? 2 : 1;
        // An unclosed quote takes the rest of the text, and the result is never beyond n.
        return p < n ? p + 1 : n;
    }
    while (p < n && !is_blank(s[p])) {
        if (!is_dbl_char(s, p)) {
            p++;
            continue;
        }
        // The test is made only where a double-byte character starts, so the tail of one character
        // and the head of the next cannot pass for the full-width space.
        if (s[p] == k_sp[0] && s[p + 1] == k_sp[1])
            break;
        p += 2;
    }
    return p;
}

int par_word_end(std::string_view s, int p)
{
    int n = static_cast<int>(s.size());
    while (p < n && !is_blank(s[p])) {
        if (s[p] == '/') {
            // The word goes on behind the closing slash: in "/a b/3 x" the slash at 0 closes at 4,
            // the 3 is taken too and the word ends at 6. An unclosed slash takes everything up to
            // the end.
            int e = slash_close(s, p);
            p = e < 0 ? n : e + 1;
        } else if (s[p] == '"') {
            p = nsp_skip(s, p);  // a quoted name may hold blanks
        } else {
            p += is_dbl_char(s, p) ? 2 : 1;
        }
    }
    return p;
}

int cnt_param(std::string_view s, int p)
{
    int n = static_cast<int>(s.size());
    int words = 0;
    for (p = skip_blank(s, p); p < n; p = skip_blank(s, p)) {
        words++;
        // The word is counted before this step, so ">>" with nothing behind it still counts one.
        // ">> 5 /a b/" gives 2: ">> 5" is the first word and the pattern, with its blank, the
        // second.
        if (s.substr(p, 2) == ">>")
            p = skip_blank(s, p + 2);
        p = par_word_end(s, p);
    }
    return words;
}

std::string par_token(std::string_view s, int p)
{
    int n = static_cast<int>(s.size());
    int e = p;
    while (e < n && e - p < 127 && !is_blank(s[e]) && s[e] != '\0')
        e++;
    return p < n ? std::string(s.substr(p, e - p)) : std::string();
}

// ---- Syntax tests ----

int chk_option(std::string_view s, int p)
{
    int n = static_cast<int>(s.size());
    int q = skip_blank(s, p);
    // Anything but "-" and a letter is no failure here: "-5" returns p unchanged, which leaves it
    // for another test to read as a relative line.
    if (q >= n || s[q] != '-' || q + 1 >= n || !is_alpha(s[q + 1]))
        return p;
    if (!ends_word(s, q + 2))
        return bad_param(s, q, "invalid parameter ");
    Par_given.any = true;
    return q + 2;
}

// May lengthen s, so positions and sizes behind the returned end that the caller took earlier no
// longer hold. Only the form is tested; no column is worked out.
int chk_colexp(std::string &s, int p)
{
    int n = static_cast<int>(s.size());
    int q = skip_blank(s, p);
    if (q >= n)
        return p;
    bool bare_pattern = false;
    int e = colexp_term(s, q, bare_pattern);
    if (e < 0)
        return bad_param(s, q, "invalid column ");
    if (e + 1 < n && (s[e] == '+' || s[e] == '-') && is_digit(s[e + 1])) {
        read_num(s, ++e);
        // A signed count ends the licence for free text after a pattern: "/ab/+2x" is treated like
        // any other term with a letter glued to it and becomes "/ab/+2 x".
        bare_pattern = false;
    }
    // The end returned is the position of the new blank, so a caller testing for the end of a word
    // finds one: "^i" becomes "^ i" and 1 is returned.
    if (!bare_pattern && e < n && is_alpha(s[e]))
        s.insert(static_cast<std::size_t>(e), 1, ' ');  // ^i is ^ i
    else if (!bare_pattern && !ends_word(s, e) && s[e] != ',' && s[e] != ':')
        return bad_param(s, q, "invalid column ");
    Par_given.any = true;
    return e;  // after /pattern/ without a count any text may follow
}

int chk_bufno(std::string_view s, int p, bool append)
{
    int n = static_cast<int>(s.size());
    int q = skip_blank(s, p);
    if (q >= n)
        return p;
    if (append && s.substr(q, 2) == ">>") {
        Par_given.append = Par_given.any = true;
        q = skip_blank(s, q + 2);
        if (q >= n)
            return q;  // ">>" alone: the common buffer
    }
    int e = q;
    // The order of the tests matters: read_num moves e past the digits, and ends_word then looks
    // at what follows them. An overlong number is held at INT32_MAX and so still fails the limit
    // of 20.
    if (!is_digit(s[e]) || read_num(s, e) > 20 || !ends_word(s, e))
        return bad_param(s, q, "invalid buffer No.");
    Par_given.any = true;
    return e;
}

int chk_fileno(std::string_view s, int p)
{
    int n = static_cast<int>(s.size());
    int q = skip_blank(s, p);
    if (q >= n)
        return p;
    int e = q;
    // A text that does not start with a digit gets 0, which the lower limit below refuses, so one
    // message serves both cases.
    int v = is_digit(s[e]) ? read_num(s, e) : 0;
    if (v < 1 || v > 999 || !ends_word(s, e))
        return fail(msgf("%.80s: invalid file No.", par_token(s, q).c_str()));
    Par_given.any = true;
    return e;
}

// Tests the form only. Whether the line exists, or the mark is set, comes out later in set_value
// and chk_lines; "%A" passes here and is refused by line_value.
int chk_line(std::string_view s, int p)
{
    int n = static_cast<int>(s.size());
    int q = skip_blank(s, p);
    if (q >= n)
        return p;
    int e = q;
    if (is_digit(s[e]))
        read_num(s, e);
    else if (s[e] == '.' || s[e] == '$')
        e++;
    else if ((s[e] == '+' || s[e] == '-') && e + 1 < n && is_digit(s[e + 1]))
        read_num(s, ++e);
    else if (s[e] == '%' && e + 1 < n && is_alpha(s[e + 1]))
        e += 2;
    else
        e = -1;
    // The test for -1 must stand first, since ends_word would index the text with it.
    if (e < 0 || !ends_word(s, e))
        return bad_param(s, q, "invalid line ");
    Par_given.any = true;
    return e;
}

int chk_colm(std::string &s, int p)
{
    int n = static_cast<int>(s.size());
    int q = skip_blank(s, p);
    if (q >= n)
        return p;
    int e = q;
    if (is_digit(s[q])) {
        int v = read_num(s, e);
        // The limits are applied only to a number that is a whole word: "0" is reported as a bad
        // value, while "12x" falls through to the message about the form below.
        if (ends_word(s, e) && (v < 1 || v > COLM_MAX))
            return fail(msgf("%d: invalid column ", v));
    } else if (s[q] != '\0' && std::strchr("<>^/$", s[q]) != nullptr) {
        e = chk_colexp(s, q);
        if (e < 0)
            return -1;
    }
    // e still equals q when the first character fits neither form. The second test refuses what
    // chk_colexp lets through, such as "," after a term or text glued to a bare /pattern/.
    if (e == q || !ends_word(s, e))
        return bad_param(s, q, "invalid column ");
    Par_given.any = true;
    return e;
}

int chk_range(std::string_view s, int p, int mode)
{
    int n = static_cast<int>(s.size());
    int q = skip_blank(s, p);
    if (q >= n)
        return p;
    bool chars = mode == RANGE_CHARS;
    int e = q;
    int m = 0;  // the number the range starts with, 0 for a position sign
    if (is_digit(s[q])) {
        m = read_num(s, e);
        // A number standing alone is a complete range; a position sign is not, as it goes to
        // range_tail, which demands a separator and an end.
        if (!ends_word(s, e))
            e = range_tail(s, e, m, mode);
    } else if (s[q] == '.' || (chars && (s[q] == '<' || s[q] == '>' || s[q] == '^'))) {
        bool refused = s[q] == '.' && mode == RANGE_RLINES;
        // m is still 0 here, so the order test in range_tail accepts whatever number follows the
        // sign: ".,5" passes without regard to the cursor line.
        e = refused ? -1 : range_tail(s, q + 1, m, mode);
    } else {
        e = -1;
    }
    if (e < 0 || !ends_word(s, e))
        return bad_param(s, q, "invalid range ", chars ? 120 : 100);
    Par_given.any = true;
    // Once set, the flag stays set for the line; a <chars> range does not raise it.
    Par_given.range = Par_given.range || !chars;
    return e;
}

int chk_mark(std::string_view s, int p)
{
    int n = static_cast<int>(s.size());
    // Leading blanks are not skipped, so a blank at p fails like any other wrong character.
    // Success returns n, as only blanks can follow.
    if (p < n && s[p] >= 'a' && s[p] <= 'z' && skip_blank(s, p + 1) >= n) {
        Par_given.any = true;
        return n;
    }
    std::string t = par_token(s, p);
    return fail(msgf("'%.10s': not a lower character ", t.empty() ? " " : t.c_str()));
}

int chk_pat(std::string_view s, int p)
{
    int n = static_cast<int>(s.size());
    int q = skip_blank(s, p);
    if (q >= n)
        return p;
    int e = s[q] == '/' ? slash_close(s, q) : -1;
    if (e < 0)
        return bad_param(s, q, "invalid pattern ");
    Par_given.any = true;
    // Text glued to the closing slash is not judged here: for "/ab/3" the result is 4 and the
    // caller has to deal with the 3.
    return e + 1;
}

int chk_hex(std::string_view s, int p)
{
    // Gives -1 past the end as well as for a wrong digit, so the tests below need no length checks
    // of their own.
    auto hex = [&s](int i) -> int {
        if (i >= static_cast<int>(s.size()))
            return -1;
        char c = s[i];
        if (is_digit(c))
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    auto bad = [&s, p](int shown) {
        return fail(msgf("%.*s: invalid hex. data ", shown, std::string(s.substr(p, shown)).c_str()));
    };
    if (hex(p) < 0 || hex(p + 1) < 0)
        return bad(2);
    auto b = static_cast<unsigned char>(hex(p) * 16 + hex(p + 1));
    // A lead byte must bring its trail byte in the same escape: "82a0" is one character and
    // returns p + 4, while "82" alone is refused.
    if (is_lead_byte(b)) {
        if (hex(p + 2) < 0 || hex(p + 3) < 0 || !is_trail_byte(static_cast<unsigned char>(hex(p + 2) * 16 + hex(p + 3))))
            return bad(4);
        return p + 4;
    }
    bool single = b < 0x80 || is_kana_byte(b);
    // The list begins with a NUL byte, so it is searched with an explicit length; a string search
    // would stop at once.
    if (!single || std::memchr("\x00\x07\x08\x0a\x0d\x1a", b, 6) != nullptr)
        return bad(2);
    return p + 2;
}

int chk_str(std::string_view s, int p)
{
    int n = static_cast<int>(s.size());
    int q = skip_blank(s, p);
    if (q >= n)
        return p;
    // The test for the opening slash sits in the loop condition, so a text without one goes
    // straight to the message at the end.
    for (int i = q + 1; s[q] == '/' && i < n;) {
        if (s[i] == '/') {
            Par_given.any = true;
            return i + 1;
        }
        if (s[i] == '\\' && i + 1 < n && s[i + 1] == 'x') {
            // chk_hex has already recorded its own message, so a failure is only passed on.
            i = chk_hex(s, i + 2);
            if (i < 0)
                return -1;
        } else if (s[i] == '\\' && i + 1 < n) {
            i += is_dbl_char(s, i + 1) ? 3 : 2;  // the next character taken as it is
        } else {
            // Stepping over both bytes keeps a trail byte with the code of a backslash from being
            // read as the start of an escape.
            i += is_dbl_char(s, i) ? 2 : 1;
        }
    }
    return bad_param(s, q, "illegal string ");
}

int chk_subst(std::string_view s, int p)
{
    int n = static_cast<int>(s.size());
    int q = skip_blank(s, p);
    if (q >= n)
        return p;
    // Neighbouring parts share a slash, so each search starts from the slash that closed the part
    // before.
    int e1 = s[q] == '/' ? slash_close(s, q) : -1;
    if (e1 < 0)
        return bad_param(s, q, "invalid pattern ");
    int e2 = slash_close(s, e1);
    if (e2 < 0)
        return bad_param(s, q, "illegal string ");
    int e3 = slash_close(s, e2);  // a third part makes the second one pat2
    // Only the replacement string has its \x escapes tested. In "/a/b/c/3" the slashes after the
    // first are at 2, 4 and 6, so the string starts at 4; in "/a/b/?" no third one exists and it
    // starts at 2.
    int e = chk_str(s, e3 >= 0 ? e2 : e1);
    if (e < 0)
        return -1;
    if (e < n && s[e] == '?')
        e++;
    else
        while (e < n && is_digit(s[e]))
            e++;
    // Nothing but blanks may follow, so this parameter has to be the last on its line.
    int rest = skip_blank(s, e);
    if (rest < n)
        return bad_param(s, rest, "invalid parameter ");
    Par_given.any = true;
    return e;
}

int chk_macdef(std::string_view s, int p)
{
    int n = static_cast<int>(s.size());
    int q = skip_blank(s, p);
    if (q >= n)
        return p;
    int e = q;
    while (e < n && (is_alpha(s[e]) || is_digit(s[e]) || s[e] == '_'))
        e++;
    // The name starts with a letter and has 2 to 20 characters; a single letter is refused.
    bool ok = is_alpha(s[q]) && e - q >= 2 && e - q <= 20;
    e = skip_blank(s, e);
    // A name alone passes as a request to show the macro. "ab : p" passes as a definition, but
    // "ab:" fails because nothing follows the colon. The command itself is not examined.
    if (ok && e < n)  // a definition: ":" and a command
        ok = s[e] == ':' && (e = skip_blank(s, e + 1)) < n;
    if (!ok)
        return bad_param(s, q, "invalid macro definition ");
    Par_given.any = true;
    return n;
}

int chk_file(std::string_view s, int p, bool append, bool dir)
{
    int n = static_cast<int>(s.size());
    int q = skip_blank(s, p);
    if (q >= n)
        return p;
    if (append && s.substr(q, 2) == ">>") {
        Par_given.append = Par_given.any = true;
        q = skip_blank(s, q + 2);
        if (q >= n)
            return q;
    }
    bool quoted = s[q] == '"';
    int top = q + (quoted ? 1 : 0);
    int e = top;
    bool ok = true;
    while (ok && e < n && !(quoted ? s[e] == '"' : is_blank(s[e]))) {
        // Both bytes are skipped untested, because a trail byte may have the code of a forbidden
        // character such as "^" or "|".
        if (is_dbl_char(s, e)) {
            e += 2;
            continue;
        }
        auto c = static_cast<unsigned char>(s[e++]);
        // The lower limit is tested first, which also keeps a NUL away from strchr, where it would
        // match the end of the list.
        ok = c >= 0x20 && std::strchr("\"'&*:<>?|^~", c) == nullptr;
    }
    // A name must not be empty or end in "/", and a quoted one must have met its closing quote
    // before the end. Testing e > top first keeps s[e - 1] inside the name.
    ok = ok && e > top && s[e - 1] != '/' && (!quoted || e < n);
    if (!ok)
        return bad_param(s, q, dir ? "invalid dir " : "invalid file name ");
    Par_given.any = Par_given.file = true;
    return quoted ? e + 1 : e;
}

// ---- Evaluation ----

int set_value(std::string_view s, int p, int slot, std::uint32_t kind, int csr_lno, int csr_pos)
{
    int n = static_cast<int>(s.size());
    int e = p;
    int v = 0;
    std::uint32_t tag = kind;
    char c = p < n ? s[p] : '\0';
    if (is_digit(c)) {
        v = read_num(s, e);
    } else if (c == '.') {
        e++;
        bool line = (kind & (K_COLM | K_CHARS)) == 0;
        // Byte positions count from 0 and columns from 1, hence the + 1; a cursor at position 0
        // gives column 1.
        v = line ? csr_lno : csr_pos + 1;
        tag = line ? kind : TAG_DOT;
    } else if (c == '$') {
        e++;
        v = dollar_value(kind);
    } else if ((c == '+' || c == '-') && e + 1 < n && is_digit(s[e + 1])) {
        std::int64_t d = read_num(s, ++e);
        std::int64_t l = c == '+' ? std::int64_t{csr_lno} + d : std::int64_t{csr_lno} - d;
        v = static_cast<int>(l > INT32_MAX ? INT32_MAX : l < INT32_MIN ? INT32_MIN : l);
        tag = TAG_REL;
    } else if (c == '%') {
        // A "%" at the end of the text passes 0 as the letter, which line_value refuses with its
        // message.
        if (line_value(e + 1 < n ? static_cast<unsigned char>(s[e + 1]) : 0, v) < 0)
            return -1;
        e += 2;
        tag = TAG_REL;
    } else {
        errmsg("illegal lines ");
        return -1;
    }
    Cmd.value.at(static_cast<std::size_t>(slot)) = v;
    Cmd.tag.at(static_cast<std::size_t>(slot)) = tag;
    // The count is the highest slot filled plus one, whatever the order: filling only slot 2 gives
    // 3.
    Cmd.count = Cmd.count > slot ? Cmd.count : slot + 1;
    return e;
}

int chk_lines(int max)
{
    if (Cmd.count > max) {
        errmsg("too many parameter ");
        return -1;
    }
    std::uint32_t f = Cmd.flags;
    int t = Total_lines;
    // Slots whose tag lacks the K_LINE bit are left out of every range test below.
    auto typed = [](int i) { return (Cmd.tag[i] & K_LINE) != 0; };
    auto bad = [](int v) {
        errmsg(msgf("%d: line is invalid ", v));
        return -1;
    };
    int &v0 = Cmd.value[0];
    if (typed(0) && (f & CMD_g) != 0)
        v0 = v0 < 1 ? 1 : v0 > t ? t : v0;
    else if (typed(0) && (v0 < 1 || v0 > ((f & (CMD_p | CMD_r)) != 0 ? t + 1 : t)))
        return bad(v0);
    // The end of the range is compared with v0 as it stands after the adjustment above.
    if (typed(1) && (Cmd.value[1] < v0 || Cmd.value[1] > t))
        return bad(Cmd.value[1]);
    int v2 = Cmd.value[2];
    if (typed(2) && (v2 < 1 || v2 > ((f & (CMD_c | CMD_p | CMD_m)) != 0 ? t + 1 : t)))
        return bad(v2);
    // For these commands slots 2 and 3 are not compared as the start and end of a range.
    std::uint32_t skip = CMD_g | CMD_x | CMD_r | CMD_c | CMD_p | CMD_m | CMD_I;
    if (typed(2) && typed(3) && (f & skip) == 0 && (Cmd.value[3] < v2 || Cmd.value[3] > t))
        return bad(Cmd.value[3]);  // v2 was checked against t above: skip holds c, p and m
    return 0;
}

// ---- Helpers ----

// True at the end of the text or at a blank.
static bool ends_word(std::string_view s, int p) { return p >= static_cast<int>(s.size()) || is_blank(s[p]); }

// Reads the decimal digits at p (advancing p); a value beyond 32 bits is held at INT32_MAX.
static int read_num(std::string_view s, int &p)
{
    std::int64_t v = 0;
    // Once past the limit v stops growing but the digits are still consumed, so p always ends
    // behind the whole number. Without digits the result is 0 and p does not move, which
    // colexp_term relies on.
    for (; p < static_cast<int>(s.size()) && is_digit(s[p]); p++)
        v = v > INT32_MAX ? v : v * 10 + (s[p] - '0');
    return static_cast<int>(v > INT32_MAX ? INT32_MAX : v);
}

// Position of the "/" closing the one at p (a backslash takes the next character); -1 when unclosed.
static int slash_close(std::string_view s, int p)
{
    // The search starts behind p so that the opening slash does not match itself.
    const std::size_t e = delim_pos(s, static_cast<std::size_t>(p) + 1, '/');
    return e == std::string_view::npos ? -1 : static_cast<int>(e);
}

// End of the column-expression term at p, -1 when none; bare_pattern is set for /pat/ without a count.
static int colexp_term(std::string_view s, int p, bool &bare_pattern)
{
    int n = static_cast<int>(s.size());
    char c = s[p];
    if (c == '<' || c == '>') {
        for (p++; p < n && s[p] == '.';)
            p++;
        return p;
    }
    if (c == '^' || c == '$')
        return p + 1;
    if (c == '/') {
        int e = slash_close(s, p);
        if (e < 0)
            return -1;
        p = e + 1;
        // Must be decided before read_num moves p past the count: "/ab/3" is not bare, "/ab/" is.
        bare_pattern = !(p < n && is_digit(s[p]));
        read_num(s, p);
        return p;
    }
    if ((c == '+' || c == '-') && p + 1 < n && is_digit(s[p + 1])) {
        read_num(s, ++p);
        return p;
    }
    return -1;
}

// The separator and end of a range at p (after its start m); the end, or -1 when malformed.
static int range_tail(std::string_view s, int p, int m, int mode)
{
    int n = static_cast<int>(s.size());
    if (p + 1 >= n || (s[p] != ':' && s[p] != ','))
        return -1;
    bool comma = s[p++] == ',';
    // Only a comma demands that the end is not below the start: "5,3" is refused, "5:3" passes.
    // read_num runs before the result is chosen, so the p returned is already behind the digits.
    if (is_digit(s[p]))
        return read_num(s, p) >= m || !comma ? p : -1;
    // Only for RANGE_LINES is the start compared with the text: with 50 lines "60,$" fails there,
    // but passes for the r command, whose range counts lines of another file.
    if (comma && s[p] == '$')
        return mode == RANGE_LINES && m > Total_lines ? -1 : p + 1;
    if (comma && mode == RANGE_CHARS && (s[p] == '>' || s[p] == '.'))
        return p + 1;
    return -1;
}

// Records a syntax failure; returns -1.
static int fail(std::string msg)
{
    // The result is -1 even when an earlier message is kept, so each test can return this call
    // directly.
    first_err_set(std::move(msg));
    return -1;
}

// Fails with the token at q in quotes (at most width bytes of it), then what.
static int bad_param(std::string_view s, int q, const char *what, int width)
{
    return fail(msgf("\"%.*s\f: %s", width, par_token(s, q).c_str(), what));
}

// The line marked with letter c in the current file into v; 0, or -1 after a message.
static int line_value(int c, int &v)
{
    if (c < 'a' || c > 'z') {
        errmsg(msgf("%c: invalid MARK character ", c));
        return -1;
    }
    if (get_mark_id(Mark_info, Edit_no, c, v) < 0) {
        errmsg(msgf("%c: undefined mark ", c));
        return -1;
    }
    // A mark can hold a line beyond the present text. v has been overwritten by then, but
    // set_value gives up before storing it.
    if (v > Total_lines) {
        errmsg(msgf("%d: marked line not found ", v));
        return -1;
    }
    return 0;
}

// What "$" stands for in a line slot of kind `kind` of the current command.
static int dollar_value(std::uint32_t kind)
{
    std::uint32_t f = Cmd.flags;
    // With 50 lines "$" is 51 for these commands, the same upper limit that chk_lines allows them.
    if ((kind & K_LINE) != 0 && (f & (CMD_r | CMD_p | CMD_c | CMD_m)) != 0)
        return Total_lines + 1;  // these insert before the line: "$" is after the last
    // These are lines of the file being read, so Total_lines says nothing about where they end.
    if ((kind & K_LINES) != 0 && (f & CMD_r) != 0)
        return R_ALL_LINES;
    return Total_lines;
}

// Regular expressions: the pattern compiler (checks and byte code in one pass) and the
// matcher, a depth-first backtracking search over (element, position) nodes with an
// explicit stack and a bit table of nodes known to fail.
#include "search/regex.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "codes/sjis.h"
#include "store/limits.h"

int Regexp = 0;
bool (*Reg_stop)() = nullptr;

void regex_reset()
{
    Regexp = 0;
    Reg_stop = nullptr;
}

namespace {
// Byte codes of a compiled pattern.
enum Code : unsigned char {
    C_BOL = 1, C_EOL = 2, C_WSTA = 3, C_WEND = 4, C_ANY = 5, C_STAR = 6, C_PLUS = 7, C_OPT = 8,
    C_TAB = 9, C_LIST = 11, C_LEND = 12, C_QUOTE = 13, C_GRP = 14, C_GEND = 15,
    C_WORD = 16, C_NWORD = 17, C_DIGIT = 18, C_NDIGIT = 19, C_SPACE = 20, C_NSPACE = 21, C_HEX = 22, C_NHEX = 23,
};
constexpr unsigned char C_RANGE = C_TAB;
// Size of the code buffer; a pattern of this length or longer is refused.
constexpr std::size_t REG_SIZE = TEXT_LINE_MAX;

// One pass over the pattern text: every rule that makes a pattern illegal is checked
// where the construct is read, and the byte code is written as it goes.
class Compiler {
  public:
    Compiler(std::string_view text, std::array<char, REG_SIZE> &buf) : t(text), out(buf) {}
    bool run();

  private:
    enum Item { I_BAD, I_LIT, I_CLASS };
    std::string_view t;
    std::array<char, REG_SIZE> &out;
    std::size_t i = 0, o = 0, list_open = 0;
    bool ok = true;

    void put(unsigned char c);
    void put_literal(unsigned char c, bool in_list);
    bool literal_or_escape();
    bool list();
    bool group();
    Item item(unsigned char &v);
    void put_item(Item k, unsigned char v);
};

// A decoded element of the code; from/to bound a list's items or a group's body.
enum Kind : unsigned char { K_LIT1, K_LIT2, K_ANY, K_CLASS, K_LIST, K_GROUP, K_WSTA, K_WEND, K_EOL };
struct Elem {
    Kind kind = K_LIT1;
    unsigned char quant = 0, b0 = 0, b1 = 0;
    std::size_t from = 0, to = 0;
};

// The line being searched with its byte-class array (0 single, 1 first, 2 second byte).
struct Subject {
    std::string_view s;
    const char *kf;
    std::size_t clen(std::size_t p) const { return kf[p] == 1 ? 2 : 1; }
};

// A node on the search stack with the (element, position) pairs still to try from it.
struct Frame {
    std::size_t i, s;
    std::array<std::size_t, 2> ai, as;
    unsigned char n, k;
};

// Depth-first search for a path from element 0 at a start to the end of the code that
// consumes at least one byte. A node that failed after the start position fails for
// every start, so the table of failures is kept across the starts of one search.
class Matcher {
  public:
    Matcher(std::string_view c, const std::vector<Elem> &e, Subject x);
    bool at(std::size_t st);
    std::size_t stop = 0;

  private:
    std::string_view code;
    const std::vector<Elem> &el;
    Subject sub;
    std::size_t width, start = 0;
    const Elem *lead = nullptr;
    bool push(std::size_t i, std::size_t s);
    bool known(std::size_t i, std::size_t s) const;
    void fail(std::size_t i, std::size_t s);
};

// Buffers reused from call to call (the program runs on one thread).
std::array<char, REG_SIZE> reg_code{};
std::vector<Elem> elems;
std::vector<char> kflag;
std::vector<std::uint64_t> failed;
std::vector<Frame> stack;
} // namespace

static std::string_view cut_at(std::string_view pat, int delim);
static int escape_code(unsigned char x);
static std::size_t list_end(std::string_view code, std::size_t k);
static std::size_t group_end(std::string_view code, std::size_t k);
static std::size_t decode_one(std::string_view code, std::size_t k, Elem &e);
static bool prepare(std::string_view code, std::string_view line);
static bool zero_width(const Elem &e);
static bool assert_ok(const Elem &e, const Subject &x, std::size_t s);
static std::size_t test_elem(const Elem &e, std::string_view code, const Subject &x, std::size_t s);

const char *regchk([[maybe_unused]] int mode, std::string_view pat, int delim)
{
    Compiler c(cut_at(pat, delim), reg_code);
    return c.run() ? reg_code.data() : nullptr;
}

const char *regcomp(std::string_view code, std::string_view line, int offset, const char **end)
{
    const bool anchored = prepare(code, line);
    Matcher m(code, elems, Subject{line, kflag.data()});
    std::size_t s = offset < 0 ? 0 : static_cast<std::size_t>(offset);
    if (anchored && s != 0)
        return nullptr;
    if (s < line.size() && kflag[s] == 2)
        ++s;
    for (unsigned k = 1; s < line.size(); s += kflag[s] == 1 ? 2 : 1, ++k) {
        if (k % REG_ASK_STARTS == 0 && Reg_stop != nullptr && Reg_stop())
            return nullptr;
        if (m.at(s)) {
            if (end != nullptr)
                *end = line.data() + m.stop - 1;
            return line.data() + s;
        }
        if (anchored)
            break;
    }
    return nullptr;
}

const char *regcomp_bak(std::string_view code, std::string_view line, int offset, const char **end)
{
    if (offset <= 0)
        return nullptr;
    const bool anchored = prepare(code, line);
    Matcher m(code, elems, Subject{line, kflag.data()});
    const std::size_t lim = static_cast<std::size_t>(offset) < line.size() ? static_cast<std::size_t>(offset)
                                                                           : line.size();
    const char *p = anchored ? (lim > 0 ? line.data() : nullptr) : getBack(line.data(), kflag.data(), line.data() + lim);
    for (unsigned k = 1; p != nullptr; p = anchored ? nullptr : getBack(line.data(), kflag.data(), p), ++k) {
        if (k % REG_ASK_STARTS == 0 && Reg_stop != nullptr && Reg_stop())
            return nullptr;
        if (m.at(static_cast<std::size_t>(p - line.data()))) {
            if (end != nullptr)
                *end = line.data() + m.stop - 1;
            return p;
        }
    }
    return nullptr;
}

// ---- Compiler ----

bool Compiler::run()
{
    if (t.size() >= REG_SIZE || (!t.empty() && t[0] == '*'))
        return false;
    bool can_repeat = false;
    if (!t.empty() && t[0] == '^') {
        put(C_BOL);
        i = 1;
    }
    while (ok && i < t.size()) {
        const auto c = static_cast<unsigned char>(t[i]);
        if (c == '$' && i + 1 == t.size()) {
            put(C_EOL);
            ++i;
        } else if (c == '*' || c == '+' || c == '?') {
            if (!can_repeat) // nothing before it to repeat
                return false;
            put(c == '*' ? C_STAR : c == '+' ? C_PLUS : C_OPT);
            ++i;
            can_repeat = false;
        } else if (c == '<' || c == '>') {
            put(c == '<' ? C_WSTA : C_WEND);
            ++i;
            can_repeat = false;
        } else {
            if (c == '[')
                ok = ok && list();
            else if (c == '(')
                ok = ok && group();
            else if (c == '.')
                put(C_ANY), ++i;
            else
                ok = ok && literal_or_escape();
            can_repeat = true;
        }
    }
    put(0);
    return ok;
}

void Compiler::put(unsigned char c)
{
    if (o < out.size())
        out[o++] = static_cast<char>(c);
    else
        ok = false;
}

// Writes a literal byte, quoted with 13 where the bare byte would read as a code.
void Compiler::put_literal(unsigned char c, bool in_list)
{
    const bool quote = in_list ? (c == C_RANGE || c == C_LEND || c == C_QUOTE || (c >= C_WORD && c <= C_NHEX) ||
                                  (c == '^' && o == list_open + 1))
                               : ((c >= C_BOL && c <= C_OPT) || (c >= C_LIST && c <= C_NHEX));
    if (quote)
        put(C_QUOTE);
    put(c);
}

// A double-byte character, an escape or a plain byte outside a list.
bool Compiler::literal_or_escape()
{
    if (is_dbl_char(t, i)) {
        put(static_cast<unsigned char>(t[i])), put(static_cast<unsigned char>(t[i + 1]));
        i += 2;
        return true;
    }
    const auto c = static_cast<unsigned char>(t[i]);
    if (c != '\\') {
        put_literal(c, false);
        ++i;
        return true;
    }
    if (i + 1 >= t.size()) // a backslash ends the pattern
        return false;
    ++i;
    if (is_dbl_char(t, i)) {
        put(static_cast<unsigned char>(t[i])), put(static_cast<unsigned char>(t[i + 1]));
        i += 2;
        return true;
    }
    const auto x = static_cast<unsigned char>(t[i++]);
    const int code = escape_code(x);
    if (code != 0)
        put(static_cast<unsigned char>(code));
    else
        put_literal(x, false);
    return true;
}

// [list] or [^list]; i is on the '['.
bool Compiler::list()
{
    list_open = o;
    put(C_LIST);
    ++i;
    if (i < t.size() && t[i] == '^')
        put('^'), ++i;
    for (bool first = true;; first = false) {
        if (i >= t.size())
            return false; // not closed
        if (t[i] == ']' && !first) {
            put(C_LEND);
            ++i;
            return true;
        }
        unsigned char lo = 0, hi = 0;
        const Item k = item(lo);
        if (k == I_BAD)
            return false;
        if (k == I_LIT && i + 1 < t.size() && t[i] == '-' && t[i + 1] != ']') {
            ++i;
            const Item k2 = item(hi);
            if (k2 == I_BAD)
                return false;
            put_item(k, lo);
            if (k2 == I_LIT)
                put(C_RANGE);
            else
                put_item(I_LIT, '-');
            put_item(k2, hi);
        } else {
            put_item(k, lo);
        }
    }
}

// One list item: a byte, an escaped byte or a class; a double-byte character is illegal.
Compiler::Item Compiler::item(unsigned char &v)
{
    if (is_dbl_char(t, i))
        return I_BAD;
    v = static_cast<unsigned char>(t[i++]);
    if (v != '\\')
        return I_LIT;
    if (i >= t.size() || is_dbl_char(t, i))
        return I_BAD;
    v = static_cast<unsigned char>(t[i++]);
    const int code = escape_code(v);
    if (code == C_TAB)
        v = '\t';
    else if (code != 0)
        v = static_cast<unsigned char>(code);
    return code == 0 || code == C_TAB ? I_LIT : I_CLASS;
}

void Compiler::put_item(Item k, unsigned char v)
{
    if (k == I_CLASS)
        put(v);
    else
        put_literal(v, true);
}

// (string); i is on the '('. Inside, '.', '*', '?', '+', '(' are plain characters.
bool Compiler::group()
{
    put(C_GRP);
    ++i;
    for (bool empty = true;; empty = false) {
        if (i >= t.size())
            return false; // no ')'
        const char c = t[i];
        if (c == ')') {
            if (empty)
                return false;
            put(C_GEND);
            ++i;
            return true;
        }
        if (c == '[') {
            if (!list())
                return false;
        } else if (c == '<' || c == '>') {
            put(c == '<' ? C_WSTA : C_WEND);
            ++i;
        } else if (!literal_or_escape()) {
            return false;
        }
    }
}

// The pattern text before the delimiter (or a NUL), stepping over characters and escapes.
static std::string_view cut_at(std::string_view pat, int delim)
{
    const std::string_view text = pat.substr(0, pat.find('\0'));
    if (delim <= 0 || delim > 0xFF)
        return text;
    return text.substr(0, delim_pos(text, 0, static_cast<char>(delim)));
}

// The code of the escape \x, or 0 when x stands for itself.
static int escape_code(unsigned char x)
{
    switch (x) {
    case 'w': return C_WORD;
    case 'W': return C_NWORD;
    case 'd': return C_DIGIT;
    case 'D': return C_NDIGIT;
    case 's': return C_SPACE;
    case 'S': return C_NSPACE;
    case 'x': return C_HEX;
    case 'X': return C_NHEX;
    case 't': return C_TAB;
    default: return 0;
    }
}

std::string regex_must(std::string_view code)
{
    std::string best, run;
    auto close_run = [&] {
        if (run.size() > best.size())
            best = run;
        run.clear();
    };
    std::size_t k = !code.empty() && static_cast<unsigned char>(code[0]) == C_BOL ? 1 : 0;
    while (k < code.size()) {
        const auto c = static_cast<unsigned char>(code[k]);
        std::string_view lit;
        std::size_t next = k + 1;
        if (c == C_QUOTE && k + 1 < code.size()) {
            lit = code.substr(k + 1, 1);
            next = k + 2;
        } else if (c == C_TAB) {
            lit = "\t";
        } else if (c == C_LIST) {
            next = list_end(code, k + 1) + 1;
        } else if (c == C_GRP) {
            next = group_end(code, k + 1) + 1;
        } else if (c > C_NHEX) {
            next = k + (is_dbl_char(code, k) ? 2 : 1);
            lit = code.substr(k, next - k);
        }
        const auto q = static_cast<unsigned char>(next < code.size() ? code[next] : 0);
        if (q == C_STAR || q == C_PLUS || q == C_OPT)
            ++next;
        if (lit.empty() || q == C_STAR || q == C_OPT) {
            close_run();
        } else {
            run += lit;
            if (q == C_PLUS) // what follows a repeated element need not touch this run
                close_run();
        }
        k = next;
    }
    close_run();
    return best;
}

// ---- Decoding the code ----

// Index of the 12 that closes the list whose items start at k (the code's end if none).
static std::size_t list_end(std::string_view code, std::size_t k)
{
    while (k < code.size() && static_cast<unsigned char>(code[k]) != C_LEND)
        k += static_cast<unsigned char>(code[k]) == C_QUOTE ? 2 : 1;
    return k < code.size() ? k : code.size();
}

// Index of the 15 that closes the group whose body starts at k (the code's end if none).
static std::size_t group_end(std::string_view code, std::size_t k)
{
    while (k < code.size() && static_cast<unsigned char>(code[k]) != C_GEND) {
        const auto b = static_cast<unsigned char>(code[k]);
        k = b == C_LIST ? list_end(code, k + 1) + 1 : k + (b == C_QUOTE ? 2 : 1);
    }
    return k < code.size() ? k : code.size();
}

// Reads the element at k into e (without its quantifier); returns the index after it.
static std::size_t decode_one(std::string_view code, std::size_t k, Elem &e)
{
    const auto c = static_cast<unsigned char>(code[k]);
    e = Elem{};
    e.b0 = c;
    switch (c) {
    case C_EOL: e.kind = K_EOL; return k + 1;
    case C_WSTA: e.kind = K_WSTA; return k + 1;
    case C_WEND: e.kind = K_WEND; return k + 1;
    case C_ANY: e.kind = K_ANY; return k + 1;
    case C_TAB: e.b0 = '\t'; return k + 1;
    case C_QUOTE:
        e.b0 = k + 1 < code.size() ? static_cast<unsigned char>(code[k + 1]) : 0;
        return k + 2;
    case C_LIST:
        e.kind = K_LIST;
        e.b1 = k + 1 < code.size() && code[k + 1] == '^';
        e.from = k + 1 + e.b1;
        e.to = list_end(code, e.from);
        return e.to + 1;
    case C_GRP:
        e.kind = K_GROUP;
        e.from = k + 1;
        e.to = group_end(code, e.from);
        return e.to + 1;
    default:
        if (c >= C_WORD && c <= C_NHEX) {
            e.kind = K_CLASS;
        } else if (is_dbl_char(code, k)) {
            e.kind = K_LIT2;
            e.b1 = static_cast<unsigned char>(code[k + 1]);
            return k + 2;
        }
        return k + 1;
    }
}

// Decodes the code into elems and classifies the line; true when the code is anchored at the start.
static bool prepare(std::string_view code, std::string_view line)
{
    const bool anchored = !code.empty() && static_cast<unsigned char>(code[0]) == C_BOL;
    elems.clear();
    for (std::size_t k = anchored ? 1 : 0; k < code.size();) {
        const auto c = static_cast<unsigned char>(code[k]);
        if (c == C_STAR || c == C_PLUS || c == C_OPT) { // stray quantifier: nothing to repeat
            ++k;
            continue;
        }
        Elem e;
        k = decode_one(code, k, e);
        if (k < code.size() && !zero_width(e)) {
            const auto q = static_cast<unsigned char>(code[k]);
            if (q == C_STAR || q == C_PLUS || q == C_OPT)
                e.quant = q, ++k;
        }
        elems.push_back(e);
    }
    kflag.assign(line.size() + 2, 0);
    set_kflag(line, kflag.data(), static_cast<int>(kflag.size()));
    failed.assign((elems.size() * (line.size() + 1) + 63) / 64, 0);
    return anchored;
}

// ---- Element tests ----

static bool zero_width(const Elem &e)
{
    return e.kind == K_WSTA || e.kind == K_WEND || e.kind == K_EOL;
}

// The word class of this engine: ASCII letters, digits, '_', half-width katakana and
// every double-byte character but the full-width space.
static bool word_at(const Subject &x, std::size_t s)
{
    if (s >= x.s.size())
        return false;
    const auto b = static_cast<unsigned char>(x.s[s]);
    if (x.kf[s] == 1)
        return !(b == 0x81 && static_cast<unsigned char>(x.s[s + 1]) == 0x40);
    return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '_' ||
           is_kana_byte(b);
}

static bool word_before(const Subject &x, std::size_t s)
{
    const char *p = getBack(x.s.data(), x.kf, x.s.data() + s);
    return p != nullptr && word_at(x, static_cast<std::size_t>(p - x.s.data()));
}

// The test of a zero-width element at s.
static bool assert_ok(const Elem &e, const Subject &x, std::size_t s)
{
    switch (e.kind) {
    case K_WSTA: return word_at(x, s) && (s == 0 || !word_before(x, s));
    case K_WEND: return s == 0 || (word_before(x, s) && !word_at(x, s));
    default: return s == x.s.size();
    }
}

// Whether the class code c accepts the first byte b of a character.
static bool class_ok(unsigned char c, unsigned char b)
{
    bool yes = false;
    switch (c & ~1u) {
    case C_WORD: yes = (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '_'; break;
    case C_DIGIT: yes = b >= '0' && b <= '9'; break;
    case C_SPACE: yes = b == ' ' || b == '\t' || b == '\n'; break;
    default: yes = (b >= '0' && b <= '9') || (b >= 'a' && b <= 'f') || (b >= 'A' && b <= 'F'); break;
    }
    return (c & 1u) ? !yes : yes;
}

// Whether the list e accepts the first byte b of a character.
static bool list_ok(const Elem &e, std::string_view code, unsigned char b)
{
    bool in = false;
    for (std::size_t k = e.from; k < e.to && !in;) {
        auto c = static_cast<unsigned char>(code[k]);
        if (c >= C_WORD && c <= C_NHEX) {
            in = class_ok(c, b);
            ++k;
            continue;
        }
        const auto lo = c == C_QUOTE && k + 1 < e.to ? static_cast<unsigned char>(code[++k]) : c;
        ++k;
        if (k + 1 < e.to && static_cast<unsigned char>(code[k]) == C_RANGE) {
            c = static_cast<unsigned char>(code[++k]);
            const auto hi = c == C_QUOTE && k + 1 < e.to ? static_cast<unsigned char>(code[++k]) : c;
            ++k;
            in = b >= lo && b <= hi;
        } else {
            in = b == lo;
        }
    }
    return in != (e.b1 != 0);
}

// Bytes the group e consumes at s: its elements one after another; 0 when it fails or
// would consume nothing.
static std::size_t group_len(const Elem &e, std::string_view code, const Subject &x, std::size_t s)
{
    std::size_t p = s;
    for (std::size_t k = e.from; k < e.to;) {
        Elem sub;
        k = decode_one(code, k, sub);
        if (zero_width(sub)) {
            if (!assert_ok(sub, x, p))
                return 0;
            continue;
        }
        const std::size_t n = sub.kind == K_GROUP ? 0 : test_elem(sub, code, x, p);
        if (n == 0)
            return 0;
        p += n;
    }
    return p - s;
}

// Bytes the consuming element e takes at s (one character, or a group's text); 0 on failure.
static std::size_t test_elem(const Elem &e, std::string_view code, const Subject &x, std::size_t s)
{
    if (s >= x.s.size())
        return 0;
    const auto b = static_cast<unsigned char>(x.s[s]);
    const std::size_t len = x.clen(s);
    switch (e.kind) {
    case K_LIT1: return len == 1 && b == e.b0 ? 1 : 0;
    case K_LIT2: return len == 2 && b == e.b0 && static_cast<unsigned char>(x.s[s + 1]) == e.b1 ? 2 : 0;
    case K_ANY: return len;
    case K_CLASS: return class_ok(e.b0, b) ? len : 0;
    case K_LIST: return list_ok(e, code, b) ? len : 0;
    case K_GROUP: return group_len(e, code, x, s);
    default: return 0;
    }
}

// ---- Matcher ----

Matcher::Matcher(std::string_view c, const std::vector<Elem> &e, Subject x)
    : code(c), el(e), sub(x), width(x.s.size() + 1)
{
    // The first element that consumes text, when only zero-width tests stand before it
    // and it cannot be skipped, must match at the start itself: a quick filter.
    for (const Elem &f : el) {
        if (zero_width(f))
            continue;
        if (f.quant != C_STAR && f.quant != C_OPT)
            lead = &f;
        break;
    }
}

// Whether the code matches from st, consuming at least one byte; stop is then the
// position after the match.
bool Matcher::at(std::size_t st)
{
    if (lead != nullptr && test_elem(*lead, code, sub, st) == 0)
        return false;
    start = st;
    stack.clear();
    if (push(0, st))
        return true;
    while (!stack.empty()) {
        Frame &f = stack.back();
        if (f.k == f.n) {
            fail(f.i, f.s);
            stack.pop_back();
            continue;
        }
        const std::size_t ni = f.ai[f.k], ns = f.as[f.k];
        ++f.k;
        if (push(ni, ns))
            return true;
    }
    return false;
}

// Enters node (i, s): true when it completes a match; otherwise stacks it with its
// alternatives in backtracking order (greedy: another repetition first).
bool Matcher::push(std::size_t i, std::size_t s)
{
    if (i == el.size()) {
        if (s <= start)
            return false;
        stop = s;
        return true;
    }
    if (known(i, s))
        return false;
    const Elem &e = el[i];
    Frame f{i, s, {}, {}, 0, 0};
    auto alt = [&f](std::size_t ni, std::size_t ns) {
        f.ai[f.n] = ni, f.as[f.n] = ns, ++f.n;
    };
    if (zero_width(e)) {
        if (assert_ok(e, sub, s))
            alt(i + 1, s);
    } else {
        const std::size_t len = test_elem(e, code, sub, s);
        if (len != 0)
            alt(e.quant == C_STAR || e.quant == C_PLUS ? i : i + 1, s + len);
        if (e.quant == C_PLUS && len != 0)
            alt(i + 1, s + len);
        if (e.quant == C_STAR || e.quant == C_OPT)
            alt(i + 1, s);
    }
    if (f.n == 0)
        fail(i, s);
    else
        stack.push_back(f);
    return false;
}

bool Matcher::known(std::size_t i, std::size_t s) const
{
    const std::size_t bit = i * width + s;
    return (failed[bit / 64] >> (bit % 64)) & 1u;
}

// Remembers a failed node. At the start position a failure may be due only to the
// match being empty, which an earlier start (backward search) could accept, so it is
// not kept.
void Matcher::fail(std::size_t i, std::size_t s)
{
    if (s <= start)
        return;
    const std::size_t bit = i * width + s;
    failed[bit / 64] |= std::uint64_t{1} << (bit % 64);
}

// Tests of the regular expressions: illegal patterns, the byte code, forward and
// backward matching with Shift-JIS text, the no-empty-match rule, a comparison with a
// plain recursive matcher on random cases, and patterns that would explode without the
// remembered failures.
#include "search/regex.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/sjis_samples.h"

namespace {

long off(const char *p, const std::string &s)
{
    return p == nullptr ? -1 : p - s.data();
}

// The compiled code of pat as a string, or "<illegal>".
std::string code_of(const std::string &pat)
{
    const char *c = regchk(0, pat, 0);
    return c == nullptr ? "<illegal>" : std::string(c);
}

TEST(RegexCheck, IllegalPatterns)
{
    const std::string illegal[] = {
        "*a",                  // begins with '*'
        "a\\",                 // a lone backslash at the end
        "[abc", "[", "[]", "[^]", "a[b-",  // a list not closed
        "(ab", "(", "a(b\\)",  // a group without ')'
        "()", "a()*",          // an empty group
        "(a[b)", "(a[)b)",     // a list in a group not closed before the ')'
        "[" A_HIRA "]", "[a" KATA_SO "]", "[\\" A_HIRA "]",  // a double-byte character in a list
        "^*", "a**", "a+?", "<*", "+a", "?",                 // a repeat with nothing to repeat
        std::string(1568, 'a'),
    };
    for (const std::string &p : illegal)
        EXPECT_EQ(regchk(0, p, 0), nullptr) << p.substr(0, 20);
}

TEST(RegexCheck, LegalEdgePatterns)
{
    const std::string legal[] = {
        std::string(1567, 'a'),
        "a\\$", "\\\\", "\\*a",
        KATA_SO,               // its trail byte is a backslash, not an escape at the end
        "(a[b)]c)",            // the ')' inside the list is an item
        "[(]", "[]a]", "[^]a]", "[[a]", "[a-]", "[-a]", "(<)",
        "$", "^", "^$", "",
    };
    for (const std::string &p : legal)
        EXPECT_NE(regchk(0, p, 0), nullptr) << p.substr(0, 20);
}

TEST(RegexCheck, ByteCode)
{
    struct Case {
        std::string pat, code;
    };
    const Case cases[] = {
        {"^a.b*c+d?$", "\x01" "a\x05" "b\x06" "c\x07" "d\x08\x02"},
        {"<\\w\\W\\d\\D\\s\\S\\x\\X\\t>", "\x03\x10\x11\x12\x13\x14\x15\x16\x17\x09\x04"},
        {"[a-c]", "\x0b" "a\x09" "c\x0c"},
        {"[^]x-]", "\x0b^]x-\x0c"},
        {"(a.*)+", "\x0e" "a.*\x0f\x07"},
        {"\\q\\.\\$$", "q.$\x02"},
        {"a$b", "a$b"},
        {"x^", "x^"},
        {A_HIRA "*", A_HIRA "\x06"},
        {"[ \\t]", "\x0b \x0d\x09\x0c"},    // a tab item is quoted: 9 is the range operator there
        {"[\\^a]", "\x0b\x0d^a\x0c"},        // a literal '^' first is quoted
        {"\x05", "\x0d\x05"},                // a literal byte that reads as a code is quoted
        {"ab/cd", "ab/cd"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(code_of(c.pat), c.code) << c.pat;
    // The delimiter ends the pattern text, unless escaped.
    EXPECT_EQ(std::string(regchk(0, "ab/cd", '/')), "ab");
    EXPECT_EQ(std::string(regchk(0, "a\\/b/c", '/')), "a/b");
}

struct FindCase {
    const char *pat, *line;
    int offset;
    long start, end; // -1: no match
};

void check_fwd(const FindCase &c)
{
    const std::string line = c.line;
    const char *code = regchk(0, c.pat, 0);
    ASSERT_NE(code, nullptr) << c.pat;
    const char *end = nullptr;
    const char *p = regcomp(code, line, c.offset, &end);
    EXPECT_EQ(off(p, line), c.start) << c.pat << " in \"" << c.line << "\" from " << c.offset;
    if (p != nullptr) {
        EXPECT_EQ(end - line.data(), c.end) << c.pat << " in \"" << c.line << "\" from " << c.offset;
    }
}

void check_bak(const FindCase &c)
{
    const std::string line = c.line;
    const char *code = regchk(0, c.pat, 0);
    ASSERT_NE(code, nullptr) << c.pat;
    const char *end = nullptr;
    const char *p = regcomp_bak(code, line, c.offset, &end);
    EXPECT_EQ(off(p, line), c.start) << c.pat << " in \"" << c.line << "\" before " << c.offset;
    if (p != nullptr) {
        EXPECT_EQ(end - line.data(), c.end) << c.pat << " in \"" << c.line << "\" before " << c.offset;
    }
}

TEST(RegexFind, RepeatsAndGroups)
{
    const FindCase cases[] = {
        {"ab*c", "abbbc", 0, 0, 4},
        {"ab*c", "ac", 0, 0, 1},
        {"ab+c", "ac", 0, -1, 0},
        {"ab+c", "xabbc", 0, 1, 4},
        {"ab?c", "abbc", 0, -1, 0},
        {"ab?c", "abc", 0, 0, 2},
        {"ab*", "abbbc", 0, 0, 3},
        {"a.c", "xabc", 0, 1, 3},
        {"(ab)+", "abab", 0, 0, 3},
        {"(ab)+", "xababa", 0, 1, 4},
        {"(ab)*c", "ababc", 0, 0, 4},
        {"x(ab)?c", "xc", 0, 0, 1},
        {"(a.*)", "aa.*a.*", 0, 1, 3},     // '.' and '*' are plain inside a group
        {"(a[bc])+", "xabacad", 0, 1, 4},
        {"(\\Dx)+", A_HIRA "x", 0, 0, 2},  // a group takes the bytes its characters take
        {"(" A_HIRA ")+y", A_HIRA A_HIRA "y", 0, 0, 4},
    };
    for (const FindCase &c : cases)
        check_fwd(c);
}

TEST(RegexFind, ListsAndClasses)
{
    const FindCase cases[] = {
        {"[a-c]x", "bx", 0, 0, 1},
        {"[^a-c]x", "bx", 0, -1, 0},
        {"[^a-c]x", "dx", 0, 0, 1},
        {"[^a-c]x", A_HIRA "x", 0, 0, 2},
        {"[a-c]", A_HIRA, 0, -1, 0},
        {"[]a]", "]", 0, 0, 0},
        {"[]a]", "a", 0, 0, 0},
        {"[a-]", "-", 0, 0, 0},
        {"[a-]", "b", 0, -1, 0},
        {"[-a]", "-", 0, 0, 0},
        {"[.*]+", "ab.*c", 0, 2, 3},
        {"[ \\t]+", "a \t b", 0, 1, 3},
        {"[\\d_]+", "x1_2y", 0, 1, 3},
        {"[\\^]", "a^", 0, 1, 1},
        {"[(<]", "a<", 0, 1, 1},
        {"\\d+", "ab123c", 0, 2, 4},
        {"\\D", A_HIRA, 0, 0, 1},
        {"\\w+", "--a_9-", 0, 2, 4},
        {"\\W", "ab" A_HIRA, 0, 2, 3},
        {"\\x+", "zzbeefg", 0, 2, 5},
        {"\\X", "09afAFg", 0, 6, 6},
        {"\\s\\S", "a \x82\xA0", 0, 1, 3},
        {"a\\tb", "xa\tb", 0, 1, 3},
        {".", A_HIRA, 0, 0, 1},
        {".x", A_HIRA "x", 0, 0, 2},
        {"\\.", "ab.", 0, 2, 2},
    };
    for (const FindCase &c : cases)
        check_fwd(c);
}

TEST(RegexFind, AnchorsAndWords)
{
    const FindCase cases[] = {
        {"^a", "ab", 0, 0, 0},
        {"^a", "ab", 1, -1, 0},
        {"^a", "ba", 0, -1, 0},
        {"a$", "aa", 0, 1, 1},
        {"a$", "ab", 0, -1, 0},
        {"a\\$", "a$", 0, 0, 1},
        {"^ab$", "ab", 0, 0, 1},
        {"^ab$", "abab", 0, -1, 0},
        {"<foo", "foo", 0, 0, 2},
        {"<foo", "x foo", 0, 2, 4},
        {"<foo", "xfoo", 0, -1, 0},
        {"<foo", A_HIRA "foo", 0, -1, 0},
        {"<foo", ZEN_SP "foo", 0, 2, 4},
        {"<foo", "\xB1" "foo", 0, -1, 0},     // half-width katakana is a word character
        {"foo>", "foo bar", 0, 0, 2},
        {"foo>", "foobar", 0, -1, 0},
        {"foo>", "foo", 0, 0, 2},
        {"<\\w+>", "  ab  ", 0, 2, 3},
        {"(<ab)", "xab ab", 0, 4, 5},
    };
    for (const FindCase &c : cases)
        check_fwd(c);
}

TEST(RegexFind, ShiftJisTrailBytesAreNotCharacters)
{
    const FindCase cases[] = {
        {"\\\\", KATA_SO, 0, -1, 0},
        {"\\\\", KATA_SO "\\", 0, 2, 2},
        {"@", KATA_XA "@", 0, 2, 2},
        {"[@]", KATA_XA, 0, -1, 0},
        {KATA_SO, "a" KATA_SO, 0, 1, 2},
        {A_HIRA "+", A_HIRA A_HIRA "x", 0, 0, 3},
        {"\\" A_HIRA, A_HIRA, 0, 0, 1},
        {".", A_HIRA "a", 1, 2, 2},          // an offset on a trail byte moves to the next character
    };
    for (const FindCase &c : cases)
        check_fwd(c);
}

TEST(RegexFind, EmptyMatchesAreNotReported)
{
    // Every match consumes a byte, so a caller that goes on after the end advances.
    const FindCase cases[] = {
        {"x*", "abc", 0, -1, 0},
        {"a*", "baa", 0, 1, 2},
        {"b?", "ab", 0, 1, 1},
        {"<", "ab", 0, -1, 0},
        {">", "ab c", 0, -1, 0},
        {"$", "ab", 0, -1, 0},
        {"^", "ab", 0, -1, 0},
        {"", "ab", 0, -1, 0},
        {"a*<", "a b", 0, -1, 0},
        {"a?b*", "xaby", 0, 1, 2},
        {"a*$", "baa", 0, 1, 2},
        {"a", "", 0, -1, 0},
    };
    for (const FindCase &c : cases)
        check_fwd(c);
}

TEST(RegexFind, Offsets)
{
    const FindCase cases[] = {
        {"ab", "abab", 1, 2, 3},
        {"ab", "abab", 2, 2, 3},
        {"ab", "abab", 3, -1, 0},
        {"ab", "abab", 4, -1, 0},
        {"ab", "abab", 99, -1, 0},
        {"<b", "ab b", 1, 3, 3},            // the word class looks before the offset
    };
    for (const FindCase &c : cases)
        check_fwd(c);
}

TEST(RegexFindBack, NearestStartBeforeOffset)
{
    const FindCase cases[] = {
        {"ab", "abab", 4, 2, 3},
        {"ab", "abab", 3, 2, 3},
        {"ab", "abab", 2, 0, 1},
        {"ab", "abab", 0, -1, 0},
        {"ab", "abab", 99, 2, 3},
        {"b", "ab", 2, 1, 1},               // a match may begin at the last character
        {"^a", "aa", 2, 0, 0},
        {"^a", "aa", 0, -1, 0},
        {"^a", "ba", 2, -1, 0},
        {"a*", "aab", 3, 1, 1},             // the start at 2 fails only for being empty
        {"a*b", "aab", 3, 2, 2},
        {"a*b", "aab", 2, 1, 2},
        {".", A_HIRA, 2, 0, 1},
        {"\\\\", "\\" KATA_SO, 3, 0, 0},
        {"@", KATA_XA KATA_XA, 4, -1, 0},
        {"<\\w+", "ab cd", 5, 3, 4},
        {"x$", "axbx", 4, 3, 3},
    };
    for (const FindCase &c : cases)
        check_bak(c);
}

// A plain recursive matcher over patterns of 'a', 'b' and '.' with '*', '+' or '?',
// following the matching rules element by element with no remembered failures.
struct RefElem {
    char c, q;
};

long ref_from(const std::vector<RefElem> &el, std::size_t i, const std::string &s, std::size_t p, std::size_t start)
{
    if (i == el.size())
        return p > start ? static_cast<long>(p) : -1;
    const RefElem &e = el[i];
    const bool ok = p < s.size() && (e.c == '.' || s[p] == e.c);
    long r = -1;
    switch (e.q) {
    case '?':
        if (ok && (r = ref_from(el, i + 1, s, p + 1, start)) >= 0)
            return r;
        return ref_from(el, i + 1, s, p, start);
    case '*':
        if (ok && (r = ref_from(el, i, s, p + 1, start)) >= 0)
            return r;
        return ref_from(el, i + 1, s, p, start);
    case '+':
        if (!ok)
            return -1;
        if ((r = ref_from(el, i, s, p + 1, start)) >= 0)
            return r;
        return ref_from(el, i + 1, s, p + 1, start);
    default:
        return ok ? ref_from(el, i + 1, s, p + 1, start) : -1;
    }
}

TEST(RegexFind, AgreesWithPlainBacktracking)
{
    std::mt19937 rng(12345);
    auto pick = [&rng](const char *from) { return from[rng() % std::char_traits<char>::length(from)]; };
    for (int round = 0; round < 600; ++round) {
        std::vector<RefElem> el(1 + rng() % 5);
        std::string pat;
        for (RefElem &e : el) {
            e = {pick("ab."), pick("    *+?")};
            pat += e.c;
            if (e.q != ' ')
                pat += e.q;
        }
        std::string line(rng() % 9, 'a');
        for (char &ch : line)
            ch = pick("aab");
        const char *code = regchk(0, pat, 0);
        ASSERT_NE(code, nullptr) << pat;
        for (std::size_t off0 = 0; off0 <= line.size(); ++off0) {
            long want = -1, want_end = -1;
            for (std::size_t s = off0; s < line.size() && want < 0; ++s)
                if ((want_end = ref_from(el, 0, line, s, s)) >= 0)
                    want = static_cast<long>(s);
            const char *end = nullptr;
            const char *got = regcomp(code, line, static_cast<int>(off0), &end);
            ASSERT_EQ(off(got, line), want) << pat << " in " << line << " from " << off0;
            if (got != nullptr) {
                ASSERT_EQ(end - line.data(), want_end - 1) << pat << " in " << line;
            }

            want = -1;
            for (std::size_t s = off0; s-- > 0 && want < 0;)
                if ((want_end = ref_from(el, 0, line, s, s)) >= 0)
                    want = static_cast<long>(s);
            got = regcomp_bak(code, line, static_cast<int>(off0), &end);
            ASSERT_EQ(off(got, line), want) << pat << " in " << line << " before " << off0;
            if (got != nullptr) {
                ASSERT_EQ(end - line.data(), want_end - 1) << pat << " in " << line;
            }
        }
    }
}

TEST(RegexPathological, ManyStarsOnALongLine)
{
    const std::string as(1500, 'a');
    const char *patterns[] = {
        "a*a*a*a*a*a*a*b",
        "[a-z]*\\w*[^b]*[a-z]*\\w*.*[a-z]*x",
        "(a)*(a)*(a)*(a)*(a)*c",
        "a*a*a*a*a*a*a*$b",
        "\\w*\\w*\\w*\\w*\\w*>x",
    };
    for (const char *pat : patterns) {
        const char *code = regchk(0, pat, 0);
        ASSERT_NE(code, nullptr) << pat;
        EXPECT_EQ(regcomp(code, as, 0, nullptr), nullptr) << pat;
        EXPECT_EQ(regcomp_bak(code, as, 1500, nullptr), nullptr) << pat;
    }
    // With the missing letter at the end, the whole line matches.
    const std::string hit = as + "b";
    const char *code = regchk(0, "a*a*a*a*a*a*a*b", 0);
    const char *end = nullptr;
    EXPECT_EQ(off(regcomp(code, hit, 0, &end), hit), 0);
    EXPECT_EQ(end - hit.data(), 1500);
    EXPECT_EQ(off(regcomp_bak(code, hit, 1501, &end), hit), 1500);
}

TEST(RegexPathological, ALongMatchAsksBetweenItsStartsWhetherToGoOn)
{
    // The only match lies at the far end of the line for either direction, so
    // every start is tried before it; a heavy pattern makes each of them slow.
    const std::string code = regchk(0, "a*b[^x]", 0);
    const std::string fwd = std::string(1500, 'x') + "bc", bak = "bc" + std::string(1500, 'x');
    static int asked;
    for (int dir = 0; dir < 2; ++dir) {
        asked = 0;
        Reg_stop = [] { return ++asked == 3; };
        const char *m = dir == 0 ? regcomp(code, fwd, 0, nullptr)
                                 : regcomp_bak(code, bak, static_cast<int>(bak.size()), nullptr);
        EXPECT_EQ(m, nullptr) << "given up before the match, direction " << dir;
        EXPECT_EQ(asked, 3);
    }
    // Not given up, the same searches find their matches.
    EXPECT_EQ(off(regcomp(code, fwd, 0, nullptr), fwd), 1500);
    EXPECT_EQ(off(regcomp_bak(code, bak, static_cast<int>(bak.size()), nullptr), bak), 0);
}

} // namespace

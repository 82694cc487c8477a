// Tests of the wildcard patterns: the name-pattern compiler, the forward matcher (whole
// subject, match start and end, trailing blanks), the backward matcher and the literal
// finder, with Shift-JIS text whose trail bytes look like ASCII.
#include "search/wild.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/sjis_samples.h"

namespace {

// Compiled-pattern bytes, kept apart from following literals in string literals.
#define ANY "\x02"
#define ONE "\x01"

// Offset of p in s, or -1 for null.
long off(const char *p, const std::string &s)
{
    return p == nullptr ? -1 : p - s.data();
}

TEST(WildSrch, FindsFirstWildcard)
{
    const std::string names[] = {"abc", "a*c", "ab?*", "", "*"};
    const long expect[] = {-1, 1, 2, -1, 0};
    for (std::size_t k = 0; k < std::size(names); ++k)
        EXPECT_EQ(off(srch_wild(names[k]), names[k]), expect[k]) << names[k];
}

TEST(WildConv, CompilesNamePatterns)
{
    struct Case {
        const char *in, *out;
        int literal;
    };
    const Case cases[] = {
        {"a**b?c", "a" ANY "b" ONE "c", 1},
        {"***", ANY, 0},
        {"?*?", ONE ANY ONE, 0},
        {"*.c", ANY ".c", 1},
        {"a\\*", "a\\" ANY, 1},              // the backslash has no meaning here
        {"\x81?*", "\x81?" ANY, 1},          // lead byte + '?' is one character (lenient rule)
        {KATA_SO "*", KATA_SO ANY, 1},
        {"x\x81", "x\x81", 1},               // a lead byte at the end is a byte of its own
        {"", "", 0},
    };
    for (const Case &c : cases) {
        std::vector<char> buf(c.in, c.in + std::char_traits<char>::length(c.in) + 1);
        EXPECT_EQ(conv_search_str(buf.data()), c.literal) << c.in;
        EXPECT_EQ(std::string(buf.data()), c.out) << c.in;
    }
}

struct MatchCase {
    const char *pat, *subj;
    long start, end; // -1: no match
};

void check_match(const MatchCase &c)
{
    const std::string subj = c.subj;
    const char *end = nullptr;
    const char *p = match(c.pat, subj, &end);
    EXPECT_EQ(off(p, subj), c.start) << "subject \"" << c.subj << "\"";
    if (p != nullptr) {
        EXPECT_EQ(end - subj.data(), c.end) << "subject \"" << c.subj << "\"";
    }
}

TEST(WildMatch, SegmentsTakeLeftmostPlaces)
{
    const MatchCase cases[] = {
        {ANY "a" ANY, "xaxa", 1, 1},
        {ANY "a" ANY "b" ANY, "ab ab", 0, 1},
        {ANY "a" ANY "b" ANY, "xaabb", 1, 3},
        {ANY "ab" ANY, "xxabab", 2, 3},
        {ANY "a" ONE "c" ANY, "abxadc", 3, 5},
        {ANY "ab" ANY, "xaxb", -1, 0},
        {ANY "b" ANY "a" ANY, "ab", -1, 0},
    };
    for (const MatchCase &c : cases)
        check_match(c);
}

TEST(WildMatch, AnchoredNamesAndTail)
{
    const MatchCase cases[] = {
        {ANY ".c", "a.c", 1, 2},
        {ANY ".c", "x.y.c", 3, 4},
        {ANY ".c", "a.cc", -1, 0},
        {ANY ".c", ".c", 0, 1},
        {ANY ".c", "c", -1, 0},
        {"a" ONE "c", "abc", 0, 2},
        {"a" ONE "c", "ac", -1, 0},
        {"a" ONE "c", "abcd", -1, 0},
        {"a" ANY "c", "abbc", 0, 3},
        {"a" ANY "c", "ac", 0, 1},
        {"a" ANY ANY "c", "abc", 0, 2},
        {"ab" ANY, "ab", 0, 1},
        {"ab" ANY ANY, "abxyz", 0, 1}, // a final '*' adds nothing to the end
        {"a" ANY "b" ANY "c", "axbyc", 0, 4},
        {"abc", "abd", -1, 0},
    };
    for (const MatchCase &c : cases)
        check_match(c);
}

TEST(WildMatch, NothingConsumedIsNoMatch)
{
    const MatchCase cases[] = {
        {ANY, "abc", -1, 0},
        {ANY ANY, "abc", -1, 0},
        {ANY "a" ANY, "", -1, 0},
        {ANY, "", -1, 0},
        {"", "", -1, 0},
        {"", "a", -1, 0},
    };
    for (const MatchCase &c : cases)
        check_match(c);
}

TEST(WildMatch, TrailingBlanks)
{
    const MatchCase cases[] = {
        {ANY "b" ANY, "ab   ", 1, 1},
        {"ab  ", "ab", 0, 1},              // trailing blanks of the pattern are cut
        {"ab", "ab  ", 0, 1},              // and those of the subject
        {ANY "b " ANY, "ab  ", -1, 0},     // a match never covers the line's trailing blanks
        {ANY "a b" ANY, "xa b  ", 1, 3},
        {ANY " " ANY, "a  ", -1, 0},
        {ANY " " ANY, "   ", 0, 0},        // a subject of blanks only keeps them
        {"  ", "  ", 0, 1},
        {"a " ANY, "a", 0, 0},             // an exhausted subject accepts blanks and '*' only
        {"a b", "a", -1, 0},
    };
    for (const MatchCase &c : cases)
        check_match(c);
}

TEST(WildMatch, QuestionMarkIsOneByte)
{
    const MatchCase cases[] = {
        {"a" ONE, "a" A_HIRA, -1, 0},
        {"a" ONE ONE, "a" A_HIRA, 0, 2},
        {ANY A_HIRA ANY, "x" A_HIRA "y", 1, 2},
    };
    for (const MatchCase &c : cases)
        check_match(c);
}

TEST(WildMatch, TrailBytesNeverStartASegment)
{
    const MatchCase cases[] = {
        {ANY "\\" ANY, KATA_SO, -1, 0},
        {ANY "\\" ANY, KATA_SO "\\", 2, 2},
        {ANY "@" ANY, KATA_XA "a@", 3, 3},
        {ANY "\\n" ANY, HYOU "n\\n", 3, 4},
        {ANY "\\", HYOU, -1, 0},           // the anchored tail too
        {ANY "\\", "a\\", 1, 1},
        {"x" ANY "@" ANY, "x" KATA_XA, -1, 0},
        {ANY KATA_SO ANY, "a" KATA_SO, 1, 2},
    };
    for (const MatchCase &c : cases)
        check_match(c);
}

TEST(WildMatch, NullEndIsAllowed)
{
    const std::string s = "xab";
    EXPECT_EQ(off(match(ANY "ab" ANY, s, nullptr), s), 1);
}

TEST(WildMatchB, RightmostStartBeforePosition)
{
    struct Case {
        const char *pat, *line;
        int pos;
        long start;
    };
    const Case cases[] = {
        {ANY "ab" ANY, "abxab", 3, 0},
        {ANY "ab" ANY, "abxab", 5, 3},
        {ANY "ab" ANY, "abxab", 4, 3},
        {ANY "ab" ANY, "abxab", 100, 3},
        {ANY "ab" ANY, "abxab", 1, 0},
        {ANY "ab" ANY, "abxab", 0, -1},
        {ANY "ab" ANY, "xxx", 3, -1},
        {ANY "a" ANY "b" ANY, "ab ab", 5, 3},
        {ANY "a" ANY "b" ANY, "ab ab", 3, 0},
        {ANY "a" ANY "b" ANY, "ba", 2, -1},
        {ANY "a" ONE ANY, "abxac", 5, 3},
        {ANY " " ANY, "a b  ", 5, 1},      // trailing blanks are cut
        {ANY "b" ANY, "b   ", 4, 0},
        {ANY ANY, "abc", 3, -1},
        {ANY "\\" ANY, "\\" KATA_SO, 3, 0},    // not the trail byte at 2
        {ANY "@" ANY, KATA_XA KATA_XA, 4, -1},
        {ANY KATA_SO ANY, KATA_SO "x" KATA_SO, 5, 3},
    };
    for (const Case &c : cases) {
        const std::string line = c.line;
        EXPECT_EQ(off(match_b(c.pat, line, c.pos), line), c.start) << "line \"" << c.line << "\" pos " << c.pos;
        EXPECT_EQ(line, c.line); // the line is left as it was
    }
}

TEST(WildMatchFix, FirstOccurrenceOnACharacter)
{
    struct Case {
        const char *lit, *line;
        long start;
    };
    const Case cases[] = {
        {"ab", "xxabab", 2},
        {"ab", "ab", 0},
        {"zz", "xxabab", -1},
        {"abc", "ab", -1},
        {"", "abc", -1},
        {"\\", KATA_SO "\\", 2},
        {"\\", HYOU, -1},
        {"@", KATA_XA, -1},
        {"\\n", HYOU "n", -1},
        {KATA_SO, "a" KATA_SO, 1},
        {"a*b?", "xa*b?", 1},               // no wildcards here
    };
    for (const Case &c : cases) {
        const std::string line = c.line;
        const char *end = nullptr;
        const char *p = match_fix(c.lit, line, &end);
        EXPECT_EQ(off(p, line), c.start) << c.lit << " in " << c.line;
        if (p != nullptr) {
            EXPECT_EQ(end - p, static_cast<long>(std::char_traits<char>::length(c.lit)) - 1);
        }
    }
}

TEST(WildPathological, ManyStarsFinish)
{
    const std::string as(1500, 'a');
    const std::string pat = ANY "a" ANY "a" ANY "a" ANY "a" ANY "a" ANY "a" ANY "a" ANY "b" ANY;
    EXPECT_EQ(match(pat, as, nullptr), nullptr);
    EXPECT_EQ(match_b(pat, as, 1500), nullptr);
    const std::string hit = as + "b";
    const char *end = nullptr;
    EXPECT_EQ(off(match(pat, hit, &end), hit), 0);
    EXPECT_EQ(end - hit.data(), 1500);
    EXPECT_EQ(off(match_b(pat, hit, 1501), hit), 1493);
}

} // namespace

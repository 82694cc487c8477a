// Shift-JIS <-> UTF-8 conversion: the code-pair tables, their search, the line
// conversions and the single-character conversions.
#include "codes/unicode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// UTF-8 form of a code point, written here independently of the code under test.
std::string utf8(std::uint32_t cp)
{
    std::string s;
    if (cp < 0x80) {
        s += char(cp);
    } else if (cp < 0x800) {
        s += char(0xC0 + (cp >> 6));
        s += char(0x80 + (cp & 63));
    } else if (cp < 0x10000) {
        s += char(0xE0 + (cp >> 12));
        s += char(0x80 + ((cp >> 6) & 63));
        s += char(0x80 + (cp & 63));
    } else {
        s += char(0xF0 + (cp >> 18));
        s += char(0x80 + ((cp >> 12) & 63));
        s += char(0x80 + ((cp >> 6) & 63));
        s += char(0x80 + (cp & 63));
    }
    return s;
}

// Shift-JIS bytes of a code: one byte below 0x100, else lead and trail.
std::string sj(std::uint32_t code)
{
    std::string s;
    if (code >= 0x100)
        s += char(code >> 8);
    s += char(code & 0xFF);
    return s;
}

int to_sjis(const std::string &in, std::string &out) { return unitosj(in, out); }
int to_utf8(const std::string &in, std::string &out) { return sjtouni(in, out); }

} // namespace

TEST(UnicodeTables, SizesOrderAndRange)
{
    // The Shift_JIS-2004 pairs with the Windows and NEC forms; unicodeTbl also pairs
    // U+2211 and U+2015, the code points that 0x8794 and 0x815C are written as.
    EXPECT_EQ(unicodeTbl.size(), 11408u);
    EXPECT_EQ(unicodeTbl2.size(), 11410u);

    for (std::size_t i = 1; i < unicodeTbl.size(); i++)
        ASSERT_LT(unicodeTbl[i - 1].code, unicodeTbl[i].code) << "at " << i;
    std::vector<std::size_t> repeated;
    for (std::size_t i = 1; i < unicodeTbl2.size(); i++) {
        ASSERT_LE(unicodeTbl2[i - 1].sjis, unicodeTbl2[i].sjis) << "at " << i;
        if (unicodeTbl2[i - 1].sjis == unicodeTbl2[i].sjis)
            repeated.push_back(i);
    }
    ASSERT_EQ(repeated.size(), 1u);
    const UniPair &a = unicodeTbl2[repeated[0] - 1], &b = unicodeTbl2[repeated[0]];
    EXPECT_EQ(a.sjis, 0x5Cu);
    EXPECT_EQ(a.code, 0x5Cu);
    EXPECT_EQ(b.code, 0xA5u);

    for (auto tbl : {unicodeTbl, unicodeTbl2}) {
        int beyond = 0;
        for (const UniPair &p : tbl) {
            beyond += p.code > 0xFFFF;
            bool one_byte = p.sjis < 0x80 || (p.sjis >= 0xA1 && p.sjis <= 0xDF);
            EXPECT_TRUE(one_byte || p.sjis >= 0x8140) << std::hex << p.sjis;
        }
        EXPECT_EQ(beyond, 303);
    }
    EXPECT_EQ(unicodeTbl.back().code, 0x2A6B2u);
    EXPECT_EQ(unicodeTbl.back().sjis, 0xFCF4u);
}

TEST(UnicodeTables, EveryPairIsFoundByBisection)
{
    for (std::size_t i = 0; i < unicodeTbl.size(); i++)
        ASSERT_EQ(uni_search(unicodeTbl[i].code), int(i)) << std::hex << unicodeTbl[i].code;
    for (std::size_t i = 0; i < unicodeTbl2.size(); i++) {
        int k = sj_search(unicodeTbl2[i].sjis);
        ASSERT_GE(k, 0) << std::hex << unicodeTbl2[i].sjis;
        EXPECT_EQ(unicodeTbl2[std::size_t(k)].sjis, unicodeTbl2[i].sjis);
        if (unicodeTbl2[i].sjis != 0x5C) {
            EXPECT_EQ(k, int(i));
        }
    }
    // Keys below the first, above the last and in gaps are not found.
    for (std::uint32_t code : {0x80u, 0xFEFFu, 0x2A6B3u, 0xFFFFFFFFu})
        EXPECT_EQ(uni_search(code), -1) << std::hex << code;
    for (std::uint32_t sjis : {0x80u, 0xA0u, 0x813Fu, 0x82F5u, 0x8663u, 0xFCF5u, 0xFFFFu})
        EXPECT_EQ(sj_search(sjis), -1) << std::hex << sjis;
}

TEST(UnicodeTables, EveryPairConvertsThroughTheCharacterFunctions)
{
    for (const UniPair &p : unicodeTbl) {
        if (p.code < 0x80)
            continue;                       // ASCII is copied, never looked up
        std::string u = utf8(p.code);
        ASSERT_EQ(unicode2sjis(u), p.sjis) << std::hex << p.code;
        ASSERT_EQ(unicode_len, int(u.size()));
    }
    for (const UniPair &p : unicodeTbl2) {
        if (p.sjis < 0x80)
            continue;
        ASSERT_EQ(sjis2unicode(sj(p.sjis)), utf8(p.code)) << std::hex << p.sjis;
        ASSERT_EQ(unicode_len, int(utf8(p.code).size()));
    }
}

TEST(UnicodeTables, WhatIsWrittenAsUtf8ReadsBack)
{
    // Every Shift-JIS code converts to UTF-8 and back to a code that gives the same
    // UTF-8 again (the Windows forms replace a few codes, e.g. 0x81D2 by 0x8161).
    for (const UniPair &p : unicodeTbl2) {
        if (p.sjis < 0x80)
            continue;
        std::string u, s, u2;
        ASSERT_EQ(to_utf8(sj(p.sjis), u), 0) << std::hex << p.sjis;
        ASSERT_EQ(to_sjis(u, s), 0) << std::hex << p.sjis;
        ASSERT_EQ(to_utf8(s, u2), 0) << std::hex << p.sjis;
        EXPECT_EQ(u2, u) << std::hex << p.sjis;
    }
}

struct LineCase {
    const char *name;
    std::string sjis;
    std::string utf8;
};

TEST(UnicodeLines, ConvertBothWays)
{
    const LineCase cases[] = {
        {"hiragana a", "\x82\xA0", "\xE3\x81\x82"},
        {"half-width katakana", "\xB1", "\xEF\xBD\xB1"},
        {"last pair of the table", "\xFC\xF4", "\xF0\xAA\x9A\xB2"},
        {"first code of plane 2", "\xF0\x40", "\xF0\xA0\x82\x89"},
        {"ASCII with backslash", "a\\b ~{}\t\n", "a\\b ~{}\t\n"},
        {"mixed", "x\x82\xA0\xB1y\x88\x9F", "x\xE3\x81\x82\xEF\xBD\xB1y\xE4\xBA\x9C"},
        {"empty", "", ""},
    };
    for (const LineCase &c : cases) {
        std::string out;
        EXPECT_EQ(to_utf8(c.sjis, out), 0) << c.name;
        EXPECT_EQ(out, c.utf8) << c.name;
        EXPECT_EQ(to_sjis(c.utf8, out), 0) << c.name;
        EXPECT_EQ(out, c.sjis) << c.name;
    }
}

TEST(UnicodeLines, WindowsAndNecFormsFromShiftJis)
{
    const std::pair<std::uint32_t, std::uint32_t> forms[] = {
        {0x815C, 0x2015}, {0x815F, 0xFF3C}, {0x8160, 0xFF5E}, {0x8161, 0x2225},
        {0x817C, 0xFF0D}, {0x8191, 0xFFE0}, {0x8192, 0xFFE1}, {0x81CA, 0xFFE2},
        {0x81D4, 0xFF5F}, {0x81D5, 0xFF60},
        {0x8790, 0x2252}, {0x8791, 0x2261}, {0x8792, 0x222B}, {0x8794, 0x2211},
        {0x8795, 0x221A}, {0x8796, 0x22A5}, {0x8797, 0x2220}, {0x879A, 0x2235},
        {0x879B, 0x2229}, {0x879C, 0x222A},
        // Standard pairs next to them stay: the row-2 symbols and the NEC codes
        // that JIS X 0213 fills itself.
        {0x81E0, 0x2252}, {0x81D2, 0x2225}, {0x81AF, 0xFF0D}, {0x81B0, 0x007E},
        {0x8793, 0x222E}, {0x8798, 0x221F},
    };
    for (auto [code, cp] : forms) {
        std::string out;
        EXPECT_EQ(to_utf8(sj(code), out), 0) << std::hex << code;
        EXPECT_EQ(out, utf8(cp)) << std::hex << code;
    }
}

TEST(UnicodeLines, WindowsAndNecFormsToShiftJis)
{
    const std::pair<std::uint32_t, std::uint32_t> forms[] = {
        {0x2014, 0x815C}, {0xFF3C, 0x815F}, {0xFF5E, 0x8160}, {0x2225, 0x8161},
        {0xFF0D, 0x817C}, {0xFFE0, 0x8191}, {0xFFE1, 0x8192}, {0xFFE2, 0x81CA},
        {0xFF5F, 0x81D4}, {0xFF60, 0x81D5},
        // The ten symbols go to the NEC codes, not to their row-2 codes.
        {0x2252, 0x8790}, {0x2261, 0x8791}, {0x222B, 0x8792}, {0x2211, 0x8794},
        {0x221A, 0x8795}, {0x22A5, 0x8796}, {0x2220, 0x8797}, {0x2235, 0x879A},
        {0x2229, 0x879B}, {0x222A, 0x879C},
        // The standard's own code points of the changed codes still convert, and
        // U+2015, which 0x815C is written as, reads back.
        {0x2015, 0x815C}, {0x301C, 0x8160}, {0x2016, 0x8161}, {0x2212, 0x817C},
        {0x00A2, 0x8191}, {0x00A3, 0x8192}, {0x00AC, 0x81CA}, {0x2985, 0x81D4},
        {0x2986, 0x81D5}, {0x00A5, 0x5C}, {0x203E, 0x7E},
    };
    for (auto [cp, code] : forms) {
        std::string out;
        EXPECT_EQ(to_sjis(utf8(cp), out), 0) << std::hex << cp;
        EXPECT_EQ(out, sj(code)) << std::hex << cp;
    }
}

TEST(UnicodeLines, UnitosjStopsWithQuestionMarks)
{
    const LineCase cases[] = {
        // sjis: the expected output; utf8: the input.
        {"byte-order mark", "??", "\xEF\xBB\xBF" "abc"},
        {"after converted text", "a\x82\xA0??", "a\xE3\x81\x82\xEF\xBB\xBF" "b"},
        {"cut by the end of the line", "ab??", "ab\xE3\x81"},
        {"continuation byte missing", "??", "\xE3\x41\x42"},
        {"overlong form of BEL", "??", "\xC0\x87"},
        {"overlong form of hiragana a", "??", "\xF0\x83\x81\x82"},
        {"code point beyond the tables", "??", "\xF4\x8F\xBF\xBF"},
    };
    for (const LineCase &c : cases) {
        std::string out;
        EXPECT_EQ(to_sjis(c.utf8, out), -1) << c.name;
        EXPECT_EQ(out, c.sjis) << c.name;
    }
}

TEST(UnicodeLines, StrayContinuationByteIsItsOwnCodePoint)
{
    std::string out;
    EXPECT_EQ(to_sjis("\xA2x", out), 0);    // U+00A2 CENT SIGN
    EXPECT_EQ(out, "\x81\x91x");
    EXPECT_EQ(to_sjis("\x80", out), -1);    // U+0080 has no pair
    EXPECT_EQ(out, "??");
}

TEST(UnicodeLines, SjtouniStopsAtACodeWithoutPair)
{
    const LineCase cases[] = {
        // sjis: the input; utf8: the expected output.
        {"kana with semi-voiced mark", "a\x82\xF5z", "a"},
        {"after converted text", "\x82\xA0\x82\xF5", "\xE3\x81\x82"},
        {"lead byte at the end", "ab\x82", "ab"},
        {"byte 0x80", "\x80\x40", ""},
        {"byte 0xA0", "x\xA0", "x"},
        {"byte 0xFD", "\xFD\x40", ""},
        {"invalid trail byte", "\x82\x20", ""},
    };
    for (const LineCase &c : cases) {
        std::string out = "stale";
        EXPECT_EQ(to_utf8(c.sjis, out), -1) << c.name;
        EXPECT_EQ(out, c.utf8) << c.name;
    }
}

TEST(UnicodeChars, Unicode2sjis)
{
    struct Case {
        std::string in;
        unsigned code;
        int len;
    } cases[] = {
        {"", NO_SJIS, 0},
        {"A", 'A', 1},
        {"\\x", '\\', 1},
        {"\xC2\xA5", 0x5C, 2},                  // YEN SIGN
        {"\xE3\x81\x82zz", 0x82A0, 3},
        {"\xEF\xBD\xB1", 0xB1, 3},
        {"\xF0\xA0\x82\x89", 0xF040, 4},
        {"\xEF\xBB\xBF", NO_SJIS, 3},           // well formed, no pair
        {"\xE3\x81", NO_SJIS, 1},               // cut short
    };
    for (const Case &c : cases) {
        EXPECT_EQ(unicode2sjis(c.in), c.code) << c.in;
        EXPECT_EQ(unicode_len, c.len) << c.in;
    }
}

TEST(UnicodeChars, Sjis2unicode)
{
    struct Case {
        std::string in;
        std::string out;
        int len;
    } cases[] = {
        {"", "", 0},
        {"\\", "\\", 1},
        {"~", "~", 1},
        {"\xB1\xB2", "\xEF\xBD\xB1", 3},
        {"\x81\x91", "\xEF\xBF\xA0", 3},
        {"\x81\x5C", "\xE2\x80\x95", 3},
        {"\xF0\x40", "\xF0\xA0\x82\x89", 4},
        {"\x86\x63", "", 0},                    // a sequence of two code points
        {"\x82", "", 0},                        // lead byte alone
    };
    for (const Case &c : cases) {
        EXPECT_EQ(sjis2unicode(c.in), c.out);
        EXPECT_EQ(unicode_len, c.len);
    }
}

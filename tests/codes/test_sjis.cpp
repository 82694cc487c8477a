// Tests of the Shift-JIS character model: byte classes, character positions, the
// byte-class array, the word model, byte search, collation and the copy routines.
#include "codes/sjis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "support/sjis_samples.h"

namespace {

TEST(SjisBytes, ClassBoundaries)
{
    struct Case {
        int byte;
        bool lead, trail, kana;
    };
    const Case cases[] = {
        {0x00, false, false, false}, {0x3F, false, false, false}, {0x40, false, true, false},
        {0x7E, false, true, false},  {0x7F, false, false, false}, {0x80, false, true, false},
        {0x81, true, true, false},   {0x9F, true, true, false},   {0xA0, false, true, false},
        {0xA1, false, true, true},   {0xDF, false, true, true},   {0xE0, true, true, false},
        {0xFC, true, true, false},   {0xFD, false, false, false}, {0xFF, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.byte);
        EXPECT_EQ(is_lead_byte(static_cast<unsigned char>(c.byte)), c.lead);
        EXPECT_EQ(is_trail_byte(static_cast<unsigned char>(c.byte)), c.trail);
        EXPECT_EQ(is_kana_byte(static_cast<unsigned char>(c.byte)), c.kana);
    }
    // A plain (possibly signed) char converts to the right byte value.
    EXPECT_TRUE(is_lead_byte('\x82'));
    EXPECT_TRUE(is_kana_byte('\xB1'));
}

TEST(SjisBytes, FullWidthSpaceAndControlNames)
{
    EXPECT_EQ(std::string(k_sp), "\x81\x40");
    EXPECT_TRUE(is_dbl_char(k_sp));
    EXPECT_EQ(is_word_char(k_sp), 0);

    struct Case {
        int byte;
        const char *name;
    };
    const Case cases[] = {{0x00, "NULL"}, {0x07, "BEL"}, {0x08, "BS"},  {0x09, "HT"},  {0x0A, "LF"},
                          {0x0D, "CR"},   {0x17, "STB"}, {0x1B, "ESC"}, {0x1E, "VS"},  {0x1F, "US"}};
    for (const Case &c : cases)
        EXPECT_STREQ(cod_mean.at(c.byte), c.name) << c.byte;
    for (const char *name : cod_mean)
        EXPECT_NE(name, nullptr);
}

// ---- Character positions ----

struct PosCase {
    const char *text;
    int pos;
    int kanji;    // is_Kanji
    int char_top; // is_char_top
};

TEST(SjisPosition, IsKanjiAndIsCharTop)
{
    const PosCase cases[] = {
        // a, then a double-byte character
        {"a" A_HIRA, 0, 0, 1},
        {"a" A_HIRA, 1, 1, 1},
        {"a" A_HIRA, 2, -1, 0},
        {"a" A_HIRA, 3, 0, 1},  // the end of the string is a character boundary
        {"a" A_HIRA, 4, 0, -1}, // past the end
        {"a" A_HIRA, 5, 0, -1},
        {"a" A_HIRA, -1, 0, -1},
        // lead byte followed by a space: two single-byte characters
        {"\x81 ", 0, 0, 1},
        {"\x81 ", 1, 0, 1},
        // lead byte followed by 0x7F (no trail byte)
        {"\x82\x7F", 1, 0, 1},
        // lead byte at the end of the string
        {"ab\x88", 2, 0, 1},
        {"ab\x88", 3, 0, 1},
        // a lead-valued byte as trail: 82 82 | 82 A0 -- only a walk from the start tells
        {"\x82\x82" A_HIRA, 1, -1, 0},
        {"\x82\x82" A_HIRA, 2, 1, 1},
        {"\x82\x82" A_HIRA, 3, -1, 0},
        // half-width katakana are single bytes; a kana byte can still be a trail byte
        {HK_A A_HIRA, 0, 0, 1},
        {HK_A "\x82" HK_A, 1, 1, 1},
        {HK_A "\x82" HK_A, 2, -1, 0},
        // other high bytes are single
        {"\xFD\x40", 1, 0, 1},
        {"\x80\x40", 1, 0, 1},
        {KAN JI, 2, 1, 1},
        {KAN JI, 3, -1, 0},
    };
    for (const PosCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "text " << testing::PrintToString(std::string(c.text)) << " pos "
                                        << c.pos);
        EXPECT_EQ(is_Kanji(c.text, c.pos), c.kanji);
        EXPECT_EQ(is_char_top(c.text, c.pos), c.char_top);
        EXPECT_EQ(is_Kanji(std::string_view(c.text), c.pos), c.kanji);
        EXPECT_EQ(is_char_top(std::string_view(c.text), c.pos), c.char_top);
    }
}

TEST(SjisPosition, ViewEndCutsALeadByteOff)
{
    // The view stops after the lead byte, so no double-byte character starts there.
    const std::string_view cut(A_HIRA "x", 1);
    EXPECT_EQ(is_Kanji(cut, 0), 0);
    EXPECT_EQ(is_char_top(cut, 1), 1);
    EXPECT_EQ(is_char_top(cut, 2), -1);
}

// ---- Byte-class array ----

TEST(SjisKflag, FillsClassesAndRespectsBudget)
{
    struct Case {
        const char *text;
        int n;
        int result;
        std::vector<int> flags; // the bytes written, the terminating 0 included
    };
    const Case cases[] = {
        {"a" A_HIRA "b", 10, 0, {0, 1, 2, 0, 0}},
        {"", 3, 0, {0}},
        {"\x81 ", 10, 0, {0, 0, 0}},         // lead without trail: two singles
        {"ab\x88", 10, 0, {0, 0, 0, 0}},     // lead at the end: single
        {"\x82\x82" A_HIRA, 10, 0, {1, 2, 1, 2, 0}},
        {"abc", 5, 0, {0, 0, 0, 0}},         // budget 3: exactly enough
        {"abc", 4, -1, {0, 0, 0}},           // budget 2: cut short, still terminated
        {"abc", 3, -1, {0, 0}},              // budget 1
        {"a" A_HIRA "b", 4, -1, {0, 1, 2, 0}}, // the last double-byte character overdraws the budget
        {A_HIRA, 3, 0, {1, 2, 0}},           // budget 1 still takes a whole character
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << testing::PrintToString(std::string(c.text)) << " n " << c.n);
        // Exactly n bytes, so that the sanitizer build catches any write beyond them.
        std::vector<char> flag(static_cast<std::size_t>(c.n), '\x55');
        ASSERT_EQ(set_kflag(c.text, flag.data(), c.n), c.result);
        for (std::size_t i = 0; i < flag.size(); ++i) {
            const int want = i < c.flags.size() ? c.flags[i] : 0x55;
            EXPECT_EQ(flag[i], want) << "index " << i;
        }
    }
}

TEST(SjisKflag, TooSmallWritesNothing)
{
    for (int n : {-5, 0, 1, 2}) {
        char flag[4] = {'\x55', '\x55', '\x55', '\x55'};
        EXPECT_EQ(set_kflag("abc", flag, n), -1) << n;
        EXPECT_EQ(std::string(flag, 4), "\x55\x55\x55\x55") << n;
    }
}

// ---- Stepping back ----

TEST(SjisGetBack, WalksBackByCharacters)
{
    // a | 82 A0 | 82 82 | 82 A0 | b
    const char text[] = "a" A_HIRA "\x82\x82" A_HIRA "b";
    char flag[16];
    ASSERT_EQ(set_kflag(text, flag, sizeof flag), 0);

    const int expected[] = {7, 5, 3, 1, 0};
    const char *p = text + std::strlen(text);
    for (int want : expected) {
        p = getBack(text, flag, p);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p - text, want);
    }
    EXPECT_EQ(getBack(text, flag, p), nullptr);
}

TEST(SjisGetBack, FromInsideDoubleByteAndEdges)
{
    const char text[] = "a" A_HIRA "\x82\x82" A_HIRA "b";
    char flag[16];
    ASSERT_EQ(set_kflag(text, flag, sizeof flag), 0);
    struct Case {
        int from;
        int to; // -1: null
    };
    const Case cases[] = {
        {6, 5}, // from the second byte: back to the start of that character
        {5, 3}, // from a character start: the previous double-byte character
        {4, 3},
        {2, 1},
        {1, 0},
        {0, -1}, // at the start
    };
    for (const Case &c : cases) {
        const char *r = getBack(text, flag, text + c.from);
        EXPECT_EQ(r ? r - text : -1, c.to) << c.from;
    }
    // An array that claims a second byte at the start must not lead before the string.
    const char bad_flag[] = {2, 0};
    EXPECT_EQ(getBack(text, bad_flag, text + 1), nullptr);
    EXPECT_EQ(getBack(text, flag, text - 0), nullptr);
}

// ---- Word model ----

TEST(SjisWord, IsWordChar)
{
    struct Case {
        const char *text;
        int word;
    };
    const Case cases[] = {
        {"a", 1}, {"Z", 1}, {"0", 1}, {"9", 1}, {"_", 1}, {"\x08", 1},
        {" ", 0}, {"-", 0}, {"\\", 0}, {"\x07", 0}, {"\t", 0}, {"", 0}, {"\x7F", 0},
        {"\x80", 0}, {"\xA0", 0}, {"\xFD", 0},
        {HK_A, 0}, {"\xDF", 0},          // half-width katakana
        {"\x82 ", 0}, {"\x82", 0},       // lead byte without trail byte
        {CHOON, 1}, {TOUTEN, 0}, {KUTEN, 0}, {"\x81\x40", 0}, {"\x81\xFC", 0},
        {A_HIRA, 1}, {KAN, 1}, {KATA_A, 1},
        {"\x82\x60", 1},                 // full-width A
        {"\x83\x9F", 1},                 // Greek
        {"\x84\x40", 1},                 // Cyrillic
        {"\x84\x9E", 1}, {"\x84\x9F", 0}, {"\x84\xBE", 0}, {"\x84\xBF", 1}, // box drawing
        {"\x87\x40", 0}, {"\x87\x53", 0}, {"\x87\x54", 1},                  // circled numbers
        {"\x87\x5E", 1}, {"\x87\x5F", 0}, {"\x87\x9C", 0}, {"\x87\x9D", 1},
        {"\xEE\xF8", 1}, {"\xEE\xF9", 0}, {"\xEE\xFC", 0},
        {"\xFA\x53", 1}, {"\xFA\x54", 0}, {"\xFA\x5B", 0}, {"\xFA\x5C", 1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(is_word_char(c.text), c.word) << testing::PrintToString(std::string(c.text));
        EXPECT_EQ(is_word_char(std::string_view(c.text)), c.word);
    }
}

TEST(SjisWord, WordStartAndEnd)
{
    struct Case {
        const char *text;
        int from;
        int sta; // word_sta_pos, -1 for none
        int end; // word_end_pos
    };
    const Case cases[] = {
        {"abc def", 0, 0, 2},
        {"abc def", 3, 4, 3},
        {"abc def", 5, 5, 6},
        {"  x", 0, 2, 0},
        {"   ", 0, -1, 0},
        {"", 0, -1, 0},
        // the comma's trail byte is 'A': stepping by characters must not stop on it
        {TOUTEN " x", 0, 3, 0},
        {HK_A "\xB2z", 0, 2, 0},
        {"-" CHOON, 0, 1, 0},
        // kanji and ASCII make one run; the run ends at a separator
        {KAN JI "abc def", 0, 0, 6},
        {"ab" HK_A "c", 0, 0, 1},
        {"ab" TOUTEN "c", 0, 0, 1},
        {A_HIRA CHOON KUTEN, 0, 0, 2},
        {"ab\x08" A_HIRA " ", 0, 0, 3},   // filler before a wrapped character
        {"x\x82", 0, 0, 0},               // lead byte at the end is no word character
        {"abc" A_HIRA, 0, 0, 3},
        {"\x82 a", 0, 2, 0},              // lead byte before a space: both single
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << testing::PrintToString(std::string(c.text)) << " from " << c.from);
        EXPECT_EQ(word_sta_pos(std::string_view(c.text), c.from), c.sta);
        EXPECT_EQ(word_end_pos(std::string_view(c.text), c.from), c.end);
    }
}

TEST(SjisWord, LeadingBlanksAndOutOfRange)
{
    const char line[] = "  ab";
    const int p = word_sta_pos(line, 0);
    ASSERT_EQ(p, 2);
    EXPECT_EQ(word_end_pos(line, p), 3);
    EXPECT_EQ(word_sta_pos(std::string_view(line), -1), -1);
    EXPECT_EQ(word_end_pos(std::string_view(line), 5), -1);
    EXPECT_EQ(word_end_pos(std::string_view(line), 4), 4);
}

TEST(SjisWord, Issep2)
{
    struct Case {
        const char *text;
        int sep;
    };
    const Case cases[] = {
        {"a", 0}, {"_", 0}, {"9", 0}, {"\x08\x08", 0}, {"\x08" "a", 0},
        {" ", 1}, {"-", 1}, {"", 1}, {"\x08", 1}, {"\x7F", 1}, {"\x80", 1}, {"\x82 ", 1}, {"\x82", 1},
        {HK_A, 1}, {"\x08" HK_A, 1},
        {A_HIRA, 2}, {TOUTEN, 2}, {"\x81\x40", 2}, {"\x08" KAN, 2},
        {"\x08\x08" KAN, 0}, // only one leading filler is skipped
    };
    for (const Case &c : cases) {
        EXPECT_EQ(issep2(c.text), c.sep) << testing::PrintToString(std::string(c.text));
        EXPECT_EQ(issep2(std::string_view(c.text)), c.sep);
    }
}

// ---- Byte search ----

TEST(SjisSearch, StrchrAndStrrchr)
{
    struct Case {
        const char *text;
        int byte;
        int first; // -1: null
        int last;
    };
    const Case cases[] = {
        {"a.b.c", '.', 1, 3},
        {"abc", 'z', -1, -1},
        {"", 'a', -1, -1},
        {"\x81 x", ' ', -1, -1},                // lenient: the lead byte takes the space
        {KATA_SO "\\", '\\', 2, 2},             // trail byte equal to '\' is skipped
        {KATA_SO, '\\', -1, -1},
        {TOUTEN "A" TOUTEN, 'A', 2, 2},
        {A_HIRA, 0xA0, -1, -1},
        {"\x82", 0x82, 0, 0},                   // lead byte at the end stands alone
        {"\x88\x9F\x9F", 0x9F, 2, 2},
        {HK_A HK_A, 0xB1, 0, 1},                // half-width katakana are single bytes
        {"\x82\x7F", 0x7F, -1, -1},             // lenient rule pairs any non-NUL byte
        {A_HIRA "x" A_HIRA "x", 'x', 2, 5},
        {"\xFD" "a", 'a', 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << testing::PrintToString(std::string(c.text)) << " byte " << c.byte);
        EXPECT_EQ(Strchr(std::string_view(c.text), c.byte), c.first);
        EXPECT_EQ(Strrchr(std::string_view(c.text), c.byte), c.last);
    }
    // A byte given as a (signed) char is found all the same.
    char name[] = "ab" HK_A;
    EXPECT_EQ(Strchr(name, '\xB1'), 2);
    name[Strrchr(name, 'b')] = 'B';
    EXPECT_STREQ(name, "aB" HK_A);
}

// ---- Collation ----

TEST(SjisCollate, StrCmpOrder)
{
    struct Case {
        const char *a;
        const char *b;
        int result;
    };
    const Case cases[] = {
        {"A\\b", "A.b", -1},        // backslash sorts first
        {"\\", " ", -1},
        {"a\\", "a!", -1},
        {"abc", "ABC", 0},
        {"ab", "abc", -1},
        {"", "", 0},
        {"", "a", -1},
        {"B", "a", 1},              // case-folded before comparing
        {"_", "A", -1},             // '_' < 'a', although '_' > 'A' raw
        {"[", "b", -1},
        {"zzz", HK_A, -1},          // ASCII before half-width katakana
        {"~", "\xA1", -1},
        {"\xDF", "\x81\x40", -1},   // half-width katakana before double-byte
        {"\xDF", "\x80", -1},
        {"\xA0", "\xA1", 1},        // 0xA0 is no katakana
        {"z", "\x80", -1},
        {A_HIRA, I_HIRA, -1},       // double-byte in code order
        {KAN, A_HIRA, 1},
        {"\xFD", "\x81\x40", 1},
        {KATA_A, "\x83\x61", -1},   // trail bytes compare raw: 'A' is not folded to 'a'
        {"\x83\x61", KATA_A, 1},
        {"\x82", A_HIRA, -1},       // a lone lead byte before the whole character
        {"abc" A_HIRA, "ABC" A_HIRA, 0},
        {A_HIRA "B", A_HIRA "a", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << testing::PrintToString(std::string(c.a)) << " vs "
                                        << testing::PrintToString(std::string(c.b)));
        EXPECT_EQ(StrCmp(c.a, c.b), c.result);
        EXPECT_EQ(StrCmp(c.b, c.a), -c.result);
        EXPECT_EQ(StrnCmp(c.a, c.b, -1), c.result);
        EXPECT_EQ(StrCmp(std::string_view(c.a), std::string_view(c.b)), c.result);
    }
}

TEST(SjisCollate, StrnCmpLimit)
{
    struct Case {
        const char *a;
        const char *b;
        int n;
        int result;
    };
    const Case cases[] = {
        {"abc", "abd", 2, 0},
        {"abc", "abd", 3, -1},
        {"abc", "abcd", 3, 0},
        {"abc", "abcd", 4, -1},
        {"x", "y", 0, 0},
        {"abc", "abd", -1, -1},
        {A_HIRA, I_HIRA, 1, 0},      // the lead byte uses up the limit
        {A_HIRA, I_HIRA, 2, -1},
        {"a" A_HIRA, "a" I_HIRA, 2, 0},
        {"ABx", "aby", 2, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << testing::PrintToString(std::string(c.a)) << " vs "
                                        << testing::PrintToString(std::string(c.b)) << " n " << c.n);
        EXPECT_EQ(StrnCmp(c.a, c.b, c.n), c.result);
        EXPECT_EQ(StrnCmp(c.b, c.a, c.n), -c.result);
        EXPECT_EQ(StrnCmp(std::string_view(c.a), std::string_view(c.b), c.n), c.result);
    }
}

TEST(SjisCollate, StrCmp2SeparatorBeforeTrailingRun)
{
    struct Case {
        const char *a;
        const char *b;
        int result;
    };
    const Case cases[] = {
        {"a.c", "a-b.c", -1},     // the dot before the extension is lowest
        {"a.b.c", "a.b-c", -1},   // only the last dot is changed
        {"x.a_b", "x-a_b", 1},    // '_' ends the walk: no separator, '.' > '-'
        {"abc.", "abc-", -1},     // an empty trailing run still finds the separator
        {"a.TXT", "A.txt", 0},
        {"ab", "a.b", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " vs " << c.b);
        EXPECT_EQ(StrCmp2(c.a, c.b, '.'), c.result);
        EXPECT_EQ(StrCmp2(c.b, c.a, '.'), -c.result);
    }
    EXPECT_EQ(StrCmp("a.c", "a-b.c"), 1); // without the separator rule
    EXPECT_EQ(StrCmp2("a_c", "a-b_c", '_'), -1);

    char a[] = "name.c", b[] = "name-x.c";
    EXPECT_EQ(StrCmp2(a, b, '.'), -1);
    EXPECT_STREQ(a, "name.c"); // the strings are left as they were
    EXPECT_STREQ(b, "name-x.c");
}

TEST(SjisCollate, FileNameOrder)
{
    struct Case {
        const char *a;
        const char *b;
        int n;
        int result;
    };
    const Case cases[] = {
        {"a.c", "a-b.c", -1, -1},
        {"readme", "readme.txt", -1, -1},
        {"a.txt", "A.TXT", -1, 0},
        {"a.b.c", "a.b-c", -1, 1},           // stems "a.b" and "a": the last dot of each
        {"x.a_b", "x-a_b", -1, -1},          // unlike StrCmp2, any last dot counts
        {A_HIRA ".c", A_HIRA "-b.c", -1, -1},
        {"\x81.c", "\x81-b.c", -1, 1},       // lenient: the lead byte takes the dot, no file dot there
        {"a.c", "a-b.c", 1, 0},
        {"a.c", "a-b.c", 2, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << testing::PrintToString(std::string(c.a)) << " vs "
                                        << testing::PrintToString(std::string(c.b)) << " n " << c.n);
        EXPECT_EQ(StrnCmpFile(c.a, c.b, c.n), c.result);
        EXPECT_EQ(StrnCmpFile(c.b, c.a, c.n), -c.result);
        if (c.n < 0) {
            EXPECT_EQ(StrCmpFile(c.a, c.b), c.result);
            EXPECT_EQ(fileCmp(c.a, c.b), c.result);
            EXPECT_EQ(fileCmp(std::string(c.a), std::string(c.b)), c.result);
        }
    }
}

// ---- Lower-casing and copying ----

TEST(SjisLower, ToLower)
{
    struct Case {
        const char *in;
        const char *out;
    };
    const Case cases[] = {
        {"ABC xyz 09", "abc xyz 09"},
        {KATA_A "Z", KATA_A "z"},    // the trail byte 'A' stays
        {TOUTEN "A", TOUTEN "a"},
        {HK_A "A", HK_A "a"},        // half-width katakana is single
        {"\x80" "A", "\x80" "A"},    // any high byte but katakana takes the next byte
        {"\xFD" "AB", "\xFD" "Ab"},
        {"A\x82", "a\x82"},          // lead byte at the end
        {"", ""},
    };
    for (const Case &c : cases) {
        std::string buf = c.in;
        EXPECT_EQ(to_lower(buf), c.out) << testing::PrintToString(std::string(c.in));
    }
}

TEST(SjisCopy, BcopyAndBakmov)
{
    // Destination first, as the editor's callers write it, even with a writable
    // source and a size_t count (where the C library's bcopy takes source first).
    char dst[8] = "-------";
    char src[8] = "abcdefg";
    bcopy(dst, src, std::strlen("abc"));
    EXPECT_STREQ(dst, "abc----");
    EXPECT_STREQ(src, "abcdefg");

    unsigned char udst[4] = {1, 2, 3, 4};
    const unsigned char usrc[4] = {9, 8, 7, 6};
    bcopy(udst, usrc, 2);
    EXPECT_EQ(udst[0], 9);
    EXPECT_EQ(udst[1], 8);
    EXPECT_EQ(udst[2], 3);

    for (int n : {0, -1}) {
        char d[4] = "xyz";
        bcopy(d, "abc", n);
        EXPECT_STREQ(d, "xyz");
        bakmov("abc", d, n);
        EXPECT_STREQ(d, "xyz");
    }

    char up[] = "abcdef";
    bakmov(up, up + 2, 4); // move up over itself
    EXPECT_STREQ(up, "ababcd");

    char down[] = "abcdef";
    bcopy(down, down + 2, 4); // move down over itself
    EXPECT_STREQ(down, "cdefef");
}

} // namespace

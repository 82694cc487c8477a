// Character set of the terminal: the decision from the locale, text for the
// streams, typed UTF-8 characters as Shift-JIS key codes, the Windows forms of the
// extension kanji, and whole strings to and from the locale.
#include "host/charset.h"

#include "codes/unicode.h"
#include "host/cp932_samples.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Sets the locale variables for one test and puts the old values back after it.
class CharsetLocale : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char *v : vars) {
            const char *old = std::getenv(v);
            saved.push_back(old ? std::optional<std::string>(old) : std::nullopt);
            unsetenv(v);
        }
    }
    void TearDown() override
    {
        for (std::size_t i = 0; i < vars.size(); i++) {
            if (saved[i])
                setenv(vars[i], saved[i]->c_str(), 1);
            else
                unsetenv(vars[i]);
        }
        term_force_utf8(-1);
    }
    // Decides again with the given variable set.
    bool utf8_with(const char *var, const char *value)
    {
        setenv(var, value, 1);
        term_force_utf8(-1);
        return term_is_utf8();
    }
    std::vector<const char *> vars{"LC_ALL", "LC_CTYPE", "LANG"};
    std::vector<std::optional<std::string>> saved;
};

// Runs the stream conversion with the terminal forced to one character set.
std::string text_for(int utf8, const std::string &s)
{
    term_force_utf8(utf8);
    std::string out = term_text(s);
    term_force_utf8(-1);
    return out;
}

// The two bytes of a double-byte code.
std::string sj2(std::uint32_t code)
{
    return {char(code >> 8), char(code & 0xFF)};
}

bool in_ext_ranges(std::uint32_t code)
{
    return (code >= 0xED40 && code <= 0xEEFC) || (code >= 0xFA40 && code <= 0xFC4B);
}

// The whole-string conversions with the terminal forced to one character set.
struct Conv {
    int rc;
    std::string out;
};
Conv to_locale(int utf8, std::string_view s)
{
    term_force_utf8(utf8);
    Conv c;
    c.rc = sjis_to_locale(s, c.out);
    term_force_utf8(-1);
    return c;
}
Conv from_locale(int utf8, std::string_view s)
{
    term_force_utf8(utf8);
    Conv c;
    c.rc = locale_to_sjis(s, c.out);
    term_force_utf8(-1);
    return c;
}

} // namespace

TEST(Charset, CodesetNames)
{
    for (const char *name : {"SHIFT_JIS", "Shift_JIS", "shift-jis", "SJIS", "sjis", "CP932",
                             "WINDOWS-31J", "windows-31j", "SHIFT_JISX0213"})
        EXPECT_TRUE(codeset_is_sjis(name)) << name;
    for (const char *name : {"UTF-8", "utf8", "ANSI_X3.4-1968", "EUC-JP", "ISO-8859-1", "",
                             "SJIS2", "CP9320"})
        EXPECT_FALSE(codeset_is_sjis(name)) << name;
}

TEST_F(CharsetLocale, DecidedFromTheLocale)
{
    std::string before = std::setlocale(LC_CTYPE, nullptr);
    EXPECT_TRUE(utf8_with("LC_ALL", "C"));
    EXPECT_TRUE(utf8_with("LC_ALL", "POSIX"));
    EXPECT_TRUE(utf8_with("LC_ALL", "C.UTF-8"));
    // Shift-JIS locales are judged by their name when not installed here.
    EXPECT_FALSE(utf8_with("LC_ALL", "ja_JP.SJIS"));
    EXPECT_FALSE(utf8_with("LC_ALL", "ja_JP.WINDOWS-31J@euro"));
    unsetenv("LC_ALL");
    EXPECT_FALSE(utf8_with("LANG", "ja_JP.CP932"));
    EXPECT_TRUE(utf8_with("LC_CTYPE", "ja_JP.UTF-8"));   // LC_CTYPE comes before LANG
    EXPECT_TRUE(utf8_with("LC_CTYPE", "ja_JP.eucJP"));
    // The program's own locale is left alone.
    EXPECT_EQ(before, std::setlocale(LC_CTYPE, nullptr));
}

TEST_F(CharsetLocale, DecidedOnceAndForcedByTests)
{
    EXPECT_FALSE(utf8_with("LC_ALL", "ja_JP.SJIS"));
    setenv("LC_ALL", "C", 1);
    EXPECT_FALSE(term_is_utf8());           // kept until decided again
    term_force_utf8(1);
    EXPECT_TRUE(term_is_utf8());
    term_force_utf8(0);
    EXPECT_FALSE(term_is_utf8());
    term_force_utf8(-1);
    EXPECT_TRUE(term_is_utf8());
}

TEST(Charset, TextForAUtf8Terminal)
{
    const std::pair<std::string, std::string> cases[] = {
        {"a\x82\xA0\xB1", "a\xE3\x81\x82\xEF\xBD\xB1"},
        {"C:\\dir\\", "C:\\dir\\"},
        {"\x81\x5C\x87\x94", "\xE2\x80\x95\xE2\x88\x91"},
        {"\x82\xF5z", "??z"},                   // no single code point
        {"x\x82", "x?"},                        // lead byte at the end
        {"\x82\n", "?\n"},                      // lead byte before a control byte
        {"\x80\xA0\xFD\xFF", "????"},
        {"\"name\x0C: not found ", "\"name\": not found "},
        {"\"long name\x0B: error", "\"long name\": error"},
        {"\x1B[2J\r\x07\x7F", "^[[2J^M^G^?"},
        {std::string("a\0b", 3), "a^@b"},
        {"tab\tline\n", "tab\tline\n"},
    };
    for (const auto &[in, want] : cases)
        EXPECT_EQ(text_for(1, in), want) << in;
}

TEST(Charset, TextForAShiftJisTerminal)
{
    const std::pair<std::string, std::string> cases[] = {
        {"a\x82\xA0\xB1", "a\x82\xA0\xB1"},
        {"\x82\xF5\x88\x5C", "\x82\xF5\x88\x5C"},   // bytes pass through
        {"x\x82", "x?"},
        {"\x82\x1B[m", "?^[[m"},                // a lead byte never swallows ESC
        {"\x80\xA0\xFD", "???"},
        {"\"name\x0C ", "\"name\" "},
        {"\x1B", "^["},
    };
    for (const auto &[in, want] : cases)
        EXPECT_EQ(text_for(0, in), want) << in;
}

TEST(Charset, TypedCharacterToKeyCode)
{
    const std::pair<std::string, int> cases[] = {
        {"a", 'a'},
        {"\xE3\x81\x82", 0x82A0},
        {"\xEF\xBD\xB1", 0xB1},
        {"\xC2\xA5", 0x5C},
        {"\xE2\x80\x95", 0x815C},
        {"\xF0\xA0\x82\x89", 0xF040},
        {"\xEF\xBB\xBF", -1},                   // no Shift-JIS form
        {"\xF0\x9F\x98\x80", -1},
        {"\xE3\x81", -1},                       // cut short
        {"", -1},
    };
    for (const auto &[in, want] : cases)
        EXPECT_EQ(term_key(in), want) << in;
}

// ---- The Windows forms of the extension kanji ----

// Every code of 0xED40-0xEEFC and 0xFA40-0xFC4B shows as Python's cp932 decodes it
// (the two cells it leaves empty keep the Unicode tables' form). Typed, that
// character gives the code Windows gives it: the IBM code (0xFA40-0xFC4B) of the
// character, or, where the code page places it outside the two ranges, the code the
// Unicode tables give it, as before. Whatever is typed shows the character again.
TEST(TermCp932, EveryCodeOfTheTwoRanges)
{
    std::map<std::string_view, std::uint32_t> ibm;     // character -> its IBM code
    for (const Cp932Sample &s : cp932_samples)
        if (s.sjis >= 0xFA40 && !s.utf8.empty())
            ibm.emplace(s.utf8, s.sjis);
    int shown = 0, typed_same = 0;
    for (const Cp932Sample &s : cp932_samples) {
        SCOPED_TRACE(testing::Message() << std::hex << s.sjis);
        std::string u = term_utf8(sj2(s.sjis));
        if (s.utf8.empty()) {
            EXPECT_EQ(u, sjis2unicode(sj2(s.sjis)));
            EXPECT_FALSE(u.empty());
            continue;
        }
        ASSERT_EQ(u, s.utf8);
        shown++;
        int k = term_key(u);
        if (in_ext_ranges(s.encoded)) {
            ASSERT_EQ(k, int(ibm.at(s.utf8)));
        } else {
            ASSERT_EQ(k, int(unicode2sjis(u)));      // as the Unicode tables give it
            ASSERT_FALSE(in_ext_ranges(std::uint32_t(k)));
        }
        ASSERT_EQ(term_utf8(sj2(std::uint32_t(k))), u);
        typed_same += k == int(s.sjis);
    }
    EXPECT_EQ(shown, 762);
    EXPECT_EQ(typed_same, 373);      // the IBM codes, less those placed outside the ranges
}

// Every other code shows and types as the Unicode tables have it.
TEST(TermCp932, EveryOtherCodeAsBefore)
{
    for (unsigned b = 0; b < 0x100; b++) {
        std::string one(1, char(b));
        if (b < 0x80 || (b >= 0xA1 && b <= 0xDF)) {
            EXPECT_EQ(term_utf8(one), sjis2unicode(one)) << b;
            continue;
        }
        EXPECT_EQ(term_utf8(one), "") << b;     // a lead byte alone, or no character
        for (unsigned t = 0x40; t <= 0xFC; t++) {
            std::uint32_t code = b << 8 | t;
            if (!in_ext_ranges(code) || code == 0xEEED || code == 0xEEEE) {
                ASSERT_EQ(term_utf8(sj2(code)), sjis2unicode(sj2(code))) << std::hex << code;
            }
        }
    }
    std::map<std::uint32_t, bool> windows;   // code points typed as Windows types them
    for (const UniPair &p : cp932Tbl)
        windows[p.code] = true;
    int refused = 0;
    for (const UniPair &p : unicodeTbl) {
        if (p.code < 0x80 || windows.count(p.code) != 0)
            continue;                        // ASCII stands for itself
        std::string u;
        put_utf8(u, p.code);
        bool other = p.sjis > 0xFF && in_ext_ranges(p.sjis) && p.sjis != 0xEEED && p.sjis != 0xEEEE;
        ASSERT_EQ(term_key(u), other ? -1 : int(p.sjis)) << std::hex << p.code;
        refused += other;
    }
    // The Shift_JIS-2004 characters of those codes that the code page shows
    // otherwise and has no code for: the bell, never a code showing another one.
    EXPECT_GT(refused, 0);
}

TEST(TermCp932, NamedCharacters)
{
    struct Case {
        std::uint32_t sjis;
        const char *shown;
        const char *file;       // the form in UTF-8 files, unchanged
    } cases[] = {
        {0xFBFC, "髙", "騠"}, {0xFAB1, "﨑", "郫"}, {0xFA40, "ⅰ", "豗"}, {0xED40, "纊", "硃"},
        {0xEEEF, "ⅰ", "鄯"}, {0xEEF9, "￢", "醼"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(term_utf8(sj2(c.sjis)), c.shown) << std::hex << c.sjis;
        std::string file;
        EXPECT_EQ(sjtouni(sj2(c.sjis), file), 0);
        EXPECT_EQ(file, c.file) << std::hex << c.sjis;
    }
    const std::pair<const char *, int> typed[] = {
        {"髙", 0xFBFC}, {"﨑", 0xFAB1}, {"ⅰ", 0xFA40}, {"纊", 0xFA5C}, {"橋", 0x8BB4},
        {"〜", 0x8160}, {"～", 0x8160},       // both forms of the wave dash
        {"￢", 0x81CA}, {"∵", 0x879A}, {"Ⅰ", 0x8754}, {"㈱", 0x878A},
        {"硃", -1},                           // 0xED40 shows 纊 here
    };
    for (const auto &[u, code] : typed)
        EXPECT_EQ(term_key(u), code) << u;
    // The UTF-8 file conversion keeps the Unicode tables: no code for 髙.
    std::string out;
    EXPECT_EQ(unitosj("髙", out), -1);
}

TEST(TermCp932, StreamText)
{
    EXPECT_EQ(text_for(1, "x\xFB\xFC\x8B\xB4: \xFA\xB1"), "x髙橋: 﨑");
    EXPECT_EQ(text_for(0, "\xFB\xFC"), "\xFB\xFC");
}

// ---- Whole strings to and from the locale ----

TEST(LocaleText, BothWaysOnAUtf8Terminal)
{
    const std::pair<std::string, std::string> cases[] = {
        {"plain.txt", "plain.txt"},
        {"\xFB\xFC\x8B\xB4.txt", "髙橋.txt"},
        {"\xFA\x5C\xFA\xB1\xFA\x40\xFA\x41", "纊﨑ⅰⅱ"},
        {"\xB1\xB2 \x82\xA0/\x8A\xBF", "ｱｲ あ/漢"},
        {"a\\b\tc\r\n", "a\\b\tc\r\n"},
        {"", ""},
    };
    for (const auto &[sj, u] : cases) {
        Conv c = to_locale(1, sj);
        EXPECT_EQ(c.rc, 0) << u;
        EXPECT_EQ(c.out, u);
        c = from_locale(1, u);
        EXPECT_EQ(c.rc, 0) << u;
        EXPECT_EQ(c.out, sj);
    }
    // A NEC-selected code goes out as its character, which comes back as the IBM
    // code, as on Windows: the name on disk is the same.
    EXPECT_EQ(to_locale(1, "\xED\x40").out, "纊");
    // A second form comes in but goes out as the first.
    EXPECT_EQ(from_locale(1, "〜").out, "\x81\x60");
    EXPECT_EQ(to_locale(1, "\x81\x60").out, "～");
    EXPECT_EQ(from_locale(1, "¥").out, "\\");
}

TEST(LocaleText, WhatHasNoForm)
{
    struct Case {
        bool to;                // Shift-JIS to the locale, or back
        std::string in, done;   // done: what came before the failure
    } cases[] = {
        {true, "a\x82\xF5", "a"},              // no single code point
        {true, "ab\x82", "ab"},                 // lead byte at the end
        {true, "\x82 x", ""},                   // lead byte without a trail byte
        {true, "x\x80", "x"},
        {true, "\xFD\x40", ""},
        {false, "a\xEF\xBB\xBF", "a"},          // U+FEFF has no Shift-JIS form
        {false, "\xE3\x81\x82\xE3\x81", "\x82\xA0"},   // cut short
        {false, "\xA5", ""},                     // a stray continuation byte
        {false, "\xC0\xAF", ""},                 // an overlong '/'
        {false, "\xFF", ""},
        {false, "硃", ""},                        // would show as another character
    };
    for (const Case &k : cases) {
        Conv c = k.to ? to_locale(1, k.in) : from_locale(1, k.in);
        EXPECT_EQ(c.rc, -1) << k.in;
        EXPECT_EQ(c.out, k.done) << k.in;
    }
}

TEST(LocaleText, ShiftJisLocalePassesBytes)
{
    for (std::string s : {std::string("\xFB\xFC\x8B\xB4.txt"), std::string("\x82\xF5\xFF\x80"),
                          std::string("\xE9\xAB\x99")}) {
        Conv c = to_locale(0, s);
        EXPECT_EQ(c.rc, 0);
        EXPECT_EQ(c.out, s);
        c = from_locale(0, s);
        EXPECT_EQ(c.rc, 0);
        EXPECT_EQ(c.out, s);
    }
}

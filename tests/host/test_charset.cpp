// Character set of the terminal: the decision from the locale, text for the
// streams, and typed UTF-8 characters as Shift-JIS key codes.
#include "host/charset.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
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

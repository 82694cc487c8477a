// Column expressions (every term, the quiet "!" forms of the word motions, failures and
// their messages), the typed-expression check, word-motion positions, string decoding,
// column/offset conversions and the file-name quoting helpers.
#include "command/colexpr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/regex.h"
#include "support/capture.h"
#include "support/sjis_samples.h"

namespace {

// Captures what errmsg writes (the stream form: 0x0C shown as '"', a line feed after it).
using capture::Msg;

struct ColCase {
    std::string line, expr;
    int start;
    int want;          // -1: failure
    std::string msg;   // what errmsg showed, "" for nothing
};

void run_cases(const std::vector<ColCase> &cases)
{
    for (const ColCase &c : cases) {
        Msg m;
        const int got = colm_ana(c.line, c.expr, c.start, nullptr);
        const std::string shown = m.get();
        EXPECT_EQ(got, c.want) << "line [" << c.line << "] expr " << c.expr << " from " << c.start;
        EXPECT_EQ(shown, c.msg) << "line [" << c.line << "] expr " << c.expr << " from " << c.start;
    }
}

TEST(ColmAna, CaretDollarAndSteps)
{
    run_cases({
        {"abcdef", "^", 4, 0, ""},
        {"abcdef", "$", 0, 5, ""},
        {"", "$", 0, 0, ""},
        {"ab" A_HIRA, "$", 0, 2, ""},            // first byte of the last character
        {"abcdef", "$-2", 0, 3, ""},
        {"abc", "+1", 0, 1, ""},
        {"abc", "+5", 0, 5, ""},                 // steps go on past the end, a byte each
        {"abc", "+3", 3, 4, ""},                 // from the end: the count is one less
        {"abc", "+3", 9, 4, ""},
        {"abc", "+1", 3, 2, ""},
        {"abc", "-2", 2, 0, ""},
        {"abc", "-1", 0, -1, ""},                // before the start: silent failure
        {"abc", "-3", 2, -1, ""},
        {"a" A_HIRA "b", "+2", 0, 3, ""},        // a double-byte character is one step
        {"a" A_HIRA "b", "-1", 3, 1, ""},
        {"a" A_HIRA "b", "+1-1", 0, 0, ""},
        {"x\x08" A_HIRA "y", "+2", 0, 4, ""},    // the step off the 0x08 filler does not count
        {"abc", "+0", 0, -1, ""},
        {"abc", "+1568", 0, -1, ""},
        {"abc", "x", 0, -1, ""},                 // any other character
        {"abc", "$x", 0, -1, ""},
        {"abc", "", 1, 1, ""},
        {"abc", "$ rest", 0, 2, ""},             // the expression ends at the blank
        {"abc", "^,+9", 2, 0, ""},
    });
}

TEST(ColmAna, WordTerms)
{
    run_cases({
        {"abc def ghi", "<", 1, 0, ""},
        {"abc def ghi", "<", 3, 4, ""},           // on a blank: the start of the next word
        {"abc def ghi", "<.", 1, 4, ""},          // dots move on to later words
        {"abc def ghi", "<..", 1, 8, ""},
        {"abc def ghi", ">", 1, 2, ""},
        {"abc def ghi", ">", 3, 6, ""},           // on a blank: the end of the next word
        {"abc def ghi", ">.", 0, 6, ""},
        {"abc def ghi", "<.", 9, -1, "no word \n"},
        {"abc   ", ">", 4, -1, "no word \n"},
        {"abc", "<", 3, -1, "no word \n"},        // beyond the end
        {"", "<", 0, -1, "no word \n"},
        {"x" TOUTEN A_HIRA "\x81\x5B" "b c", "<", 1, 3, ""},  // the comma separates, the long-vowel mark joins
        {"x" TOUTEN A_HIRA "\x81\x5B" "b c", ">", 3, 7, ""},
        {"ab" A_HIRA "cd", "<", 5, 0, ""},        // kana and letters form one word
        {"x\x08" A_HIRA, "<", 2, 0, ""},          // the 0x08 filler belongs to the word
    });
}

TEST(ColmAna, PatternTerms)
{
    run_cases({
        {"ab ab ab", "/ab/2", 0, 3, ""},
        {"ab ab ab", "/ab/3", 0, 6, ""},
        {"ab ab ab", "/ab/", 1, 3, ""},           // from the current position on
        {"ab ab ab", "/ab/4", 0, -1, "\"/ab/4\": unmatched \n"},
        {"ab ab ab", "/zz/", 0, -1, "\"/zz/\": unmatched \n"},
        {"ab ab ab", "/zz/+1 x", 0, -1, "\"/zz/+1\": unmatched \n"},
        {"ab ab ab", "/ab/0", 0, -1, ""},
        {"ab ab ab", "/ab", 0, -1, ""},           // not closed
        {"aaaa", "/aa/2", 0, 2, ""},              // the next match starts after the previous one's end
        {"x/y z", "/\\//", 0, 1, ""},             // an escaped slash is part of the pattern
        {"x" KATA_SO "/y", "/" KATA_SO "/", 0, 1, ""},  // a trail byte '\' escapes nothing
        {"xaybz", "/a*b/", 0, 1, ""},             // a wildcard pattern
        {"ab ab", "/ab/+1", 0, 1, ""},
        {"ab ab", "$/ab/", 0, -1, "\"/ab/\": unmatched \n"},
    });
    Regexp = 1;
    run_cases({
        {"a/b c", "/b.c/", 0, 2, ""},
        {"ab12 cd34", "/[0-9]+/2", 0, 7, ""},
        {"abc", "/[/", 0, -1, ""},                // an illegal expression fails silently
    });
}

TEST(ColmAna, QuietWordForms)
{
    run_cases({
        {"abc def", "!>+1<", 1, 4, ""},
        {"abc def", "!>+1<", 4, -1, ""},          // no word after the last one: quiet failure
        {"  abc", "!>+1<", 0, 2, ""},             // nothing behind: the position becomes 0
        {" abc", "!>+1<", 0, 1, ""},
        {"ab  cd", "!>+1<", 3, 4, ""},            // '>' looks backward from a blank
        {"abc def", "!-1><", 4, 0, ""},
        {"abc def", "!-1><", 5, 4, ""},
        {"abc def", "!-1><", 0, -1, ""},
        {"abc def", "!><", 12, 4, ""},            // beyond the end: no failure in quiet mode
        {"  x", "!<", 0, 2, ""},
        {"   ", "!<", 0, -1, ""},
        {"abc def  ", "!$><", 0, 4, ""},
        {"   ", "!$><", 0, -1, ""},                // no start-of-line rescue without "!>+1<"
        {"", "!$><", 0, -1, ""},
        {"abc", "!<", 5, 0, ""},
    });
}

TEST(ColmAna, EndPosition)
{
    std::size_t end = 99;
    EXPECT_EQ(colm_ana("abc def", "<.:9", 0, &end), 4);
    EXPECT_EQ(end, 2u);
    EXPECT_EQ(colm_ana("a b/c", "/b\\/c/ x", 0, &end), 2);
    EXPECT_EQ(end, 6u);
}

TEST(ColmAnaChk, AcceptsTypedTerms)
{
    const std::vector<std::pair<std::string, std::size_t>> ok = {
        {"<", 1}, {">..", 3}, {"^", 1}, {"$", 1}, {"$-2", 3}, {"<.>+3", 5}, {"+1567", 5}, {"-1", 2},
        {"/pat/2", 6}, {"/a\\/b/", 6}, {"/a b/ rest", 5}, {"$,5", 1}, {"^:3", 1}, {"/x/10+2", 7},
    };
    for (const auto &[e, want] : ok) {
        std::size_t end = 0;
        EXPECT_EQ(colm_ana_chk(e, &end), 0) << e;
        EXPECT_EQ(end, want) << e;
    }
    const std::vector<std::string> bad = {
        "", " <", "+0", "+1568", "+", "-x", "/abc", "/ab/0", "!<", "!>+1<", "x", "<x", "$$y", "3",
    };
    for (const std::string &e : bad) {
        std::size_t end = 0;
        EXPECT_EQ(colm_ana_chk(e, &end), -1) << e;
    }
}

TEST(WordMotion, WithinAndAcrossLines)
{
    EXPECT_EQ(fwd_word_pos("abc def", 0), 4);
    EXPECT_EQ(fwd_word_pos("abc def", 2), 4);
    EXPECT_EQ(fwd_word_pos("abc def", 4), -1);
    EXPECT_EQ(fwd_word_pos("abc def", 30), -1);
    EXPECT_EQ(fwd_word_pos("a\t\x07\x07" "b", 0), 4);   // over a TAB and its fill
    EXPECT_EQ(fwd_word_pos("  abc", 0), 2);
    EXPECT_EQ(fwd_word_pos("ab" TOUTEN "cd", 0), 4);
    EXPECT_EQ(fwd_word_first("  def"), 2);
    EXPECT_EQ(fwd_word_first("abc"), 0);
    EXPECT_EQ(fwd_word_first(""), -1);
    EXPECT_EQ(fwd_word_first(" \t\x07 "), -1);

    EXPECT_EQ(bak_word_pos("abc def", 5), 4);
    EXPECT_EQ(bak_word_pos("abc def", 4), 0);
    EXPECT_EQ(bak_word_pos("abc def", 0), -1);
    EXPECT_EQ(bak_word_pos("abc def", 20), 4);          // past the end: the last word
    EXPECT_EQ(bak_word_pos("  abc", 2), -1);
    EXPECT_EQ(bak_word_pos("a\t\x07\x07" "b", 4), 0);
    EXPECT_EQ(bak_word_last("abc def  "), 4);
    EXPECT_EQ(bak_word_last("abc"), 0);
    EXPECT_EQ(bak_word_last("   "), -1);
    EXPECT_EQ(bak_word_last(""), -1);
}

struct StrCase {
    int unesc, hex, delim;
    std::string src;
    int limit;
    std::string want;
    const char *rest; // null: null result
};

TEST(SetString, DecodesAndStops)
{
    const std::vector<StrCase> cases = {
        // The callers pass the text after the opening '/': "//" and "///".
        {0, 0, '/', "/", 256, "/", nullptr},
        {0, 0, '/', "//", 256, "/", ""},
        {1, 0, '/', "a\\/b/c", 256, "a/b", "c"},
        {0, 0, '/', "a\\/b/c", 256, "a\\/b", "c"},
        {1, 0, '/', "a\\*b\\?c\\d/", 256, "a\\*b\\?cd", ""},  // the wildcard escapes stay
        {1, 0, '/', "\\" A_HIRA "/", 256, A_HIRA, ""},
        {0, 0, '/', KATA_SO "x/", 256, KATA_SO "x", ""},      // a trail byte '\' is no escape
        {1, 1, '/', "\\x41\\x8140/", 256, "A\x81\x40", ""},
        {1, 1, '/', "\\xg1/", 256, "\x01", ""},               // a non-digit counts 0
        {0, 1, 0, "\\x4", 256, "\x40", ""},                   // the text ends inside the escape
        {1, 0, '/', "\\x41/", 256, "x41", ""},                // no hex decoding without the flag
        {0, 0, '/', "abcd/", 3, "abc", nullptr},              // the limit comes first
        {0, 0, '/', "abcd/", 4, "abcd", ""},
        {0, 1, '/', "\\x41\\x42/", 2, "AB", ""},              // an escape is one character
        {0, 0, '/', A_HIRA A_HIRA "/", 2, A_HIRA A_HIRA, ""},
        {0, 0, '/', "abc", 256, "abc", nullptr},              // no closing delimiter
        {0, 0, 0, "abc", 256, "abc", ""},
        {0, 0, 0, "abc", 2, "ab", nullptr},
        {0, 0, '/', "a\\", 256, "a\\", nullptr},
    };
    for (const StrCase &c : cases) {
        std::string dst = "junk";
        const char *r = set_string(c.unesc, c.hex, c.delim, c.src.c_str(), dst, c.limit);
        EXPECT_EQ(dst, c.want) << c.src;
        if (c.rest == nullptr)
            EXPECT_EQ(r, nullptr) << c.src;
        else
            EXPECT_STREQ(r, c.rest) << c.src;
    }
}

TEST(ColumnOffsets, DataPosAndColumns)
{
    const std::string dbl = "a" A_HIRA "b";                  // bytes a 82 A0 b
    const std::string mark = "x\x08" A_HIRA;                 // x, filler, double-byte
    const std::string tab = "\t\x07\x07" "a";
    struct {
        int end, col;
        const std::string &line;
        int want;
    } cases[] = {
        {1, 0, dbl, 0}, {0, 0, dbl, 0},
        {1, 1, dbl, 1}, {0, 1, dbl, 2},                        // a double-byte character starts there
        {1, 2, dbl, 1}, {0, 2, dbl, 2},                        // its second half
        {1, 3, dbl, 3}, {1, 5, dbl, 5},                        // past the end: a byte a column
        {1, 1, mark, 2}, {0, 1, mark, 0},                      // the filler at the column
        {1, 2, mark, 2}, {0, 2, mark, 3},
        {1, 2, tab, 2}, {1, 3, tab, 3},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ret_data_pos(c.end, c.col, c.line), c.want) << c.col << " end " << c.end;

    EXPECT_EQ(ret_data_pos2(3, tab), 1);
    EXPECT_EQ(ret_data_pos2(4, tab), 2);
    EXPECT_EQ(ret_data_pos2(2, mark), 1);
    EXPECT_EQ(ret_data_pos2(4, mark), 3);
    EXPECT_EQ(ret_data_pos2(6, mark), 5);
    EXPECT_EQ(ret_colm_pos(2, mark), 1);
    EXPECT_EQ(ret_colm_pos(4, mark), 3);
    EXPECT_EQ(ret_colm_pos(6, mark), 5);
    EXPECT_EQ(ret_colm_pos(3, tab), 3);
}

TEST(FileNames, QuoteAndUnquote)
{
    const std::pair<std::string, int> in[] = {{"\"a b\"", 0}, {"\"a b\"", 1}, {"a\"b", 1}, {"ab c", 1}, {"ab c", 0}};
    const std::string want[] = {"a b", "\"a b\"", "ab", "\"ab c\"", "ab c"};
    for (std::size_t i = 0; i < std::size(in); ++i) {
        std::string s = in[i].first;
        EXPECT_EQ(rest_file(s, in[i].second), 0);
        EXPECT_EQ(s, want[i]) << in[i].first;
    }

    const char *plain = "ab";
    const char *quoted = "\"a b\"";
    EXPECT_EQ(add_quat(plain), plain);
    EXPECT_EQ(add_quat(quoted), quoted);
    EXPECT_STREQ(add_quat("a b"), "\"a b\"");
    const std::string longname = "x " + std::string(300, 'y');
    EXPECT_EQ(std::string(add_quat(longname.c_str())), "\"" + longname.substr(0, 267) + "\"");

    EXPECT_EQ(rm_quat(plain), plain);
    const char *lone = "\"";
    const char *half = "\"ab";
    EXPECT_EQ(rm_quat(lone), lone);
    EXPECT_EQ(rm_quat(half), half);
    const char *a = rm_quat("\"a b\"");
    const char *b = rm_quat2("\"c d\"");
    EXPECT_STREQ(a, "a b");                                 // both results live at once
    EXPECT_STREQ(b, "c d");
    const std::string longq = "\"" + std::string(300, 'z') + "\"";
    EXPECT_EQ(std::string(rm_quat(longq.c_str())), std::string(269, 'z'));
}

} // namespace

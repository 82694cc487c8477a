// The search keys run as the program runs them, with scripted keys (F4 FIND_BRA,
// F5 FIND_FWD, F6 FIND_BAK, F7 NEXT_FIND, F8 PREV_FIND): the request prompt, the
// match at the cursor, repeats, the line range, the messages, the history and the
// bracket match.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/harness.h"

namespace {

using harness::cursor_at;
using harness::edit;
using harness::keys;
using harness::lit;
using harness::operator+;
using harness::rows;
using harness::times;

// The 0-based text row showing text, -1 when none does.
int row_of(const harness::Result &r, std::string_view text)
{
    for (int i = 1; i <= 23; ++i)
        if (r.screen.text(i) == text)
            return i - 1;
    return -1;
}

// Whether the bell rang during the run.
bool rang(const harness::Result &r)
{
    return r.term_out.find('\a') != std::string::npos;
}

// A search request typed at the prompt of key and accepted.
harness::Keys find(const char *key, std::string_view req)
{
    return keys(key, lit(req), "Enter");
}

TEST(SearchKeys, FindAtTheCursorThenRepeatBothWays)
{
    const std::vector<std::string> lines{"xx abc abc", "abc", "zz"};
    const auto at3 = times(3, "CSR_RIGHT");
    struct Case {
        harness::Keys k;
        int row, col;
    } cases[] = {
        {at3 + find("F5", "abc"), 0, 3},                          // the text at the cursor is found there
        {at3 + find("F5", "abc") + keys("F7"), 0, 7},             // NEXT_FIND: the next one in the line
        {at3 + find("F5", "abc") + keys("F7", "F7"), 1, 0},       // then on the next line
        {at3 + find("F5", "abc") + keys("F7", "F8"), 0, 3},       // PREV_FIND: the one before the cursor
        {keys("CSR_DOWN") + find("F6", "abc"), 0, 7},             // backward from the start of a line
    };
    for (const auto &c : cases) {
        auto r = edit(lines, c.k);
        EXPECT_TRUE(cursor_at(r, c.row, c.col));
        EXPECT_FALSE(rang(r));
        EXPECT_TRUE(rows(r.screen, 24, {""}));  // the prompt is gone after the search
    }
    // Without a request NEXT_FIND and PREV_FIND only ring the bell.
    auto r = edit(lines, keys("CSR_RIGHT", "F7"));
    EXPECT_TRUE(cursor_at(r, 0, 1));
    EXPECT_TRUE(rang(r));
}

TEST(SearchKeys, PromptShowsTheDirectionAndSwitchesIt)
{
    auto r = edit({"abc"}, keys("F5", lit("ab")));
    EXPECT_TRUE(rows(r.screen, 24, {"search(>): ab"}));
    r = edit({"abc"}, keys("F5", lit("ab"), "F6"));
    EXPECT_TRUE(rows(r.screen, 24, {"search(<): ab"}));
    // Escape cancels: the cursor stays and the prompt goes.
    r = edit({"abc", "ab"}, keys("F5", lit("ab"), "Escape"));
    EXPECT_TRUE(cursor_at(r, 0, 0));
    EXPECT_TRUE(rows(r.screen, 24, {""}));
}

// Lines L1 ... L30, with "hit" at the end of lines 2, 12 and 25.
std::vector<std::string> range_lines()
{
    std::vector<std::string> v;
    for (int i = 1; i <= 30; ++i)
        v.push_back("L" + std::to_string(i) + (i == 2 || i == 12 || i == 25 ? " hit" : ""));
    return v;
}

TEST(SearchKeys, LineRangeBoundsTheSearchAndItsRepeats)
{
    auto r = edit(range_lines(), find("F5", "hit/10,20"));
    EXPECT_TRUE(cursor_at(r, 11, 4));
    r = edit(range_lines(), find("F5", "hit/10,20") + keys("F7"));  // line 25 lies outside
    EXPECT_TRUE(cursor_at(r, 11, 4));
    EXPECT_TRUE(rows(r.screen, 24, {"\"hit\": not found"}));
    r = edit(range_lines(), find("F5", "hit/13"));  // from line 13 to the end
    EXPECT_TRUE(cursor_at(r, row_of(r, "    25:L25 hit"), 4));
}

TEST(SearchKeys, BadRangeRingsAndAsksAgain)
{
    auto r = edit(range_lines(), find("F5", "hit/5,3"));
    EXPECT_TRUE(rang(r));
    EXPECT_TRUE(rows(r.screen, 24, {"search(>): hit/5,3"}));
    // The request typed anew at the prompt (the input starts at its first column) is taken.
    r = edit(range_lines(), find("F5", "hit/5,3") + keys("Ctrl-b", lit("hit/5,30"), "Enter"));
    EXPECT_TRUE(cursor_at(r, 11, 4));
}

TEST(SearchKeys, NotFoundQuotesThePattern)
{
    auto r = edit(range_lines(), keys("CSR_DOWN") + find("F5", "zzz"));
    EXPECT_TRUE(rows(r.screen, 24, {"\"zzz\": not found"}));
    EXPECT_TRUE(cursor_at(r, 1, 0));
    // The message goes with the next key.
    r = edit(range_lines(), keys("CSR_DOWN") + find("F5", "zzz") + keys("CSR_DOWN"));
    EXPECT_TRUE(rows(r.screen, 24, {""}));
    EXPECT_TRUE(cursor_at(r, 2, 0));
}

TEST(SearchKeys, HistoryRecalledWithCursorUp)
{
    const std::vector<std::string> lines{"abc", "x", "def", "abc def", "def"};
    const auto two = find("F5", "def") + find("F5", "abc");  // cursor on line 4
    // The first CSR_UP shows the current (last) entry, the next one the entry before it.
    auto r = edit(lines, two + keys("F5", "CSR_UP"));
    EXPECT_TRUE(rows(r.screen, 24, {"search(>): abc"}));
    r = edit(lines, two + keys("F5", "CSR_UP", "CSR_UP"));
    EXPECT_TRUE(rows(r.screen, 24, {"search(>): def"}));
    r = edit(lines, two + keys("F5", "CSR_UP", "CSR_UP", "CSR_DOWN"));
    EXPECT_TRUE(rows(r.screen, 24, {"search(>): abc"}));
    // The recalled request is searched for.
    r = edit(lines, two + keys("F5", "CSR_UP", "CSR_UP", "Enter"));
    EXPECT_TRUE(cursor_at(r, 3, 4));
    // An empty request repeats the current entry.
    r = edit(lines, find("F5", "def") + keys("CSR_RIGHT", "F5", "Enter"));
    EXPECT_TRUE(cursor_at(r, 3, 4));
    // A request with a TAB survives a switch of direction while it is typed.
    r = edit({"x", "a\tb", "a\tb"}, keys("CSR_DOWN", "CSR_DOWN", "F5", lit("a"), "TAB", lit("b"), "F6", "Enter"));
    EXPECT_TRUE(cursor_at(r, 1, 0));
    EXPECT_FALSE(rang(r));
}

TEST(SearchKeys, NewFile)
{
    for (const auto &k : {find("F5", "abc"), find("F6", "abc"), keys("F4"), find("F5", "abc") + keys("F7", "F8")}) {
        harness::Run run;
        run.args = {"t.txt"};  // not there: one empty line
        run.keys = k;
        auto r = harness::run(run);
        ASSERT_TRUE(r.have_screen) << r.status << r.err;
        EXPECT_EQ(r.status, harness::SCRIPT_END);
        EXPECT_TRUE(cursor_at(r, 0, 0));
    }
}

TEST(SearchKeys, AllFilesOption)
{
    // With one file open the option is ignored: the file alone is searched.
    auto r = edit({"x", "abc"}, find("F5", "abc/A"));
    EXPECT_TRUE(cursor_at(r, 1, 0));
    EXPECT_FALSE(rang(r));
    // With two files a match in the current file is taken as usual.
    harness::Run two;
    two.args = {"t.txt", "u.txt"};
    two.files = {{"t.txt", "x\nabc"}, {"u.txt", "zzz"}};
    two.keys = find("F5", "abc/A");
    r = harness::run(two);
    EXPECT_TRUE(cursor_at(r, 1, 0));
    // Found in no file: the search comes back to where it began.
    two.keys = keys("CSR_DOWN") + find("F5", "yyy/A");
    r = harness::run(two);
    EXPECT_TRUE(rows(r.screen, 24, {"\"yyy\": not found"})) << r.screen.dump();
    EXPECT_TRUE(rows(r.screen, 1, {"     1:x", "     2:abc"}));
    EXPECT_TRUE(cursor_at(r, 1, 0));
}

TEST(SearchKeys, BracketMatchAcrossLines)
{
    const std::vector<std::string> lines{"a(b(c", "d)e)f", "g(", "x"};
    const auto on_paren = keys("CSR_RIGHT");
    struct Case {
        harness::Keys k;
        int row, col;
    } cases[] = {
        {on_paren + keys("F4"), 1, 3},                               // forward to the enclosing pair's ')'
        {on_paren + keys("F4", "F4"), 0, 1},                         // and back
        {keys("CSR_RIGHT", "CSR_RIGHT", "CSR_RIGHT", "F4"), 1, 1},  // the inner pair
    };
    for (const auto &c : cases) {
        auto r = edit(lines, c.k);
        EXPECT_TRUE(cursor_at(r, c.row, c.col));
        EXPECT_FALSE(rang(r));
    }
    auto r = edit(lines, keys("CSR_DOWN", "CSR_DOWN", "CSR_RIGHT", "F4"));
    EXPECT_TRUE(rows(r.screen, 24, {"unmatch"}));
    EXPECT_TRUE(cursor_at(r, 2, 1));
    r = edit(lines, keys("F4"));  // not on a bracket
    EXPECT_TRUE(rang(r));
    EXPECT_TRUE(cursor_at(r, 0, 0));
}

TEST(SearchKeys, LongSearchFinishesAndLaterKeysStillCount)
{
    std::vector<std::string> lines{"top"};
    for (int i = 2; i < 30000; ++i)
        lines.push_back("line " + std::to_string(i));
    lines.push_back("the needle");
    auto r = edit(lines, find("F5", "needle") + keys("CSR_RIGHT"));
    ASSERT_TRUE(r.have_screen) << r.err;
    const int row = row_of(r, " 30000:the needle");
    ASSERT_GE(row, 0) << r.screen.dump();
    EXPECT_TRUE(cursor_at(r, row, 5));
    EXPECT_TRUE(rows(r.screen, 24, {""}));
    // And back to the first line the same way.
    r = edit(lines, find("F5", "needle") + find("F6", "top"));
    EXPECT_TRUE(rows(r.screen, 1, {"     1:top"}));
    EXPECT_TRUE(cursor_at(r, 0, 0));
}

}  // namespace

// The err and dif commands on the screen: the cursor goes to each entry's line
// (and an error's column), the message lines show the entry, NEXT_ERR / PREV_ERR
// and NEXT_FIND / PREV_FIND (F7, F8) walk the list, and the entries follow the text
// when lines are deleted and inserted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/harness.h"

namespace {

using harness::cmd;
using harness::cursor_at;
using harness::keys;
using harness::lit;
using harness::operator+;
using harness::rows;

// A C file with errors on lines 3 and 4 (a TAB before each statement).
const std::string Source = "int main(void)\n{\n\tint x = y;\n\treturn z;\n}\n";
// What gcc prints for it (with its notes and the source lines it quotes).
const std::string Gcc_listing =
    "a.c: In function 'main':\n"
    "a.c:3:17: error: 'y' undeclared (first use in this function)\n"
    "    3 |         int x = y;\n"
    "      |                 ^\n"
    "a.c:4:16: warning: 'z' is odd\n"
    "    4 |         return z;\n";

// Runs mivo on a.c with the other files beside it.
harness::Result run_on(std::map<std::string, std::string> files, harness::Keys k, std::string ini = harness::default_ini())
{
    harness::Run r;
    r.args = {"a.c"};
    r.files = std::move(files);
    r.keys = std::move(k);
    r.ini = std::move(ini);
    return harness::run(r);
}

// The lines L1 ... Ln as a file.
std::string numbered_text(int n)
{
    return harness::text_of(harness::numbered(n), "\n", true);
}

TEST(ErrWalk, ErrorsAreReachedWithTheirColumnsBothWays)
{
    std::map<std::string, std::string> files{{"a.c", Source}, {"errs", Gcc_listing}};
    auto r = run_on(files, cmd("err errs"));
    EXPECT_TRUE(cursor_at(r, 2, 16));
    EXPECT_TRUE(rows(r.screen, 24, {"!(3,17): 'y' undeclared (first use in this function)"}));
    r = run_on(files, cmd("err errs") + keys("F7"));
    EXPECT_TRUE(cursor_at(r, 3, 15));
    EXPECT_TRUE(rows(r.screen, 24, {" (4,16): 'z' is odd"}));
    r = run_on(files, cmd("err errs") + keys("F7", "F8"));
    EXPECT_TRUE(cursor_at(r, 2, 16));
    // After the last entry: "no more data ", and the cursor stays.
    r = run_on(files, cmd("err errs") + keys("F7", "F7"));
    EXPECT_TRUE(cursor_at(r, 3, 15));
    EXPECT_TRUE(rows(r.screen, 24, {"no more data"}));
    // -e keeps only the errors.
    r = run_on(files, cmd("err -e errs") + keys("F7"));
    EXPECT_TRUE(cursor_at(r, 2, 16));
    EXPECT_TRUE(rows(r.screen, 24, {"no more data"}));
}

TEST(ErrWalk, AnEntryOfTheListsFileOpensIt)
{
    harness::Run run;
    run.args = {"a.c", "b.c"};
    run.files = {{"a.c", Source}, {"b.c", "other\n"}, {"errs", Gcc_listing}};
    // Read on a.c, walked on from b.c: a.c is edited again at the next entry.
    run.keys = cmd("err errs") + cmd("n") + keys("F7");
    auto r = harness::run(run);
    EXPECT_TRUE(cursor_at(r, 3, 15));
    EXPECT_TRUE(rows(r.screen, 24, {" (4,16): 'z' is odd"}));
    EXPECT_TRUE(rows(r.screen, 1, {"     1:int main(void)"}));
    run.keys = cmd("err errs") + cmd("n") + keys("F7", "F7");
    r = harness::run(run);
    EXPECT_TRUE(rows(r.screen, 24, {"no more data"}));
    // With no entry left, the other file stays.
    run.keys = cmd("err errs") + keys("F7", "F7") + cmd("n") + keys("F7");
    r = harness::run(run);
    EXPECT_TRUE(rows(r.screen, 1, {"     1:other"}));
    EXPECT_TRUE(rows(r.screen, 24, {"no more data"}));
}

TEST(ErrWalk, NextErrAndPrevErrKeys)
{
    std::string ini = harness::default_ini();
    ini.insert(ini.find("[KeyDefinition]\n") + 16, "NEXT_ERR=Ctrl-e\nPREV_ERR=Ctrl-y\n");
    std::map<std::string, std::string> files{{"a.c", Source}, {"errs", Gcc_listing}};
    auto r = run_on(files, cmd("err errs") + keys("Ctrl-e"), ini);
    EXPECT_TRUE(cursor_at(r, 3, 15));
    r = run_on(files, cmd("err errs") + keys("Ctrl-e", "Ctrl-y"), ini);
    EXPECT_TRUE(cursor_at(r, 2, 16));
    // A new search leaves the walk: F7 repeats the search again, NEXT_ERR still walks.
    r = run_on(files, cmd("err errs") + keys("F6", lit("in"), "Enter", "F8"), ini);
    EXPECT_TRUE(cursor_at(r, 0, 6));
    r = run_on(files, cmd("err errs") + keys("F5", lit("zz"), "Enter", "Ctrl-e"), ini);
    EXPECT_TRUE(cursor_at(r, 3, 15));
}

TEST(ErrWalk, EntriesFollowDeletedAndInsertedLines)
{
    std::map<std::string, std::string> files{{"a.c", numbered_text(20)},
                                             {"errs", "a.c:5:1: error: five\na.c:12:1: error: twelve\n"},
                                             {"two", "new1\nnew2\n"}};
    // Deleting two lines before both entries moves the second up by two.
    auto r = run_on(files, cmd("err errs") + cmd("1,2d") + keys("F7"));
    EXPECT_TRUE(rows(r.screen, 24, {"!(12,1): twelve"}));
    EXPECT_EQ(r.screen.text(r.screen.cur_row), "    10:L12");
    // Deleting an entry's own line keeps the entry on the line that takes its place.
    r = run_on(files, cmd("err errs") + keys("F7") + cmd("5,5d") + keys("F8"));
    EXPECT_TRUE(rows(r.screen, 24, {"!(5,1): five"}));
    EXPECT_EQ(r.screen.text(r.screen.cur_row), "     5:L6");
    // Two lines read in before line 5 move both entries down by two.
    r = run_on(files, cmd("err errs") + cmd("2r two") + keys("F7"));
    EXPECT_EQ(r.screen.text(r.screen.cur_row), "    14:L12");
    r = run_on(files, cmd("err errs") + cmd("2r two") + keys("F7", "F8"));
    EXPECT_EQ(r.screen.text(r.screen.cur_row), "     7:L5");
    // A line made with NEW_LINE after the first entry's line moves the second.
    r = run_on(files, cmd("err errs") + keys("Ctrl-n", "F7"));
    EXPECT_EQ(r.screen.text(r.screen.cur_row), "    13:L12");
}

TEST(ErrWalk, DifferencesOfThisHostsDiff)
{
    // diff old a.c, as this host's diff prints it, and the same with blanks.
    const std::string normal = "3c3\n< old three\n---\n> L3\n5a6\n> L6\n";
    const std::string spaced = "3 c 3\n< old three\n---\n> L3\n5 a 6\n> L6\n";
    for (const std::string &listing : {normal, spaced}) {
        std::map<std::string, std::string> files{{"a.c", numbered_text(8)}, {"d", listing}};
        auto r = run_on(files, cmd("dif d"));
        EXPECT_TRUE(cursor_at(r, 2, 0)) << listing;
        EXPECT_TRUE(rows(r.screen, 24, {listing.substr(0, listing.find('\n'))}));
        EXPECT_EQ(r.screen.text(25), "before: old three");
        r = run_on(files, cmd("dif d") + keys("F7"));
        EXPECT_TRUE(cursor_at(r, 5, 0));
        EXPECT_EQ(r.screen.text(25), "after : L6");
        r = run_on(files, cmd("dif d") + keys("F7", "F7"));
        EXPECT_TRUE(rows(r.screen, 24, {"no more data"}));
        EXPECT_EQ(r.screen.text(25), "");
    }
}

TEST(ErrWalk, TheLinesOfADifferenceOnDisp)
{
    std::map<std::string, std::string> files{{"a.c", numbered_text(8)}, {"d", "3c3\n< old three\n---\n> L3\n5a6\n> L6\n"}};
    auto r = run_on(files, cmd("dif d") + keys("F10"));
    EXPECT_TRUE(rows(r.screen, 2, {"     1:3c3", "     2:< old three", "     3:---", "     4:> L3", ""}));
    EXPECT_TRUE(rows(r.screen, 24, {"page (p/n/q):"}));
    // DISP leaves them: the page again, the difference's text below it.
    r = run_on(files, cmd("dif d") + keys("F10", "F10"));
    EXPECT_TRUE(cursor_at(r, 2, 0));
    EXPECT_TRUE(rows(r.screen, 3, {"     3:L3"}));
    EXPECT_TRUE(rows(r.screen, 24, {"3c3"}));
    // Once another key came, DISP only repaints.
    r = run_on(files, cmd("dif d") + keys("CSR_RIGHT", "F10"));
    EXPECT_TRUE(rows(r.screen, 3, {"     3:L3"}));
}

TEST(ErrWalk, Messages)
{
    std::map<std::string, std::string> files{{"a.c", Source},
                                             {"errs", Gcc_listing},
                                             {"other", "b.c:1:1: error: not ours\n"},
                                             {"odd", "hello\n"},
                                             {"nolines", "delete: lines gone\n  before: x\n"}};
    struct Case {
        harness::Keys k;
        const char *row24;
    } cases[] = {
        {cmd("err -x errs"), "\"-x errs\": invalid parameter"},
        {cmd("err missing"), "\"missing\": not found"},
        {cmd("err other"), "no error message to \"a.c\""},
        {cmd("dif odd"), "unknown format: \"hello\""},
        {cmd("dif"), "\"dif\": illegal command"},
        {cmd("dif nolines"), "\"a.c\": this error not found"},  // read, but no entry has a line
        {cmd("5d") + cmd("err errs"), "this is modified"},
        {keys("F7"), ""},  // no list: NEXT_FIND has no search to repeat either
    };
    for (const Case &c : cases) {
        auto r = run_on(files, c.k);
        EXPECT_TRUE(rows(r.screen, 24, {c.row24})) << c.row24;
    }
    // An entry beyond the end of the file.
    files["far"] = "a.c:40:1: error: far away\n";
    auto r = run_on(files, cmd("err far"));
    EXPECT_TRUE(rows(r.screen, 24, {"40: line is out of the file"}));
}

// A run on a.c whose clipboard tool (a fake tmux, TMUX set, no display) runs script.
harness::Result with_clipboard(const std::string &script, harness::Keys k)
{
    harness::Run r;
    r.args = {"a.c"};
    r.files = {{"a.c", Source}};
    r.keys = std::move(k);
    return harness::with_fake_clipboard(std::move(r), script);
}

TEST(ErrWalk, TheClipboardAsAListing)
{
    // Copied from a terminal: line feeds between the lines.
    auto r = with_clipboard("printf 'a.c:4:16: error: one\\na.c:3:17: error: two\\n'\n", cmd("err") + keys("F7"));
    EXPECT_TRUE(cursor_at(r, 2, 16));
    EXPECT_TRUE(rows(r.screen, 24, {"!(3,17): two"}));
    r = with_clipboard("exit 0\n", cmd("err"));
    EXPECT_TRUE(rows(r.screen, 24, {"no Clipboard data"}));
    r = with_clipboard("printf 'nothing here'\n", cmd("err -e"));
    EXPECT_TRUE(rows(r.screen, 24, {"no error message to \"a.c\""}));
}

}  // namespace

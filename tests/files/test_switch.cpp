// Switching between the files of a run as the user does it: n in every form, new,
// q and Q, the l list and the L directory listing, unsaved changes that survive
// every switch, the question about a file changed on disk meanwhile, and the
// search over all files.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "command/params.h"
#include "files/edinf.h"
#include "files/filecmd.h"
#include "files/startup.h"
#include "store/lines.h"
#include "store/linestore.h"
#include "support/fake_opener.h"
#include "support/harness.h"

namespace {

using harness::cmd;
using harness::keys;
using harness::lit;
using harness::operator+;
using harness::rows;

const std::map<std::string, std::string> Three = {
    {"a.txt", "a1\na2\na3\n"},
    {"b.txt", "b1\nb2\n"},
    {"c.txt", "c1\n"},
};

// Runs the program on the files (all of Three unless args says otherwise).
harness::Result run(harness::Keys k, std::vector<std::string> args = {"a.txt", "b.txt", "c.txt"},
                    std::map<std::string, std::string> files = Three)
{
    harness::Run r;
    r.args = std::move(args);
    r.files = std::move(files);
    r.keys = std::move(k);
    return harness::run(r);
}

// The file as the run left it, or "<none>".
std::string file(const harness::Result &r, const std::string &name)
{
    auto f = r.files.find(name);
    return f == r.files.end() ? "<none>" : f->second;
}

// The message line.
std::string msg(const harness::Result &r)
{
    return r.screen.text(24);
}

// Whether the bell rang during the run.
bool rang(const harness::Result &r)
{
    return r.term_out.find('\a') != std::string::npos;
}

// The l list.
harness::Keys list_l() { return cmd("l"); }

// An opener that rewrites the file it is given, as another program would, with
// another modification time.
const char *Rewriter = "printf 'X1\\nX2\\n' > \"$1\"; touch -d '2001-01-01 00:00' \"$1\"";
// a.txt changed here (line 2 deleted) and left, then changed on disk by the opener
// (after the "not written yet, OK?" pause, answered with a key).
const harness::Keys Changed_both = cmd("2,2d") + cmd("n") + cmd("open a.txt") + keys(lit("x"));

TEST(Switch, NextAlternatesAndSaysWhenThereIsNone)
{
    auto r = run(cmd("n"), {"a.txt", "b.txt"});
    EXPECT_TRUE(rows(r.screen, 1, {"     1:b1", "     2:b2", "     3:"})) << r.screen.dump();
    EXPECT_EQ(msg(r), "\"b.txt\" 3 lines");
    r = run(cmd("n") + cmd("n"), {"a.txt", "b.txt"});
    EXPECT_TRUE(rows(r.screen, 1, {"     1:a1"})) << r.screen.dump();
    // Wrapping once over three files.
    r = run(cmd("n") + cmd("n") + cmd("n"));
    EXPECT_TRUE(rows(r.screen, 1, {"     1:a1"})) << r.screen.dump();
    r = run(cmd("n"), {"a.txt"});
    EXPECT_EQ(msg(r), "no more file");
    EXPECT_TRUE(rows(r.screen, 1, {"     1:a1"}));
}

TEST(Switch, ChangesSurviveSwitchingAndBangLosesThem)
{
    // Line 2 deleted in a.txt; a.txt is left for b.txt.
    const auto changed = cmd("2,2d") + cmd("n");
    auto r = run(changed + list_l());
    EXPECT_TRUE(rows(r.screen, 1, {"  1 * a.txt", "  2   b.txt", "  3   c.txt", ""})) << r.screen.dump();
    EXPECT_EQ(msg(r), "page (p/n/No./q):");
    // Coming back gives the change back, still counted as modified; the disk is untouched.
    r = run(changed + cmd("n a.txt"));
    EXPECT_TRUE(rows(r.screen, 1, {"     1:a1", "     2:a3", "     3:", ""})) << r.screen.dump();
    EXPECT_EQ(msg(r), "\"a.txt\" 3 lines, modified file");
    EXPECT_EQ(file(r, "a.txt"), "a1\na2\na3\n");
    // ... also through l, and writing it then saves the change.
    r = run(changed + list_l() + keys(lit("1"), "Enter") + cmd("w"));
    EXPECT_EQ(file(r, "a.txt"), "a1\na3\n");
    // A read-only file keeps no changes when it is left.
    r = run(cmd("2,2d") + cmd("n") + cmd("n"), {"-r", "a.txt", "b.txt"});
    EXPECT_TRUE(rows(r.screen, 1, {"     1:a1", "     2:a2", "     3:a3"})) << r.screen.dump();
    EXPECT_EQ(msg(r), "\"a.txt\" 4 lines, reading only");
    // n! leaves a.txt without its changes.
    r = run(cmd("2,2d") + cmd("n!") + cmd("n 1"));
    EXPECT_TRUE(rows(r.screen, 1, {"     1:a1", "     2:a2", "     3:a3"})) << r.screen.dump();
    EXPECT_EQ(msg(r), "\"a.txt\" 4 lines");
}

TEST(Switch, RereadDropsTheChangesAndStartsAtTheTop)
{
    auto r = run(cmd("1,2d") + cmd("n -r"));
    EXPECT_TRUE(rows(r.screen, 1, {"     1:a1", "     2:a2", "     3:a3"})) << r.screen.dump();
    EXPECT_EQ(msg(r), "\"a.txt\" 4 lines");
    EXPECT_EQ(r.screen.cur_row, 1);
}

TEST(Switch, NumberAndNameThatLooksLikeOne)
{
    auto files = Three;
    files["3"] = "three\n";
    auto r = run(cmd("n 3"), {"a.txt", "b.txt", "c.txt"}, files);
    EXPECT_TRUE(rows(r.screen, 1, {"     1:c1"})) << r.screen.dump();
    r = run(cmd("n -f 3"), {"a.txt", "b.txt", "c.txt"}, files);
    EXPECT_TRUE(rows(r.screen, 1, {"     1:three"})) << r.screen.dump();
    // The file added is listed after the others.
    r = run(cmd("n -f 3") + list_l(), {"a.txt", "b.txt", "c.txt"}, files);
    EXPECT_TRUE(rows(r.screen, 1, {"  1   a.txt", "  2   b.txt", "  3   c.txt", "  4   3"})) << r.screen.dump();
    struct Case {
        const char *line, *message;
    } refused[] = {
        {"n 4", "4: invalid file No."},
        {"n 1", "now editing file"},
        {"n a.txt", "now editing file"},
        {"n nosuch", "\"nosuch\": not found"},
        {"n -x", "\"-x\": invalid parameter"},
        {"n -N", "\"-N\": invalid parameter"},
    };
    for (const Case &c : refused) {
        r = run(cmd(c.line));
        EXPECT_EQ(msg(r), c.message) << c.line;
        EXPECT_TRUE(rows(r.screen, 1, {"     1:a1"})) << c.line;
    }
}

TEST(Switch, CodeOptionReadsTheFileConverted)
{
    auto files = Three;
    files["e.txt"] = "\xa4\xa2\n";  // EUC for the hiragana a
    auto r = run(cmd("n -E e.txt"), {"a.txt"}, files);
    EXPECT_TRUE(rows(r.screen, 1, {"     1:\xe3\x81\x82"})) << r.screen.dump();
}

TEST(Switch, PreviousFile)
{
    auto r = run(cmd("n") + cmd("n") + cmd("n -p"));
    EXPECT_TRUE(rows(r.screen, 1, {"     1:b1"})) << r.screen.dump();
    // -1 is the file before in the table.
    r = run(cmd("n 3") + cmd("n -1"));
    EXPECT_TRUE(rows(r.screen, 1, {"     1:b1"})) << r.screen.dump();
    r = run(cmd("n -1"));
    EXPECT_EQ(msg(r), "no previous file");
    r = run(cmd("n -p"));
    EXPECT_EQ(msg(r), "no previous file");
    // b.txt was left with q: there is no going back to it.
    r = run(cmd("n") + cmd("q") + cmd("n -p"));
    EXPECT_EQ(msg(r), "no previous file");
    EXPECT_TRUE(rows(r.screen, 1, {"     1:c1"})) << r.screen.dump();
}

TEST(Switch, NewFiles)
{
    auto files = Three;
    files["x.txt"] = "x\n";
    auto r = run(cmd("new x.txt"), {"a.txt"}, files);
    EXPECT_EQ(msg(r), "\"x.txt\": file exists");
    r = run(cmd("new b.txt"));
    EXPECT_EQ(msg(r), "\"b.txt\": editing file");
    r = run(cmd("new nodir/y.txt"));
    EXPECT_EQ(msg(r), "\"nodir\": directory not found");
    r = run(cmd("new y.txt"));
    EXPECT_TRUE(rows(r.screen, 1, {"     1:", ""})) << r.screen.dump();
    EXPECT_EQ(msg(r), "\"y.txt\" 1 line, new file");
    // Left untouched, the new file leaves the list.
    r = run(cmd("new y.txt") + cmd("n") + list_l());
    EXPECT_TRUE(rows(r.screen, 1, {"  1   a.txt", "  2   b.txt", "  3   c.txt", ""})) << r.screen.dump();
    // Written, it becomes a file of the run.
    r = run(cmd("new y.txt") + cmd("1,1y") + cmd("p") + cmd("w") + cmd("n a.txt") + list_l());
    EXPECT_TRUE(rows(r.screen, 4, {"  4   y.txt"})) << r.screen.dump();
    EXPECT_NE(file(r, "y.txt"), "<none>");
}

TEST(Switch, QuitOneFileOrAll)
{
    auto r = run(cmd("q"), {"a.txt"});
    EXPECT_EQ(r.status, 0);
    r = run(cmd("d") + cmd("q"), {"a.txt"});
    EXPECT_EQ(msg(r), "this is modified");
    EXPECT_EQ(r.status, harness::SCRIPT_END);
    // q! drops the file (and its changes) and goes on with the next one.
    r = run(cmd("d") + cmd("q!") + list_l());
    EXPECT_TRUE(rows(r.screen, 1, {"  1   b.txt", "  2   c.txt", ""})) << r.screen.dump();
    EXPECT_EQ(file(r, "a.txt"), "a1\na2\na3\n");
    // The last file left with q ends the run.
    r = run(cmd("q") + cmd("q") + cmd("q"));
    EXPECT_EQ(r.status, 0);
    // Q with nothing modified ends the run; Q on a modified file is refused.
    r = run(cmd("Q"));
    EXPECT_EQ(r.status, 0);
    r = run(cmd("d") + cmd("Q"));
    EXPECT_EQ(msg(r), "this is modified");
}

TEST(Switch, QuitAllAsksAboutOtherModifiedFiles)
{
    const auto left_modified = cmd("d") + cmd("n");
    auto r = run(left_modified + cmd("Q"));
    EXPECT_EQ(msg(r), "cancel other modified file ? (y/n)");
    // n: the run goes on, with the modified file.
    r = run(left_modified + cmd("Q") + keys(lit("n")));
    EXPECT_EQ(r.status, harness::SCRIPT_END);
    EXPECT_TRUE(rows(r.screen, 1, {"     1:a2"})) << r.screen.dump();
    EXPECT_EQ(msg(r), "\"a.txt\" 3 lines, modified file");
    // y: the run ends and the changes are lost.
    r = run(left_modified + cmd("Q") + keys(lit("y")));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(file(r, "a.txt"), "a1\na2\na3\n");
    // Two of them, and Q! on a modified file: "too".
    r = run(left_modified + cmd("d") + cmd("n") + cmd("d") + cmd("Q!"));
    EXPECT_EQ(msg(r), "cancel other modified files too? (y/n)");
}

TEST(Switch, ListPagesAndChoices)
{
    std::map<std::string, std::string> files;
    std::vector<std::string> args;
    for (int i = 1; i <= 30; i++) {
        std::string n = "f" + std::to_string(i);
        files[n] = n + "\n";
        args.push_back(n);
    }
    auto r = run(list_l(), args, files);
    EXPECT_TRUE(rows(r.screen, 23, {" 23   f23", "page (p/n/No./q):"})) << r.screen.dump();
    r = run(list_l() + keys(lit("n"), "Enter"), args, files);
    EXPECT_TRUE(rows(r.screen, 1, {" 24   f24"})) << r.screen.dump();
    EXPECT_TRUE(rows(r.screen, 7, {" 30   f30", ""})) << r.screen.dump();
    // At the end n rings; p goes back by a page less one row.
    r = run(list_l() + keys(lit("n"), "Enter", lit("n"), "Enter"), args, files);
    EXPECT_TRUE(rang(r));
    r = run(list_l() + keys("PageUp", lit("p"), "Enter"), args, files);
    EXPECT_TRUE(rows(r.screen, 1, {"  2   f2"})) << r.screen.dump();
    // An empty answer rings; a number out of range is refused; q draws the text again.
    r = run(list_l() + keys("Enter"), {"a.txt", "b.txt"});
    EXPECT_TRUE(rang(r));
    r = run(list_l() + keys(lit("7"), "Enter"), {"a.txt", "b.txt"});
    EXPECT_EQ(msg(r), "7: invalid No.  page (p/n/No./q):");
    r = run(list_l() + keys(lit("Q"), "Enter"), {"a.txt", "b.txt"});
    EXPECT_TRUE(rows(r.screen, 1, {"     1:a1"})) << r.screen.dump();
    r = run(list_l() + keys(lit("2"), "Enter"), {"a.txt", "b.txt"});
    EXPECT_TRUE(rows(r.screen, 1, {"     1:b1"})) << r.screen.dump();
    // A read-only file is flagged '!'.
    r = run(list_l(), {"a.txt", "-r", "b.txt"});
    EXPECT_TRUE(rows(r.screen, 1, {"  1   a.txt", "  2 ! b.txt"})) << r.screen.dump();
}

TEST(Switch, FileChangedOnDiskMeanwhile)
{
    FakeOpener opener(Rewriter);
    auto r = run(Changed_both + list_l());
    EXPECT_TRUE(rows(r.screen, 1, {"  1 # a.txt", "  2   b.txt"})) << r.screen.dump();
    // Read again: the question, then y gives the new contents from line 1, unmodified.
    r = run(Changed_both + cmd("n a.txt"));
    EXPECT_EQ(msg(r), "\"a.txt\": modified by the other, read again ? (y/n)") << r.screen.dump();
    r = run(Changed_both + cmd("n a.txt") + keys(lit("z"), lit("y")));
    EXPECT_TRUE(rows(r.screen, 1, {"     1:X1", "     2:X2", "     3:", ""})) << r.screen.dump();
    EXPECT_EQ(msg(r), "\"a.txt\" 3 lines");
    // n: the changes are lost, the file leaves the list, b.txt stays.
    r = run(Changed_both + cmd("n a.txt") + keys(lit("n")) + list_l());
    EXPECT_TRUE(rows(r.screen, 1, {"  1   b.txt", "  2   c.txt", ""})) << r.screen.dump();
    EXPECT_EQ(file(r, "a.txt"), "X1\nX2\n");
}

TEST(Switch, OpenWarnsAboutUnsavedChangesFirst)
{
    FakeOpener opener("exit 0");
    auto r = run(cmd("2,2d") + cmd("n") + cmd("open a.txt"));
    EXPECT_EQ(msg(r), "\"a.txt\": this is modified but not written yet ,  OK?") << r.screen.dump();
    r = run(cmd("2,2d") + cmd("open"));
    EXPECT_EQ(msg(r), "this is modified but not written yet ,  OK?") << r.screen.dump();
    // Any key goes on to the opener; nothing more is shown when it succeeds.
    r = run(cmd("2,2d") + cmd("open") + keys(lit("x")));
    EXPECT_EQ(msg(r), "");
    r = run(cmd("open b.txt"));
    EXPECT_EQ(msg(r), "");
}

TEST(Switch, ListedFileThatIsNoLongerTextIsDropped)
{
    // The opener makes a.txt binary while b.txt is edited; choosing it in l fails.
    FakeOpener opener("printf 'x\\000y' > \"$1\"");
    auto r = run(cmd("n") + cmd("open a.txt") + list_l() + keys(lit("1"), "Enter"));
    EXPECT_EQ(msg(r), "\"a.txt\": not a text file  OK?") << r.screen.dump();
    r = run(cmd("n") + cmd("open a.txt") + list_l() + keys(lit("1"), "Enter", lit("x")));
    EXPECT_TRUE(rows(r.screen, 1, {"  1   b.txt", "  2   c.txt", ""})) << r.screen.dump();
}

TEST(Switch, ChoiceThatFailsToReadComesBackToTheList)
{
    // e.txt passes the text check but is no EUC: reading it fails after the choice.
    auto files = Three;
    files["e.txt"] = "ok\n\x8f\xa1\n";
    const harness::Keys choose = list_l() + keys(lit("2"), "Enter");
    auto r = run(choose, {"a.txt", "-E", "e.txt"}, files);
    EXPECT_EQ(msg(r), "2: \"\": error code found OK ?") << r.screen.dump();
    r = run(choose + keys(lit("x")), {"a.txt", "-E", "e.txt"}, files);
    EXPECT_TRUE(rows(r.screen, 1, {"  1   a.txt", ""})) << r.screen.dump();
    EXPECT_EQ(msg(r), "page (p/n/No./q):");
    r = run(choose + keys(lit("x"), lit("q"), "Enter"), {"a.txt", "-E", "e.txt"}, files);
    EXPECT_TRUE(rows(r.screen, 1, {"     1:a1"})) << r.screen.dump();
}

TEST(Switch, SearchOverAllFiles)
{
    auto files = Three;
    files["c.txt"] = "c1\nc2 hit\n";
    const auto a_changed = cmd("1,1d");
    auto r = run(a_changed + keys("F5", lit("hit/A"), "Enter"), {"a.txt", "b.txt", "c.txt"}, files);
    EXPECT_TRUE(rows(r.screen, 1, {"     1:c1", "     2:c2 hit"})) << r.screen.dump();
    EXPECT_EQ(msg(r), "\"c.txt\"");
    EXPECT_TRUE(harness::cursor_at(r, 1, 3));
    // The files passed keep their changes; n -p goes back to where the search began.
    r = run(a_changed + keys("F5", lit("hit/A"), "Enter") + cmd("n -p"), {"a.txt", "b.txt", "c.txt"}, files);
    EXPECT_TRUE(rows(r.screen, 1, {"     1:a2", "     2:a3", "     3:", ""})) << r.screen.dump();
    // Backwards from a.txt the walk goes c.txt first; NEXT_FIND goes on across files.
    r = run(keys("F6", lit("1/A"), "Enter"), {"a.txt", "b.txt", "c.txt"}, files);
    EXPECT_TRUE(rows(r.screen, 1, {"     1:c1"})) << r.screen.dump();
    r = run(keys("F5", lit("1/A"), "Enter", "F7"), {"a.txt", "b.txt", "c.txt"}, files);
    EXPECT_TRUE(rows(r.screen, 1, {"     1:b1"})) << r.screen.dump();
    // Nowhere: back in a.txt with its changes, where the cursor was.
    r = run(a_changed + keys("CSR_DOWN", "F5", lit("zzz/A"), "Enter"), {"a.txt", "b.txt", "c.txt"}, files);
    EXPECT_TRUE(rows(r.screen, 1, {"     1:a2", "     2:a3"})) << r.screen.dump();
    EXPECT_EQ(msg(r), "\"zzz\": not found");
    EXPECT_TRUE(harness::cursor_at(r, 1, 0));
}

// ---- The directory listing ----

std::map<std::string, std::string> dir_files()
{
    return {
        {"a.txt", "a\n"},       {"b.c", "int b;\n"},    {"bin.dat", std::string("x\0y", 3)},
        {"pic.PNG", "text\n"},  {"lib.dll", "text\n"},  {"empty", ""},
        {"sub/s.txt", "s\n"},   {"two words.txt", "2\n"},
    };
}

TEST(Switch, DirectoryListing)
{
    auto r = run(cmd("L"), {"a.txt"}, dir_files());
    // Only text files, sorted (an empty file is one empty line of text); binary
    // files, listed extensions and directories are left out; a name with a blank
    // is quoted.
    EXPECT_TRUE(rows(r.screen, 1,
                     {"       >  1 a.txt", "          2 b.c", "          3 empty", "          4 \"two words.txt\"", ""}))
        << r.screen.dump();
    EXPECT_EQ(msg(r), "page (p/n/No./q):");
    // A pattern keeps the names it matches (without regard to case).
    r = run(cmd("L . /*.TXT/"), {"a.txt"}, dir_files());
    EXPECT_TRUE(rows(r.screen, 1, {"       >  1 a.txt", "          2 \"two words.txt\"", ""})) << r.screen.dump();
    r = run(cmd("L sub"), {"a.txt"}, dir_files());
    EXPECT_TRUE(rows(r.screen, 1, {"       >  1 s.txt", ""})) << r.screen.dump();
    struct Case {
        const char *line, *message;
    } refused[] = {
        {"L nodir", "\"nodir\": directory not found"},
        {"L a.txt", "\"a.txt\": no directory"},
        {"L . /*.zzz/", "text file not found"},
    };
    for (const Case &c : refused) {
        r = run(cmd(c.line), {"a.txt"}, dir_files());
        EXPECT_EQ(msg(r), c.message) << c.line;
        EXPECT_TRUE(rows(r.screen, 1, {"     1:a"})) << c.line;
    }
}

TEST(Switch, DirectoryListingChoices)
{
    // Enter opens the marked entry; the mark moves with the cursor keys.
    auto r = run(cmd("L") + keys("CSR_DOWN", "Enter"), {"a.txt"}, dir_files());
    EXPECT_TRUE(rows(r.screen, 1, {"     1:int b;"})) << r.screen.dump();
    // L again shows the same listing with the mark on the file chosen last.
    r = run(cmd("L") + keys("CSR_DOWN", "Enter") + cmd("L"), {"a.txt"}, dir_files());
    EXPECT_TRUE(rows(r.screen, 1, {"          1 a.txt", "       >  2 b.c"})) << r.screen.dump();
    // A number chooses; the current file is refused with a pause.
    r = run(cmd("L") + keys(lit("4"), "Enter"), {"a.txt"}, dir_files());
    EXPECT_TRUE(rows(r.screen, 1, {"     1:2"})) << r.screen.dump();
    r = run(cmd("L") + keys(lit("1"), "Enter"), {"a.txt"}, dir_files());
    EXPECT_EQ(msg(r), "now editing file  OK?");
    // Up from the first entry rings; q leaves.
    r = run(cmd("L") + keys("CSR_UP"), {"a.txt"}, dir_files());
    EXPECT_TRUE(rang(r));
    r = run(cmd("L") + keys(lit("q"), "Enter"), {"a.txt"}, dir_files());
    EXPECT_TRUE(rows(r.screen, 1, {"     1:a"})) << r.screen.dump();
}

TEST(Switch, DirectoryListingPages)
{
    std::map<std::string, std::string> files;
    for (int i = 1; i <= 50; i++) {
        char n[16];
        std::snprintf(n, sizeof n, "t%02d.txt", i);
        files[n] = "x\n";
    }
    auto r = run(cmd("L"), {"t01.txt"}, files);
    EXPECT_TRUE(harness::region(r.screen, 1, 8, {">  1 t01.txt"})) << r.screen.dump();
    EXPECT_TRUE(harness::region(r.screen, 1, 41, {"  24 t24.txt"})) << r.screen.dump();
    EXPECT_TRUE(harness::region(r.screen, 23, 41, {"  46 t46.txt"})) << r.screen.dump();
    r = run(cmd("L") + keys(lit("n"), "Enter"), {"t01.txt"}, files);
    EXPECT_TRUE(harness::region(r.screen, 1, 8, {"> 47 t47.txt"})) << r.screen.dump();
    r = run(cmd("L") + keys(lit("n"), "Enter", lit("n"), "Enter"), {"t01.txt"}, files);
    EXPECT_TRUE(rang(r));
    // Down off the page turns it.
    harness::Keys k = cmd("L");
    for (int i = 0; i < 46; i++)
        k = k + keys("CSR_DOWN");
    r = run(k, {"t01.txt"}, files);
    EXPECT_TRUE(harness::region(r.screen, 1, 8, {"> 47 t47.txt"})) << r.screen.dump();
}

}  // namespace

namespace {

// ---- The text area of set width= and length= ----

TEST(Switch, TextAreaLargerThanTheTerminal)
{
    std::vector<std::string> lines;
    for (int i = 1; i <= 60; i++)
        lines.push_back("L" + std::to_string(i));
    std::map<std::string, std::string> files{{"t.txt", harness::text_of(lines, "\n", true)}};
    // 40 text rows on a 24-row terminal: the message line takes the last row and a
    // window of the text rows holds the cursor's row, wherever it goes.
    harness::Run run;
    run.args = {"t.txt"};
    run.files = files;
    run.term_rows = 24;
    run.keys = cmd("set width=40") + harness::times(35, "CSR_DOWN") + cmd("set xyz");
    auto r = harness::run(run);
    VtScreen term = harness::terminal(r, 24);
    EXPECT_EQ(term.row_text(24).substr(0, 16), "invalid setting ") << term.dump();
    run.keys = cmd("set width=40") + harness::times(35, "CSR_DOWN");
    r = harness::run(run);
    term = harness::terminal(r, 24);
    ASSERT_GE(term.cur_row, 1);
    ASSERT_LE(term.cur_row, 23);
    EXPECT_EQ(term.row_text(term.cur_row).substr(0, 10), "    36:L36") << term.dump();
    // The same screen on a terminal that has the rows shows it whole.
    run.term_rows = 42;
    r = harness::run(run);
    term = harness::terminal(r, 42);
    EXPECT_EQ(term.row_text(1).substr(0, 9), "     1:L1") << term.dump();
    EXPECT_EQ(term.row_text(40).substr(0, 10), "    40:L40") << term.dump();
    EXPECT_EQ(term.cur_row, 36);
}

// ---- Going to a file by name and line (the jump of tags and lists) ----

// In a child on a.txt and b.txt (a.txt loaded, its line 2 changed to "A1"): the
// result of open_file_at(name, line) on standard output, then, when it is another
// file, the file loop from it as the edit loop would go on.
harness::Result jump(const std::string &name, int line, harness::Keys k = {})
{
    harness::Run run;
    run.files = Three;
    run.files["d.txt"] = harness::text_of(harness::numbered(30), "\n", true);
    run.keys = std::move(k);
    run.body = [name, line] {
        if (harness::load_files({"a.txt", "b.txt"}) != 0 || update_data(bf_getno(BF_FIRSTLINE, 1), "A1") != 0)
            return 90;
        int f = open_file_at(name, line, 2, 1, 0);
        std::printf("%d %d\n", f, (Cmd.flags & CMD_n) != 0 ? 1 : 0);
        std::fflush(stdout);
        if (f < 0 || f == Edit_no)
            return 0;
        Edit_no = f;
        return file_loop();
    };
    return harness::run(run);
}

TEST(Switch, OpenFileAtLine)
{
    // A file of the table, then one added for the name: shown from the line asked for.
    auto r = jump("b.txt", 2);
    EXPECT_EQ(r.out, "1 1\n");
    EXPECT_EQ(msg(r), "\"b.txt\" 3 lines");
    EXPECT_TRUE(harness::cursor_at(r, 1, 2)) << r.screen.dump();
    r = jump("d.txt", 20);
    EXPECT_EQ(r.out, "2 1\n");
    EXPECT_TRUE(harness::region(r.screen, r.screen.cur_row, 1, {"    20:L20"})) << r.screen.dump();
    // The file left keeps its change, which comes back with it.
    r = jump("d.txt", 20, cmd("l"));
    EXPECT_TRUE(rows(r.screen, 1, {"  1 * a.txt", "  2   b.txt", "  3   d.txt"})) << r.screen.dump();
    r = jump("b.txt", 2, cmd("n a.txt"));
    EXPECT_TRUE(rows(r.screen, 1, {"     1:a1", "     2:A1"})) << r.screen.dump();
    EXPECT_EQ(msg(r), "\"a.txt\" 4 lines, modified file");
    // The current file: nothing done, the caller moves within it.
    r = jump("a.txt", 3);
    EXPECT_EQ(r.out, "0 0\n");
    // Refusals.
    struct Case {
        const char *name, *message;
    } refused[] = {
        {"none.txt", "\"none.txt\": file not found \n"},
        {".", "\".\": directory \n"},
    };
    for (const Case &c : refused) {
        r = jump(c.name, 1);
        EXPECT_EQ(r.out, "-1 0\n") << c.name;
        EXPECT_EQ(r.err, c.message) << c.name;
    }
}

// ---- Japanese file names in a UTF-8 terminal ----

TEST(Switch, JapaneseFileNames)
{
    const std::string nihongo = "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e.txt";  // 日本語.txt
    const std::string shinki = "\xe6\x96\xb0\xe8\xa6\x8f.txt";               // 新規.txt
    const std::string kizon = "\xe6\x97\xa2\xe5\xad\x98.txt";                // 既存.txt
    std::map<std::string, std::string> files = {{nihongo, "n1\n"}, {kizon, "k1\nk2\n"}};
    // Started on a Japanese name: shown as such; another is read with r and the
    // text written under a third name typed on the command line.
    auto r = run(cmd("r " + kizon) + cmd("w " + shinki), {nihongo}, files);
    EXPECT_EQ(file(r, shinki), "k1\nk2\nn1\n");
    EXPECT_EQ(msg(r), "\"" + shinki + "\" 4 lines written") << r.screen.dump();
    r = run({}, {nihongo}, files);
    EXPECT_EQ(msg(r), "\"" + nihongo + "\" 2 lines");
    // L lists them readably and opens the one chosen; n and l take the names too.
    r = run(cmd("L"), {nihongo}, files);
    EXPECT_TRUE(rows(r.screen, 1, {"       >  1 " + kizon, "          2 " + nihongo, ""})) << r.screen.dump();
    r = run(cmd("L") + keys("Enter") + list_l(), {nihongo}, files);
    EXPECT_TRUE(rows(r.screen, 1, {"  1   " + nihongo, "  2   " + kizon, ""})) << r.screen.dump();
    r = run(cmd("n " + kizon) + cmd("1,1d") + cmd("w"), {nihongo}, files);
    EXPECT_EQ(file(r, kizon), "k2\n");
    // new under a Japanese name creates it under its UTF-8 name.
    r = run(cmd("new " + shinki) + cmd("1,1y") + cmd("p") + cmd("w"), {nihongo}, files);
    EXPECT_NE(file(r, shinki), "<none>");
}

// A name with one of Windows' extension kanji (髙, 0xFBFC) opens and is written
// under the name the user sees.
TEST(Switch, ExtensionKanjiInFileNames)
{
    const std::string takahashi = "\xe9\xab\x99\xe6\xa9\x8b.txt";  // 髙橋.txt
    const std::string takahashi2 = "\xe9\xab\x99\xe6\xa9\x8b" "2.txt";
    auto r = run(cmd("1,1d") + cmd("w") + cmd("w " + takahashi2), {takahashi}, {{takahashi, "t1\nt2\n"}});
    EXPECT_EQ(file(r, takahashi), "t2\n");
    EXPECT_EQ(file(r, takahashi2), "t2\n");
    EXPECT_EQ(r.files.size(), 2u);
    EXPECT_EQ(msg(r), "\"" + takahashi2 + "\" 2 lines written") << r.screen.dump();
}

// A name on disk without a Shift-JIS form (Hangul) is still opened and written
// under its own bytes.
TEST(Switch, NameWithoutShiftJisForm)
{
    const std::string hangul = "\xed\x95\x9c.txt";
    auto r = run(cmd("1,1d") + cmd("w"), {hangul}, {{hangul, "h1\nh2\n"}});
    EXPECT_EQ(file(r, hangul), "h2\n") << r.screen.dump();
    r = run(cmd("L") + keys(lit("2"), "Enter") + cmd("1,1d") + cmd("w"), {"a.txt"},
            {{"a.txt", "a\n"}, {hangul, "h1\nh2\n"}});
    EXPECT_EQ(file(r, hangul), "h2\n");
}

}  // namespace

// Error and difference lists: error lines matched with the stored format, the two
// difference formats, reading a listing into entries and walking them, and the
// entries following inserted and deleted lines of their file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "command/pastebuf.h"
#include "files/config.h"
#include "files/edinf.h"
#include "lists/errlist.h"
#include "lists/names.h"
#include "store/mem.h"

namespace {

// Entries are put into a Name_info by hand, with no listing read, so the tests call
// upd_mesg_info_inside alone. Each entry is keyed by the decimal text of its number k, and line(k)
// reads back where it stands after the update.
class Anchors : public ::testing::Test {
protected:
    Name_info list{};
    void TearDown() override
    {
        // The value is freed and nulled before the rest of the list is deleted, so del_allname2
        // receives a struct with no dangling pointer in it.
        freeMem(list.value);
        list.value = nullptr;
        del_allname2(&list);
    }
    // Appends entry k on line for file fno.
    void entry(int k, int line, int fno)
    {
        // A failed ASSERT leaves this helper but not the calling test, which goes on without the
        // entry.
        ASSERT_EQ(add_list2(&list, std::to_string(k), "text", line, fno, 1), 0);
    }
    // The lookup result is dereferenced unchecked, so k must have been added with entry() before.
    int line(int k) { return ser_name(&list, std::to_string(k))->data2; }
};

TEST_F(Anchors, FollowDeletionsAndInsertions)
{
    entry(1, 12, 0);
    entry(2, 20, 0);
    entry(3, 5, 0);
    entry(4, -1, 0);  // an entry that names no line
    entry(5, 20, 1);  // another file's entry
    upd_mesg_info_inside(list, 0, 12, -1);
    EXPECT_EQ(line(1), 12);  // stays on the line that takes the deleted one's place
    EXPECT_EQ(line(2), 19);
    EXPECT_EQ(line(3), 5);
    EXPECT_EQ(line(4), -1);
    EXPECT_EQ(line(5), 20);
    upd_mesg_info_inside(list, 0, 12, 1);
    upd_mesg_info_inside(list, 0, 12, 1);
    EXPECT_EQ(line(1), 14);
    EXPECT_EQ(line(2), 21);
    EXPECT_EQ(line(3), 5);
    EXPECT_EQ(line(4), -1);
    EXPECT_EQ(line(5), 20);
}

// The error definition of a case.
void define(std::string format, std::string error = "error", std::string warning = "warning", int option = 0)
{
    // These are globals that keep their values after a test ends, so a test that depends on the
    // format has to define it first.
    ErrorDef.format = std::move(format);
    ErrorDef.error = std::move(error);
    ErrorDef.warning = std::move(warning);
    ErrorDef.option = option;
}

// A kept line becomes a mark, then "(line,column): " and the message. The mark is '!' for an error
// and a blank for a warning; "fatal error" counts as an error too. With option 1 the warning line
// gives no entry at all.
TEST(ErrorLines, TheFormatExamples)
{
    struct Case {
        const char *format;
        int option;
        const char *line;
        const char *entry;  // null: no entry
        // Compared only for a kept line, so the 0 in the null cases is never checked.
        int lno;
    } cases[] = {
        {"%f(%l,%c): %e: %m", 0, "a.c(12,5): warning: bad variable", " (12,5): bad variable", 12},
        {"%f(%l,%c): %e: %m", 0, "a.c(12,5): error: bad variable", "!(12,5): bad variable", 12},
        {"%f(%l,%c): %e: %m", 1, "a.c(12,5): warning: bad variable", nullptr, 0},
        {"%f(%l,%c): %e: %m", 1, "a.c(12,5): error: bad variable", "!(12,5): bad variable", 12},
        {"%f(%l,%c): %e: %m", 0, "b.c(12,5): error: bad variable", nullptr, 0},   // another file
        {"%f(%l,%c): %e: %m", 0, "a.c(12,0): error: bad variable", nullptr, 0},   // column 0
        {"%f(%l,%c): %e: %m", 0, "a.c(0,3): error: bad variable", nullptr, 0},    // line 0
        {"%f(%l,%c): %e: %m", 0, "a.c(12x,5): error: bad variable", nullptr, 0},  // no number
        {"%f(%l,%c): %e: %m", 0, "a.c(12,5) error bad variable", nullptr, 0},     // no message field
        // The blank after %e is passed over: the field runs to a '%' or the end.
        {"%e %m", 0, "error bad variable", nullptr, 0},
        {"%e %m", 0, "error 100% bad", nullptr, 0},
        // The shipped format against gcc and clang as they print today.
        {"%f:%l:%c: %e: %m", 0, "a.c:3:17: error: 'y' undeclared (first use in this function)",
         "!(3,17): 'y' undeclared (first use in this function)", 3},
        {"%f:%l:%c: %e: %m", 0, "a.c:20:9: warning: unused variable 'q' [-Wunused-variable]",
         " (20,9): unused variable 'q' [-Wunused-variable]", 20},
        {"%f:%l:%c: %e: %m", 0, "a.c:3:17: error: use of undeclared identifier 'y'",
         "!(3,17): use of undeclared identifier 'y'", 3},
        {"%f:%l:%c: %e: %m", 0, "./a.c:4:2: fatal error: x.h: No such file or directory",
         "!(4,2): x.h: No such file or directory", 4},
        {"%f:%l:%c: %e: %m", 0, "a.c: In function 'main':", nullptr, 0},
        {"%f:%l:%c: %e: %m", 0, "    3 |         int x = y;", nullptr, 0},
        {"%f:%l:%c: %e: %m", 0, "In file included from a.c:1:", nullptr, 0},
        {"%f:%l:%c: %e: %m", 0, "a.c:(.text+0x1b): undefined reference to 'f'", nullptr, 0},
        {"%f:%l:%c: %e: %m", 0, "a.c:7: error: no column", nullptr, 0},
    };
    for (const Case &c : cases) {
        define(c.format, "error", "warning", c.option);
        // Text and number start fresh for each case, so a result left by the case before cannot
        // satisfy the checks.
        std::string text;
        int lno = 0;
        bool kept = err_entry(c.line, "a.c", text, lno);
        EXPECT_EQ(kept, c.entry != nullptr) << c.format << " | " << c.line;
        // EXPECT_EQ does not stop the loop, so both conditions are needed: a line kept by mistake
        // would otherwise be compared with a null pointer.
        if (kept && c.entry != nullptr) {
            EXPECT_EQ(text, c.entry) << c.line;
            EXPECT_EQ(lno, c.lno) << c.line;
        }
    }
}

TEST(ErrorLines, FileNamesAreComparedAsTheHostNamesFiles)
{
    define("%f:%l:%c: %e: %m");
    // The absolute names are built from the current directory, so the test holds wherever it is
    // started.
    std::string cwd = std::filesystem::current_path().string();
    std::string text;
    int lno = 0;
    // The test creates neither a.c nor a directory x; the match must not need them on disk.
    for (const std::string &name : std::vector<std::string>{"a.c", "./a.c", cwd + "/a.c", "x/../a.c"})
        EXPECT_TRUE(err_entry(name + ":1:1: error: e", "a.c", text, lno)) << name;
    // The same comparison with the sides exchanged: here the edited file has the absolute name and
    // the listing the short one.
    EXPECT_TRUE(err_entry("a.c:1:1: error: e", cwd + "/a.c", text, lno));
    EXPECT_FALSE(err_entry("sub/a.c:1:1: error: e", "a.c", text, lno));
    EXPECT_FALSE(err_entry("A.c:1:1: error: e", "a.c", text, lno));  // names keep their case
}

TEST(ErrorLines, TheDefinitionIsChecked)
{
    std::string msg;
    define("%f:%l:%x: %e: %m");
    EXPECT_EQ(err_format_check(msg), -1);
    // The message carries a form feed after the quoted text; the screen tests see a closing quote
    // in that place.
    EXPECT_EQ(msg, "\"%f:%l:%x: %e: %m\f: illegal error message format of \"mivo.ini\"");
    // Each round empties one field and fills the other two: the format, then the error word, then
    // the warning word. Any one of them missing must be refused with the same message.
    for (int i = 0; i < 3; ++i) {
        define(i == 0 ? "" : "%m", i == 1 ? "" : "error", i == 2 ? "" : "warning");
        // Cleared so that the message of the previous round cannot pass for this one's.
        msg.clear();
        EXPECT_EQ(err_format_check(msg), -1);
        EXPECT_EQ(msg, "error message format undefined in \"mivo.ini\"");
    }
    define("%f:%l:%c: %e: %m 100%");  // a '%' before no letter is a character of the line
    EXPECT_EQ(err_format_check(msg), 0);
}

TEST(DifferenceLines, FormatsAndLineNumbers)
{
    struct Case {
        const char *line;
        int format;  // what the line announces as a first line
        int lno;     // its line number in a listing of format 2 (or 1 for format-1 lines)
    } cases[] = {
        {"3c3", 2, 3},          {"3 c 3", 2, 3},     {"  5,7d4", 2, 4},     {"8a9,10", 2, 9},
        {"12 a 13 , 15", 2, 13}, {"1,2d0", 2, 0},    {"< old text", 0, -1}, {"---", 0, -1},
        {"> a 3", 0, -1},       {"3x3", 0, -1},      {"3c", 0, -1},         {"c3", 0, -1},
        {"\\ No newline at end of file", 0, -1},
        {"change: 12: 14: text", 1, 14}, {"add: a.c:20: b.c:22", 1, 20}, {"delete:5", 1, -1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(dif_format(c.line), c.format) << c.line;
        // Lines that announce no format are tried as format 2 and must give -1. In format 2 the
        // number is the first one after the letter, so "8a9,10" gives 9. The format-1 cases expect
        // the number behind the second colon: 14 in the change line, 20 in the add line, and -1
        // for "delete:5", which has just one colon yet is still recognized.
        EXPECT_EQ(dif_line_no(c.line, c.format == 1 ? 1 : 2), c.lno) << c.line;
    }
}

// Listings read from files in a directory of their own, for the file a.c.
class Listings : public ::testing::Test {
protected:
    std::filesystem::path dir;
    std::filesystem::path old_cwd;
    // The old directory is saved before the switch. Working inside dir lets the tests name
    // listings and a.c without a path.
    void SetUp() override
    {
        old_cwd = std::filesystem::current_path();
        // The process id keeps test processes running at the same time out of each other's
        // directory.
        dir = std::filesystem::temp_directory_path() / ("mivo_errlist_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
        Edit_no = 0;
        define("%f:%l:%c: %e: %m");
    }
    // The working directory is restored before dir is removed; otherwise the process would stand
    // in a deleted directory and the next current_path() would throw.
    void TearDown() override
    {
        errlist_reset();
        std::filesystem::current_path(old_cwd);
        std::filesystem::remove_all(dir);
    }
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the next statement reads it.
    void write(const std::string &name, const std::string &text) { std::ofstream(dir / name) << text; }
    // Reads the listing and walks it with steps; the lines reached.
    std::vector<int> walk(int kind, const std::string &listing, const std::vector<int> &steps, Err_msg &msg,
                          std::string_view filter = {})
    {
        // A nonzero kind reads a listing and returns its first entry's line; kind 0 steps through
        // the list already read. A result of 0 means no entry in that direction, -1 that reading
        // failed.
        std::vector<int> got{seterr(kind, STEP_NEXT, "a.c", listing, filter, msg)};
        for (int s : steps)
            got.push_back(seterr(0, s, "a.c", {}, {}, msg));
        return got;
    }
};

TEST_F(Listings, AnErrorListingIsWalkedBothWays)
{
    // Three of the six lines become entries: the heading and the quoted source do not fit the
    // format, and b.c is another file.
    write("errs", "a.c: In function 'main':\n"
                  "a.c:3:17: error: 'y' undeclared\r\n"
                  "    3 |   int x = y;\n"
                  "b.c:9:1: error: elsewhere\n"
                  "a.c:7:2: warning: unused\n"
                  "a.c:12:5: error: last\n");
    Err_msg msg;
    // Stepping off an end gives 0 and leaves the walk just beyond it, so turning round returns the
    // end entry itself: 12 after the first 0, and 3 after the second.
    std::vector<int> want{3, 7, 12, 0, 12, 7, 3, 0, 3};
    EXPECT_EQ(walk(LIST_ERR, "errs", {STEP_NEXT, STEP_NEXT, STEP_NEXT, STEP_PREV, STEP_PREV, STEP_PREV, STEP_PREV,
                                      STEP_NEXT},
                   msg),
              want);
    // The carriage return of the line's "\r\n" is gone. The blank at the end belongs to the
    // message, as it also follows "unused" below, whose line ended in a plain line feed.
    EXPECT_EQ(msg.text, "!(3,17): 'y' undeclared ");
    EXPECT_EQ(Err_list.count, 3);
    EXPECT_EQ(entry_column(msg.text), 17);
    // Only the errors with -e; a filter keeps the entries that hold its text.
    ErrorDef.option = 1;
    EXPECT_EQ(walk(LIST_ERR, "errs", {STEP_NEXT, STEP_NEXT}, msg), (std::vector<int>{3, 12, 0}));
    // Reset before the filter is tried, since the "unused" entry is a warning and would be
    // dropped.
    ErrorDef.option = 0;
    EXPECT_EQ(walk(LIST_ERR, "errs", {}, msg, "unused"), (std::vector<int>{7}));
    EXPECT_EQ(msg.text, " (7,2): unused ");
    EXPECT_EQ(seterr(0, STEP_NEXT, "a.c", {}, {}, msg), 0);
}

TEST_F(Listings, ReadingFailures)
{
    write("none", "b.c:1:1: error: x\n");
    // The first line that is not blank decides the format: "hello" is reported without its indent,
    // and the valid "3c3" after it does not help.
    write("weird", "\n  hello\n3c3\n");
    Err_msg msg;
    EXPECT_EQ(seterr(LIST_ERR, STEP_NEXT, "a.c", "missing", {}, msg), -1);
    EXPECT_EQ(msg.text, "\"missing\f: not found ");
    EXPECT_EQ(seterr(LIST_ERR, STEP_NEXT, "a.c", "none", {}, msg), -1);
    EXPECT_EQ(msg.text, "no error message to \"a.c\f");
    // An empty name is an error for a difference list, whereas an error list then takes the stored
    // clipboard text.
    EXPECT_EQ(seterr(LIST_DIF, STEP_NEXT, "a.c", "", {}, msg), -1);
    EXPECT_EQ(msg.text, "no file name ");
    EXPECT_EQ(seterr(LIST_DIF, STEP_NEXT, "a.c", "weird", {}, msg), -1);
    EXPECT_EQ(msg.text, "unknown format: \"hello\f");
    mkfifo((dir / "fifo").c_str(), 0600);
    EXPECT_EQ(seterr(LIST_DIF, STEP_NEXT, "a.c", "fifo", {}, msg), -1);  // never waits for a writer
    EXPECT_EQ(msg.text, "\"fifo\f: not a text file ");
    define("%f:%l:%q: %e: %m");
    write("errs", "a.c:1:1: error: x\n");
    EXPECT_EQ(seterr(LIST_ERR, STEP_NEXT, "a.c", "errs", {}, msg), -1);
    EXPECT_EQ(msg.text, "\"%f:%l:%q: %e: %m\f: illegal error message format of \"mivo.ini\"");
    // With the definition valid again, the refusal below can come only from Modify_flag.
    define("%f:%l:%c: %e: %m");
    Modify_flag = 1;
    EXPECT_EQ(seterr(LIST_ERR, STEP_NEXT, "a.c", "errs", {}, msg), -1);
    EXPECT_EQ(msg.text, "this is modified ");
    // After the failures no list is left active.
    EXPECT_EQ(Err_list.kind, 0);
}

TEST_F(Listings, DiffOutputOfThisHostAndTheSpacedForm)
{
    // diff old a.c: the line numbers after the letter are those of a.c.
    const char *normal = "3c3\n< old three\n---\n> new three\n5a6,7\n> added six\n> added seven\n9,10d10\n< gone\n< gone too\n";
    const char *spaced = "3 c 3\n< old three\n---\n> new three\n5 a 6,7\n> added six\n> added seven\n9,10 d 10\n< gone\n< gone too\n";
    for (const char *text : {normal, spaced}) {
        // The leading empty line must be passed over when the format is recognized.
        write("d", std::string("\n") + text);
        Err_msg msg;
        // The three stops are the numbers after the letters: 3 from 3c3, 6 from 5a6,7 and 10 from
        // 9,10d10.
        EXPECT_EQ(seterr(LIST_DIF, STEP_NEXT, "a.c", "d", {}, msg), 3) << text;
        EXPECT_EQ(Err_list.format, 2);
        EXPECT_EQ(msg.text, std::string_view(text).substr(0, text == normal ? 3 : 5));
        // The second text is the first changed line without its '<' or '>', but with the blank
        // that follows.
        EXPECT_EQ(msg.second, " old three");
        EXPECT_EQ(mesg_is_add(), 0);
        // The buffer holds the whole current difference, heading and "---" included: 3c3, the old
        // line, the separator and the new line.
        EXPECT_EQ(Buf_cnt[BUF_DIFF], 4);
        std::string rec;
        get_buff(BUF_DIFF, rec, 2, 4);
        EXPECT_EQ(rec, "> new three");
        EXPECT_EQ(seterr(0, STEP_NEXT, "a.c", {}, {}, msg), 6);
        EXPECT_EQ(msg.second, " added six");
        EXPECT_EQ(mesg_is_add(), 1);
        // The buffer is refilled at each step, not added to: 5a6,7 and its two lines make 3.
        EXPECT_EQ(Buf_cnt[BUF_DIFF], 3);
        EXPECT_EQ(seterr(0, STEP_NEXT, "a.c", {}, {}, msg), 10);
        EXPECT_EQ(mesg_is_add(), 0);
        EXPECT_EQ(seterr(0, STEP_NEXT, "a.c", {}, {}, msg), 0);
    }
}

TEST_F(Listings, FormatOneAndADeletionAtTheTop)
{
    write("d1", "change: 2: 2:\n  before: was this\n  after : is this\nadd: 4: 5:\n  after : new line\n");
    Err_msg msg;
    EXPECT_EQ(seterr(LIST_DIF, STEP_NEXT, "a.c", "d1", {}, msg), 2);
    EXPECT_EQ(Err_list.format, 1);
    // In format 1 the text comes without the label and the blank after it, unlike the format-2
    // text, which keeps its blank.
    EXPECT_EQ(msg.second, "was this");
    EXPECT_EQ(seterr(0, STEP_NEXT, "a.c", {}, {}, msg), 5);
    EXPECT_EQ(mesg_is_add(), 1);
    // Lines deleted before the first line of the file: shown at its first line.
    write("d2", "1,2d0\n< a\n< b\n");
    // dif_line_no gives 0 for this heading, but seterr must return 1, because 0 would read as the
    // end of the walk.
    EXPECT_EQ(seterr(LIST_DIF, STEP_NEXT, "a.c", "d2", {}, msg), 1);
}

TEST_F(Listings, ADifferenceTooBigForItsBuffer)
{
    // The heading and 200 lines make 201 records, against the limit of 100 set below.
    std::string text = "1a1,200\n";
    for (int i = 0; i < 200; ++i)
        text += "> x\n";
    write("big", text);
    Buf_record_limit = 100;
    Err_msg msg;
    EXPECT_EQ(seterr(LIST_DIF, STEP_NEXT, "a.c", "big", {}, msg), -1);
    EXPECT_EQ(msg.text, "cannot save ");
}

TEST_F(Listings, TheClipboardTextIsAListingOfLines)
{
    // Line feeds, carriage returns and both together each end one line.
    ASSERT_EQ(err_clip_store("a.c:1:1: error: one\na.c:2:1: error: two\r\na.c:3:1: error: three\ra.c:4:1: error: four\n"), 0);
    // "\r\n" counts as one line end; taken as two it would add an empty fifth record.
    EXPECT_EQ(Buf_cnt[BUF_CLIPERR], 4);
    Err_msg msg;
    // No listing file is written here: with LIST_ERR and an empty name, the entries come from the
    // stored clipboard text.
    EXPECT_EQ(walk(LIST_ERR, "", {STEP_NEXT, STEP_NEXT, STEP_NEXT, STEP_NEXT}, msg),
              (std::vector<int>{1, 2, 3, 4, 0}));
}

}  // namespace

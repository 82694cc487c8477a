// Tag files and jumps: the rules of a tag file line, duplicates, the tag list's
// lines, appending and rewriting the file, and on the scripted console the g
// command (a line and column, /pat/g with the shortest name, the tag terminator,
// the search near the tag's line) and the return with ba.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "files/edinf.h"
#include "files/fatal.h"
#include "lists/tags.h"
#include "screen/console.h"
#include "screen/message.h"
#include "screen/render.h"
#include "support/capture.h"
#include "support/fileio.h"
#include "support/harness.h"

namespace {

namespace fs = std::filesystem;
using harness::cmd;

// Writes the bytes to path.
void write_file(const std::string &path, const std::string &text)
{
    // The stream is a temporary, so the file is flushed and closed at the end of this statement
    // and can be read at once. Binary mode keeps "\r\n" as written, which the line end cases rely
    // on.
    std::ofstream(path, std::ios::binary) << text;
}
using harness::cursor_at;
using harness::keys;
using harness::operator+;

// Reads text as the first tag file "tags"; the errors, warnings and what was shown.
struct Read {
    // The counters must start at zero because read_tags hands them to read_taginfo by reference
    // and the tests compare the totals afterwards.
    int rc = 0;
    int errors = 0;
    int warnings = 0;
    std::string shown;
};
Read read_tags(std::string_view text)
{
    Read r;
    // The lambda captures r by reference, so the result code and both counters land in the same
    // object that receives the captured output.
    r.shown = capture::shown([&] { r.rc = read_taginfo(1, "tags", text, r.errors, r.warnings); });
    return r;
}

// Every tag of the list as its tag file line.
std::vector<std::string> tag_lines(int min_seq = 0)
{
    std::vector<std::string> out;
    // Here 1 starts the walk and 0 continues it, the reverse of the flag of get_name. Each line is
    // copied into a string before the next call, and min_seq has to be the same in both calls for
    // one consistent walk.
    for (const char *t = get_tagdata(1, min_seq); t != nullptr; t = get_tagdata(0, min_seq))
        out.emplace_back(t);
    return out;
}

// The tag list belongs to the process, not to an object, so it is emptied before and after each
// test. Without that, tags left by one test would turn up as duplicates or extra lines in the
// next.
class TagFile : public ::testing::Test {
protected:
    void SetUp() override { tags_reset(); }
    void TearDown() override { tags_reset(); }
};

TEST_F(TagFile, BlanksAroundTheNameAndTheNumberGoButTheFileNameKeepsThem)
{
    // The bytes 81 40 are the double-byte blank, and they are trimmed from the end of a name like
    // a plain blank. In "x; c.c ;4" the blanks stay because they belong to the file name. Quotes
    // around a file name are dropped, and the empty line counts as no error.
    Read r = read_tags("main ;a.c; 12\n"
                       "  two \t  words\x81\x40;b.c;3 \n"
                       "x; c.c ;4\n"
                       "\n"
                       "q;\"d e.c\";5\n");
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.errors, 0);
    EXPECT_EQ(r.shown, "");
    std::string file;
    int line = 0;
    ASSERT_EQ(get_tag("main", file, line), 0);
    EXPECT_EQ(file, "a.c");
    EXPECT_EQ(line, 12);
    EXPECT_EQ(tag_lines(), (std::vector<std::string>{"main;a.c;12", "two words;b.c;3", "x; c.c ;4", "q;d e.c;5"}));
}

TEST_F(TagFile, FaultyLinesAreSkippedWithTheirMessage)
{
    struct Case {
        std::string line;
        std::string message;
    };
    // The number has to be 1 to 999999 with nothing after it: 0 and 1000000 fall just outside, and
    // "12x" is refused as a whole, not read as 12. A name of 64 bytes is one too long. A blank
    // name gives the format message, while an empty file name gives the file name message.
    const std::vector<Case> cases = {
        {"main;a.c;0", "invalid line number "},
        {"main;a.c;1000000", "invalid line number "},
        {"main;a.c;12x", "invalid line number "},
        {"main;a.c;", "invalid line number "},
        {"main;a.c;-3", "invalid line number "},
        {"main a.c 12", "illegal tag format "},
        {"main;a.c", "illegal tag format "},
        {" ;a.c;3", "illegal tag format "},
        {std::string(64, 'n') + ";a.c;1", "too long tag name "},
        {"main;a*c;1", "illegal file name "},
        {"main;a:c;1", "illegal file name "},
        {"main;dir/;1", "illegal file name "},
        {"main;;1", "illegal file name "},
        {"main;\"a.c;1", "illegal file name "},
    };
    for (const Case &c : cases) {
        tags_reset();
        // The faulty line comes second, after a good one. The message must therefore carry number
        // 2, and the first tag must survive the error.
        Read r = read_tags("ok;a.c;1\n" + c.line + "\n");
        EXPECT_EQ(r.errors, 1) << c.line;
        EXPECT_EQ(r.shown, "   2: \"" + c.line + "\": " + c.message + "\n") << c.line;
        EXPECT_EQ(tag_lines(), std::vector<std::string>{"ok;a.c;1"}) << c.line;
    }
    tags_reset();
    Read fine = read_tags(std::string(63, 'n') + ";a.c;999999\nmain;src/sub dir/a.c;7\n");
    EXPECT_EQ(fine.errors, 0) << fine.shown;
}

TEST_F(TagFile, LongLinesAndBinaryFiles)
{
    // The two lines differ by one byte: 2 + 512 + 3 = 517 bytes pass, and 518 are refused with a
    // counted error while the first tag is kept.
    Read r = read_tags("a;" + std::string(512, 'f') + ";12\nb;" + std::string(513, 'f') + ";12\n");
    EXPECT_EQ(r.errors, 1);
    EXPECT_NE(r.shown.find(": too long data of \"tags\""), std::string::npos) << r.shown;
    EXPECT_EQ(tag_lines().size(), 1u);
    tags_reset();
    // A 0x1a byte rejects the whole text with -1 and a message without a line number, unlike a
    // faulty line, which is skipped and counted.
    Read bin = read_tags("a;a.c;1\nb\x1a;a.c;2\nc;a.c;3\n");
    EXPECT_EQ(bin.rc, -1);
    EXPECT_EQ(bin.shown, "\"tags\": not a text file \n");
}

TEST_F(TagFile, ADuplicateKeepsTheLaterTagWithOneWarning)
{
    // The replaced tag does not keep its place: the old "main" goes and the new one is put at the
    // end, so "other" now comes first.
    Read r = read_tags("main;a.c;1\nother;b.c;2\nmain;c.c;3\n");
    EXPECT_EQ(r.errors, 0);
    EXPECT_EQ(r.warnings, 1);
    EXPECT_EQ(r.shown, " 3: \"main\": same tag name, so replaced \n");
    EXPECT_EQ(tag_lines(), (std::vector<std::string>{"other;b.c;2", "main;c.c;3"}));
    tags_reset();
    // Both replacements count as warnings, but the second is shown with the shorter text.
    Read more = read_tags("a;a.c;1\na;a.c;2\na;a.c;3\n");
    EXPECT_EQ(more.warnings, 2);
    EXPECT_EQ(more.shown, " 2: \"a\": same tag name, so replaced \n 3: \"a\": same tag name ... \n");
}

TEST_F(TagFile, StartUpSummarisesErrorsAndAsksAfterWarnings)
{
    harness::Run run;
    // The two "main" lines in "tags" are identical, and reading still warns about them. The
    // warning lets the run go on to status 0, while the errors in "bad" and the missing file
    // "none" end it with status 1.
    run.files = {{"a.c", "int main;\n"}, {"tags", "main;a.c;1\nmain;a.c;1\n"}, {"bad", "x\ny;a.c;0\n"}};
    run.args = {"-T", "tags", "a.c"};
    run.keys = cmd("q");
    harness::Result r = harness::run(run);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, " 2: \"main\": same tag name, so replaced \n 1 warning error within \"tags\", OK?  \n");
    run.args = {"-T", "bad", "a.c"};
    r = harness::run(run);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "   1: \"x\": illegal tag format \n   2: \"y;a.c;0\": invalid line number \n"
                     " 2 errors within \"bad\"\n");
    run.args = {"-T", "none", "a.c"};
    r = harness::run(run);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "\"none\": cannot open \n");
}

TEST_F(TagFile, NamesAreNormalisedAndRefusedWithASemicolon)
{
    std::string out;
    // The literal is split before "c" because a hex escape takes in every hex digit that follows,
    // so "\x40c" would be one oversized escape. The bell character and the runs of blanks, tabs
    // and double-byte blanks shrink to single blanks, and none remain at the ends.
    EXPECT_EQ(edit_space(" \a a \t\t b\x81\x40\x81\x40" "c \x81\x40", out), 0);
    EXPECT_EQ(out, "a b c");
    EXPECT_EQ(edit_space("\x83\x5c" "a", out), 0);  // a double-byte character whose second byte is '\'
    EXPECT_EQ(out, "\x83\x5c" "a");
    EXPECT_EQ(edit_space("a;b", out), -1);
}

TEST_F(TagFile, SameTagChecksAndDeletion)
{
    // The order matters: "main" comes from the file and "new" is added later, which is what the
    // sequence filter further down tells apart.
    read_tags("main;a.c;5\n");
    add_tag("new", "b.c", 7);
    EXPECT_EQ(check_same_tag(0, "none", "a.c", 5), 0);
    EXPECT_EQ(check_same_tag(0, "main", "x.c", 1), 1);
    EXPECT_EQ(check_same_tag(1, "main", "a.c", 5), -1);
    EXPECT_EQ(check_same_tag(1, "main", "a.c", 6), 1);
    EXPECT_EQ(tag_lines(1), std::vector<std::string>{"new;b.c;7"});  // only the tag added after the file
    EXPECT_EQ(del_tag("main"), 0);
    EXPECT_EQ(del_tag("main"), -1);
    EXPECT_EQ(tag_lines(), std::vector<std::string>{"new;b.c;7"});
}

// A scratch directory for the writers.
class TagWrite : public TagFile {
protected:
    // The list is reset first and the directory made afterwards; TearDown undoes this in the
    // opposite order.
    void SetUp() override
    {
        TagFile::SetUp();
        // The process id keeps test programs running at the same time out of each other's
        // directory. Tests within one process use the same name in turn, which works because
        // TearDown removes the directory.
        dir = fs::temp_directory_path() / ("mivo_tags_" + std::to_string(getpid()));
        fs::create_directories(dir);
        path = (dir / "tags").string();
    }
    void TearDown() override
    {
        fs::remove_all(dir);
        TagFile::TearDown();
    }
    fs::path dir;
    std::string path;
};

TEST_F(TagWrite, AppendingWritesTheMissingLineEndFirst)
{
    struct Case {
        std::string before;
        int noeol;
        std::string after;
    };
    // noeol is 1 when the text does not end in a line end, which must then be written before the
    // new tag, or "x" would run on from the last line. The third case shows that the style follows
    // the file: both the missing end and the new one are "\r\n".
    const std::vector<Case> cases = {
        {"main;a.c;1", 1, "main;a.c;1\nx;b.c;3\n"},
        {"main;a.c;1\n", 0, "main;a.c;1\nx;b.c;3\n"},
        {"main;a.c;1\r\nk;a.c;2", 1, "main;a.c;1\r\nk;a.c;2\r\nx;b.c;3\r\n"},
    };
    for (const Case &c : cases) {
        tags_reset();
        write_file(path, c.before);
        int errors = 0, warnings = 0;
        // The list is loaded from the same text that was written to path, so the tag added next is
        // the one that counts as new and gets appended.
        ASSERT_EQ(read_taginfo(1, path, c.before, errors, warnings), 0);
        ASSERT_EQ(add_tag("x", "b.c", 3), 0);
        EXPECT_EQ(apend_tagInf(path, c.noeol), 0);
        EXPECT_EQ(read_file(path), c.after) << c.before;
    }
}

TEST_F(TagWrite, RewritingAfterAMergeSortsByFileAndLine)
{
    int errors = 0, warnings = 0;
    // The first argument is 1 for the first tag file and 0 for one merged into it. Neither file
    // exists on disk here, so the rewrite creates path.
    ASSERT_EQ(read_taginfo(1, path, "z;b.c;9\na;b.c;2\n", errors, warnings), 0);
    ASSERT_EQ(read_taginfo(0, "more", "m;a.c;40\nn;b.c;5\n", errors, warnings), 0);
    // The flags are set by hand because the test calls read_taginfo directly instead of going
    // through start-up.
    Taginf_set_flag = TAGINF_LOADED | TAGINF_MERGED;
    EXPECT_EQ(replace_tagInf(path, 0), 0);
    EXPECT_EQ(read_file(path), "m;a.c;40\na;b.c;2\nn;b.c;5\nz;b.c;9\n");
    EXPECT_EQ(apend_tagInf((dir / "none" / "tags").string(), 0), -1);
}

// ---- On the scripted console ----

// Runs mivo -T tags on the files with the keys.
harness::Result tag_run(std::map<std::string, std::string> files, std::vector<std::string> args, harness::Keys k,
                        std::string ini = harness::default_ini())
{
    harness::Run run;
    run.files = std::move(files);
    run.args = std::move(args);
    run.keys = std::move(k);
    run.ini = std::move(ini);
    return harness::run(run);
}

// The text of the cursor's row and the cursor's data column, as "row text @ column".
std::string at_cursor(const harness::Result &r)
{
    // A prefix such as "     3:" takes seven characters, and cur_col is 8 on the first character
    // of the text, so subtracting 8 counts data columns from 0.
    return r.screen.text(r.screen.cur_row) + " @ " + std::to_string(r.screen.cur_col - 8);
}

// Lines "line 1" ... "line n" with the given lines put in (1-based).
std::string text_with(int n, std::map<int, std::string> put)
{
    std::vector<std::string> lines = harness::numbered(n, "line ");
    // at() throws when a test names a line outside 1 to n, so a wrong number stops the test
    // instead of writing past the vector.
    for (auto &[k, t] : put)
        lines.at(static_cast<std::size_t>(k - 1)) = t;
    return harness::text_of(lines, "\n", true);
}

TEST(TagJump, GoesToALineAndAColumn)
{
    std::map<std::string, std::string> f = {{"a.c", text_with(60, {{40, "\tint  value = 1;"}})}};
    struct Case {
        std::string line;
        int row, col;
    };
    const std::vector<Case> cases = {
        {"40g", 11, 0},        {"40g 3", 11, 2},   {"40g 12", 11, 11}, {"40g >", 11, 10},
        {"0g", 0, 0},          {"99999g", 11, 0},  {"$g", 11, 0},      {"5g $", 4, 5},
        {"40g /value/", 11, 13}, {"40g 72", 11, 71}, {"40g 80", 11, 71},
    };
    for (const Case &c : cases) {
        harness::Result r = tag_run(f, {"a.c"}, cmd(c.line));
        EXPECT_TRUE(cursor_at(r, c.row, c.col)) << c.line;
        EXPECT_EQ(r.screen.text(24), "") << c.line;
    }
    harness::Result r = tag_run(f, {"a.c"}, cmd("40g") + cmd("g 4"));
    EXPECT_TRUE(cursor_at(r, 11, 3));  // a column alone stays on the cursor's line
    r = tag_run(f, {"a.c"}, cmd("g"));
    EXPECT_EQ(r.screen.text(24), "\"g\": illegal command");
    // Unlike 80, which is cut down to the last column, 1568 is refused with a message.
    r = tag_run(f, {"a.c"}, cmd("40g 1568"));
    EXPECT_EQ(r.screen.text(24), "1568: invalid column");
}

TEST(TagJump, ShortestMatchingNameWinsAndBaReturns)
{
    std::map<std::string, std::string> f = {
        {"a.c", text_with(50, {{30, "int malloc_wrapper(int n)"}, {42, "int main(void)"}})},
        {"tags", "malloc_wrapper;a.c;30\nmain;a.c;42\nmainly;a.c;1\n"},
    };
    harness::Result r = tag_run(f, {"-T", "tags", "a.c"}, cmd("/ma/g"));
    EXPECT_TRUE(cursor_at(r, 11, 4));
    // The cursor's row is 12 to harness::rows and 11 to cursor_at, because they count from 1 and
    // from 0.
    EXPECT_TRUE(harness::rows(r.screen, 12, {"    42:int main(void)"}));
    r = tag_run(f, {"-T", "tags", "a.c"}, keys("Down", "Down") + cmd("/mall*/g") + cmd("ba"));
    EXPECT_EQ(at_cursor(r), "     3:line 3 @ 0");
    r = tag_run(f, {"-T", "tags", "a.c"}, keys("Down", "Down") + cmd("/ma/g") + cmd("ba") + cmd("ba"));
    EXPECT_EQ(at_cursor(r), "    42:int main(void) @ 0");  // the second ba goes back to the tag's line
    r = tag_run(f, {"-T", "tags", "a.c"}, cmd("/xyz/g"));
    EXPECT_EQ(r.screen.text(24), "\"xyz\": tag unmatched");
    r = tag_run(f, {"-T", "tags", "a.c"}, cmd("ba"));
    EXPECT_EQ(at_cursor(r), "     1:line 1 @ 0");  // nothing remembered: nothing happens
    r = tag_run(f, {"a.c"}, cmd("/ma/g"));
    EXPECT_EQ(r.screen.text(24), "no tag data");
}

TEST(TagJump, TheNearestLineBelowBeforeAbove)
{
    // The tag says line 20; the name is now three lines above and three below it.
    std::map<std::string, std::string> f = {
        {"a.c", text_with(40, {{17, "void step(void)"}, {23, "void step(void)"}, {20, "  steps();"}})},
        {"tags", "step;a.c;20\n"},
    };
    harness::Result r = tag_run(f, {"-T", "tags", "a.c"}, cmd("/step/g"));
    EXPECT_EQ(at_cursor(r), "    23:void step(void) @ 5");
    f["a.c"] = text_with(40, {{18, "void step(void)"}, {23, "void step(void)"}});
    r = tag_run(f, {"-T", "tags", "a.c"}, cmd("/step/g"));
    EXPECT_EQ(at_cursor(r), "    18:void step(void) @ 5");
    // Only the first occurrence in a line counts, and it must stand as a word.
    f["a.c"] = text_with(40, {{18, "  xstep = step_2; step();"}, {21, "\x93\xfastep;"}});
    r = tag_run(f, {"-T", "tags", "a.c"}, cmd("/step/g"));
    EXPECT_EQ(at_cursor(r), "    21:日step; @ 2");
    f["a.c"] = text_with(40, {{18, "  xstep = step_2; step();"}});
    r = tag_run(f, {"-T", "tags", "a.c"}, cmd("/step/g"));
    EXPECT_EQ(r.screen.text(24), "\"step\": tag's line not found");
    EXPECT_EQ(at_cursor(r), "    20:line 20 @ 0");
}

TEST(TagJump, TheTagTerminatorMustFollowTheName)
{
    std::map<std::string, std::string> f = {
        {"a.c", text_with(20, {{5, "main = 1;"}, {8, "int main (void)"}})},
        {"tags", "main;a.c;5\n"},
    };
    std::string ini = harness::default_ini();
    // 14 is the length of "[Environment]" with its line end, so the header is replaced by itself
    // plus the setting. If the header were not found, replace would throw.
    ini.replace(ini.find("[Environment]\n"), 14, "[Environment]\nset tagterm=(\n");
    harness::Result r = tag_run(f, {"-T", "tags", "a.c"}, cmd("/main/g"), ini);
    EXPECT_EQ(at_cursor(r), "     8:int main (void) @ 4");
    r = tag_run(f, {"-T", "tags", "a.c"}, cmd("/main/g"));
    EXPECT_EQ(at_cursor(r), "     5:main = 1; @ 0");
}

}  // namespace

namespace {

// Opens a.c with the tag files of args, registers the tags (name, line) as ADD_TAG
// does, then runs the save of the end of the run with the keys as the answers.
harness::Result save_run(std::map<std::string, std::string> files, std::vector<std::string> args,
                         std::vector<std::pair<std::string, int>> add, harness::Keys answer)
{
    harness::Run run;
    run.files = std::move(files);
    run.keys = std::move(answer);
    // The return values tell the steps apart: 2 when the files do not load, 3 when the save fails,
    // 0 when it succeeds.
    run.body = [args, add] {
        if (harness::load_files(args) != 0)
            return 2;
        // The terminal and the screen are set up before any tag is registered, because
        // registration and the save question both write to the message row.
        set_tty(0);
        Is_open_window = 1;
        scr_init(Ed_file, 1, 0, 0);
        // tag_register gets a name and a line but no file; the tag takes the file being edited, so
        // "step" at 4 is saved as "step;a.c;4".
        for (auto &[name, line] : add)
            tag_register(name, line);
        return tag_save_end("tags") == 0 ? 0 : 3;
    };
    return harness::run(run);
}

TEST(TagSave, TheQuestionAndItsAnswers)
{
    std::map<std::string, std::string> f = {{"a.c", text_with(10, {})}, {"tags", "main;a.c;1"}};
    std::vector<std::string> args = {"-T", "tags", "a.c"};
    // With no keys, the script runs out at the question, which leaves it on the screen to be
    // compared.
    harness::Result r = save_run(f, args, {{"step", 4}}, {});
    EXPECT_EQ(r.status, harness::SCRIPT_END);
    EXPECT_EQ(r.screen.text(24), "add new tags to \"tags\" ? (y/[n])");
    // "x" is no answer, so more input is needed, and a capital "Y" counts as yes. The old file has
    // no final line end, and one is written before the new tag.
    r = save_run(f, args, {{"step", 4}}, keys("x", "Enter", "Y", "Enter"));
    EXPECT_EQ(r.status, 0) << r.screen.dump();
    EXPECT_EQ(r.files["tags"], "main;a.c;1\nstep;a.c;4\n");
    // "n", a bare Enter and Escape all decline, and the file stays byte for byte the same, still
    // without its final line end.
    for (harness::Keys no : {keys("n", "Enter"), keys("Enter"), keys("Escape")}) {
        r = save_run(f, args, {{"step", 4}}, no);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.files["tags"], "main;a.c;1");
    }
    // Had a question been asked, the empty script would have ended the run with SCRIPT_END, so
    // status 0 shows that there was none.
    r = save_run(f, args, {}, {});
    EXPECT_EQ(r.status, 0);  // nothing added: no question
}

TEST(TagSave, ATagOfTheFileReplacedOffersTheRewrite)
{
    std::map<std::string, std::string> f = {{"a.c", text_with(10, {})}, {"tags", "main;a.c;1\nzed;a.c;2\n"}};
    std::vector<std::string> args = {"-T", "tags", "a.c"};
    harness::Result r = save_run(f, args, {{"main", 5}, {"new", 6}}, {});
    EXPECT_EQ(r.screen.text(24), "add new tags to \"tags\" ? (y/r[eplace]/[n])");
    // Answering "r" writes the current list, where the old "main" is gone and the new one stands
    // after "zed". This rewrite keeps list order, unlike the one after a merge.
    r = save_run(f, args, {{"main", 5}, {"new", 6}}, keys("r", "Enter"));
    EXPECT_EQ(r.files["tags"], "zed;a.c;2\nmain;a.c;5\nnew;a.c;6\n");
    r = save_run(f, args, {{"main", 5}, {"new", 6}}, keys("y", "Enter"));
    EXPECT_EQ(r.files["tags"], "main;a.c;1\nzed;a.c;2\nmain;a.c;5\nnew;a.c;6\n");
    // The same name, file and line again changes nothing.
    r = save_run(f, args, {{"main", 1}}, {});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.screen.text(24), "\"main\": same tag data");
}

TEST(TagSave, AMergedSecondFileRewritesTheFirstSorted)
{
    std::map<std::string, std::string> f = {
        {"a.c", text_with(10, {})}, {"tags", "z;b.c;9\na;b.c;2\n"}, {"more", "m;a.c;40\n"}};
    std::vector<std::string> args = {"-T", "tags", "-T", "more", "a.c"};
    // Loading a second tag file changes the question, because saving now rewrites the first file
    // with the tags of both plus the new one. The second file is left as it was.
    harness::Result r = save_run(f, args, {{"new", 3}}, {});
    EXPECT_EQ(r.screen.text(24), "marge tag data to \"tags\" ? (y/[n])");
    r = save_run(f, args, {{"new", 3}}, keys("y", "Enter"));
    EXPECT_EQ(r.files["tags"], "new;a.c;3\nm;a.c;40\na;b.c;2\nz;b.c;9\n");
    EXPECT_EQ(r.files["more"], "m;a.c;40\n");
}

TEST(TagSave, RegistrationRefusesBadNames)
{
    struct Case {
        std::string text, message;
    };
    // A name of blanks is empty once normalised and is refused, with the message quoting it as
    // typed. The last case is accepted, and its message shows the normalised name instead.
    const std::vector<Case> cases = {
        {"a;b", "\"a;b\": invalid tag name"},
        {"   ", "\"   \": invalid tag name"},
        {std::string(65, 'n'), "too long tag name"},
        {"  two   words ", "add tag name \"two words\""},
    };
    for (const Case &c : cases) {
        harness::Result r = harness::on_page("x\n", [&] { tag_register(c.text, 1); });
        EXPECT_EQ(r.screen.text(24), c.message) << c.text;
    }
}

}  // namespace

namespace {

TEST(TagSave, ATagSelectedWithAddTagIsAppendedAtTheEnd)
{
    harness::Run run;
    run.files = {{"a.c", "int x;\nint helper(void)\n{\n}\n"}, {"tags", "x;a.c;1"}};
    run.args = {"-T", "tags", "a.c"};
    // Ctrl-t selects " helper" on line 2 (the blank is dropped from the name), CR registers it.
    run.keys = keys("Down", "Right", "Right", "Right", "Ctrl-t", "Right", "Right", "Right", "Right", "Right", "Right",
                    "Enter") +
               cmd("/help/g") + keys("Up", "Up") + cmd("/hel/g") + cmd("q") + keys("y", "Enter");
    harness::Result r = harness::run(run);
    EXPECT_EQ(r.status, 0) << r.screen.dump();
    EXPECT_EQ(r.files["tags"], "x;a.c;1\nhelper;a.c;2\n");
}

}  // namespace

namespace {

TEST(TagList, BufferDisplayShowsEveryTag)
{
    std::map<std::string, std::string> f = {
        {"a.c", "int main;\n"}, {"tags", "main;a.c;12\nhelper;b.c;3\nmain;c.c;4\n"}};
    harness::Result r = tag_run(f, {"-T", "tags", "a.c"}, cmd("b -t"));
    // There is no quit command among the keys, so the script ends while the list is still on the
    // screen.
    EXPECT_EQ(r.status, harness::SCRIPT_END);
    std::string screen = r.screen.dump();
    EXPECT_NE(screen.find("helper;b.c;3"), std::string::npos) << screen;
    EXPECT_NE(screen.find("main;c.c;4"), std::string::npos) << screen;
    // The first "main" was replaced while the file was read, so its line must not be displayed.
    EXPECT_EQ(screen.find("main;a.c;12"), std::string::npos) << screen;
}

}  // namespace

namespace {

TEST(TagJump, IntoAnotherFileAndBack)
{
    std::map<std::string, std::string> f = {
        {"a.c", text_with(30, {})},
        {"b.c", text_with(40, {{33, "int helper(void)"}})},
        {"tags", "helper;b.c;30\nghost;b.c;12\nnone;c.c;1\n"},
    };
    std::vector<std::string> args = {"-T", "tags", "a.c"};
    harness::Result r = tag_run(f, args, keys("Down", "Down") + cmd("/helper/g"));
    EXPECT_EQ(at_cursor(r), "    33:int helper(void) @ 4");
    EXPECT_NE(r.screen.text(24).find("b.c\" 41 lines"), std::string::npos) << r.screen.text(24);
    r = tag_run(f, args, keys("Down", "Down") + cmd("/helper/g") + cmd("ba"));
    EXPECT_EQ(at_cursor(r), "     3:line 3 @ 0");
    EXPECT_EQ(r.screen.text(24), "\"a.c\" 31 lines");
    r = tag_run(f, args, cmd("/ghost/g"));
    EXPECT_EQ(at_cursor(r), "    12:line 12 @ 0");
    EXPECT_NE(r.screen.text(24).find("b.c\" 41 lines; tag's line not found"), std::string::npos) << r.screen.text(24);
    r = tag_run(f, args, cmd("/none/g"));
    EXPECT_NE(r.screen.text(24).find("c.c\": file not found"), std::string::npos) << r.screen.text(24);
    EXPECT_EQ(at_cursor(r), "     1:line 1 @ 0");
}

}  // namespace

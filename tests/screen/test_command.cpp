// Command lines typed at the COMMAND key run through the interpreter in the real
// program: the line commands change the text and the screen, w writes it (to the
// file itself, another file, or the end of one) and q / wq end the run.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <string>
#include <vector>

#include "store/linestore.h"
#include "support/harness.h"

namespace {

using harness::cmd;
using harness::keys;
using harness::rows;

// Key scripts one after the other.
harness::Keys seq(std::initializer_list<harness::Keys> parts)
{
    harness::Keys all;
    for (const auto &p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Runs the program on t.txt (and the other files) with the keys.
harness::Result edit(std::string text, harness::Keys k, std::map<std::string, std::string> more = {})
{
    harness::Run r;
    r.args = {"t.txt"};
    r.files = std::move(more);
    r.files["t.txt"] = std::move(text);
    r.keys = std::move(k);
    return harness::run(r);
}

// Lines "L1\n" ... "Ln\n".
std::string numbered(int n) { return harness::text_of(harness::numbered(n), "\n", true); }

// The file as the run left it, or "<none>".
std::string file(const harness::Result &r, const std::string &name)
{
    auto f = r.files.find(name);
    return f == r.files.end() ? "<none>" : f->second;
}

TEST(Commands, DeleteAllThenPasteBack)
{
    auto r = edit(numbered(3), cmd("1,$d"));
    EXPECT_TRUE(rows(r.screen, 1, {"     1:", ""})) << r.screen.dump();
    EXPECT_EQ(r.status, harness::SCRIPT_END);
    r = edit(numbered(3), seq({cmd("1,$d"), cmd("p")}));
    // The line end of the last line leaves an empty line after it, which goes along.
    EXPECT_TRUE(rows(r.screen, 1, {"     1:L1", "     2:L2", "     3:L3", "     4:", "     5:", ""}))
        << r.screen.dump();
    EXPECT_TRUE(rows(r.screen, 24, {"4 lines pasted"})) << r.screen.dump();
}

TEST(Commands, MoveYankPasteAndWriteBack)
{
    auto r = edit(numbered(12), seq({cmd("5,10m 1"), cmd("w")}));
    EXPECT_EQ(file(r, "t.txt"), "L5\nL6\nL7\nL8\nL9\nL10\nL1\nL2\nL3\nL4\nL11\nL12\n");
    EXPECT_TRUE(rows(r.screen, 1, {"     1:L5", "     2:L6"})) << r.screen.dump();
    r = edit(numbered(4), seq({cmd("2,3y"), cmd("p 1"), cmd("w")}));
    EXPECT_EQ(file(r, "t.txt"), "L2\nL3\nL1\nL2\nL3\nL4\n");
    // Into a numbered buffer, appended, then pasted from it.
    r = edit(numbered(3), seq({cmd("1,1y 4"), cmd("3,3y >>4"), cmd("4p 4"), cmd("w")}));
    EXPECT_EQ(file(r, "t.txt"), "L1\nL2\nL3\nL1\nL3\n");
}

TEST(Commands, WriteToOtherFiles)
{
    std::map<std::string, std::string> other{{"other", "old\n"}};
    // An existing file is not replaced without "!".
    auto r = edit(numbered(2), cmd("w other"), other);
    EXPECT_EQ(file(r, "other"), "old\n");
    EXPECT_NE(r.screen.text(24), "") << r.screen.dump();
    r = edit(numbered(2), cmd("w! other"), other);
    EXPECT_EQ(file(r, "other"), "L1\nL2\n");
    r = edit(numbered(2), cmd("2,2w >> other"), other);
    EXPECT_EQ(file(r, "other"), "old\nL2\n");
    r = edit(numbered(2), cmd("w fresh"), other);
    EXPECT_EQ(file(r, "fresh"), "L1\nL2\n");
    EXPECT_EQ(file(r, "t.txt"), "L1\nL2\n");
}

TEST(Commands, PartOfItsOwnFileOnlyWithBang)
{
    auto r = edit(numbered(8), cmd("1,5w"));
    EXPECT_EQ(file(r, "t.txt"), numbered(8));
    EXPECT_NE(r.screen.text(24), "") << r.screen.dump();
    r = edit(numbered(8), cmd("1,5w!"));
    EXPECT_EQ(file(r, "t.txt"), numbered(5));
}

TEST(Commands, AWritePastTheFileSizeLimitFailsAndKeepsTheChanges)
{
    // The run has a 64-byte file-size limit: the write fails, the run goes on
    // with its changes, and the file on disk is as it was.
    harness::Run run;
    run.args = {"t.txt"};
    run.files["t.txt"] = numbered(40);
    run.keys = seq({cmd("2,2d"), cmd("w"), cmd("q")});
    run.body = [] {
        rlimit small{64, 64};
        if (setrlimit(RLIMIT_FSIZE, &small) != 0)
            return 99;
        return harness::program({"t.txt"});
    };
    auto r = harness::run(run);
    EXPECT_EQ(r.status, harness::SCRIPT_END);  // still running: q was refused
    EXPECT_TRUE(rows(r.screen, 24, {"this is modified"})) << r.screen.dump();
    EXPECT_TRUE(rows(r.screen, 1, {"     1:L1", "     2:L3"})) << r.screen.dump();
    EXPECT_NE(r.term_out.find("writing error"), std::string::npos);
    EXPECT_EQ(file(r, "t.txt"), numbered(40));
    EXPECT_EQ(r.files.size(), 1u) << "a temporary file was left";
}

TEST(Commands, APasteTheStoreCannotTakeIsRefusedAndTheEditsAreKept)
{
    // The store may hold 16 pages (2,048 chunks); the file takes 1,000 lines of
    // 2 chunks, so a second copy of it does not fit.
    std::string text;
    for (int i = 1; i <= 1000; i++)
        text += "line " + std::to_string(i) + std::string(30, '.') + "\n";
    harness::Run run;
    run.args = {"t.txt"};
    run.files["t.txt"] = text;
    run.keys = seq({cmd("2,2d"), cmd("1,$y"), cmd("p"), cmd("w")});
    run.body = [] {
        bf_page_limit = 16;
        return harness::program({"t.txt"});
    };
    auto r = harness::run(run);
    EXPECT_EQ(r.status, harness::SCRIPT_END) << r.err;  // still running
    EXPECT_NE(r.term_out.find("buffer overflowed"), std::string::npos);
    EXPECT_TRUE(rows(r.screen, 1, {"     1:line 1" + std::string(30, '.'), "     2:line 3" + std::string(30, '.')}))
        << r.screen.dump();
    std::string kept = text;
    kept.erase(kept.find("line 2."), kept.find("line 3.") - kept.find("line 2."));
    EXPECT_EQ(file(r, "t.txt"), kept) << "w writes the text with the edit and without the paste";
}

TEST(Commands, QuitRefusedWhenModifiedAndWqWritesAndEnds)
{
    auto r = edit(numbered(3), seq({cmd("2,2d"), cmd("q")}));
    EXPECT_EQ(r.status, harness::SCRIPT_END);  // still running
    EXPECT_TRUE(rows(r.screen, 24, {"this is modified"})) << r.screen.dump();
    EXPECT_EQ(file(r, "t.txt"), numbered(3));
    r = edit(numbered(3), seq({cmd("2,2d"), cmd("wq")}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(file(r, "t.txt"), "L1\nL3\n");
    r = edit(numbered(3), seq({cmd("2,2d"), cmd("q!")}));
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST(Commands, DoRepeatsTheLastGoodLine)
{
    auto r = edit(numbered(4), seq({cmd("1,1d"), keys("F3"), cmd("w")}));
    EXPECT_EQ(file(r, "t.txt"), "L3\nL4\n");
    // A refused line is not repeated.
    r = edit(numbered(4), seq({cmd("1,1d"), cmd("99,99d"), keys("F3")}));
    EXPECT_TRUE(rows(r.screen, 1, {"     1:L2", "     2:L3"})) << r.screen.dump();
}

// 1,$d / p leaves the text plus one empty line; deleting it and writing gives
// back the file byte for byte, line ends included.
TEST(Commands, RoundTripKeepsTheLineEnds)
{
    for (std::string text : {"a\r\nb\r\nc\r\n", "a\nb\nc\n"}) {
        auto r = edit(text, seq({cmd("1,$d"), cmd("p"), cmd("5,5d"), cmd("w")}));
        EXPECT_EQ(file(r, "t.txt"), text);
        EXPECT_EQ(r.status, harness::SCRIPT_END);
    }
}

}  // namespace

namespace {

// Counts and line numbers as large as 32 bits hold, or larger: each command
// gives what its range rules give for a number past the end of the text (the
// range message, or the lines up to the end), never a wrapped number.
TEST(Commands, CountsAndLineNumbersNearTheLimitNeverWrap)
{
    const std::string text = numbered(6), other = "o1\no2\no3\n";
    struct Case {
        harness::Keys keys;
        std::string message;  // row 24 afterwards
        std::string after;    // t.txt once written
    } cases[] = {
        {cmd("2147483647d"), "", ""},  // from the cursor line to the end, as 100d
        {cmd("99999999999d"), "", ""},
        {cmd("2147483647,2147483647d"), "", text},  // starts past the end: nothing
        {cmd("5:2147483647y"), "3 lines yanked", text},
        {cmd("2147483647w! x"), "2147483647: line is invalid", text},
        {cmd("1:2147483647w! x"), "2147483647: line is invalid", text},
        {cmd("3c 2147483647"), "2147483647: line is invalid", text},
        {seq({cmd("1y"), cmd("p 2147483647")}), "2147483647: line is invalid", text},
        {cmd("2147483647m 1"), "1: illegal line", text},  // the target lies in the range, as for 100m 1
        {cmd("r 2:2147483647 other.txt"), "read 2 lines from \"other.txt\"", "o2\no3\n" + text},
        // Columns: a number past the line's end, or past the largest column.
        {cmd("2147483647i /z/"), "2147483647: invalid column", text},
        {cmd("2147483647,2147483647x"), "column(#1) is invalid", text},
        {cmd("1:2147483647f /z/"), "", "zz\nL2\nL3\nL4\nL5\nL6\n"},
        {cmd("x 1:2147483647"), "skipped line exists", "1\n2\n3\n4\n5\n6\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keys.back() == "\r" ? c.keys.at(c.keys.size() - 2) : "");
        auto r = edit(text, c.keys, {{"other.txt", other}});
        EXPECT_EQ(r.status, harness::SCRIPT_END) << r.err;
        EXPECT_TRUE(rows(r.screen, 24, {c.message}));
        EXPECT_EQ(file(r, "x"), "<none>");
        r = edit(text, seq({c.keys, cmd("w")}), {{"other.txt", other}});
        EXPECT_EQ(file(r, "t.txt"), c.after);
    }
}

}  // namespace

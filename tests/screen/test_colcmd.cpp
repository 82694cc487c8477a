// The column and block commands typed at the COMMAND key in the running editor:
// the page and cursor afterwards, their messages, the temporary insert after x, and
// the file written after them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/harness.h"

namespace {

using harness::cmd;
using harness::cursor_at;
using harness::edit;
using harness::keys;
using harness::operator+;
using harness::rows;
using harness::times;

// Runs the keys on t.txt holding the lines, then writes it; the file's bytes afterwards.
std::string written(const std::vector<std::string> &lines, harness::Keys k, harness::Result *out = nullptr)
{
    auto r = edit(lines, k + cmd("w"));
    if (out != nullptr)
        *out = r;
    auto f = r.files.find("t.txt");
    return f == r.files.end() ? "<none>" : f->second;
}

TEST(ColumnCommands, XInARunOfBlanksThenTemporaryInsert)
{
    auto r = edit({"ab     cd", "next"}, times(2, "CSR_RIGHT") + cmd("3x"));
    EXPECT_TRUE(rows(r.screen, 1, {"     1:ab  cd", "     2:next"})) << r.screen.dump();
    EXPECT_TRUE(cursor_at(r, 0, 2));
    EXPECT_NE(r.screen.text(24).find("insert"), std::string::npos) << r.screen.dump();
    // The temporary insert ends with the next key that is no typing.
    r = edit({"ab     cd", "next"}, times(2, "CSR_RIGHT") + cmd("3x") + keys("CSR_RIGHT"));
    EXPECT_EQ(r.screen.text(24).find("insert"), std::string::npos) << r.screen.dump();
    EXPECT_EQ(written({"ab     cd", "next"}, times(2, "CSR_RIGHT") + cmd("3x")), "ab  cd\nnext");
}

TEST(ColumnCommands, XOnSeveralLinesReportsSkippedLines)
{
    harness::Result r;
    std::string f = written({"abcdef", "ab", "abcdef"}, times(3, "CSR_RIGHT") + cmd("2x 3"), &r);
    EXPECT_EQ(f, "abcf\nab\nabcf");
    r = edit({"abcdef", "ab", "abcdef"}, times(3, "CSR_RIGHT") + cmd("2x 3"));
    EXPECT_TRUE(rows(r.screen, 1, {"     1:abcf", "     2:ab", "     3:abcf"})) << r.screen.dump();
    EXPECT_TRUE(rows(r.screen, 24, {"skipped line exists"})) << r.screen.dump();
    EXPECT_TRUE(cursor_at(r, 0, 3));
    EXPECT_EQ(r.screen.text(24).find("insert"), std::string::npos);
}

TEST(ColumnCommands, FailureMessages)
{
    struct F {
        std::string cmd;
        std::string msg;
    };
    for (const F &f : std::vector<F>{
             {"x", "invalid range"},  // the cursor beyond the end of the line
             {"9,10x", "invalid range"},
             {"i //", "invalid inserting data"},
             {"1567i /a/", "invalid data position"},
             {"/zz/i /a/", "\"/zz/\": unmatched"},  // the expression's own message stays
             {"u /a/", "invalid range"},            // no range and no block to measure one
             {"I", "no block data"},
             {"p", "buffer is empty"},
         }) {
        auto r = edit({"abc"}, times(5, "CSR_RIGHT") + cmd(f.cmd));
        EXPECT_TRUE(rows(r.screen, 24, {f.msg})) << f.cmd << "\n" << r.screen.dump();
        EXPECT_TRUE(rows(r.screen, 1, {"     1:abc"})) << f.cmd;
    }
}

TEST(ColumnCommands, InsertAtAColumnPutsTheCursorThere)
{
    auto r = edit({"abcd", "x"}, cmd("10i /XY/"));
    EXPECT_TRUE(rows(r.screen, 1, {"     1:abcd     XY", "     2:x"})) << r.screen.dump();
    EXPECT_TRUE(cursor_at(r, 0, 9));
    // With line numbers 72 columns wide, a line that grows to two rows pushes the rest down.
    r = edit({std::string(70, 'a'), "x"}, cmd("1i /12345/"));
    EXPECT_TRUE(rows(r.screen, 1, {"     1:12345" + std::string(67, 'a'), "      :aaa", "     2:x"}))
        << r.screen.dump();
}

TEST(ColumnCommands, BlockFromXInsertedAndOverwritten)
{
    std::vector<std::string> lines{"abcdef", "ABCDEF", "123456"};
    auto cut = times(1, "CSR_RIGHT") + cmd("2x 3");
    EXPECT_EQ(written(lines, cut + keys("CSR_RIGHT", "CSR_RIGHT") + cmd("I")), "adebcf\nADEBCF\n145236");
    harness::Result r;
    EXPECT_EQ(written(lines, cut + keys("CSR_LEFT") + cmd("O"), &r), "bcef\nBCEF\n2356");
    EXPECT_TRUE(rows(r.screen, 1, {"     1:bcef", "     2:BCEF", "     3:2356"})) << r.screen.dump();
    EXPECT_TRUE(cursor_at(r, 0, 0));
}

TEST(ColumnCommands, UpdateAndFill)
{
    EXPECT_EQ(written({"axyb"}, keys("CSR_RIGHT") + cmd("2u /[\\%]/")), "a[xy]b");
    EXPECT_EQ(written({"123456", "123456"}, cmd("4f 2 /ab/")), "abab56\nabab56");
    auto r = edit({"123456", "123456"}, keys("CSR_RIGHT") + cmd("3f 2 /ab/"));
    EXPECT_TRUE(rows(r.screen, 1, {"     1:1aba56", "     2:1aba56"})) << r.screen.dump();
    EXPECT_TRUE(cursor_at(r, 0, 1));
}

TEST(ColumnCommands, PasteOfABlockFromX)
{
    // x on two lines, then p in the middle of the third: the rows break it.
    harness::Result r;
    std::string f = written({"abcdef", "ABCDEF", "123456"}, cmd("2x 2") + keys("CSR_DOWN", "CSR_DOWN", "CSR_RIGHT") + cmd("p"),
                            &r);
    EXPECT_EQ(f, "cdef\nCDEF\n1ab\nAB23456");
    EXPECT_TRUE(rows(r.screen, 1, {"     1:cdef", "     2:CDEF", "     3:1ab", "     4:AB23456"})) << r.screen.dump();
}

}  // namespace

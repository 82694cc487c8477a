// Line forms, line access and the edit primitives.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "command/marks.h"
#include "command/pastebuf.h"
#include "files/edinf.h"
#include "lists/errlist.h"
#include "lists/names.h"
#include "screen/console.h"
#include "store/journal.h"
#include "store/lines.h"
#include "store/linestore.h"
#include "support/capture.h"
#include "support/harness.h"
#include "support/sjis_samples.h"

namespace {

using Disp = std::array<char, DISP_SIZE>;

// Display form of a file-form text.
std::string expand(const std::string &file, int *rc = nullptr)
{
    std::vector<char> src(file.begin(), file.end());
    src.push_back('\0');
    Disp dst{};
    int r = exp_data(src, dst);
    if (rc != nullptr)
        *rc = r;
    return std::string(dst.data());
}

// File form of a display-form text.
std::string reduce(const std::string &disp)
{
    std::array<char, LINE_SIZE> out{};
    EXPECT_EQ(red_data(disp, out), 0);
    return std::string(out.data());
}

std::string fill(int n) { return std::string(static_cast<std::size_t>(n), DISP_FILL); }

class LineForms : public ::testing::Test {
protected:
    void SetUp() override { harness::fresh_state(); }
};

TEST_F(LineForms, ExpandsTabsToTheirStops)
{
    struct Case { int tab; std::string file, disp; };
    const Case cases[] = {
        {8, "\ta", "\t" + fill(7) + "a"},
        {8, "ab\tc", "ab\t" + fill(5) + "c"},
        {8, "1234567\tx", "1234567\tx"},          // a TAB in the stop's last column fills nothing
        {4, "\t\t", "\t" + fill(3) + "\t" + fill(3)},
        {1, "a\tb", "a\tb"},
        {8, "", ""},
    };
    for (const Case &c : cases) {
        Tab_len = c.tab;
        EXPECT_EQ(expand(c.file), c.disp) << "tab " << c.tab << " [" << c.file << "]";
        EXPECT_EQ(reduce(c.disp), c.file);
    }
}

TEST_F(LineForms, MarkerPushesADoubleByteCharacterOffTheRowEnd)
{
    const std::string kanji = AA_KANJI;  // one double-byte character
    std::string line = std::string(71, 'a') + kanji;
    std::string disp = expand(line);
    EXPECT_EQ(disp, std::string(71, 'a') + DISP_MARK + kanji);
    EXPECT_EQ(disp.size(), 74u);
    EXPECT_EQ(lines_cnt(disp), 2);
    EXPECT_EQ(reduce(disp), line);
    EXPECT_EQ(org_data_pos(72, disp), 71);  // the character's first byte
    EXPECT_EQ(org_data_pos(70, disp), 70);

    Edit_kskip = 0;
    EXPECT_EQ(expand(line), line);

    // Not at the row end: no marker; a lead byte without a trail byte is copied alone.
    Edit_kskip = 1;
    EXPECT_EQ(expand(std::string(70, 'a') + kanji), std::string(70, 'a') + kanji);
    EXPECT_EQ(expand("a\x88"), "a\x88");
}

TEST_F(LineForms, ReduceDropsStrayFillAndMarkers)
{
    EXPECT_EQ(reduce(std::string("a") + fill(3) + "b"), "ab");
    EXPECT_EQ(reduce(std::string("a") + DISP_MARK + "\x88\x9f"), "a\x88\x9f");
    EXPECT_EQ(reduce(""), "");
}

TEST_F(LineForms, ByteEightIsRefusedAndReplacedInTheSource)
{
    std::vector<char> src = {'a', 'b', 8, 'c', '\0'};
    Disp dst{};
    EXPECT_EQ(exp_data(src, dst), -8);
    EXPECT_EQ(Err_cd, 8);
    EXPECT_EQ(src[2], 5);
    EXPECT_STREQ(dst.data(), "ab");
    EXPECT_EQ(exp_data(src, dst), 0);  // the mended source now expands
    EXPECT_STREQ(dst.data(), "ab\x05" "c");
}

TEST_F(LineForms, ExpansionIsCutAtTheDisplayLimit)
{
    int rc = 0;
    EXPECT_EQ(expand(std::string(1565, 'x'), &rc).size(), 1565u);
    EXPECT_EQ(rc, 0);
    std::string cut = expand(std::string(1566, 'x'), &rc);
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(cut.size(), 1565u);
    // A tab that runs past the limit, and a double-byte character straddling it.
    expand(std::string(1560, 'x') + "\t", &rc);
    EXPECT_EQ(rc, -1);
    cut = expand(std::string(1565, 'x') + "\x88\x9f", &rc);
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(cut.size(), 1565u);
    // A small target is never written past its end.
    std::vector<char> src = {'a', 'b', 'c', 'd', '\0'};
    std::array<char, 3> small{};
    EXPECT_EQ(exp_data(src, small), -1);
    EXPECT_STREQ(small.data(), "ab");
}

TEST_F(LineForms, ExpandAddContinuesPositionsAndAlwaysMarks)
{
    Disp dst{};
    std::string head = "abc";
    std::copy(head.begin(), head.end(), dst.begin());
    std::vector<char> src = {'\t', 'x', '\0'};
    EXPECT_EQ(exp_data_add(src, dst), 0);
    EXPECT_EQ(std::string(dst.data()), "abc \t" + fill(3) + "x");

    Edit_kskip = 0;
    dst.fill(0);
    std::string row(70, 'a');
    std::copy(row.begin(), row.end(), dst.begin());
    std::vector<char> kanji = {'\x88', '\x9f', '\0'};
    EXPECT_EQ(exp_data_add(kanji, dst), 0);
    EXPECT_EQ(std::string(dst.data()), row + " " + DISP_MARK + "\x88\x9f");
}

TEST_F(LineForms, RowCounts)
{
    struct Case { int width, n, rows; };
    EXPECT_EQ(lines_cnt(""), 1);
    EXPECT_EQ(lines_cnt(std::string(145, 'a')), 3);
    const Case cases[] = {{72, 0, 1}, {72, 1, 1}, {72, 72, 1}, {72, 73, 2}, {79, 158, 2}, {79, 159, 3}};
    for (const Case &c : cases) {
        Colm_size = c.width;
        EXPECT_EQ(get_lines(c.n), c.rows) << c.width << " " << c.n;
    }
}

// ---- Line access and edit primitives on a real store and file record ----

class EditPrimitives : public ::testing::Test {
protected:
    int fno = -1;

    void SetUp() override
    {
        harness::fresh_state();
        fno = add_edinf("lines_test.txt", 0, 1, 0);
        ASSERT_GE(fno, 0);
        Edit_no = fno;
        for (const char *t : {"one", "two", "three", "four", "five"})
            bf_setcmd(t);
        Total_lines = 5;
        ASSERT_EQ(log_start(fno), 0);
        Modify_flag = 0;
    }
    void TearDown() override
    {
        cancelLog(&Edinf[fno]->journal, fno);
        del_allname2(&Mesg_info);
        bf_init();
    }

    // The store's lines in order.
    static std::vector<std::string> text()
    {
        std::vector<std::string> out;
        std::array<char, LINE_SIZE> buf;
        for (std::int32_t id = bf_head; id >= 0;) {
            std::int32_t len = -1;
            id = bf_seqget(0, id, buf, len);
            out.emplace_back(buf.data());
        }
        return out;
    }
    // The values of the file's journal, in order.
    std::vector<std::string> journal() const
    {
        std::vector<std::string> out;
        for (std::string_view value : log_records(Edinf[fno]->journal))
            out.emplace_back(value);
        return out;
    }
    static std::int32_t id_of(int line) { return bf_getno(BF_FIRSTLINE, line - 1); }
    static int mark(int letter)
    {
        int line = 0;
        return get_mark_id(Mark_info, Edit_no, letter, line) < 0 ? -1 : line;
    }
};

TEST_F(EditPrimitives, EachChangeIsMadeJournalledAndMarksTheFileModified)
{
    std::int32_t two = id_of(2), four = id_of(4);
    EXPECT_EQ(update_data(two, "TWO\t" + fill(4) + "x"), 0);
    EXPECT_EQ(Modify_flag, 1);
    std::int32_t added = insert_data(two, "new", 3);
    ASSERT_GE(added, 0);
    EXPECT_EQ(delete_data(four, 5), 0);
    EXPECT_EQ(text(), (std::vector<std::string>{"one", "TWO\tx", "new", "three", "five"}));
    EXPECT_EQ(journal(), (std::vector<std::string>{"1 " + std::to_string(two) + " TWO\tx\n",
                                                   "2 " + std::to_string(two) + " new\n",
                                                   "3 " + std::to_string(four) + " \n"}));
    EXPECT_EQ(Edinf[fno]->log_seq, 3);

    // At the top and of empty text: one NUL byte stored, read back as the empty line.
    std::int32_t top = insert_data(BF_FIRSTLINE, "", 1);
    ASSERT_GE(top, 0);
    std::array<char, LINE_SIZE> buf;
    EXPECT_EQ(bf_getcmd(top, buf), 1);
    EXPECT_EQ(buf[0], '\0');
    EXPECT_EQ(journal().back(), "2 -101 \n");
    Disp disp{};
    EXPECT_EQ(get_data1(top, disp), top);
    EXPECT_STREQ(disp.data(), "");
}

TEST_F(EditPrimitives, MarksAndErrorAnchorsMoveWithUserChanges)
{
    ASSERT_EQ(set_mark_id(Mark_info, fno, 'a', 4), 0);
    ASSERT_EQ(set_mark_id(Mark_info, fno, 'b', 2), 0);
    ASSERT_EQ(set_mark_id(Mark_info, fno + 1, 'a', 4), 0);  // another file's mark
    ASSERT_EQ(add_name2_sdata(&Mesg_info, "1", 4), 0);
    Mesg_info.data3 = fno;

    insert_data(id_of(1), "x", 2);  // the new line 2
    EXPECT_EQ(mark('a'), 5);
    EXPECT_EQ(mark('b'), 3);
    EXPECT_EQ(Mesg_info.data2, 5);
    int other = 0;
    EXPECT_EQ(get_mark_id(Mark_info, fno + 1, 'a', other), 0);
    EXPECT_EQ(other, 4);

    delete_data(id_of(3), 3);  // line 3 holds mark b
    EXPECT_EQ(mark('b'), -1);
    EXPECT_EQ(mark('a'), 4);
    EXPECT_EQ(Mesg_info.data2, 4);

    // The journal replay passes -1: nothing moves.
    delete_data(id_of(1), -1);
    insert_data(BF_FIRSTLINE, "y", -1);
    EXPECT_EQ(mark('a'), 4);
    EXPECT_EQ(Mesg_info.data2, 4);
}

TEST_F(EditPrimitives, ANonexistentLineChangesNothing)
{
    std::int32_t gone = id_of(3);
    ASSERT_EQ(delete_data(gone, 3), 0);
    std::size_t records = journal().size();
    EXPECT_EQ(delete_data(gone, 3), -1);
    EXPECT_EQ(update_data(gone, "x"), -1);
    EXPECT_EQ(insert_data(gone, "x", 3), -1);
    EXPECT_EQ(update_data(999999, "x"), -1);
    EXPECT_EQ(journal().size(), records);
    EXPECT_EQ(text(), (std::vector<std::string>{"one", "two", "four", "five"}));
}

TEST_F(EditPrimitives, AFailedJournalRecordStillMovesMarks)
{
    set_mark_id(Mark_info, fno, 'a', 4);
    char *name = Edinf[fno]->log_name;
    Edinf[fno]->log_name = nullptr;  // the journal cannot take records
    EXPECT_EQ(delete_data(id_of(2), 2), -1);
    EXPECT_EQ(insert_data(BF_FIRSTLINE, "x", 1), -1);
    EXPECT_EQ(update_data(id_of(1), "y"), -1);
    Edinf[fno]->log_name = name;
    EXPECT_EQ(text(), (std::vector<std::string>{"y", "one", "three", "four", "five"}));
    EXPECT_EQ(mark('a'), 4);
    EXPECT_TRUE(journal().empty());
}

TEST_F(EditPrimitives, ReadsTheLinesTheScreenShows)
{
    // Rows: line 1 on rows 0-1, line 2 on row 2, line 3 on rows 3-4 running below
    // a five-row screen; lines 4 and 5 start below it.
    Colm_size = 4;
    update_data(id_of(1), "abcdef");
    update_data(id_of(3), "ABCDEFGHIJ");
    Linf.fill({-1, LINF_NOLINE, 0});
    Linf[0] = {id_of(1), LINF_TOP, 0};
    Linf[1] = {id_of(1), LINF_CONT | LINF_LAST, 1};
    Linf[2] = {id_of(2), LINF_TOP | LINF_LAST, 0};
    Linf[3] = {id_of(3), LINF_TOP, 0};
    Linf[4] = {id_of(3), LINF_CONT, 1};
    Linf[5] = {id_of(3), LINF_CONT, 2};
    Scr_size = 5;
    Next_no = id_of(4);

    Disp buf{};
    int row = -1;
    Csr_line = 1;
    EXPECT_EQ(get_data(buf), id_of(1));
    EXPECT_STREQ(buf.data(), "abcdef");
    EXPECT_EQ(get_data_n(buf, row), id_of(2));
    EXPECT_EQ(row, 2);
    Csr_line = 2;
    EXPECT_EQ(get_data_n(buf, row), id_of(3));  // starts on the screen, ends below it
    EXPECT_STREQ(buf.data(), "ABCDEFGHIJ");
    EXPECT_EQ(row, 3);
    EXPECT_EQ(Next_no, id_of(4));
    Csr_line = 3;  // the cursor's line runs below: the next line is Next_no
    EXPECT_EQ(get_data_n(buf, row), id_of(4));
    EXPECT_EQ(Next_no, id_of(5));

    EXPECT_EQ(get_data_b(buf), id_of(5));
    EXPECT_STREQ(buf.data(), "five");
    EXPECT_EQ(Next_no, -1);
    EXPECT_EQ(get_data_b(buf), -1);
    EXPECT_EQ(get_data_n(buf, row), -1);

    // The text ends on the screen: the rows after the last line are flagged empty.
    for (int r = 3; r < LINF_SIZE; r++)
        Linf[r] = {-1, LINF_NOLINE, 0};
    Next_no = -1;
    Csr_line = 2;
    EXPECT_EQ(get_data_n(buf, row), -1);
    Csr_line = 3;
    EXPECT_EQ(get_data(buf), -1);
}

TEST_F(EditPrimitives, AFullStoreRefusesTheChangeAndTheRunGoesOn)
{
    // Fill every page of a lowered limit: lines of 1567 bytes take 49 chunks each.
    bf_page_limit = 64;
    std::string big(1567, 'x');
    while (bf_setcmd(big) >= 0) {
    }
    while (bf_setcmd("x") >= 0) {
    }
    const std::vector<std::string> before = text();
    Modify_flag = 0;
    std::int32_t id = -2;
    EXPECT_EQ(capture::shown([&] { id = insert_data(bf_head, "y", 1); }), "buffer overflowed \n");
    EXPECT_EQ(id, -1);
    EXPECT_EQ(capture::shown([&] { id = update_data(bf_head, big); }), "buffer overflowed \n");
    EXPECT_EQ(id, -1);
    EXPECT_EQ(capture::shown([&] { id = edit_reserve(1); }), "buffer overflowed \n");
    EXPECT_EQ(id, -1);
    EXPECT_EQ(text(), before) << "nothing changed";
    EXPECT_EQ(Modify_flag, 0);
    // Room made by a deletion is taken again.
    ASSERT_EQ(delete_data(bf_getno(BF_FIRSTLINE, 5), 6), 0);
    EXPECT_EQ(edit_reserve(bf_chunks(1567)), 0);
    EXPECT_GE(insert_data(bf_head, big, 2), 0);
}

}  // namespace

// The file form drops fill bytes and markers, keeps every other byte (other
// control bytes too), stops at a NUL and never runs past a small target.
TEST(RedData, DropsOnlyFillAndMarkers)
{
    const std::string F(1, DISP_FILL), M(1, DISP_MARK);
    struct Case {
        std::string disp, file;
    } cases[] = {
        {"plain text", "plain text"},
        {"a\t" + F + F + "b", "a\tb"},
        {M + "\x82\xa0" + M + "\x8a\xbf", "\x82\xa0\x8a\xbf"},
        {"x\x01y\x06z", "x\x01y\x06z"},
        {F + M + F, ""},
        {std::string("ab\0cd", 5), "ab"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(reduce(c.disp), c.file) << c.disp;
    for (std::size_t size : {1u, 2u, 4u, 5u}) {
        std::vector<char> small(size, 'Z');
        red_data("a" + F + "\x01" + "bcdef", small);
        std::string got(small.data());
        EXPECT_EQ(got, std::string("a\x01" "bcdef").substr(0, size - 1)) << size;
    }
}

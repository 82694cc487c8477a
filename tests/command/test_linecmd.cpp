// Line commands on a text in the line store: what the text, the paste buffers, the
// last-change record, the marks and the counters hold after each of them.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "command/interp.h"
#include "command/linecmd.h"
#include "command/marks.h"
#include "command/pastebuf.h"
#include "files/edinf.h"
#include "files/startup.h"
#include "lists/errlist.h"
#include "lists/names.h"
#include "screen/message.h"
#include "store/journal.h"
#include "store/linestore.h"
#include "store/lines.h"
#include "support/capture.h"
#include "support/harness.h"
#include "support/store_text.h"

namespace {

using Text = std::vector<std::string>;

using harness::numbered;  // "L1" ... "Ln"

// Lines a..b of t (1-based, inclusive).
Text part(const Text &t, int a, int b)
{
    // The end iterator is exclusive, so b needs no correction: part(t, 3, 5) runs from offset 2 up
    // to, not including, offset 5. Needs 1 <= a and b <= t.size(); b = a - 1 gives an empty text.
    return Text(t.begin() + (a - 1), t.begin() + b);
}

// Id of line n of the store.
std::int32_t line_id_for_test(int n)
{
    return bf_getno(BF_FIRSTLINE, n - 1);
}

Text join(std::initializer_list<Text> parts)
{
    Text out;
    for (const Text &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Runs the line commands on "L1" to "L12" in a real store with a journal, under one file record
// shared by the suite. Store, journal, marks, paste buffers and Resave are globals, so a test's
// result depends on SetUp having put them back; the fixtures below extend it with a command line,
// files on disk and a small store.
class LineCmd : public ::testing::Test {
protected:
    // Static because SetUpTestSuite, which has no object, fills it. Typed, ReadCmd and FullStore
    // inherit that function, so it runs again for their suites.
    static inline int fno = -1;

    static void SetUpTestSuite()
    {
        fno = add_edinf("linecmd_test.txt", 0, 1, 0);
        ASSERT_GE(fno, 0);
    }

    void SetUp() override
    {
        // Comes first, since it would undo the settings that follow.
        reset_run_state();  // the file record stays: it belongs to the suite
        Edit_no = fno;
        // The journal's name lives in the paste buffers, which start empty.
        cancelLog(&Edinf[fno]->journal, fno);
        // The old pointer leads into a buffer that has just been emptied, so it must go before
        // load starts a new journal.
        Edinf[fno]->log_name = nullptr;
        load(numbered(12));
    }
    void TearDown() override
    {
        // The journal is closed while the store it describes still exists; after that the store is
        // emptied.
        cancelLog(&Edinf[fno]->journal, fno);
        bf_init();
    }

    // Puts the text into a fresh store with a fresh journal.
    void load(const Text &t)
    {
        store_text::load(fno, t);
        // Loading is no edit: from here on a flag of 1 comes from the command under test.
        Modify_flag = 0;
    }

    // The store's lines in order; also checks Total_lines against them.
    static Text text() { return store_text::lines(); }
    // The records of store buffer no.
    static Text buffer(int no) { return store_text::records(no); }
    static int mark(int letter)
    {
        int line = 0;
        // A negative return means that the mark is not set; -1 stands for it because line numbers
        // start at 1.
        return get_mark_id(Mark_info, fno, letter, line) < 0 ? -1 : line;
    }
    // Looks at the three fields that the line commands share. The target of a move in line3 and
    // the replaced text have to be checked by the test itself.
    static void expect_resave(std::uint32_t cmd, int line1, int line2)
    {
        EXPECT_EQ(Resave.cmd, cmd);
        EXPECT_EQ(Resave.line1, line1);
        EXPECT_EQ(Resave.line2, line2);
    }
};

// Runs f with the standard error stream captured (where messages go before the
// screen opens); returns what was shown.
using capture::shown;

// ---- d ----

TEST_F(LineCmd, DeletingEveryLineLeavesOneEmptyLineAndPasteRestoresThem)
{
    const Text orig = text();
    EXPECT_EQ(del_lines(1, 12, LC_TYPED), 0);
    // The store keeps one empty line when its last line goes, so a text has at least one line
    // after a deletion.
    EXPECT_EQ(text(), Text{""});
    EXPECT_EQ(Modify_flag, 1);
    EXPECT_EQ(buffer(BUF_COMMON), orig);
    EXPECT_EQ(past_kind, PAST_LINES);
    expect_resave(RS_DELETED, 1, 12);
    EXPECT_EQ(Resave.del_saved, 1);
    // The page state shows the one line on row 0.
    EXPECT_EQ(Linf[0].id, bf_head);
    EXPECT_EQ(Linf[1].flags, LINF_NOLINE);
    EXPECT_EQ(Top_line, 1);
    EXPECT_EQ(Csr_line, 0);

    std::string msg = shown([] { EXPECT_EQ(paste_lines(1, 0, LC_TYPED), 12); });
    EXPECT_EQ(msg, "12 lines pasted \n");
    EXPECT_EQ(text(), join({orig, {""}}));  // pasted before the empty line
    expect_resave(RS_INSERTED, 1, 12);
}

TEST_F(LineCmd, DeleteKeepsTheLinesInTheCommonBufferAndLimitsTheRange)
{
    const Text orig = text();
    // Old contents, to show that a deletion replaces what the common buffer holds and does not add
    // to it.
    put_buff(BUF_COMMON, "old");
    EXPECT_EQ(del_lines(3, 5, LC_TYPED), 0);
    EXPECT_EQ(text(), join({part(orig, 1, 2), part(orig, 6, 12)}));
    EXPECT_EQ(buffer(BUF_COMMON), part(orig, 3, 5));
    expect_resave(RS_DELETED, 3, 5);
    EXPECT_EQ(Total_lines, 9);

    // A range past the end stops at the last line.
    EXPECT_EQ(del_lines(8, 50, LC_TYPED), 0);
    EXPECT_EQ(text(), join({part(orig, 1, 2), part(orig, 6, 10)}));
    EXPECT_EQ(buffer(BUF_COMMON), part(orig, 11, 12));

    // Beyond the last line nothing is deleted, but the common buffer was emptied.
    Resave.cmd = 0;
    EXPECT_EQ(del_lines(20, 22, LC_TYPED), 0);
    EXPECT_EQ(Total_lines, 7);
    EXPECT_TRUE(buffer(BUF_COMMON).empty());
    EXPECT_EQ(Resave.cmd, 0u);
}

TEST_F(LineCmd, DeleteMovesMarksAndDropsThoseOnDeletedLines)
{
    // Three lines go, so the mark on 10 moves to 10 - 3 = 7; the one on 4 lies in the range, and
    // the one on 2 above it.
    set_mark_id(Mark_info, fno, 'a', 10);
    set_mark_id(Mark_info, fno, 'b', 4);
    set_mark_id(Mark_info, fno, 'c', 2);
    del_lines(3, 5, LC_TYPED);
    EXPECT_EQ(mark('a'), 7);
    EXPECT_EQ(mark('b'), -1);
    EXPECT_EQ(mark('c'), 2);
}

TEST_F(LineCmd, RetrieveOfDeleteInsertsTheLinesAgain)
{
    const Text orig = text();
    del_lines(4, 6, LC_TYPED);
    ASSERT_EQ(Resave.cmd, RS_DELETED);
    LastChange before = Resave;
    // Buffer 0 is the common buffer, where the deletion left the lines, and Resave.line1 is the
    // line they began at. Anything put into that buffer in between would be inserted instead.
    EXPECT_EQ(paste_lines(Resave.line1, 0, LC_RETRIEVE), 3);
    EXPECT_EQ(text(), orig);
    EXPECT_EQ(Resave.cmd, before.cmd);  // RETRIEVE empties the record itself
}

// ---- y ----

TEST_F(LineCmd, YankCopiesStoredFormsAndCounts)
{
    load({"a\tb", "", "\x82\xa0x"});
    // The arguments are first line, last line, buffer, append and the way of the call.
    std::string msg = shown([] { EXPECT_EQ(yank_lines(1, 3, 5, 0, LC_TYPED), 3); });
    EXPECT_EQ(msg, "3 lines yanked\n");
    EXPECT_EQ(buffer(5), (Text{"a\tb", "", "\x82\xa0x"}));
    EXPECT_EQ(Modify_flag, 0);
    // Append is 0, so the three records are replaced. The one left is an empty string: an empty
    // line still counts as a record, and the buffer is not empty.
    msg = shown([] { EXPECT_EQ(yank_lines(2, 2, 5, 0, LC_TYPED), 1); });
    EXPECT_EQ(msg, "1 lines yanked\n");
    EXPECT_EQ(buffer(5), Text{""});
    // Pasting gives back the same lines, TAB included.
    paste_lines(4, 5, LC_INNER);
    EXPECT_EQ(text(), (Text{"a\tb", "", "\x82\xa0x", ""}));
}

TEST_F(LineCmd, YankTargetTakesAppendAndABufferNumber)
{
    struct Case {
        const char *arg;
        int no, append;
        const char *msg;
    } cases[] = {
        {"", 0, 0, ""},
        {"3", 3, 0, ""},
        {" 20 ", 20, 0, ""},
        {">> 3", 3, 1, ""},
        {">>7", 7, 1, ""},
        {">>", 0, 1, ""},
        {"21", -1, 0, "\"21\": invalid buffer No.\n"},
        {"3x", -1, 0, "\"3x\": invalid buffer No.\n"},
        {">> 100", -1, 1, "\"100\": invalid buffer No.\n"},
    };
    for (const Case &c : cases) {
        // Start values that no case expects, so a result that was not written is noticed.
        int append = -1, no = -2;
        std::string msg = shown([&] { no = yank_target(c.arg, append); });
        EXPECT_EQ(no, c.no) << c.arg;
        EXPECT_EQ(msg, c.msg) << c.arg;
        // A refused argument gives no buffer, so its append flag is of no interest.
        if (c.no >= 0) {
            EXPECT_EQ(append, c.append) << c.arg;
        }
    }
    // yank_lines tests the number itself too and does not rely on yank_target having done so.
    shown([] { EXPECT_EQ(yank_lines(1, 1, 21, 0, LC_TYPED), -1); });
}

TEST_F(LineCmd, YankAppendsWithAppendAndMarksTheCommonBufferAsLines)
{
    yank_lines(1, 2, 3, 0, LC_INNER);
    // With append 1 the line goes behind the two already there; the call with 0 two lines further
    // on starts the buffer afresh.
    yank_lines(5, 5, 3, 1, LC_INNER);
    EXPECT_EQ(buffer(3), (Text{"L1", "L2", "L5"}));
    yank_lines(7, 7, 3, 0, LC_INNER);
    EXPECT_EQ(buffer(3), Text{"L7"});
    // Whichever buffer is filled, the common buffer's kind becomes "lines".
    past_kind = PAST_EMPTY;
    yank_lines(1, 1, 3, 0, LC_INNER);
    EXPECT_EQ(past_kind, PAST_LINES);
    // The kind says "lines" though the common buffer holds none. The typed p asks the kind first,
    // so yanking into buffer 3 is enough to let "3p" through.
    EXPECT_TRUE(buffer(BUF_COMMON).empty());
    // Beyond the last line: nothing yanked, nothing shown, the buffer emptied.
    std::string msg = shown([] { EXPECT_EQ(yank_lines(13, 14, 3, 0, LC_TYPED), 0); });
    EXPECT_EQ(msg, "");
    EXPECT_TRUE(buffer(3).empty());
}

// ---- p ----

TEST_F(LineCmd, PasteRefusesEmptyBuffersAndBadNumbers)
{
    const Text orig = text();
    struct Case {
        int no;
        const char *msg;
    } cases[] = {
        {3, "No.3 buffer is empty \n"},
        {0, "buffer is empty \n"},
        {21, "invalid buffer No.\n"},
    };
    // Two different failures: a valid number whose buffer holds nothing, and 21, which is above
    // the highest buffer, 20.
    for (const Case &c : cases) {
        std::string msg = shown([&] { EXPECT_EQ(paste_lines(2, c.no, LC_TYPED), -1); });
        EXPECT_EQ(msg, c.msg);
    }
    EXPECT_EQ(text(), orig);
    EXPECT_EQ(Resave.cmd, 0u);
    EXPECT_EQ(Modify_flag, 0);
}

TEST_F(LineCmd, PasteInsertsBeforeTheTargetAndMovesMarks)
{
    set_mark_id(Mark_info, fno, 'a', 3);
    set_mark_id(Mark_info, fno, 'b', 2);
    put_buff(4, "x");
    put_buff(4, "y");
    std::string msg = shown([] { EXPECT_EQ(paste_lines(3, 4, LC_TYPED), 2); });
    EXPECT_EQ(msg, "2 lines pasted \n");
    EXPECT_EQ(part(text(), 1, 6), (Text{"L1", "L2", "x", "y", "L3", "L4"}));
    EXPECT_EQ(mark('a'), 5);
    EXPECT_EQ(mark('b'), 2);
    expect_resave(RS_INSERTED, 3, 4);
    EXPECT_EQ(buffer(4), (Text{"x", "y"}));  // a paste keeps the buffer

    // put_buff adds to the buffer, so it has to be emptied for a paste of one line.
    del_buff(4);
    put_buff(4, "z");
    // There are 14 lines by now, so 15 is the place behind the last one.
    msg = shown([] { EXPECT_EQ(paste_lines(15, 4, LC_TYPED), 1); });
    EXPECT_EQ(msg, "1 line pasted \n");
    EXPECT_EQ(text().back(), "z");
}

TEST_F(LineCmd, RetrieveOfInsertedLinesDeletesThemWithoutTouchingTheCommonBuffer)
{
    const Text orig = text();
    // Shows afterwards that taking back an insertion does not save the deleted lines, unlike a
    // typed d.
    put_buff(BUF_COMMON, "keep");
    put_buff(6, "a");
    put_buff(6, "b");
    paste_lines(5, 6, LC_TYPED);
    ASSERT_EQ(Resave.cmd, RS_INSERTED);
    EXPECT_EQ(del_lines(Resave.line1, Resave.line2, LC_RETRIEVE), 0);
    EXPECT_EQ(text(), orig);
    EXPECT_EQ(buffer(BUF_COMMON), Text{"keep"});
    EXPECT_EQ(Resave.cmd, RS_INSERTED);
}

TEST_F(LineCmd, RetrieveOfADeletedSingleLineInsertsTheSavedText)
{
    // The screen editor's line deletion leaves the old text and the line before.
    Resave.cmd = RS_DELETED;
    // Zero says that the deleted text is in Resave itself and not in the common buffer, which is
    // where the retrieving paste would look otherwise.
    Resave.del_saved = 0;
    // The id is that of the line before the gap, the one the text is inserted behind; line1 is the
    // number the line had.
    Resave.id = line_id_for_test(2);
    Resave.line1 = 3;
    resave_set_text("back\tagain");
    set_mark_id(Mark_info, fno, 'a', 3);
    EXPECT_EQ(paste_lines(3, 0, LC_RETRIEVE), 1);
    EXPECT_EQ(part(text(), 1, 4), (Text{"L1", "L2", "back\tagain", "L3"}));
    EXPECT_EQ(mark('a'), 4);
    // At the top of the text.
    Resave.id = BF_FIRSTLINE;
    Resave.line1 = 1;
    EXPECT_EQ(paste_lines(1, 0, LC_RETRIEVE), 1);
    EXPECT_EQ(text().front(), "back\tagain");
}

TEST_F(LineCmd, PasteStopsWhenTheTextIsFull)
{
    // Leaves room for exactly one line.
    Text big(LINES_MAX - 1, "x");
    load(big);
    put_buff(2, "a");
    put_buff(2, "b");
    put_buff(2, "c");
    // Of three lines one goes in, and the result is 1 and not -1: the part that was inserted is
    // recorded, so that RETRIEVE can take it out again.
    std::string msg = shown([] { EXPECT_EQ(paste_lines(1, 2, LC_TYPED), 1); });
    EXPECT_EQ(msg, "total lines exceed max.\n");
    EXPECT_EQ(Total_lines, LINES_MAX);
    EXPECT_EQ(text().front(), "a");
    expect_resave(RS_INSERTED, 1, 1);
    // With no room at all nothing is inserted and the same message comes with -1. A caller has to
    // tell the two by the result.
    msg = shown([] { EXPECT_EQ(paste_lines(1, 2, LC_TYPED), -1); });
    EXPECT_EQ(msg, "total lines exceed max.\n");
    EXPECT_EQ(Total_lines, LINES_MAX);
    // c counts the lines before it starts.
    msg = shown([] { EXPECT_EQ(copy_lines(1, 1, 3, LC_TYPED), -1); });
    EXPECT_EQ(msg, "total lines exceed max.\n");
}

// ---- c ----

TEST_F(LineCmd, CopyRefusesATargetInsideTheRange)
{
    const Text orig = text();
    for (int target : {5, 7, 9}) {
        std::string msg = shown([&] { EXPECT_EQ(copy_lines(5, 10, target, LC_TYPED), -1); });
        EXPECT_EQ(msg, std::to_string(target) + ": illegal line \n");
    }
    EXPECT_EQ(text(), orig);
    EXPECT_EQ(Modify_flag, 0);
}

TEST_F(LineCmd, CopyInsertsBeforeTheTarget)
{
    const Text orig = numbered(12);
    struct Case {
        int first, last, target;
        Text result;
    } cases[] = {
        {5, 10, 10, join({part(orig, 1, 9), part(orig, 5, 10), part(orig, 10, 12)})},
        {5, 10, 11, join({part(orig, 1, 10), part(orig, 5, 10), part(orig, 11, 12)})},
        {3, 4, 1, join({part(orig, 3, 4), orig})},
        {11, 12, 13, join({orig, part(orig, 11, 12)})},
        {2, 2, 2, join({part(orig, 1, 2), part(orig, 2, 12)})},
    };
    for (const Case &c : cases) {
        // Starts from a fresh text, so that the line numbers of a case do not depend on the one
        // before.
        load(orig);
        EXPECT_EQ(copy_lines(c.first, c.last, c.target, LC_TYPED), 0);
        EXPECT_EQ(text(), c.result) << c.first << "," << c.last << "c " << c.target;
        expect_resave(RS_INSERTED, c.target, c.target + c.last - c.first);
        EXPECT_EQ(buffer(BUF_COMMON), part(orig, c.first, c.last));
        EXPECT_EQ(Modify_flag, 1);
        // RETRIEVE deletes the copies again.
        del_lines(Resave.line1, Resave.line2, LC_RETRIEVE);
        EXPECT_EQ(text(), orig);
    }
}

// ---- m ----

TEST_F(LineCmd, MoveRefusesATargetInsideTheRange)
{
    const Text orig = text();
    // The last line of the range is refused as well, other than for c. The line behind it, 11, is
    // allowed and leaves the text as it was.
    for (int target : {5, 8, 10}) {
        std::string msg = shown([&] { EXPECT_EQ(move_lines(5, 10, target, LC_TYPED), -1); });
        EXPECT_EQ(msg, std::to_string(target) + ": illegal line \n");
    }
    EXPECT_EQ(text(), orig);
}

TEST_F(LineCmd, MoveAndItsRetrieve)
{
    const Text orig = numbered(12);
    // line1 and line2 tell where the lines stand after the move, line3 the target that takes them
    // back. Moving 1 to 2 before 6 puts them on 4 to 5, with 1 as the way back. Moving 5 to 10
    // before 1 puts them on 1 to 6, and the way back is 11, the line behind the old range.
    struct Case {
        int first, last, target;
        Text result;
        int line1, line2, line3;
    } cases[] = {
        {5, 10, 11, orig, 5, 10, 5},
        {5, 10, 1, join({part(orig, 5, 10), part(orig, 1, 4), part(orig, 11, 12)}), 1, 6, 11},
        {1, 2, 6, join({part(orig, 3, 5), part(orig, 1, 2), part(orig, 6, 12)}), 4, 5, 1},
        {1, 12, 13, orig, 1, 12, 1},
        {12, 12, 1, join({part(orig, 12, 12), part(orig, 1, 11)}), 1, 1, 13},
    };
    for (const Case &c : cases) {
        load(orig);
        put_buff(BUF_COMMON, "old");
        EXPECT_EQ(move_lines(c.first, c.last, c.target, LC_TYPED), 0);
        EXPECT_EQ(text(), c.result) << c.first << "," << c.last << "m " << c.target;
        expect_resave(RS_MOVED, c.line1, c.line2);
        EXPECT_EQ(Resave.line3, c.line3);
        // After m the common buffer counts as empty even though it was filled before, so a paste
        // cannot insert the moved lines a second time.
        EXPECT_EQ(past_kind, PAST_EMPTY);
        // For the first case this is a move of 5 to 10 before 5, which is refused when typed. With
        // LC_RETRIEVE it has to succeed, or an undo of a move in place would fail.
        EXPECT_EQ(move_lines(Resave.line1, Resave.line2, Resave.line3, LC_RETRIEVE), 0);
        EXPECT_EQ(text(), orig) << "undo of " << c.first << "," << c.last << "m " << c.target;
    }
}

TEST_F(LineCmd, MoveShiftsMarksAroundTheMovedLines)
{
    set_mark_id(Mark_info, fno, 'a', 3);   // above the range, below the target
    set_mark_id(Mark_info, fno, 'b', 12);  // after both
    set_mark_id(Mark_info, fno, 'c', 6);   // on a moved line
    move_lines(5, 10, 1, LC_TYPED);
    // Six lines now stand above it: 3 + 6 = 9. The mark on 12 has the six lines above it before
    // and after the move, so it stays.
    EXPECT_EQ(mark('a'), 9);
    EXPECT_EQ(mark('b'), 12);
    EXPECT_EQ(mark('c'), -1);  // the moved lines were deleted and inserted anew
}

// ---- o ----

TEST_F(LineCmd, ReplaceOneLineByOthersAndRetrieve)
{
    const Text orig = text();
    std::array<char, DISP_SIZE> cur{};
    std::int32_t id = replace_line(1, 2, 5, LC_TYPED, cur);
    ASSERT_GE(id, 0);
    EXPECT_EQ(text(), join({part(orig, 1, 4), part(orig, 1, 2), part(orig, 6, 12)}));
    EXPECT_STREQ(cur.data(), "L1");
    EXPECT_EQ(Resave.cmd, RS_REPLACED | RS_INSERTED);
    EXPECT_EQ(Resave.line1, 5);
    EXPECT_EQ(Resave.line2, 6);
    EXPECT_EQ(Resave.id, id);
    EXPECT_STREQ(Resave.text.data(), "L5");
    // RETRIEVE: the old text back into the first line, the further lines deleted.
    EXPECT_EQ(replace_line(0, 0, 0, LC_RETRIEVE, {}), id);
    del_lines(Resave.line1 + 1, Resave.line2, LC_RETRIEVE);
    EXPECT_EQ(text(), orig);
}

TEST_F(LineCmd, ReplaceBySingleLineKeepsTheCountAndRefusesBadTargets)
{
    load({"a", "b\tc", "x"});
    std::array<char, DISP_SIZE> cur{};
    ASSERT_GE(replace_line(2, 2, 3, LC_TYPED, cur), 0);
    EXPECT_EQ(text(), (Text{"a", "b\tc", "b\tc"}));
    // The TAB after "b" reaches to the next multiple of 8: "b", the TAB and six filling bytes make
    // 8 columns, then comes "c".
    EXPECT_EQ(std::string(cur.data()), "b\t" + std::string(6, DISP_FILL) + "c");  // display form
    EXPECT_EQ(Resave.cmd, RS_REPLACED);
    EXPECT_STREQ(Resave.text.data(), "x");
    std::string msg = shown([&] { EXPECT_EQ(replace_line(1, 2, 2, LC_TYPED, cur), -1); });
    EXPECT_EQ(msg, "2: illegal line \n");
    // No source line: the target would just vanish.
    msg = shown([&] { EXPECT_EQ(replace_line(5, 6, 1, LC_TYPED, cur), -1); });
    EXPECT_EQ(msg, "5: line is invalid \n");
    EXPECT_EQ(text(), (Text{"a", "b\tc", "b\tc"}));
}

// ---- As typed on the command line ----

class Typed : public LineCmd {
protected:
    // env is tied to this string: after "o" on the cursor line a test reads the new text here. It
    // stands before env, which is built from it.
    std::string line;
    int blk = 0;
    Cmd_env env{"linecmd_test.txt", line, 0, blk, 2};  // the cursor on line 2

    // Runs the command line; what it showed.
    std::string run(const std::string &text, int *rc = nullptr)
    {
        ::testing::internal::CaptureStderr();
        // The result is handed out through rc if the caller asks for it; the return value is the
        // captured text, which makes the checks shorter.
        int r = cmd_line(text, env);
        if (rc != nullptr)
            *rc = r;
        return ::testing::internal::GetCapturedStderr();
    }
};

TEST_F(Typed, DeleteAllThenPaste)
{
    const Text orig = text();
    EXPECT_EQ(run("1,$d"), "");
    EXPECT_EQ(text(), Text{""});
    env.csr_lno = 1;  // where the view left the cursor
    EXPECT_EQ(run("p"), "12 lines pasted \n");
    EXPECT_EQ(text(), join({orig, {""}}));
    expect_resave(RS_INSERTED, 1, 12);
}

TEST_F(Typed, RefusalsOfTheCommandsShowTheirMessages)
{
    const Text orig = text();
    // The same rules as in the direct calls above, now with the message going through the parser
    // or the command, whichever refuses first.
    struct Case {
        const char *line, *msg;
    } cases[] = {
        {"5,10c 7", "7: illegal line "},
        {"5,10m 5", "5: illegal line "},
        {"5,10o 6", "6: illegal line "},
        {"y 21", "\"21\": invalid buffer No."},
        {"p", "buffer is empty "},  // the common buffer holds nothing
        {"3,2d", "\"3,2\": invalid range "},
        {"r -N x.txt", "\"-N\": invalid parameter "},
    };
    for (const Case &c : cases) {
        int rc = 0;
        EXPECT_EQ(run(c.line, &rc), std::string(c.msg) + "\n") << c.line;
        EXPECT_EQ(rc, -1) << c.line;
    }
    EXPECT_EQ(text(), orig);
    EXPECT_EQ(Modify_flag, 0);
    // A count of lines starts at the cursor line.
    EXPECT_EQ(run("3y"), "3 lines yanked\n");
    EXPECT_EQ(buffer(BUF_COMMON), (Text{"L2", "L3", "L4"}));
}

TEST_F(Typed, YankAppendAndPasteABuffer)
{
    EXPECT_EQ(run("1,2y 3"), "2 lines yanked\n");
    EXPECT_EQ(run("5,5y >> 3"), "1 lines yanked\n");
    EXPECT_EQ(buffer(3), (Text{"L1", "L2", "L5"}));
    EXPECT_EQ(past_kind, PAST_LINES);
    // Now the message names the buffer: the yanks have set the kind to lines, so the test of the
    // common buffer is passed and buffer 4 itself is found empty.
    EXPECT_EQ(run("4p"), "No.4 buffer is empty \n");
    // With 12 lines the highest target is 13, the place behind the last line.
    EXPECT_EQ(run("3p 14"), "14: line is invalid \n");
    EXPECT_EQ(run("3p 1"), "3 lines pasted \n");
    EXPECT_EQ(part(text(), 1, 4), (Text{"L1", "L2", "L5", "L1"}));
    // A column after the target is dropped for whole lines; the default target is the cursor line.
    EXPECT_EQ(run("3p $ 5"), "3 lines pasted \n");
    EXPECT_EQ(part(text(), 16, 18), (Text{"L1", "L2", "L5"}));
    // After m the common buffer counts as empty, whatever buffer 3 holds.
    EXPECT_EQ(run("1m 4"), "");
    EXPECT_EQ(run("3p"), "buffer is empty \n");
}

// Varied lines: Shift-JIS, tabs, half-width katakana, empty lines, lengths up to
// a few chunks.
Text varied(int n)
{
    Text t;
    for (int i = 1; i <= n; i++) {
        std::string s = "\x82\xa0" + std::to_string(i) + (i % 3 ? "\t" : "\xb1");
        s += std::string(static_cast<std::size_t>(i % 97), static_cast<char>('a' + i % 26));
        t.push_back(i % 1000 == 0 ? std::string() : s);
    }
    return t;
}

TEST_F(Typed, WholeFileYankAndPasteStopAtTheLineLimitWithTheTextKept)
{
    const Text orig = varied(60000);
    load(orig);
    EXPECT_EQ(run("1,$y"), "60000 lines yanked\n");
    EXPECT_EQ(buffer(BUF_COMMON), orig);
    env.csr_lno = 1;
    // The message about the limit takes the place of the one with the count; how many lines went
    // in is seen from the text and Resave.
    EXPECT_EQ(run("p"), "total lines exceed max.\n");
    // As many as the limit leaves room for went in before line 1; the text is whole.
    const Text now = text();
    ASSERT_EQ(now.size(), static_cast<std::size_t>(LINES_MAX));
    // The lines inserted are the first ones of the buffer, in order, and the old text follows them
    // without a gap.
    EXPECT_EQ(part(now, 1, LINES_MAX - 60000), part(orig, 1, LINES_MAX - 60000));
    EXPECT_EQ(part(now, LINES_MAX - 60000 + 1, LINES_MAX), orig);
    expect_resave(RS_INSERTED, 1, LINES_MAX - 60000);
}

TEST_F(Typed, DeletingEveryLineOfALongTextAndRetrieveGiveBackEveryByte)
{
    const Text orig = varied(99000);
    load(orig);
    EXPECT_EQ(run("1,$d"), "");
    EXPECT_EQ(text(), Text{""});
    EXPECT_EQ(paste_lines(Resave.line1, 0, LC_RETRIEVE), 99000);
    EXPECT_EQ(text(), join({orig, {""}}));  // before the one line a deletion of all leaves
    // The journal holds all of it: the text read fresh and the journal replayed on
    // it, as when the file is edited again, give the same text.
    const Text edited = text();
    bf_init();
    for (const std::string &l : orig)
        ASSERT_GE(bf_setcmd(l), 0);
    // The store is filled directly here, so the test itself sets the count that goes with it
    // before the journal is replayed.
    Total_lines = static_cast<int>(orig.size());
    ASSERT_EQ(log_start(fno), 0);
    EXPECT_EQ(text(), edited);
}

TEST_F(Typed, CopyMoveAndReplaceWithTheCursorLineAsDefault)
{
    const Text orig = text();
    // Without a number behind it the target is the cursor line, here and for m and o below.
    EXPECT_EQ(run("5,6c"), "");  // before the cursor line 2
    EXPECT_EQ(part(text(), 1, 4), (Text{"L1", "L5", "L6", "L2"}));
    load(orig);
    EXPECT_EQ(run("10,11m"), "");
    EXPECT_EQ(part(text(), 1, 4), (Text{"L1", "L10", "L11", "L2"}));
    expect_resave(RS_MOVED, 2, 3);
    load(orig);
    int rc = -1;
    EXPECT_EQ(run("7:2o", &rc), "");
    EXPECT_GE(rc, 0);
    EXPECT_EQ(part(text(), 1, 4), (Text{"L1", "L7", "L8", "L3"}));
    // The caller's copy of the cursor line follows the replacement; it would otherwise still hold
    // the old text.
    EXPECT_EQ(line, "L7");
    EXPECT_EQ(Resave.cmd, RS_REPLACED | RS_INSERTED);
}

// ---- r ----

class ReadCmd : public LineCmd {
protected:
    std::string dir;
    void SetUp() override
    {
        LineCmd::SetUp();
        // A writable array, because mkdtemp puts the real name over the six X's.
        char tmpl[] = "/tmp/mivo_linecmd_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override
    {
        // Removed before the base class cleans up; the quotes keep the path one word for the
        // shell.
        std::string cmd = "rm -rf '" + dir + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        LineCmd::TearDown();
    }
    std::string write(const std::string &name, const std::string &bytes) const
    {
        std::string path = dir + "/" + name;
        // Binary mode keeps "\r\n" and odd bytes as given. The unnamed stream is closed at the end
        // of the statement, so the bytes are in the file before the path is used.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
};

TEST_F(ReadCmd, ReadsTheRangeOfFileLinesBeforeTheLine)
{
    std::string f = write("six", "f1\nf2\r\nf3\nf4\nf5\nf6\n");
    set_mark_id(Mark_info, fno, 'a', 2);
    // The arguments are the line to insert before, the first and last line of the file, the code
    // option, the name and the way of the call.
    std::string msg = shown([&] { EXPECT_EQ(read_lines(2, 3, 4, "", f, LC_TYPED), 0); });
    EXPECT_EQ(msg, "read 2 lines from \"" + f + "\"\n");
    EXPECT_EQ(part(text(), 1, 5), (Text{"L1", "f3", "f4", "L2", "L3"}));
    expect_resave(RS_INSERTED, 2, 3);
    EXPECT_EQ(mark('a'), 4);
    EXPECT_EQ(Modify_flag, 1);

    // All lines after the last line, the name quoted.
    shown([&] { EXPECT_EQ(read_lines(15, 1, 99999, "", "\"" + f + "\"", LC_TYPED), 0); });
    EXPECT_EQ(part(text(), 15, 20), numbered(6, "f"));
    expect_resave(RS_INSERTED, 15, 20);
}

TEST_F(ReadCmd, TypedReadTakesTheRangeAndTheCursorLine)
{
    std::string f = write("six", "f1\nf2\nf3\nf4\nf5\nf6\n");
    std::string line;
    int blk = 0;
    Cmd_env env{"linecmd_test.txt", line, 0, blk, 4};
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(cmd_line("r 3:2 " + f, env), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "read 2 lines from \"" + f + "\"\n");
    EXPECT_EQ(part(text(), 3, 6), (Text{"L3", "f3", "f4", "L4"}));
    ::testing::internal::CaptureStderr();
    // A number before r is the line to insert before, and without a range the whole file is read.
    EXPECT_EQ(cmd_line("1r " + f, env), 0);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(part(text(), 1, 7), join({numbered(6, "f"), {"L1"}}));
}

TEST_F(ReadCmd, RefusalsChangeNothing)
{
    std::string f = write("two", "a\nb\n");
    // The length is given because the string would otherwise end at the zero byte, which is the
    // byte this case needs.
    std::string bin = write("bin", std::string("a\0b\n", 4));
    struct Case {
        int at, from, to;
        std::string code, name, msg;
    } cases[] = {
        {1, 0, 5, "", f, "illegal lines "},
        {1, 4, 3, "", f, "illegal lines "},
        {1, 1, 9, "-N", f, "\"-N\": invalid parameter "},
        {1, 1, 9, "", "", "no file name "},
        {1, 1, 9, "", dir + "/none", "\"" + dir + "/none\": file not found "},
        {1, 1, 9, "", dir, "\"" + dir + "\": directory "},
        {14, 1, 9, "", f, "14: invalid line "},
        {0, 1, 9, "", f, "0: invalid line "},
        {1, 1, 9, "", bin, "\"" + bin + "\": not a text file "},
        {1, 3, 4, "", f, "no adding data "},  // the file ends just before line 3
        {1, 7, 9, "", f, "\"" + f + "\": no data of the lines "},
    };
    for (const Case &c : cases) {
        std::string msg = shown([&] { EXPECT_EQ(read_lines(c.at, c.from, c.to, c.code, c.name, LC_TYPED), -1); });
        EXPECT_EQ(msg, c.msg + "\n");
    }
    EXPECT_EQ(text(), numbered(12));
    EXPECT_EQ(Modify_flag, 0);
    EXPECT_EQ(Resave.cmd, 0u);
}

TEST_F(ReadCmd, StopsAtALineThatIsNoTextKeepingTheLinesBefore)
{
    std::string f = write("ctl", "one\ntwo\nth\x01ree\nfour\n");
    std::string msg = shown([&] { EXPECT_EQ(read_lines(1, 1, 99999, "", f, LC_TYPED), 0); });
    EXPECT_EQ(msg, "x'01': no text code at the line 3 of \"" + f + "\"\n");
    EXPECT_EQ(part(text(), 1, 3), (Text{"one", "two", "L1"}));
    expect_resave(RS_INSERTED, 1, 2);

    // Bytes that stop it; form feed, escape and valid Shift-JIS pass.
    struct Case {
        std::string line;
        // The byte named in the message; for "\x82\x20" it is the first of the pair, as 0x20
        // cannot follow it in Shift-JIS.
        const char *code;
    } cases[] = {
        {"a\x7f", "7f"}, {"\x80", "80"}, {"\xa0", "a0"}, {"\x82\x20", "82"}, {"\xfd", "fd"},
    };
    for (const Case &c : cases) {
        std::string g = write("bad", c.line + "\n");
        msg = shown([&] { EXPECT_EQ(read_lines(1, 1, 9, "", g, LC_TYPED), -1); });
        EXPECT_EQ(msg, std::string("x'") + c.code + "': no text code at the line 1 of \"" + g + "\"\n");
    }
    std::string good = write("good", "\f\x1b\xb1\x82\xa0\t.\n");
    shown([&] { EXPECT_EQ(read_lines(1, 1, 9, "", good, LC_TYPED), 0); });
    EXPECT_EQ(text().front(), "\f\x1b\xb1\x82\xa0\t.");
}

TEST_F(ReadCmd, StopsAtATooLongLine)
{
    // 1566 columns in display form: one too many.
    std::string f = write("long", "ok\n" + std::string(1566, 'a') + "\nafter\n");
    std::string msg = shown([&] { EXPECT_EQ(read_lines(1, 1, 9, "", f, LC_TYPED), 0); });
    EXPECT_EQ(msg, "2: \"" + std::string(100, 'a') + "\": too long data of \"" + f + "\"\n");
    EXPECT_EQ(part(text(), 1, 2), (Text{"ok", "L1"}));
    std::string g = write("fits", std::string(1565, 'b') + "\n");
    shown([&] { EXPECT_EQ(read_lines(1, 1, 9, "", g, LC_TYPED), 0); });
    EXPECT_EQ(text().front(), std::string(1565, 'b'));
    // A line skipped over is tested too.
    std::string h = write("skip", std::string(4000, 'c') + "\nx\n");
    msg = shown([&] { EXPECT_EQ(read_lines(1, 2, 9, "", h, LC_TYPED), -1); });
    EXPECT_EQ(msg.substr(0, 4), "1: \"");
}

TEST_F(ReadCmd, ConvertsWithTheCodeOption)
{
    std::string e = write("euc", "\xa4\xa2x\n");
    // The first line has a character that Shift-JIS knows as 82 A0; the emoji in the second has no
    // place there.
    std::string u = write("utf", "\xe3\x81\x82y\n\xf0\x9f\x98\x80\n");
    shown([&] { EXPECT_EQ(read_lines(1, 1, 9, "-E", e, LC_TYPED), 0); });
    EXPECT_EQ(text().front(), "\x82\xa0x");
    std::string msg = shown([&] { EXPECT_EQ(read_lines(1, 1, 9, "-U", u, LC_TYPED), 0); });
    EXPECT_EQ(text().front(), "\x82\xa0y");
    EXPECT_NE(msg.find("2: \""), std::string::npos);
    EXPECT_NE(msg.find("error code found"), std::string::npos);
    expect_resave(RS_INSERTED, 1, 1);
}

TEST_F(ReadCmd, AnEmptyFileAddsNothing)
{
    std::string f = write("empty", "");
    std::string msg = shown([&] { EXPECT_EQ(read_lines(1, 1, 9, "", f, LC_TYPED), -1); });
    EXPECT_EQ(msg, "no adding data \n");
}

// ---- A full line store ----

// The store limited to 4 pages (512 chunks) and holding 200 lines of 2 chunks:
// it takes 55 more such lines, not 56.
class FullStore : public ReadCmd {
protected:
    static std::string wide(int i)
    {
        std::string s = "W" + std::to_string(i);
        // Padded to 40 bytes whatever the number, so "W7" gets 38 dots and "W200" 36, and the
        // lines take the same room.
        return s + std::string(40 - s.size(), '.');
    }
    static Text wide_lines(int n)
    {
        Text t;
        for (int i = 1; i <= n; i++)
            t.push_back(wide(i));
        return t;
    }
    void SetUp() override
    {
        ReadCmd::SetUp();
        // Set after the base SetUp and before the long text is loaded.
        bf_page_limit = 4;
        load(wide_lines(200));
        // The tests below expect an empty record if a command is refused.
        Resave = LastChange{};
    }
    // Expects the text and its state as loaded.
    void expect_untouched(const char *what)
    {
        EXPECT_EQ(text(), wide_lines(200)) << what;
        EXPECT_EQ(Modify_flag, 0) << what;
        EXPECT_EQ(Resave.cmd, 0u) << what;
        // An entry for a refused command would be replayed later and change the text, so the room
        // has to be checked before the journal is written.
        EXPECT_TRUE(log_records(Edinf[fno]->journal).empty()) << what << ": a change was journalled";
    }
};

TEST_F(FullStore, PasteCopyReplaceAndReadAreRefusedBeforeAnythingChanges)
{
    // This succeeds although the text has room for 55 more lines only: the paste buffers do not
    // use the store's four pages.
    ASSERT_EQ(yank_lines(1, 56, 0, 0, LC_INNER), 56);
    std::string f = write("wide", harness::text_of(wide_lines(56), "\n", true));
    std::array<char, DISP_SIZE> cur{};
    struct Case {
        const char *what;
        // The commands are wrapped to give 0 or more for success and -1 for failure, since
        // replace_line returns an id. Its 57 source lines stand for one that goes, so it also
        // needs room for 56.
        std::function<int()> run;
    } cases[] = {
        {"p", [] { return paste_lines(3, 0, LC_TYPED); }},
        {"c", [] { return copy_lines(1, 56, 100, LC_TYPED); }},
        {"o", [&] { return replace_line(1, 57, 100, LC_TYPED, cur) < 0 ? -1 : 0; }},
        {"r", [&] { return read_lines(5, 1, 99999, "", f, LC_TYPED); }},
    };
    for (const Case &c : cases) {
        int rc = 0;
        // Unlike the limit on the number of lines, where a paste inserts as many as fit, a lack of
        // room refuses the whole command.
        EXPECT_EQ(shown([&] { rc = c.run(); }), "buffer overflowed \n") << c.what;
        EXPECT_EQ(rc, -1) << c.what;
        expect_untouched(c.what);
    }
    // As many lines as fit go in.
    ASSERT_EQ(yank_lines(1, 55, 0, 0, LC_INNER), 55);
    EXPECT_EQ(shown([] { EXPECT_EQ(paste_lines(3, 0, LC_TYPED), 55); }), "55 lines pasted \n");
    EXPECT_EQ(Total_lines, 255);
    // 200 + 55 lines fill the store without a page beyond the limit.
    EXPECT_EQ(bf_npage, 4);
}

TEST_F(FullStore, MoveAndDeleteNeedNoMoreRoom)
{
    const Text orig = wide_lines(200);
    EXPECT_EQ(move_lines(1, 150, 201, LC_TYPED), 0);
    EXPECT_EQ(text(), join({part(orig, 151, 200), part(orig, 1, 150)}));
    EXPECT_EQ(del_lines(1, 120, LC_TYPED), 0);
    // The 120 lines come back from the common buffer into the room their deletion set free.
    EXPECT_EQ(paste_lines(Resave.line1, 0, LC_RETRIEVE), 120);
    EXPECT_EQ(text(), join({part(orig, 151, 200), part(orig, 1, 150)}));
}

}  // namespace

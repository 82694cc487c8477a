// Column and block commands on a text in the line store: the ranges they take, the
// text, the common buffer's block, the last-change buffer and Resave after each of
// them, and RETRIEVE of what they changed.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "command/colcmd.h"
#include "command/interp.h"
#include "command/params.h"
#include "command/pastebuf.h"
#include "files/edinf.h"
#include "files/startup.h"
#include "screen/console.h"
#include "screen/cursor.h"
#include "screen/editloop.h"
#include "screen/message.h"
#include "store/journal.h"
#include "store/lines.h"
#include "store/linestore.h"
#include "support/capture.h"
#include "support/sjis_samples.h"
#include "support/store_text.h"

namespace {

using Text = std::vector<std::string>;
using capture::shown;

// "a" 0x82 0xA0 "b": a, the double-byte character "あ", b.
const std::string A_KANA = A_HIRA;

class ColCmd : public ::testing::Test {
protected:
    static inline int fno = -1;
    std::string line;  // the cursor line in display form, as the edit loop hands it over
    int blk = 0;       // the block column

    static void SetUpTestSuite()
    {
        fno = add_edinf("colcmd_test.txt", 0, 1, 0);
        ASSERT_GE(fno, 0);
    }
    static void TearDownTestSuite() { free_edinf(); }  // the other suites count their own records
    void SetUp() override
    {
        reset_run_state();  // the file record stays: it belongs to the suite
        Pad_data = ' ';
        Edit_no = fno;
        cancelLog(&Edinf[fno]->journal, fno);
        Edinf[fno]->log_name = nullptr;
    }
    void TearDown() override
    {
        cancelLog(&Edinf[fno]->journal, fno);
        bf_init();
    }

    // Puts the text into a fresh store with a fresh journal, the first page shown.
    void load(const Text &t)
    {
        store_text::load(fno, t);
        gotoline(1, 1, 1);
    }
    static Text text() { return store_text::lines(); }
    static Text buffer(int no) { return store_text::records(no); }
    static std::string disp(int n)
    {
        std::array<char, DISP_SIZE> d{};
        get_data1(bf_getno(BF_FIRSTLINE, n - 1), d);
        return d.data();
    }
    // Runs the command line with the cursor on line lno at display byte pos; what it showed.
    std::string run(const std::string &cmdline, int lno, int pos, int *rc = nullptr)
    {
        line = disp(lno);
        Cmd_env env{"colcmd_test.txt", line, pos, blk, lno};
        int r = 0;
        std::string msg = shown([&] { r = cmd_line(cmdline, env); });
        if (rc != nullptr)
            *rc = r;
        return msg;
    }
    // Fills Cmd from the command line without running it (cursor on line lno at pos).
    void parse(const std::string &cmdline, int lno, int pos)
    {
        line = disp(lno);
        Cmd_env env{"colcmd_test.txt", line, pos, blk, lno};
        const Cmd_row *row = nullptr;
        ASSERT_EQ(cmd_parse(cmdline, env, row), 1) << cmdline;
    }
    // Puts rows into the common buffer as a block with the flags.
    static void block(const Text &rows, int flags, int origin = BLK_FROM_REMOVE)
    {
        del_buff(BUF_COMMON);
        for (const std::string &r : rows)
            put_buff(BUF_COMMON, r);
        past_kind = PAST_BLOCK;
        past_flags = flags;
        set_buf_info(BUF_COMMON, 0, static_cast<int>(rows.front().size()), origin);
    }
};

// A shown message as the stream shows it.
std::string msg(const std::string &m)
{
    return stream_msg(m) + "\n";
}

// ---- Ranges ----

TEST_F(ColCmd, RangesOfTheCommandsForms)
{
    struct R {
        std::string line;  // file form
        std::string cmd;
        int pos;
        int rc, start, end, first;
    };
    const std::string tabbed = "a\tb";  // a, the TAB at 1 with fill to 7, b at 8
    const std::string pushed = std::string(71, 'a') + A_KANA;  // "あ" pushed to the next row by a filler at 71
    for (const R &r : std::vector<R>{
             {"ab     cd", "3x", 2, 0, 4, 6, 2},  // x in a run of blanks takes its last three
             {"ab     cd", "3u /x/", 2, 0, 2, 4, 2},  // only x does
             {"ab  cd", "3x", 2, 0, 2, 4, 2},      // a run not longer than the count
             {"abcdef", "1x", 5, 0, 5, 5, 5},       // the last character
             {"abcdef", "1x", 6, AREA_BEYOND, 0, 0, 0},
             {"abcdef", "3:2x", 0, 0, 2, 3, 2},
             {"abcdef", "3,4x", 4, 0, 2, 3, 2},
             {"abcdef", "3,99x", 0, 0, 2, 5, 2},    // an end past the line is its last byte
             {"abcdef", "9,10x", 0, AREA_INVALID, 0, 0, 0},
             {"abcdef", "9:2x", 0, AREA_INVALID, 0, 0, 0},
             {"abcdef", "^,$x", 3, 0, 0, 5, 0},
             {"abcdef", "<,>x", 3, 0, 0, 5, 0},
             {"abcdef", ".,$x", 3, 0, 3, 5, 3},
             {"abc def", "2,>x", 0, 0, 1, 2, 1},   // from column 2 to the end of the word
             {"a" + A_KANA + "b", "2,2x", 0, 0, 1, 2, 1},  // half of "あ" takes all of it
             {"a" + A_KANA + "b", "3,3x", 0, 0, 1, 2, 1},
             {"a" + A_KANA + "b", "2x", 2, 0, 1, 3, 1},    // the cursor on its second byte
             {pushed, "72,73x", 0, 0, 72, 73, 72},        // the filler is passed over
             {pushed, "1x", 71, 0, 72, 73, 72},
             {tabbed, "1x", 3, 0, 7, 7, 3},        // a TAB cell is a run of blanks
         }) {
        load({r.line});
        parse(r.cmd, 1, r.pos);
        int s = 0, e = 0, f = 0;
        std::string d = disp(1);
        int rc = set_colmarea(d, r.pos, 0, s, e, f);
        EXPECT_EQ(rc, r.rc) << r.line << " " << r.cmd;
        if (rc == 0 && r.rc == 0) {
            EXPECT_EQ(s, r.start) << r.line << " " << r.cmd;
            EXPECT_EQ(e, r.end) << r.line << " " << r.cmd;
            EXPECT_EQ(f, r.first) << r.line << " " << r.cmd;
        }
    }
}

TEST_F(ColCmd, AnEndBeforeTheStartIsAPositionError)
{
    load({"abcdef"});
    parse(">,.x", 1, 0);  // from the end of the word back to the cursor
    int s = 0, e = 0, f = 0;
    std::string out = shown([&] { EXPECT_EQ(set_colmarea(disp(1), 0, 0, s, e, f), AREA_INVALID); });
    EXPECT_EQ(out, msg("number or position error"));
}

TEST_F(ColCmd, TabCellsTouchedByARangeBecomeBlanks)
{
    // a, TAB at 1 with fill 2..7, b at 8, TAB at 9 with fill 10..15, c.
    const std::string d = std::string("a\t") + std::string(6, '\a') + "b\t" + std::string(6, '\a') + "c";
    auto conv = [&](int s, int e) {
        std::string t = d;
        tabsp_to_sp(t, s, e);
        for (char &ch : t)
            ch = ch == '\t' ? 'T' : ch == '\a' ? '.' : ch;
        return t;
    };
    EXPECT_EQ(conv(3, 3), "a       bT......c");  // one column of the cell: all of it
    EXPECT_EQ(conv(3, 5), "a       bT......c");
    EXPECT_EQ(conv(1, 1), "a       bT......c");  // the TAB byte alone
    EXPECT_EQ(conv(1, 7), "a       bT......c");
    EXPECT_EQ(conv(8, 8), "a" + std::string("T......") + "bT......c");  // no TAB touched
    EXPECT_EQ(conv(5, 12), "a       b       c");
    EXPECT_EQ(get_cutlen("ab\bcd", 0, 4), 4);
    EXPECT_EQ(get_cutlen("ab", 2, 4), 0);
    EXPECT_EQ(upd_pos(2, "ab\bcd", 1), 3);
    EXPECT_EQ(upd_pos(2, "ab\bcd", -1), 1);
    EXPECT_EQ(upd_pos(1, "ab\bcd", 1), 1);
}

TEST_F(ColCmd, PaddingUpToAPosition)
{
    Tab_len = 4;
    std::string s = "abcd";
    Pad_data = ' ';
    pad_line(s, 9);
    EXPECT_EQ(s, "abcd     ");
    s = "abcd";
    Pad_data = '\t';
    pad_line(s, 9);
    EXPECT_EQ(s, "abcd\t\a\a\a ");
    s = "ab";
    pad_line(s, 13);
    EXPECT_EQ(s, "ab  \t\a\a\a\t\a\a\a ");
    s = "ab";
    pad_line(s, 3);  // no whole cell: blanks
    EXPECT_EQ(s, "ab ");
}

// ---- x ----

TEST_F(ColCmd, XInARunOfBlanksKeepsTheCursorAndSavesTheBlock)
{
    load({"ab     cd", "next"});
    EXPECT_EQ(run("3x", 1, 2), "");
    EXPECT_EQ(text(), (Text{"ab  cd", "next"}));
    EXPECT_EQ(buffer(BUF_COMMON), Text{"   "});
    EXPECT_EQ(past_kind, PAST_BLOCK);
    EXPECT_EQ(past_flags, PAST_SINGLE);
    EXPECT_EQ(get_buf_cmd(BUF_COMMON), BLK_FROM_X);
    EXPECT_EQ(get_buf_size(BUF_COMMON), 3);
    EXPECT_EQ(Resave.cmd, RS_REPLACED);
    EXPECT_EQ(Resave.line1, 1);
    EXPECT_STREQ(Resave.text.data(), "ab     cd");
    EXPECT_EQ(buffer(BUF_LASTCHG), (Text{std::to_string(bf_head) + ",1", "ab     cd"}));
    EXPECT_EQ(Ins_mode, 1 | INS_KEEP);  // temporary insert after x on one line
    EXPECT_EQ(Csr_colm, 2);
    // RETRIEVE of a one-line change puts Resave's old text back.
    EXPECT_GE(replace_line(0, 0, 0, LC_RETRIEVE, {}), 0);
    EXPECT_EQ(text(), (Text{"ab     cd", "next"}));
}

TEST_F(ColCmd, XKeepsAnInsertModeAndLeavesItAloneOnSeveralLines)
{
    load({"abc", "abc"});
    Ins_mode = 2;
    run("1x", 1, 0);
    EXPECT_EQ(Ins_mode, 2);
    Ins_mode = 0;
    run("1x 2", 1, 0);
    EXPECT_EQ(Ins_mode, 0);
    EXPECT_EQ(text(), (Text{"c", "bc"}));
}

TEST_F(ColCmd, XOnThreeLinesWithAShortMiddleLine)
{
    const Text orig{"abcdef", "ab", "abcdef", "tail"};
    load(orig);
    EXPECT_EQ(run("2x 3", 1, 3), msg("skipped line exists "));
    EXPECT_EQ(text(), (Text{"abcf", "ab", "abcf", "tail"}));
    EXPECT_EQ(buffer(BUF_COMMON), (Text{"de", "\n", "de"}));
    EXPECT_EQ(past_flags, PAST_MULTI);
    EXPECT_EQ(Resave.cmd, RS_LASTCHG);
    EXPECT_EQ(Resave.line1, 1);
    EXPECT_EQ(buffer(BUF_LASTCHG).size(), 4u);  // two changed lines, a pair each
    EXPECT_EQ(Ins_mode, 0);
    EXPECT_EQ(lastchg_restore(), 0);
    EXPECT_EQ(text(), orig);
    EXPECT_TRUE(buffer(BUF_LASTCHG).empty());
    // A range given by columns that lies beyond a line keeps an empty row for it.
    EXPECT_EQ(run("4:2x 3", 1, 0), msg("skipped line exists "));
    EXPECT_EQ(buffer(BUF_COMMON), (Text{"de", "", "de"}));
    load({"abcdef", "a", "b", "abcdef"});
    EXPECT_EQ(run("4:2x 4", 1, 0), msg("skipped lines exist "));
    EXPECT_EQ(text(), (Text{"abcf", "a", "b", "abcf"}));
}

TEST_F(ColCmd, XAtTheEndOfALineAndBeyondIt)
{
    load({"abc"});
    put_buff(BUF_COMMON, "kept");
    past_kind = PAST_LINES;
    int rc = 0;
    EXPECT_EQ(run("1x", 1, 3, &rc), msg("invalid range "));
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(text(), Text{"abc"});
    EXPECT_EQ(buffer(BUF_COMMON), Text{"kept"});  // nothing cut, nothing lost
    EXPECT_EQ(past_kind, PAST_LINES);
    EXPECT_EQ(Resave.cmd, 0u);
    EXPECT_EQ(run("9,10x", 1, 0, &rc), msg("invalid range "));
    EXPECT_EQ(run("1x", 1, 2), "");
    EXPECT_EQ(text(), Text{"ab"});
    EXPECT_EQ(run("1x 0:2", 1, 0, &rc), msg("illegal lines "));
}

TEST_F(ColCmd, XOfOneColumnOfATabLeavesTheRestAsBlanks)
{
    load({"a\tb"});
    run("1x", 1, 3);
    EXPECT_EQ(text(), Text{"a      b"});  // b moves one column left
    EXPECT_EQ(buffer(BUF_COMMON), Text{" "});
    load({"a\tb\tc"});
    run("4,11x", 1, 0);  // from inside the first cell into the second
    EXPECT_EQ(text(), Text{"a       c"});
    EXPECT_EQ(buffer(BUF_COMMON), Text{"     b  "});
}

TEST_F(ColCmd, XNeverCutsADoubleByteCharacterInHalf)
{
    load({"a" + A_KANA + A_KANA + "b"});
    run("3,4x", 1, 0);  // columns 3 and 4 are the second half of one and the first of the next
    EXPECT_EQ(text(), Text{"ab"});
    EXPECT_EQ(buffer(BUF_COMMON), Text{A_KANA + A_KANA});
    // The filler before a cut character that was pushed to the next row goes with it.
    load({std::string(71, 'a') + A_KANA + "z"});
    run("1x", 1, 71);
    EXPECT_EQ(text(), Text{std::string(71, 'a') + "z"});
    EXPECT_EQ(Csr_colm, 71);
}

// ---- i ----

TEST_F(ColCmd, InsertAtAColumnBeyondTheLinePadsIt)
{
    load({"abcd"});
    run("10i /X/", 1, 0);
    EXPECT_EQ(text(), Text{"abcd     X"});
    Pad_data = '\t';  // no whole TAB cell between columns 5 and 10
    load({"abcd"});
    run("10i /X/", 1, 0);
    EXPECT_EQ(text(), Text{"abcd     X"});
    Tab_len = 4;
    load({"abcd"});
    run("10i /X/", 1, 0);
    EXPECT_EQ(text(), Text{"abcd\t X"});
    EXPECT_EQ(Resave.cmd, RS_REPLACED);
    EXPECT_STREQ(Resave.text.data(), "abcd");
}

TEST_F(ColCmd, InsertedSpacesGoToTheEndOfARunOfBlanks)
{
    load({"a\tb"});
    run("2i /  /", 1, 0);  // on the TAB: after the cell, so b moves two columns right
    EXPECT_EQ(text(), Text{"a\t  b"});
    load({"a\tb"});
    run("4i /X/", 1, 0);  // inside the cell: the cell becomes blanks
    EXPECT_EQ(text(), Text{"a  X     b"});
    load({"a\tb"});
    run("2i /X/", 1, 0);  // before the TAB, which still ends at its stop
    EXPECT_EQ(text(), Text{"aX\tb"});
    load({"a" + A_KANA + "b"});
    run("3i /X/", 1, 0);  // column 3, the second half of "あ", inserts before it
    EXPECT_EQ(text(), Text{"aX" + A_KANA + "b"});
}

TEST_F(ColCmd, InsertOnSeveralLinesTakesTheColumnOnEachLine)
{
    load({"       four", "five" + A_KANA + A_KANA + "x", "abc"});
    run("8i 2 /<>/", 1, 4);  // column 8 is the second half of a character on line 2
    run("i 3:1 /+/", 1, 5);  // the cursor's byte there too
    EXPECT_EQ(text(), (Text{"       <>four", "five" + A_KANA + "<>" + A_KANA + "x", "abc  +"}));
    load({"ab" + A_KANA, "abcdef"});
    run("i 2 /-/", 1, 3);  // the cursor's byte is the second half of "あ" on line 1 only
    EXPECT_EQ(text(), (Text{"ab-" + A_KANA, "abc-def"}));
}

TEST_F(ColCmd, InsertOnSeveralLinesAndItsRetrieve)
{
    Text orig;
    for (int i = 1; i <= 200; ++i)
        orig.push_back("line " + std::to_string(i));
    load(orig);
    EXPECT_EQ(run("3i 150:3 /\\x41\\//", 1, 0), "");  // hex escape and an escaped slash
    Text want = orig;
    for (int n = 150; n <= 152; ++n)
        want[static_cast<std::size_t>(n - 1)].insert(2, "A/");
    EXPECT_EQ(text(), want);
    EXPECT_EQ(Resave.cmd, RS_LASTCHG);
    EXPECT_EQ(Resave.line1, 150);
    EXPECT_EQ(lastchg_restore(), 0);
    EXPECT_EQ(text(), orig);
    EXPECT_EQ(lastchg_restore(), -1);  // nothing left to restore
}

TEST_F(ColCmd, InsertFailures)
{
    load({"abc", std::string(1560, 'x')});
    int rc = 0;
    EXPECT_EQ(run("i //", 1, 0, &rc), msg("invalid inserting data "));
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(run("i 5:1 /a/", 1, 0, &rc), msg("invalid lines "));
    EXPECT_EQ(run("i 2 /abcdefghij/", 1, 0, &rc), msg("too long data found "));
    // The first line was changed before the second stopped the command.
    EXPECT_EQ(text(), (Text{"abcdefghijabc", std::string(1560, 'x')}));
    EXPECT_EQ(run("1567i /a/", 1, 0, &rc), msg("invalid data position "));
    run("/zz/i /a/", 1, 0, &rc);
    EXPECT_EQ(rc, -1);
    // Many TABs that would expand past the longest display form.
    EXPECT_EQ(run("i /" + std::string(200, '\t') + "/", 1, 0, &rc), msg("too long data found "));
}

// ---- u ----

TEST_F(ColCmd, UpdateReplacesTheRangeWithTheCutTextWhereAsked)
{
    load({"axyb"});
    EXPECT_EQ(run("2u /[\\%]/", 1, 1), "");
    EXPECT_EQ(text(), Text{"a[xy]b"});
    EXPECT_EQ(Resave.cmd, RS_REPLACED);
    EXPECT_STREQ(Resave.text.data(), "axyb");
    EXPECT_EQ(Cmd.fill_pos, 1);
    load({"axyb"});
    run("2:2u /\\\\\\t\\x41/", 1, 0);  // two backslashes are one; other pairs stay
    EXPECT_EQ(text(), Text{"a\\\\tAb"});
    int rc = 0;
    EXPECT_EQ(run("1u /z/", 1, 8, &rc), msg("invalid range "));
    EXPECT_EQ(rc, -1);
}

// ---- f ----

TEST_F(ColCmd, FillRepeatsOrCutsTheString)
{
    load({"123456", "123456", "123456", "123456", "123456"});
    run("4f /ab/", 1, 0);
    run("3f /ab/", 2, 0);
    run("5f /ab\\x09/", 3, 0);  // the TAB would pass the width: blanks
    run("1,2f /" + A_KANA + "/", 4, 0);  // no half character: a blank
    run("5f /a" + A_KANA + "/", 5, 0);
    EXPECT_EQ(text(), (Text{"abab56", "aba456", "ab   6", A_KANA + "3456", "a" + A_KANA + "a 6"}));
    EXPECT_EQ(Resave.cmd, RS_LASTCHG);
    EXPECT_EQ(Resave.line1, 5);
    load({"1234567890"});
    run("9f /ab\\x09/", 1, 0);  // the TAB counts to the stop at 8
    EXPECT_EQ(text(), Text{"ab\ta0"});
}

TEST_F(ColCmd, FillOnSeveralLinesSkipsShortOnesAndIsRetrieved)
{
    const Text orig{"abcdef", "ab", "abcdef"};
    load(orig);
    EXPECT_EQ(run("3:2f 3 /-/", 1, 0), msg("skipped line exists "));
    EXPECT_EQ(text(), (Text{"ab--ef", "ab", "ab--ef"}));
    EXPECT_EQ(lastchg_restore(), 0);
    EXPECT_EQ(text(), orig);
    // Nothing to fill anywhere: no change, no message.
    int rc = -5;
    EXPECT_EQ(run("9:2f /-/", 2, 0, &rc), "");
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(text(), orig);
}

TEST_F(ColCmd, FillStringMustBeAloneAfterItsSlashes)
{
    load({"abc"});
    int rc = 0;
    // Two words after f: the interpreter takes the first for <lines> and refuses it.
    EXPECT_EQ(run("f /ab/ x", 1, 0, &rc), msg("\"/ab/\f: invalid range "));
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(text(), Text{"abc"});
}

// ---- I and O ----

TEST_F(ColCmd, InsertAndOverwriteWithABlockSavedByX)
{
    const Text orig{"abcdef", "ABCDEF", "123456"};
    load(orig);
    run("2x 3", 1, 1);
    EXPECT_EQ(buffer(BUF_COMMON), (Text{"bc", "BC", "23"}));
    EXPECT_EQ(text(), (Text{"adef", "ADEF", "1456"}));
    blk = 0;
    const Text cut = text();
    EXPECT_EQ(run("I", 1, 3), "");
    EXPECT_EQ(text(), (Text{"adebcf", "ADEBCF", "145236"}));
    EXPECT_EQ(Resave.cmd, RS_LASTCHG);
    EXPECT_EQ(lastchg_restore(), 0);
    EXPECT_EQ(text(), cut);
    EXPECT_EQ(run("O", 1, 0), "");  // as many bytes as each row holds are overwritten
    EXPECT_EQ(text(), (Text{"bcef", "BCEF", "2356"}));
    EXPECT_EQ(lastchg_restore(), 0);
    EXPECT_EQ(text(), cut);
    EXPECT_EQ(run("2I", 2, 0), msg("skipped line exists "));  // the third row finds no line
    EXPECT_EQ(text(), (Text{"adef", "AbcDEF", "1BC456"}));
    EXPECT_EQ(run("O 1:1", 1, 0), "");  // one column of each row
    EXPECT_EQ(text(), (Text{"bdef", "BbcDEF", "2BC456"}));
}

TEST_F(ColCmd, OverwriteNeverLeavesHalfACharacter)
{
    load({"XYZ", "ab" + A_KANA + "c"});
    run("3x", 1, 0);
    run("O", 2, 0);  // three columns end on the first half of "あ": all of it goes, a blank for its half
    EXPECT_EQ(text(), (Text{"", "XYZ c"}));
    load({"XYZ", "ab" + A_KANA + "c"});
    run("3x", 1, 0);
    run("3O", 2, 0);  // at column 3, the first half of "あ"
    EXPECT_EQ(text(), (Text{"", "abXYZ"}));
}

TEST_F(ColCmd, BlockRowsFromASelectionArePaddedToTheBlockWidth)
{
    load({"abc", "abc"});
    block({"xyz", "w"}, PAST_MULTI);
    run("I", 1, 1);
    EXPECT_EQ(text(), (Text{"axyzbc", "aw  bc"}));
    load({"abc", "abc"});
    blk = 2;  // the block began at column 3: its TAB ends at the stop it had there
    block({"\tq", "r"}, PAST_MULTI);
    set_buf_info(BUF_COMMON, 2, 7, BLK_FROM_REMOVE);
    run("O", 1, 0);
    EXPECT_EQ(text(), (Text{"      q", "r      "}));
}

TEST_F(ColCmd, BlockCommandsNeedABlock)
{
    load({"abc"});
    EXPECT_EQ(run("I", 1, 0), msg("no block data "));
    set_buf_info(BUF_COMMON, 0, 3, BLK_FROM_REMOVE);
    past_kind = PAST_BLOCK;
    EXPECT_EQ(run("O", 1, 0), msg("buffer is empty "));
    put_buff(BUF_COMMON, "abc");
    past_kind = PAST_LINES;
    EXPECT_EQ(run("O", 1, 0), msg("no block data "));
    EXPECT_EQ(text(), Text{"abc"});
}

// ---- Block paste ----

TEST_F(ColCmd, AThreeRowBlockEndingInALineBreakSplitsTheLine)
{
    load({"abcdef", "next"});
    block({"r1", "r2", "r3"}, PAST_MULTI | PAST_EOL);
    std::int32_t id = bf_head;
    EXPECT_EQ(blk_paste(1, 3, 0, LC_TYPED), 2);
    EXPECT_EQ(text(), (Text{"abcr1", "r2", "r3", "def", "next"}));
    EXPECT_EQ(Resave.cmd, RS_BLKPASTE);
    EXPECT_EQ(Resave.del_saved, 1);
    EXPECT_EQ(Resave.line1, 1);
    EXPECT_EQ(Resave.colm, 3);
    EXPECT_EQ(Resave.line2, 3);
    EXPECT_EQ(Resave.line3, 2);  // the line break after r3 was pasted too
    EXPECT_EQ(Resave.id, id);
    EXPECT_EQ(Resave.id2, bf_getno(BF_FIRSTLINE, 2));
    EXPECT_EQ(blkpaste_restore(), 0);
    EXPECT_EQ(text(), (Text{"abcdef", "next"}));
    // Whole rows pasted after the last line go again too.
    block({"r1", "r2"}, PAST_MULTI);
    blk_paste(3, 0, 0, LC_TYPED);
    EXPECT_EQ(text(), (Text{"abcdef", "next", "r1", "r2"}));
    EXPECT_EQ(blkpaste_restore(), 0);
    EXPECT_EQ(text(), (Text{"abcdef", "next"}));
}

TEST_F(ColCmd, BlockShapes)
{
    struct P {
        Text rows;
        int flags;
        int pos;
        int mode;
        Text want;
        int width;
    };
    for (const P &p : std::vector<P>{
             {{"XY"}, PAST_SINGLE, 3, LC_TYPED, {"abcXYdef", "z"}, 2},
             {{"XY"}, PAST_SINGLE | PAST_EOL, 3, LC_TYPED, {"abcXYdef", "z"}, 2},
             {{"XY"}, PAST_SINGLE | PAST_EOL, 0, LC_TYPED, {"XY", "abcdef", "z"}, 2},  // as a whole line
             {{"XY"}, PAST_SINGLE, 0, LC_TYPED, {"XYabcdef", "z"}, 2},
             {{"r1", "r2", "r3"}, PAST_MULTI, 3, LC_TYPED, {"abcr1", "r2", "r3def", "z"}, 2},
             {{"r1", "r2"}, PAST_MULTI, 0, LC_TYPED, {"r1", "r2", "abcdef", "z"}, 2},
             {{"r1", "r2"}, PAST_MULTI, 9, LC_TYPED, {"abcdef   r1", "r2", "z"}, 2},  // padded to the position
             // RETRIEVE puts an area removal back exactly as it was cut.
             {{"r1", "r2"}, PAST_MULTI | PAST_EOL, 0, LC_RETRIEVE, {"r1", "r2abcdef", "z"}, 2},
             {{"XY"}, PAST_SINGLE | PAST_EOL, 0, LC_RETRIEVE, {"XYabcdef", "z"}, 2},
             {{"\tq"}, PAST_SINGLE, 3, LC_TYPED, {"abc\tqdef", "z"}, 6},  // a TAB fills to its stop
         }) {
        load({"abcdef", "z"});
        block(p.rows, p.flags);
        EXPECT_EQ(blk_paste(1, p.pos, 0, p.mode), p.width) << p.rows.front() << " at " << p.pos;
        EXPECT_EQ(text(), p.want) << p.rows.front() << " at " << p.pos;
        if (p.mode == LC_TYPED) {
            EXPECT_EQ(blkpaste_restore(), 0);
            EXPECT_EQ(text(), (Text{"abcdef", "z"})) << p.rows.front() << " at " << p.pos;
        }
    }
}

TEST_F(ColCmd, BlockPasteAtTabsAndDoubleByteCharacters)
{
    load({"a\tb"});
    block({"X"}, PAST_SINGLE);
    blk_paste(1, 3, 0, LC_TYPED);  // inside the TAB cell: it becomes blanks
    EXPECT_EQ(text(), Text{"a  X     b"});
    EXPECT_EQ(blkpaste_restore(), 0);  // the TAB comes back
    EXPECT_EQ(text(), Text{"a\tb"});
    EXPECT_EQ(blkpaste_restore(), -1);  // never twice
    EXPECT_EQ(text(), Text{"a\tb"});
    load({"a" + A_KANA + "b"});
    blk_paste(1, 2, 0, LC_TYPED);  // on the second half of "あ": before it
    EXPECT_EQ(text(), Text{"aX" + A_KANA + "b"});
}

TEST_F(ColCmd, PasteCommandWithABlock)
{
    load({"abc", "def"});
    block({"XY"}, PAST_SINGLE);
    EXPECT_EQ(run("p", 1, 1), "");  // at the cursor
    EXPECT_EQ(run("p 2", 1, 0), "");  // a line given: its start
    EXPECT_EQ(run("p 2 $", 1, 0), "");  // after its last character
    EXPECT_EQ(text(), (Text{"aXYbc", "XYdefXY"}));
    put_buff(3, "q");  // buffer 3 pastes as a block while the common buffer holds one
    EXPECT_EQ(run("3p 1 2", 1, 0), "");
    EXPECT_EQ(text(), (Text{"aqXYbc", "XYdefXY"}));
    EXPECT_EQ(run("4p", 1, 0), msg("No.4 buffer is empty "));
    load({"ab" + A_KANA});
    run("p 1 $", 1, 0);
    EXPECT_EQ(text(), Text{"ab" + A_KANA + "XY"});
}

TEST_F(ColCmd, BlockPasteFailuresChangeNothing)
{
    load({std::string(1560, 'a'), "b"});
    block({"0123456789"}, PAST_SINGLE);
    EXPECT_EQ(shown([] { EXPECT_EQ(blk_paste(1, 1000, 0, LC_TYPED), -1); }), msg("too long data "));
    EXPECT_EQ(text(), (Text{std::string(1560, 'a'), "b"}));
    block({"a", "b", "c"}, PAST_MULTI);
    Total_lines = LINES_MAX - 1;  // only one line fits
    EXPECT_EQ(shown([] { EXPECT_EQ(blk_paste(2, 0, 0, LC_TYPED), -1); }), msg("total lines exceed max."));
    Total_lines = 2;
    EXPECT_EQ(text(), (Text{std::string(1560, 'a'), "b"}));
    EXPECT_EQ(shown([] { EXPECT_EQ(blk_paste(1, 0, 21, LC_TYPED), -1); }), msg("invalid buffer No."));
    del_buff(BUF_COMMON);
    EXPECT_EQ(shown([] { EXPECT_EQ(blk_paste(1, 0, 0, LC_TYPED), -1); }), msg("buffer is empty "));
}

TEST_F(ColCmd, ABlockPasteTheStoreCannotTakeChangesNothing)
{
    bf_page_limit = 2;  // 256 chunks; the text takes 240 of them
    const Text t(120, std::string(40, 'w'));
    load(t);
    block(Text(10, std::string(40, 'z')), PAST_MULTI);
    Resave = LastChange{};
    EXPECT_EQ(shown([] { EXPECT_EQ(blk_paste(5, 3, 0, LC_TYPED), -1); }), msg("buffer overflowed "));
    EXPECT_EQ(text(), t);
    EXPECT_EQ(Resave.cmd, 0u);
    block(Text(3, std::string(40, 'z')), PAST_MULTI);  // this one fits
    EXPECT_GE(blk_paste(5, 3, 0, LC_TYPED), 0);
    EXPECT_EQ(text().size(), t.size() + 2);
}

// Inserting columns into more lines than the store can lengthen stops at the
// first line it cannot take, that line and the ones after it as they were.
TEST_F(ColCmd, AColumnInsertTheStoreCannotTakeStopsWithTheTextWhole)
{
    bf_page_limit = 2;  // 256 chunks; the text takes 240, each line 2 and 3 after the insert
    const Text t(120, std::string(40, 'w'));
    load(t);
    EXPECT_EQ(run("1i 1:120 /" + std::string(30, 'x') + "/", 1, 0), msg("buffer overflowed "));
    const Text now = text();
    ASSERT_EQ(now.size(), t.size());
    std::size_t k = 0;
    while (k < now.size() && now[k] == std::string(30, 'x') + t[k])
        ++k;
    EXPECT_GT(k, 0u);
    EXPECT_LT(k, t.size());
    EXPECT_EQ(Text(now.begin() + static_cast<std::ptrdiff_t>(k), now.end()),
              Text(t.begin() + static_cast<std::ptrdiff_t>(k), t.end()));
    EXPECT_LE(Buf_cnt.at(BUF_LASTCHG) / 2, static_cast<int>(k) + 1);  // stopped there, not tried on every line
    // One line at the cursor: refused, and nothing to retrieve.
    Resave = LastChange{};
    EXPECT_EQ(shown([&] { EXPECT_EQ(col_insert(120, 0, std::string(30, 'x'), LC_TYPED), -1); }),
              msg("buffer overflowed "));
    EXPECT_EQ(text(), now);
    EXPECT_EQ(Resave.cmd, 0u);
}

// RETRIEVE of a column change whose room other lines have taken since restores
// nothing and says so, instead of some lines and not others; the record stays,
// and once there is room again it gives every line back.
TEST_F(ColCmd, RetrieveTheStoreCannotTakeRestoresNothing)
{
    bf_page_limit = 2;  // 256 chunks; the text takes 240
    const Text t(120, std::string(40, 'w'));
    load(t);
    EXPECT_EQ(run("1,30x 1:60", 1, 0), "");  // 60 lines from two chunks to one
    ASSERT_EQ(Buf_cnt.at(BUF_LASTCHG), 120);
    // Other lines take the room, all but room for five of the sixty.
    std::vector<std::int32_t> taken;
    shown([&] {
        for (std::int32_t id; (id = insert_data(bf_tail, std::string(40, 'z'), -1)) >= 0; ++Total_lines)
            taken.push_back(id);
    });
    ASSERT_GT(taken.size(), 5u);
    for (int k = 0; k < 5; ++k, --Total_lines) {
        delete_data(taken.back(), -1);
        taken.pop_back();
    }
    const Text full = text();
    EXPECT_EQ(shown([] { EXPECT_EQ(lastchg_restore(), -1); }), msg("buffer overflowed "));
    EXPECT_EQ(text(), full);
    EXPECT_EQ(Buf_cnt.at(BUF_LASTCHG), 120);
    for (std::int32_t id : taken) {
        delete_data(id, -1);
        --Total_lines;
    }
    EXPECT_EQ(lastchg_restore(), 0);
    EXPECT_EQ(text(), t);
}

TEST_F(ColCmd, ColumnInsertOfTheScreenEditor)
{
    load({"ab     cd"});
    Resave.cmd = 0;
    EXPECT_EQ(col_insert(1, 3, " ", LC_SCREEN), 0);
    EXPECT_EQ(text(), Text{"ab      cd"});
    EXPECT_EQ(Resave.cmd, 0u);  // the screen editor keeps its own record
    EXPECT_EQ(Csr_colm, 3);
    EXPECT_EQ(col_insert(1, 12, "x", LC_TYPED), 0);
    EXPECT_EQ(text(), Text{"ab      cd  x"});
    EXPECT_EQ(Resave.cmd, RS_REPLACED);
}

// ---- RETRIEVE ----

TEST_F(ColCmd, RetrieveRestoresEveryByteOfLinesFarFromTheScreen)
{
    Text orig;
    for (int i = 1; i <= 200; ++i)
        orig.push_back("L" + std::to_string(i) + "\tx" + A_KANA + "  end\t");
    struct C {
        std::string before;  // a command run first (its change stays)
        std::string cmd;
        int lno, pos;
    };
    for (const C &c : std::vector<C>{
             {"", "2x 150:3", 1, 0},
             {"", "4,11x 150:3", 1, 0},  // through a TAB cell and half a double-byte character
             {"", "3i 150:3 /q\\x09/", 1, 0},
             {"", "2f 150:3 /ab/", 1, 0},
             {"", "9,12f 150:3 /\\x09-/", 1, 0},
             {"2x 150:3", "I", 150, 3},
             {"2x 150:3", "O", 150, 3},
             {"3:2x 150:3", "O", 150, 9},  // over the double-byte character
         }) {
        load(orig);
        if (!c.before.empty())
            run(c.before, 1, 0);
        const Text before = text();
        EXPECT_EQ(run(c.cmd, c.lno, c.pos), "") << c.cmd;
        EXPECT_NE(text(), before) << c.cmd;
        EXPECT_EQ(Resave.cmd, RS_LASTCHG) << c.cmd;
        EXPECT_EQ(lastchg_restore(), 0) << c.cmd;
        EXPECT_EQ(text(), before) << c.cmd;
        // The view shows the first changed line with the cursor on it.
        EXPECT_EQ(Linf.at(static_cast<std::size_t>(Csr_line)).id, bf_getno(BF_FIRSTLINE, 149)) << c.cmd;
    }
}

// ---- The failures that stop a command ----

TEST_F(ColCmd, AFullBufferStoreStopsTheCommandsWithoutLosingText)
{
    const Text orig{"abcdef", "abcdef"};
    load(orig);
    // Fill the paste-buffer store, its limit lowered, up to one free record.
    Buf_record_limit = 65536;
    for (int i = 0; i < Buf_record_limit - 1; ++i)
        ASSERT_NE(put_buff(5, "r"), nullptr);
    int rc = 0;
    EXPECT_EQ(run("1x 2", 1, 0, &rc), msg("cannot save "));  // the row fits, its old text does not
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(text(), orig);
    del_buff(BUF_COMMON);
    EXPECT_EQ(run("2f /-/", 1, 0, &rc), msg("cannot save "));
    EXPECT_EQ(text(), orig);
    EXPECT_EQ(run("i 2 /-/", 1, 0, &rc), msg("cannot save "));
    EXPECT_EQ(text(), orig);
}

}  // namespace

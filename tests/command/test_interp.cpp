// Command interpreter: the table, recognition and its refusals, slot filling,
// cross-checks and defaults, the commands run here (=, ba), and the DO record.
#include "command/interp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command/cmdtable.h"
#include "command/marks.h"
#include "command/params.h"
#include "command/pastebuf.h"
#include "files/edinf.h"
#include "screen/message.h"

namespace {

// Lines and columns expected in the tables are 1 or more, so this negative number cannot be
// mistaken for a slot value; the loop in SlotsAndDefaults turns it into a test for TAG_EMPTY.
constexpr int NONE = -99;  // a slot left empty

class Interp : public ::testing::Test {
protected:
    // Has to stand before env, as blk does: members are initialised in the order of declaration
    // and env is built from both.
    std::string line = "some text";
    int blk = 9;
    Cmd_env env{"file.txt", line, 3, blk, 7};  // cursor on line 7, byte 3

    // The rest starts as a run starts: the harness puts it back before each test.
    void SetUp() override
    {
        // With 20 lines "$" gives 20, but 21 where lines go in before the target, as in "2,4c $"
        // and "$r f".
        Total_lines = 20;
        Edit_no = 0;
    }
    void TearDown() override { del_mark_outside(Mark_info, 0, 1, 1000000); }

    struct Out {
        // From parse, 1 means the slots are filled, 0 an empty line and -1 a refusal; from run, 0
        // means in these tests that the line was carried out.
        int rc;
        std::string msg;  // what errmsg and message wrote
    };
    // Recognises and fills without running the command.
    Out parse(const std::string &text)
    {
        const Cmd_row *row = nullptr;
        // GoogleTest allows one capture of stderr at a time, so the text must be fetched before
        // another capture starts.
        testing::internal::CaptureStderr();
        int rc = cmd_parse(text, env, row);
        std::string msg = testing::internal::GetCapturedStderr();
        // The row is looked at after a success alone; a refused line need not have found one. The
        // comparison is of addresses, so the parser must hand out the table's own row and not a
        // copy.
        if (rc == 1) {
            EXPECT_EQ(row, find_cmd_row(row->key));
        }
        return {rc, msg};
    }
    // Runs the line as typed at the prompt.
    Out run(const std::string &text)
    {
        testing::internal::CaptureStderr();
        int rc = cmd_line(text, env);
        return {rc, testing::internal::GetCapturedStderr()};
    }
    // Brings an expected message into the form it has on the stream. The \f after a quoted word
    // comes out as the closing quote, so "y 21" is seen as "21": invalid buffer No. with both
    // quotes, followed by a newline.
    static std::string shown(const std::string &msg) { return stream_msg(msg) + "\n"; }
};

TEST_F(Interp, TableIsConsistent)
{
    EXPECT_EQ(cmd_table_check(), 0);
    std::uint32_t all = 0;
    for (const Cmd_row &row : Cmd_table) {
        // Comparing addresses also finds a key used twice: the lookup gives one row for a key, so
        // the other row with that key would fail here.
        EXPECT_EQ(find_cmd_row(row.key), &row) << row.word;
        bool bang_cmd = row.word == "g" || row.word == "w" || row.word == "n" || row.word == "q" ||
                        row.word == "Q" || row.word == "wq";
        EXPECT_EQ(row.bang, bang_cmd) << row.word;
        // wq has no bit of its own, it parses to CMD_w | CMD_q, so it is left out of the sum of
        // the bits.
        if (row.key != KEY_wq)
            all |= row.bits;
    }
    // The mask covers bits 0 to 29; without the three unused ones 27 remain. A new command that
    // takes a free bit, or one that is dropped, makes this line fail until the mask is changed
    // too.
    EXPECT_EQ(all, 0x3FFFFFFFu & ~(1u << 16 | 1u << 19 | 1u << 24));  // bits 16, 19, 24 unused
    EXPECT_EQ(find_cmd_row('z'), nullptr);
    EXPECT_EQ(find_cmd_row(KEY_dif)->word, "dif");
}

TEST_F(Interp, Refusals)
{
    // A refused line and the one message it must give, in the internal form that shown() converts.
    struct R {
        std::string text;
        std::string msg;
    };
    // Messages quote the line as the parser has rewritten it, not as typed: "+x" appears as "+ x"
    // because a blank is put before the command word, and "new x y" as "-n x y" because new has
    // become n with the option -n. Where several things are wrong the first failure decides, so
    // the order of the parser's checks is fixed by this table as well.
    for (const R &r : std::vector<R>{
             {"dd", "\"dd\f: invalid command "},
             {"d5", "\"d5\f: invalid command "},
             {"d 5", "\"5\f: invalid parameter with 'd' command "},
             {"25", "\"25\f: invalid command "},
             {"z", "\"z\f: invalid command "},
             {"1 # d", "\"1 # d\f: invalid command "},
             {"+x", "\"+ x\f: invalid command "},
             {"10dd", "\"dd\f: invalid command "},  // the whole word is parted
             {"\x82\xa0", "illegal command "},
             {"ba x", "\"ba x\f: invalid command "},
             {"bad", "\"bad\f: invalid command "},
             {"5,3d", "\"5,3\f: invalid range "},
             {"%1g", "\"%1\f: invalid line "},       // the first failure, not <pat>'s
             {"/ab/g 1568", "1568: invalid column "},  // /ab/ is a good <pat>
             {"d!", "\"d!\f: illegal command "},
             {"q!x", "\"q!x\f: illegal command "},
             {"q 5", "\"5\f: invalid parameter with 'q' command "},
             {"Q x", "\"x\f: invalid parameter with 'Q' command "},
             {"5q", "illegal command "},
             {"5l", "illegal command "},
             {"l x", "\"x\f: invalid parameter with 'l' command "},
             {"x 3 4", "\"3 4\f: invalid parameter with 'x' command "},
             {"c 3 4", "\"3 4\f: invalid parameter with 'c' command "},
             {"s /a/b/ x", "\"x\f: invalid parameter "},  // one word: the last "/" opens a string
             {"s /a/ /b/", "\"/a/ /b/\f: invalid parameter with 's' command "},
             {"err a b c", "\"a b c\f: invalid parameter with 'err' command "},
             {"chc -E x", "\"-E x\f: invalid parameter with 'chc' command "},
             {"new x y", "\"-n x y\f: invalid parameter with 'new' command "},
             {"new a*b", "\"a*b\f: invalid file name "},
             {"g", "\"g\f: illegal command "},
             {"r", "\"r\f: illegal command "},
             {"u", "\"u\f: illegal command "},
             {"dif", "\"dif\f: illegal command "},
             {"M", "\"M\f: illegal command "},
             {"1,5wq", "illegal command "},
             {"1,5 wq", "illegal command "},
             {"wq f", "illegal command "},
             {"wq 1,2", "illegal command "},
             {"wq -E f", "\"-E f\f: invalid parameter with 'wq' command "},
             {"w! >> f", "illegal command "},
             {"wq! >>", "illegal command "},
             {"w x y", "\"y\f: unexpected parameter "},
             {"n -E", "no file name "},
             {"n -r x", "\"x\f: unexpected parameter "},
             {"=A", "'A': not a lower character "},
             {"= a", "' ': not a lower character "},
             {"=ab", "'ab': not a lower character "},
             {"i 3", "\"3\f: illegal string "},
             {"5u /a", "\"/a\f: illegal string "},
             {"y 21", "\"21\f: invalid buffer No."},
             {"L x?", "\"x?\f: invalid dir "},
             {"p 3 .", "\".\f: invalid column "},
             {"5 6g", "line(#2) is invalid "},
             {"5 6r f", "line(#2) is invalid "},
             {"5 .g", "illegal lines "},
             {"5 6 7g", "\"7g\f: illegal parameter "},
             {"1568x", "column(#1) is invalid "},
             {"0x", "column(#1) is invalid "},
             {"%zg", "z: undefined mark "},
         }) {
        Out o = parse(r.text);
        EXPECT_EQ(o.rc, -1) << r.text;
        // The whole captured text is compared, so a second message for the same line would fail
        // too.
        EXPECT_EQ(o.msg, shown(r.msg)) << r.text;
    }
}

TEST_F(Interp, SlotsAndDefaults)
{
    struct S {
        std::string text;
        std::uint32_t flags;
        std::array<int, 4> v;  // NONE: the slot stays empty
        std::string str;
    };
    ASSERT_EQ(set_mark_id(Mark_info, 0, 'a', 12), 0);
    for (const S &s : std::vector<S>{
             {"10d", CMD_d, {7, 16, NONE, NONE}, ""},
             {"d", CMD_d, {7, 7, NONE, NONE}, ""},
             {"1,5d", CMD_d, {1, 5, NONE, NONE}, ""},
             {"1:5d", CMD_d, {1, 5, NONE, NONE}, ""},
             {"3:2d", CMD_d, {3, 4, NONE, NONE}, ""},
             {".,$d", CMD_d, {7, 20, NONE, NONE}, ""},
             {"  w", CMD_w, {1, 20, NONE, NONE}, ""},
             {"w! out", CMD_w | CMD_BANG, {1, 20, NONE, NONE}, "out"},
             {"w >> out", CMD_w, {1, 20, NONE, NONE}, ">> out"},
             {"wq", CMD_w | CMD_q, {1, 20, NONE, NONE}, ""},
             {"wq!", CMD_w | CMD_q | CMD_BANG, {1, 20, NONE, NONE}, ""},
             {"1,$s/a/b/", CMD_s, {1, 20, NONE, NONE}, "/a/b/"},
             {"s /a b/c/", CMD_s, {1, 20, NONE, NONE}, "/a b/c/"},
             {"3s/a/b/", CMD_s, {7, 9, NONE, NONE}, "/a/b/"},
             {"y", CMD_y, {7, 7, NONE, NONE}, ""},
             {"2y >> 3", CMD_y, {7, 8, NONE, NONE}, ">> 3"},
             {"c", CMD_c, {7, 7, 7, NONE}, ""},
             {"2,4c $", CMD_c, {2, 4, 21, NONE}, ""},
             {"m 3", CMD_m, {7, 7, 3, NONE}, ""},
             {"o 3", CMD_o, {7, 7, 3, NONE}, ""},
             {"x", CMD_x, {1, NONE, 7, 7}, ""},
             {"x 3", CMD_x, {1, NONE, 7, 9}, ""},
             {"x 2:3", CMD_x, {1, NONE, 2, 4}, ""},
             {"x 2,3", CMD_x, {1, NONE, 2, 3}, ""},
             {"3:4x", CMD_x, {3, 4, 7, 7}, ""},
             {"f /ab/", CMD_f, {1, NONE, 7, 7}, "/ab/"},
             {"5i 2 /x/", CMD_i, {5, NONE, 7, 8}, "/x/"},
             {"I 3:4", CMD_I, {NONE, NONE, 3, 4}, ""},
             {"r f", CMD_r, {NONE, NONE, 1, R_ALL_LINES}, "f"},
             {"r 5 f", CMD_r, {NONE, NONE, 1, 5}, "f"},
             {"r 3:2 \"a b\"", CMD_r, {NONE, NONE, 3, 4}, "\"a b\""},
             {"r 2,$ f", CMD_r, {NONE, NONE, 2, R_ALL_LINES}, "f"},
             {"$r f", CMD_r, {21, NONE, 1, R_ALL_LINES}, "f"},
             {"3p", CMD_p, {3, NONE, 7, NONE}, ""},
             {"25g", CMD_g, {25, NONE, NONE, NONE}, ""},
             {"%ag", CMD_g, {12, NONE, NONE, NONE}, ""},
             {"g 5", CMD_g, {NONE, NONE, 5, NONE}, ""},
             {"/name/g", CMD_g, {NONE, NONE, NONE, NONE}, "/name/"},
             {"/a b/g", CMD_g, {NONE, NONE, NONE, NONE}, "/a b/"},
             {"n", CMD_n, {NONE, NONE, NONE, NONE}, ""},
             {"n! 3", CMD_n | CMD_BANG, {NONE, NONE, NONE, NONE}, "3"},
             {"n -f 3", CMD_n, {NONE, NONE, NONE, NONE}, "-f 3"},
             {"n 1000", CMD_n, {NONE, NONE, NONE, NONE}, "1000"},
             {"new x.txt", CMD_n, {NONE, NONE, NONE, NONE}, "-n x.txt"},
             {"err", CMD_err, {NONE, NONE, NONE, NONE}, ""},
             {"dif list", CMD_dif, {NONE, NONE, NONE, NONE}, "list"},
             {"chc -E", CMD_chc, {NONE, NONE, NONE, NONE}, "-E"},
             {"M sp:s /x/y/", CMD_M, {NONE, NONE, NONE, NONE}, "sp:s /x/y/"},
             {"b -e", CMD_b, {NONE, NONE, NONE, NONE}, "-e"},
             {"L dir /pat/", CMD_L, {NONE, NONE, NONE, NONE}, "dir /pat/"},
             {"=a", CMD_mark, {NONE, NONE, NONE, NONE}, "a"},
             {"l", CMD_l, {NONE, NONE, NONE, NONE}, ""},
             {"Q!", CMD_Q | CMD_BANG, {NONE, NONE, NONE, NONE}, ""},
         }) {
        Out o = parse(s.text);
        // Stops the test here, since after a refusal the slots read below would not belong to this
        // line.
        ASSERT_EQ(o.rc, 1) << s.text << ": " << o.msg;
        // The flags are compared whole, so a "!" not typed or a missing half of wq is noticed.
        EXPECT_EQ(Cmd.flags, s.flags) << s.text;
        for (int i = 0; i < 4; i++) {
            // An empty slot is known by its tag; its value is not looked at.
            if (s.v[i] == NONE)
                EXPECT_EQ(Cmd.tag[i], TAG_EMPTY) << s.text << " slot " << i;
            else
                EXPECT_EQ(Cmd.value[i], s.v[i]) << s.text << " slot " << i;
        }
        EXPECT_STREQ(Cmd.string.data(), s.str.c_str()) << s.text;
    }
}

TEST_F(Interp, TagsTellHowValuesCame)
{
    ASSERT_EQ(parse("3d").rc, 1);  // both slots by default
    EXPECT_EQ(Cmd.tag[0], TAG_DEFAULT);
    EXPECT_EQ(Cmd.tag[1], TAG_DEFAULT);
    ASSERT_EQ(parse("1,5d").rc, 1);
    EXPECT_EQ(Cmd.tag[0], K_LINES);
    EXPECT_EQ(Cmd.sep1, 2);
    // A signed number counts from the cursor line: 7 + 2 = 9. The tag keeps this apart from a
    // plain 9.
    ASSERT_EQ(parse("c +2").rc, 1);
    EXPECT_EQ(Cmd.value[2], 9);
    EXPECT_EQ(Cmd.tag[2], TAG_REL);
    ASSERT_EQ(parse(".,>x").rc, 1);
    EXPECT_EQ(Cmd.value[0], 4);  // the cursor's byte 3, counted from 1
    EXPECT_EQ(Cmd.tag[0], TAG_DOT);
    // The ">" is not turned into a number here: the slot points at its text, which runs on to the
    // end of the line and so includes the command.
    EXPECT_EQ(std::string(Cmd.expr[1]), "> x");
    EXPECT_EQ(Cmd.count, 4);
}

TEST_F(Interp, ColumnExpressionsPointIntoTheLine)
{
    ASSERT_EQ(parse("^i /x/").rc, 1);
    ASSERT_NE(Cmd.expr[0], nullptr);
    // The pointer leads into the rewritten line, where a blank now parts "^" from the command, and
    // is not cut off after the expression.
    EXPECT_EQ(std::string(Cmd.expr[0]), "^ i /x/");
    EXPECT_EQ(Cmd.tag[0], K_COLM);
    EXPECT_STREQ(Cmd.string.data(), "/x/");
    ASSERT_EQ(parse("p 5 $").rc, 1);
    EXPECT_EQ(Cmd.value[2], 5);
    EXPECT_STREQ(Cmd.expr[3], "$");
    ASSERT_EQ(parse("^,$x").rc, 1);
    // Both pointers lead into the same text, the second two characters further on, behind "^,".
    EXPECT_EQ(std::string(Cmd.expr[0]), "^,$ x");
    EXPECT_EQ(std::string(Cmd.expr[1]), "$ x");
    Out o = parse("25g 3 /x/3");  // a <colm> after a <colm>
    EXPECT_EQ(o.rc, -1);
}

TEST_F(Interp, CodeOptionLeavesTheLine)
{
    // The option is taken out before the other words are assigned, so the file name is found as if
    // "-E" had not been typed.
    ASSERT_EQ(parse("n -E f.txt").rc, 1);
    EXPECT_STREQ(Cmd.code.data(), "-E");
    EXPECT_STREQ(Cmd.string.data(), "f.txt");
    ASSERT_EQ(parse("r -U 2:3 f").rc, 1);
    EXPECT_STREQ(Cmd.code.data(), "-U");
    EXPECT_EQ(Cmd.value[2], 2);
    EXPECT_EQ(Cmd.value[3], 4);
    EXPECT_STREQ(Cmd.string.data(), "f");
    ASSERT_EQ(parse("wq -J").rc, 1);
    EXPECT_STREQ(Cmd.code.data(), "-J");
    ASSERT_EQ(parse("w -e f").rc, 1);  // not a code: stays for the command
    // The "-J" of the parse before must be gone as well, or it would be applied to this file.
    EXPECT_STREQ(Cmd.code.data(), "");
    EXPECT_STREQ(Cmd.string.data(), "-e f");
}

TEST_F(Interp, EmptyLinesDoNothing)
{
    // Zero sets an empty line apart from a filled command, 1, and from a refusal, -1; no message
    // is expected for it.
    EXPECT_EQ(parse("").rc, 0);
    EXPECT_EQ(run(" \t ").rc, 0);
}

TEST_F(Interp, MarkCommand)
{
    // A value other than zero, to make the clearing by the command visible; QuitsPassToTheEditLoop
    // uses the same value to show that it stays.
    Resave.cmd = 77;
    Out o = run("=a");
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(o.msg, shown("marked as 'a'"));
    int l = 0;
    ASSERT_EQ(get_mark_id(Mark_info, 0, 'a', l), 0);
    EXPECT_EQ(l, 7);
    EXPECT_EQ(Resave.cmd, 0u) << "a command clears the last change";
    // The mark set by the command is now found by the parser, which closes the circle between "=a"
    // and "%a".
    ASSERT_EQ(parse("%ag").rc, 1);
    EXPECT_EQ(Cmd.value[0], 7);
}

TEST_F(Interp, QuitsPassToTheEditLoop)
{
    Resave.cmd = 77;
    for (std::string q : {"q", "q!", "Q", "Q!"}) {
        Out o = run(q);
        EXPECT_EQ(o.rc, 0) << q;
        EXPECT_EQ(o.msg, "") << q;
        // Running a quit only leaves its bits in Cmd.flags for the caller to read, so they must
        // still be there after cmd_line has returned.
        EXPECT_EQ(Cmd.flags & ~CMD_BANG, q[0] == 'q' ? CMD_q : CMD_Q) << q;
        EXPECT_EQ((Cmd.flags & CMD_BANG) != 0, q.size() == 2) << q;
    }
    EXPECT_EQ(Resave.cmd, 77u) << "quitting keeps the last change";
}

TEST_F(Interp, PasteNeedsTheCommonBuffer)
{
    // The line parses well, so the refusal comes from running it. The common buffer is asked
    // first, which is why the message does not name buffer 3.
    Out o = run("3p");
    EXPECT_EQ(o.rc, -1);
    EXPECT_EQ(o.msg, shown("buffer is empty "));
}

TEST_F(Interp, FailedLinesAreNotRepeated)
{
    Out o = run("=b");
    ASSERT_EQ(o.rc, 0);
    EXPECT_STREQ(Cmd.last.data(), "=b");
    remember_do();
    // The bang bit is set here although the line was typed without "!", so it cannot be taken for
    // what the user typed.
    EXPECT_EQ(Do_cmd, CMD_mark | CMD_BANG);
    env.csr_lno = 9;
    testing::internal::CaptureStderr();
    EXPECT_EQ(cmd_redo(env), 0);
    testing::internal::GetCapturedStderr();
    int l = 0;
    ASSERT_EQ(get_mark_id(Mark_info, 0, 'b', l), 0);
    EXPECT_EQ(l, 9) << "DO ran the line again on the new cursor line";

    o = run("dd");
    EXPECT_EQ(o.rc, -1);
    // A refusal empties the remembered line, and this is what DO misses below: remember_do is not
    // called again in between.
    EXPECT_STREQ(Cmd.last.data(), "");
    EXPECT_EQ(Cmd.flags, 0u) << "a refused line leaves no command bits";
    testing::internal::CaptureStderr();
    EXPECT_EQ(cmd_redo(env), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), shown("no DO command "));
}

TEST_F(Interp, BackTwiceReturnsToTheStart)
{
    EXPECT_EQ(parse("ba").rc, -1) << "nothing remembered";
    set_back(0, 10, -1);
    env.csr_lno = 50;
    Out o = parse("ba ");
    ASSERT_EQ(o.rc, 1) << o.msg;
    EXPECT_EQ(Cmd.flags, CMD_g);
    EXPECT_EQ(Cmd.value[0], 10);
    EXPECT_EQ(Back_mem.file, 0);
    EXPECT_EQ(Back_mem.line, 50);
    env.csr_lno = 10;
    ASSERT_EQ(parse("ba").rc, 1);
    EXPECT_EQ(Cmd.value[0], 50);
    EXPECT_EQ(Back_mem.line, 10);
}

TEST_F(Interp, BackIntoAnotherFile)
{
    ASSERT_EQ(add_edinf("one.txt", CODE_SJIS, 1, 0), 0);
    // The return value is the record's index, so the two files are 0 and 1; set_back below relies
    // on that.
    ASSERT_EQ(add_edinf("two.txt", CODE_SJIS, 1, 0), 1);
    set_back(1, 30, 12);
    Out o = parse("ba");
    ASSERT_EQ(o.rc, 1) << o.msg;
    EXPECT_EQ(Cmd.flags, CMD_n);
    EXPECT_STREQ(Cmd.string.data(), "-p");
    EXPECT_EQ(Edinf[1]->line, 12) << "the pending line becomes the start line";
    EXPECT_EQ(Back_mem.file, 0);
    EXPECT_EQ(Back_mem.line, 7);
    EXPECT_EQ(Back_mem.pending, -1);
    // Returns the file table to empty, as the two records were made for this test alone.
    free_edinf();
}

TEST_F(Interp, WordsBeforeTheTable)
{
    for (const Word_row &w : Word_table) {
        // Words with a handler are carried out before the table is asked; those without one are
        // refused at once, and these are tested here.
        if (w.handler != nullptr)
            continue;
        Out o = run(std::string(w.word) + " x");
        EXPECT_EQ(o.msg, shown("illegal command ")) << w.word;
    }
    Out o = run("settle");  // no word of its own: the table refuses it
    EXPECT_EQ(o.msg, shown("\"settle\f: invalid command "));
}

}  // namespace

// Parameter syntax: each kind's test with its message, the first-error rule, word
// counting, and the evaluation of line and column forms into Cmd.
#include "command/params.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "command/marks.h"
#include "files/edinf.h"
#include "screen/message.h"

namespace {

// One case: the text, the end the test returns (-1: refused), the message it leaves.
struct Case {
    std::string text;
    int end;
    std::string msg;
};

// The fixture owns no data. The parameter tests work on shared globals (Total_lines, Edit_no, Cmd,
// Par_given and the stored first error), so the expectations hold only for the values set here.
class Params : public ::testing::Test {
protected:
    // The rest starts as a run starts: the harness puts it back before each test.
    void SetUp() override
    {
        Total_lines = 20;
        Edit_no = 0;
    }

    // Runs test on every case and checks the end and the first error.
    static void check(const std::vector<Case> &cases, const std::function<int(std::string &)> &test)
    {
        for (const Case &c : cases) {
            // The store keeps the first failure and ignores later ones, so without this clear one
            // refused case would show its message in every case after it.
            first_err_clear();
            // The tests take the text by reference and may insert a blank into it, as chk_colexp
            // does. A copy keeps the table constant and lets the failure output show the original
            // text.
            std::string s = c.text;
            EXPECT_EQ(test(s), c.end) << "text: " << c.text;
            EXPECT_EQ(first_err(), c.msg) << "text: " << c.text;
        }
    }

    // What errmsg wrote for msg (the stream shows the closing byte as a quote).
    static std::string shown(const std::string &msg) { return stream_msg(msg) + "\n"; }
};

TEST_F(Params, LinesRanges)
{
    // The end is an index into the whole text: " 7 " gives 2, which counts the leading blank but
    // not the trailing one, and a text of blanks gives 0 without an error. The comma form must not
    // run backwards, so "5,3" fails, while "3:2" passes because the colon form has no such order.
    check(
        {
            {"1,5", 3, ""},
            {"1:5", 3, ""},
            {"3:2", 3, ""},
            {" 7 ", 2, ""},  // a plain count
            {".,$", 3, ""},
            {".:3", 3, ""},
            {"20,$", 4, ""},
            {"5,3", -1, "\"5,3\f: invalid range "},
            {".", -1, "\".\f: invalid range "},
            {".:$", -1, "\".:$\f: invalid range "},
            {"3:$", -1, "\"3:$\f: invalid range "},  // ":" never takes "$"
            {"21,$", -1, "\"21,$\f: invalid range "},  // starts beyond the last line
            {"1,", -1, "\"1,\f: invalid range "},
            {"1,5x", -1, "\"1,5x\f: invalid range "},
            {"^,$", -1, "\"^,$\f: invalid range "},
            {"   ", 0, ""},  // absent
        },
        [](std::string &s) { return chk_range(s, 0, RANGE_LINES); });
}

TEST_F(Params, LinesOfTheReadCommand)
{
    // The same "21,$" that RANGE_LINES refuses passes here, because Total_lines does not limit the
    // start. A dot as the start is refused.
    check(
        {
            {"21,$", 4, ""},  // the file read may be longer than the text
            {"3:2", 3, ""},
            {".,5", -1, "\".,5\f: invalid range "},
        },
        [](std::string &s) { return chk_range(s, 0, RANGE_RLINES); });
}

TEST_F(Params, CharRanges)
{
    // A lone number is enough, but a lone "<" is not. "<" may start a range and not end one, so
    // "<,>" passes and "3,<" fails.
    check(
        {
            {"^,$", 3, ""},
            {"<,>", 3, ""},
            {"3:4", 3, ""},
            {".,>", 3, ""},
            {"5,.", 3, ""},
            {"4", 1, ""},
            {"<", -1, "\"<\f: invalid range "},
            {"^:$", -1, "\"^:$\f: invalid range "},
            {"3,<", -1, "\"3,<\f: invalid range "},
            {"5,4", -1, "\"5,4\f: invalid range "},
        },
        [](std::string &s) { return chk_range(s, 0, RANGE_CHARS); });
}

TEST_F(Params, RangeMessageQuotesOnlyTheToken)
{
    // The token ends at the first blank, so the 200 letters after it must not reach the message.
    // Without that limit the message would grow with whatever the user typed.
    std::string s = "5,3 " + std::string(200, 'z');
    EXPECT_EQ(chk_range(s, 0, RANGE_LINES), -1);
    EXPECT_EQ(first_err(), "\"5,3\f: invalid range ");
}

TEST_F(Params, Columns)
{
    // Columns run from 1 to 1567. A number outside that range is reported bare, as in "1568: ...",
    // while a malformed form is quoted as a token. Digits right after a closed pattern belong to
    // it, so "/ab/2" ends at 5, but "/ab/ " ends at 4, before the blank.
    check(
        {
            {"1567", 4, ""},
            {"1", 1, ""},
            {"1568", -1, "1568: invalid column "},
            {"0", -1, "0: invalid column "},
            {"5x", -1, "\"5x\f: invalid column "},
            {"$-2", 3, ""},
            {">..", 3, ""},
            {"/ab/2", 5, ""},
            {"/ab/ ", 4, ""},
            {"/ab/x", -1, "\"/ab/x\f: invalid column "},
            {"/ab", -1, "\"/ab\f: invalid column "},
            {".", -1, "\".\f: invalid column "},
            {"$$", -1, "\"$$\f: invalid column "},
        },
        [](std::string &s) { return chk_colm(s, 0); });
}

TEST_F(Params, ColumnExpressionPartsAGluedLetter)
{
    // chk_colexp changes its argument: it returns the end of the column form and puts a blank
    // there when a letter is glued on. For "^i /x/" the end is 1 and the text becomes "^ i /x/",
    // so the letter can then be read as a word of its own.
    std::string s = "^i /x/";
    EXPECT_EQ(chk_colexp(s, 0), 1);
    EXPECT_EQ(s, "^ i /x/");
    s = "$-2x";
    EXPECT_EQ(chk_colexp(s, 0), 3);
    EXPECT_EQ(s, "$-2 x");
    s = "/name/g";  // any text may follow a pattern without a count
    EXPECT_EQ(chk_colexp(s, 0), 6);
    EXPECT_EQ(s, "/name/g");
    // A comma after the form is no error. The scan stops at index 1 and leaves the rest of the
    // range to the caller.
    s = "^,$";
    EXPECT_EQ(chk_colexp(s, 0), 1);
    EXPECT_EQ(first_err(), "");
}

TEST_F(Params, BufferNumbers)
{
    // The last argument says whether ">>" is allowed. Without it, ">> 3" fails at the ">>" itself,
    // before the number is looked at.
    check(
        {
            {"20", 2, ""},
            {"0", 1, ""},
            {"21", -1, "\"21\f: invalid buffer No."},
            {"3a", -1, "\"3a\f: invalid buffer No."},
            {">> 3", -1, "\">>\f: invalid buffer No."},  // no appending here
        },
        [](std::string &s) { return chk_bufno(s, 0, false); });
    // The blank between ">>" and the number is part of the parameter, so ">> 3" ends at 4. When
    // the number is wrong, the message quotes the number alone.
    check(
        {
            {">>", 2, ""},  // the common buffer
            {">> 3", 4, ""},
            {">>3", 3, ""},
            {">> 21", -1, "\"21\f: invalid buffer No."},
        },
        [](std::string &s) { return chk_bufno(s, 0, true); });
    first_err_clear();
    chk_bufno(">>", 0, true);
    // The end alone does not tell a caller that appending was asked for; that is passed on through
    // the shared Par_given.
    EXPECT_TRUE(Par_given.append);
}

TEST_F(Params, FileNumbersAndOptions)
{
    check(
        {
            {"999", 3, ""},
            {"1", 1, ""},
            {"0", -1, "0: invalid file No."},
            {"1000", -1, "1000: invalid file No."},
            {"x1", -1, "x1: invalid file No."},
        },
        [](std::string &s) { return chk_fileno(s, 0); });
    // 0 means "not an option" and leaves no message, so a caller can go on to try the word as
    // something else. -1 is kept for a word that starts like an option and then goes wrong, such
    // as "-Ex".
    check(
        {
            {" -E file", 3, ""},
            {"-e", 2, ""},
            {"-Ex", -1, "\"-Ex\f: invalid parameter "},
            {"-1", 0, ""},  // no option, no message
            {"file", 0, ""},
        },
        [](std::string &s) { return chk_option(s, 0); });
}

TEST_F(Params, LineForms)
{
    // Only the form is tested here, not the value: "25" passes although the text has 20 lines.
    // Limits are applied later by chk_lines, once set_value has filled Cmd.
    check(
        {
            {"25", 2, ""},
            {".", 1, ""},
            {"$ ", 1, ""},
            {"+3", 2, ""},
            {"-2", 2, ""},
            {"%a", 2, ""},
            {"%Z", 2, ""},  // upper case is refused when evaluated
            {"5a", -1, "\"5a\f: invalid line "},
            {"+", -1, "\"+\f: invalid line "},
            {"%1", -1, "\"%1\f: invalid line "},
            {"/x/", -1, "\"/x/\f: invalid line "},
        },
        [](std::string &s) { return chk_line(s, 0); });
}

TEST_F(Params, MarkLetters)
{
    // Trailing blanks are counted into the end, so "z  " gives 3, unlike chk_line, where "$ "
    // gives 1. An empty text is reported as if the letter were a blank.
    check(
        {
            {"a", 1, ""},
            {"z  ", 3, ""},
            {"A", -1, "'A': not a lower character "},
            {" a", -1, "' ': not a lower character "},  // the letter must come first
            {"", -1, "' ': not a lower character "},
            {"ab", -1, "'ab': not a lower character "},
        },
        [](std::string &s) { return chk_mark(s, 0); });
}

TEST_F(Params, FileNames)
{
    // Both quotes count towards the end, so a quoted a b gives 5. Double-byte characters are
    // stepped over as pairs; checking byte by byte would take the trail byte 0x7C for a forbidden
    // character. The message for an unclosed quote stops at the first blank.
    check(
        {
            {"file.txt", 8, ""},
            {"dir/file", 8, ""},
            {"\"a b\"", 5, ""},
            {"\x83\x7c.txt", 6, ""},  // a trail byte 0x7C is no '|'
            {"a:b", -1, "\"a:b\f: invalid file name "},  // no drive letters here
            {"ab:c", -1, "\"ab:c\f: invalid file name "},
            {"x*y", -1, "\"x*y\f: invalid file name "},
            {"dir/", -1, "\"dir/\f: invalid file name "},
            {"\"a b", -1, "\"\"a\f: invalid file name "},
            {"\"\"", -1, "\"\"\"\f: invalid file name "},
            {"a\x01", -1, "\"a\x01\f: invalid file name "},
            {">>f", -1, "\">>f\f: invalid file name "},  // no appending here
        },
        [](std::string &s) { return chk_file(s, 0, false, false); });
    // The last argument only needs to change the wording here: the same kind of bad character is
    // reported as a dir instead of a file name.
    check({{"x?", -1, "\"x?\f: invalid dir "}}, [](std::string &s) { return chk_file(s, 0, false, true); });
    first_err_clear();
    EXPECT_EQ(chk_file(">> out", 0, true, false), 6);
    EXPECT_TRUE(Par_given.append && Par_given.file);
}

TEST_F(Params, StringsAndHexEscapes)
{
    // The first byte decides how many hex digits are read. 0x81 is a lead byte and needs four
    // digits, so "81zz" is reported whole, while 0xB1 is a character by itself and needs two. An
    // escaped delimiter does not close the string: "/a\/b/" runs to 6.
    check(
        {
            {"/abc/", 5, ""},
            {"/a\\/b/", 6, ""},
            {"/\\x41/", 6, ""},
            {"/\\x8140/", 8, ""},
            {"/\\xb1/", 6, ""},  // half-width katakana
            {"/\x83\x5c/", 4, ""},  // a trail byte 0x5C is no backslash
            {"/\\x81zz/", -1, "81zz: invalid hex. data "},
            {"/\\x0d/", -1, "0d: invalid hex. data "},
            {"/\\x80/", -1, "80: invalid hex. data "},
            {"/\\x1a/", -1, "1a: invalid hex. data "},
            {"/\\xg1/", -1, "g1: invalid hex. data "},
            {"/\\x4", -1, "4: invalid hex. data "},
            {"abc", -1, "\"abc\f: illegal string "},
            {"/abc", -1, "\"/abc\f: illegal string "},
        },
        [](std::string &s) { return chk_str(s, 0); });
}

TEST_F(Params, SubstitutePatterns)
{
    // Which message appears depends on where the text breaks off: "/a" never closes its pattern,
    // while "/a/b" has a pattern but an unclosed replacement. After the last delimiter a count is
    // read first, so "/a/b/3x" complains about "x" and not "3x".
    check(
        {
            {"/a/b/", 5, ""},
            {"/a/b/c/", 7, ""},
            {"/a/b/12", 7, ""},
            {"/a/b/?", 6, ""},
            {"/a/b/  ", 5, ""},
            {"/a/b/ x", -1, "\"x\f: invalid parameter "},
            {"/a/b/3x", -1, "\"x\f: invalid parameter "},
            {"a/b/", -1, "\"a/b/\f: invalid pattern "},
            {"/a", -1, "\"/a\f: invalid pattern "},
            {"/a/b", -1, "\"/a/b\f: illegal string "},
            {"/a/\\x0d/", -1, "0d: invalid hex. data "},
        },
        [](std::string &s) { return chk_subst(s, 0); });
}

TEST_F(Params, MacroDefinitionsAndPatterns)
{
    // A name may stand alone, but a colon must be followed by a body, so "sp" passes and "sp:"
    // fails. Blanks around the colon are allowed. A name of 21 letters is already too long.
    check(
        {
            {"sp:s /x/y/", 10, ""},
            {"sp", 2, ""},
            {"go_2 : $1g", 10, ""},
            {"s:x", -1, "\"s:x\f: invalid macro definition "},
            {"2a:x", -1, "\"2a:x\f: invalid macro definition "},
            {"sp:", -1, "\"sp:\f: invalid macro definition "},
            {"sp x", -1, "\"sp\f: invalid macro definition "},
            {std::string(21, 'a'), -1, "\"" + std::string(21, 'a') + "\f: invalid macro definition "},
        },
        [](std::string &s) { return chk_macdef(s, 0); });
    // The scan stops behind the closing delimiter and ignores what follows, so the "x" in the
    // first case is neither read nor refused.
    check({{"/a\\/b/ x", 6, ""}, {"/ab", -1, "\"/ab\f: invalid pattern "}},
          [](std::string &s) { return chk_pat(s, 0); });
}

TEST_F(Params, OnlyTheFirstFailureIsKept)
{
    EXPECT_EQ(chk_line("5a", 0), -1);
    // The second failure still returns -1; only its message is dropped. Callers must therefore go
    // by the return value and not by a change in first_err.
    EXPECT_EQ(chk_range("5,3", 0, RANGE_LINES), -1);
    EXPECT_EQ(first_err(), "\"5a\f: invalid line ");
    first_err_clear();
    EXPECT_EQ(first_err(), "");
    EXPECT_EQ(chk_range("5,3", 0, RANGE_LINES), -1);
    EXPECT_EQ(first_err(), "\"5,3\f: invalid range ");
}

TEST_F(Params, WordsAndCounting)
{
    struct W {
        std::string text;
        int words;
    };
    // Blanks inside quotes or a delimited pattern do not split a word, and text glued to the
    // closing delimiter stays with it, so "/a b/x c" has two words. An unclosed pattern swallows
    // the rest of the line.
    for (const W &w : std::vector<W>{{"", 0},
                                     {"  a  b ", 2},
                                     {"/a b/ c", 2},
                                     {"/a b/x c", 2},
                                     {">> 3", 1},
                                     {">>", 1},
                                     {"\"a b\" c", 2},
                                     {"-E \"my file\"", 2},
                                     {"/unclosed rest", 1}})
        EXPECT_EQ(cnt_param(w.text, 0), w.words) << w.text;
    EXPECT_EQ(nsp_skip("abc def", 0), 3);
    // The closing quote ends the word even with no blank after it: the result 5 is the index of
    // the "c".
    EXPECT_EQ(nsp_skip("\"a b\"c", 0), 5);
    // The literal is split because a hex escape takes every hex digit that follows, and "c" and
    // "d" would be read as part of "\x40".
    EXPECT_EQ(nsp_skip("ab\x81\x40" "cd", 0), 2);  // the full-width space ends a word
    EXPECT_EQ(nsp_skip("\x83\x40x y", 0), 3);
    EXPECT_EQ(nsp_skip("\"open", 0), 5);
}

TEST_F(Params, ValuesOfLineAndColumnForms)
{
    struct V {
        std::string text;
        std::uint32_t flags;
        std::uint32_t kind;
        int value;
        std::uint32_t tag;
    };
    const int lno = 7;
    // Positions count from 0 and columns from 1, so "." as a column must give 5.
    const int pos = 4;
    // The value depends on the command as well as on the text: "$" is 20 for g but 21 for r and c,
    // which insert. Relative forms start from lno, so "+3" is 7 + 3 = 10, and they are tagged
    // TAG_REL, which replaces the kind.
    for (const V &v : std::vector<V>{
             {"12", CMD_d, K_LINES, 12, K_LINES},
             {".", CMD_d, K_LINES, 7, K_LINES},
             {".", CMD_x, K_CHARS, 5, TAG_DOT},
             {"$", CMD_d, K_LINES, 20, K_LINES},
             {"$", CMD_g, K_LINE | K_PAT, 20, K_LINE | K_PAT},
             {"$", CMD_r, K_LINE, 21, K_LINE},  // insert after the last line
             {"$", CMD_c, K_LINE, 21, K_LINE},
             {"$", CMD_r, K_OPT | K_LINES | K_FILE, R_ALL_LINES, K_OPT | K_LINES | K_FILE},
             {"+3", CMD_g, K_LINE | K_PAT, 10, TAG_REL},
             {"-2", CMD_c, K_LINE, 5, TAG_REL},
         }) {
        cmd_clear();
        Cmd.flags = v.flags;
        EXPECT_EQ(set_value(v.text, 0, 2, v.kind, lno, pos), static_cast<int>(v.text.size())) << v.text;
        EXPECT_EQ(Cmd.value[2], v.value) << v.text;
        EXPECT_EQ(Cmd.tag[2], v.tag) << v.text;
        // The count is the highest slot filled plus one, so writing slot 2 alone gives 3.
        EXPECT_EQ(Cmd.count, 3);
    }
}

TEST_F(Params, MarkedLines)
{
    ASSERT_EQ(set_mark_id(Mark_info, 0, 'a', 12), 0);
    // This mark lies beyond the 20 lines of the text. It is defined, so looking it up works, but
    // its line cannot be found.
    ASSERT_EQ(set_mark_id(Mark_info, 0, 'b', 30), 0);
    Cmd.flags = CMD_g;
    EXPECT_EQ(set_value("%a", 0, 0, K_LINE | K_PAT, 7, 0), 2);
    EXPECT_EQ(Cmd.value[0], 12);
    EXPECT_EQ(Cmd.tag[0], TAG_REL);
    struct M {
        std::string text;
        std::string msg;
    };
    for (const M &m : std::vector<M>{{"%c", "c: undefined mark "},
                                     {"%A", "A: invalid MARK character "},
                                     {"%b", "30: marked line not found "}}) {
        // Evaluation errors are written to stderr at once and are not kept for first_err, so they
        // have to be captured around the call.
        testing::internal::CaptureStderr();
        EXPECT_EQ(set_value(m.text, 0, 0, K_LINE, 7, 0), -1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), shown(m.msg));
    }
    del_mark_outside(Mark_info, 0, 1, 1000000);
}

TEST_F(Params, LineNumberCheck)
{
    struct L {
        std::uint32_t flags;
        std::vector<std::pair<int, std::uint32_t>> slots;  // value, tag
        int max;
        int rc;
        std::string msg;
    };
    const std::uint32_t line = K_LINE;
    for (const L &l : std::vector<L>{
             {CMD_d, {{1, K_LINES}, {30, K_LINES}}, 2, 0, ""},  // <lines> is the command's own
             {CMD_d, {{1, K_LINES}, {2, K_LINES}, {3, TAG_DEFAULT}}, 2, -1, "too many parameter "},
             {CMD_r, {{21, line}}, 4, 0, ""},
             {CMD_r, {{22, line}}, 4, -1, "22: line is invalid "},
             {CMD_w, {{21, line}}, 4, -1, "21: line is invalid "},
             {CMD_w, {{0, TAG_REL}}, 4, -1, "0: line is invalid "},
             {CMD_w, {{5, line}, {4, line}}, 4, -1, "4: line is invalid "},
             {CMD_c, {{1, K_LINES}, {2, K_LINES}, {21, line}}, 4, 0, ""},
             {CMD_o, {{1, K_LINES}, {2, K_LINES}, {21, line}}, 4, -1, "21: line is invalid "},
             {CMD_s, {{1, K_LINES}, {2, K_LINES}, {6, line}, {5, line}}, 4, -1, "5: line is invalid "},
             {CMD_x, {{1, K_CHARS}, {2, K_CHARS}, {6, line}, {5, line}}, 4, 0, ""},
         }) {
        cmd_clear();
        Cmd.flags = l.flags;
        // The slots are filled by hand, so values that set_value would not produce from a text can
        // be tried as well.
        for (std::size_t i = 0; i < l.slots.size(); i++) {
            Cmd.value[i] = l.slots[i].first;
            Cmd.tag[i] = l.slots[i].second;
        }
        Cmd.count = static_cast<int>(l.slots.size());
        testing::internal::CaptureStderr();
        EXPECT_EQ(chk_lines(l.max), l.rc) << l.msg;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), l.msg.empty() ? "" : shown(l.msg));
    }
    cmd_clear();
    Cmd.flags = CMD_g;  // g clamps silently
    Cmd.value[0] = 99;
    Cmd.tag[0] = K_LINE | K_PAT;
    Cmd.count = 1;
    // 99 lies beyond the last line, but g gets 0 and the value is pulled back to 20. With w, a
    // line of 21 is already an error.
    EXPECT_EQ(chk_lines(2), 0);
    EXPECT_EQ(Cmd.value[0], 20);
}

}  // namespace

// Typing and the in-line editing keys in the real program, with scripted keys:
// overwrite and insert typing with padding, double-byte characters and TAB cells,
// BS, Enter, JOIN, the deletion keys, SPACE, the area selection with CR, COPY, DO
// and Escape, PASTE from the common buffer and the clipboard, and RETRIEVE after
// every kind of change. The file written with w shows what the keys did.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "codes/unicode.h"
#include "files/edinf.h"
#include "files/startup.h"
#include "store/linestore.h"
#include "support/harness.h"
#include "support/sjis_samples.h"
#include "support/vt_screen.h"

namespace {

using harness::cmd;
using harness::cursor_at;
using harness::edit;
using harness::grid;
using harness::keys;
using harness::lit;
using harness::operator+;
using harness::rows;
using harness::text_of;
using harness::times;

const std::string Aa = AA_KANJI;  // 亜 in Shift-JIS
const std::string I = I_KANJI;   // 井

// The text file after the keys and a w command.
std::string saved(const std::vector<std::string> &lines, const harness::Keys &k)
{
    auto r = edit(lines, k + cmd("w"));
    return r.files["t.txt"];
}

// Whether the run rang the bell.
bool rang(const harness::Result &r)
{
    return r.term_out.find('\a') != std::string::npos;
}

// A run on t.txt whose file record pads with pad (the configuration's default is TAB).
harness::Result edit_padded(const std::vector<std::string> &lines, harness::Keys k, char pad)
{
    harness::Run r;
    r.files = {{"t.txt", text_of(lines)}};
    r.keys = std::move(k);
    r.body = [pad] {
        if (harness::load_files({"t.txt"}) != 0)
            return 2;
        edinf_at(0)->pad = static_cast<std::uint8_t>(pad);
        int status = file_loop();
        end_run();
        return status;
    };
    return harness::run(r);
}

TEST(Typing, OverwritePastTheEndPadsWithBlanksOrTabs)
{
    auto k = times(20, "CSR_RIGHT") + keys("x") + cmd("w");
    auto r = edit_padded({"ab"}, k, '\t');
    EXPECT_EQ(r.files["t.txt"], "ab      \t    x");  // blanks to the stop, a TAB cell, blanks
    r = edit_padded({"ab"}, k, ' ');
    EXPECT_EQ(r.files["t.txt"], "ab" + std::string(18, ' ') + "x");
    r = edit_padded({"ab"}, times(20, "CSR_RIGHT") + keys("x"), ' ');
    EXPECT_TRUE(cursor_at(r, 0, 21));
    // Insert mode pads the same way before inserting.
    r = edit_padded({"ab"}, times(16, "CSR_RIGHT") + keys("Insert", "y") + cmd("w"), '\t');
    EXPECT_EQ(r.files["t.txt"], "ab      \ty");
}

TEST(Typing, OverHalfADoubleByteCharacterAndOverATabCell)
{
    // A single byte over the first byte of a double-byte character: the other half a blank.
    EXPECT_EQ(saved({"a" + Aa + "b"}, keys("CSR_RIGHT", "x")), "ax b");
    // A double-byte character over a single byte and half of another double-byte character.
    EXPECT_EQ(saved({"xy" + Aa}, keys("CSR_RIGHT", "井")), "x" + I + " ");
    // Over a double-byte character: both bytes.
    EXPECT_EQ(saved({Aa + "z"}, keys("井")), I + "z");
    // One column of a TAB cell: the cell turns into blanks first, the columns stay.
    EXPECT_EQ(saved({"\tz"}, times(3, "CSR_RIGHT") + keys("q")), "   q    z");
    EXPECT_EQ(saved({"\tz"}, times(6, "CSR_RIGHT") + keys("井")), "      " + I + "z");
    // Insert mode inside a TAB cell: the cell's columns stay as blanks, the rest moves.
    EXPECT_EQ(saved({"\tz"}, times(3, "CSR_RIGHT") + keys("Insert", "q")), "   q     z");
}

TEST(Typing, DoubleByteCharacterOnTheLastColumnOfARow)
{
    const std::string line = std::string(71, 'a') + "bc";
    auto r = edit({line}, times(71, "CSR_RIGHT") + keys("亜"));
    // A filler takes the last column; the character starts the next row.
    EXPECT_TRUE(rows(r.screen, 1, {"     1:" + std::string(71, 'a') + "-", "      :亜", ""}));
    EXPECT_TRUE(cursor_at(r, 1, 2));
    EXPECT_EQ(saved({line}, times(71, "CSR_RIGHT") + keys("亜")), std::string(71, 'a') + Aa);
    // Inserted there, it goes to the next row before the rest of the line.
    r = edit({line}, times(71, "CSR_RIGHT") + keys("Insert", "亜"));
    EXPECT_TRUE(rows(r.screen, 1, {"     1:" + std::string(71, 'a') + "-", "      :亜bc"}));
    EXPECT_TRUE(cursor_at(r, 1, 2));
}

TEST(Typing, InsertModeMovesTheRestAndGrowsTheLine)
{
    std::vector<std::string> lines{std::string(70, 'a'), "next"};
    auto r = edit(lines, keys("CSR_RIGHT", "Insert", lit("XYZ")));
    EXPECT_TRUE(rows(r.screen, 1, {"     1:a" + std::string("XYZ") + std::string(68, 'a'), "      :a",
                                   "     2:next"}));
    EXPECT_TRUE(cursor_at(r, 0, 4));
    r = edit(lines, keys("CSR_RIGHT", "Insert", lit("XYZ")) + times(3, "BS"));
    EXPECT_TRUE(rows(r.screen, 1, {"     1:" + std::string(70, 'a'), "     2:next"}));
    EXPECT_TRUE(cursor_at(r, 0, 1));
}

TEST(Typing, TypingToTheEndOfARowOpensAFreshRow)
{
    std::vector<std::string> lines{std::string(71, 'a'), "next"};
    auto r = edit(lines, keys("End", "CSR_RIGHT", "x"));
    EXPECT_TRUE(rows(r.screen, 1, {"     1:" + std::string(72, 'a').replace(71, 1, "x"), "      :", "     2:next"}));
    EXPECT_TRUE(cursor_at(r, 1, 0));
    r = edit(lines, keys("End", "CSR_RIGHT", "x", "y"));
    EXPECT_TRUE(rows(r.screen, 1, {"     1:" + std::string(71, 'a') + "x", "      :y", "     2:next"}));
    // A key other than typing gives the row up again.
    r = edit(lines, keys("End", "CSR_RIGHT", "x", "CSR_DOWN"));
    EXPECT_TRUE(rows(r.screen, 1, {"     1:" + std::string(71, 'a') + "x", "     2:next", ""}));
    EXPECT_TRUE(cursor_at(r, 1, 0));
}

TEST(Typing, BsTakesBackTypingOnly)
{
    // Right after a movement: the bell, nothing changes.
    auto r = edit({"abc"}, keys("CSR_RIGHT", "BS") + cmd("w"));
    EXPECT_TRUE(rang(r));
    EXPECT_EQ(r.files["t.txt"], "abc");
    // Overwrite: the character typed becomes a blank, or goes at the end of the data.
    EXPECT_EQ(saved({"abc"}, keys("x", "y", "BS")), "x c");
    EXPECT_EQ(saved({"ab"}, keys("End", "CSR_RIGHT", "z", "BS")), "ab");
    // Insert: a TAB typed is taken back whole and the cursor returns where it was typed.
    r = edit({"abc"}, keys("CSR_RIGHT", "Insert", "TAB", "BS"));
    EXPECT_TRUE(rows(r.screen, 1, {"     1:abc"}));
    EXPECT_TRUE(cursor_at(r, 0, 1));
    EXPECT_EQ(saved({"abc"}, keys("CSR_RIGHT", "Insert", "TAB", "BS", "x")), "axbc");
    // Over a double-byte character and the row boundary.
    EXPECT_EQ(saved({std::string(71, 'a')}, keys("End", "CSR_RIGHT", "Insert", "亜", "BS")), std::string(71, 'a'));
}

TEST(Typing, EnterInInsertModeSplitsWithIndent)
{
    auto k = times(11, "CSR_RIGHT") + keys("Insert", "Insert", "Enter", "x");
    EXPECT_EQ(saved({"  \tabc def", "z"}, k), "  \tabc\nx def\nz");
    harness::Run r;
    r.args = {"t.txt"};
    r.files = {{"t.txt", text_of({"  \tabc def", "z"})}};
    r.ini = harness::default_ini();
    r.ini.replace(r.ini.find("[Environment]\n"), 14, "[Environment]\nset indent\n");
    r.keys = times(12, "CSR_RIGHT") + keys("Insert", "Enter", "x") + cmd("w");
    auto res = harness::run(r);
    EXPECT_EQ(res.files["t.txt"], "  \tabc \n  \txdef\nz");
    EXPECT_TRUE(cursor_at(res, 1, 9));
    // Enter keeps the temporary insert: typing goes on inserting.
    EXPECT_EQ(saved({"ab"}, keys("CSR_RIGHT", "Insert", "Enter", "x", "y")), "a\nxyb");
}

TEST(Typing, JoinDropsTheNextLinesLeadingBlanks)
{
    EXPECT_EQ(saved({"abc", "   def", "ghi"}, keys("Ctrl-o")), "abc def\nghi");
    EXPECT_EQ(saved({"abc", "\t def"}, keys("Ctrl-o")), "abc def");
    auto r = edit({"abc"}, keys("Ctrl-o"));
    EXPECT_TRUE(rang(r));
}

TEST(Typing, DeletionKeys)
{
    // DEL_CHAR: one character (a TAB whole), then temporary insert.
    EXPECT_EQ(saved({"a" + Aa + "b"}, keys("CSR_RIGHT", "Ctrl-x")), "ab");
    EXPECT_EQ(saved({"a\tb"}, keys("CSR_RIGHT", "Ctrl-x")), "ab");
    EXPECT_EQ(saved({"abc"}, keys("CSR_RIGHT", "Ctrl-x", "X")), "aXc");
    auto r = edit({"abc"}, keys("End", "Ctrl-x"));
    EXPECT_TRUE(cursor_at(r, 0, 1));
    EXPECT_TRUE(rows(r.screen, 24, {"insert"}));
    // DEL_WORD: from the cursor through the end of the word, or the next word.
    EXPECT_EQ(saved({"one two three"}, keys("Ctrl-w")), " two three");
    EXPECT_EQ(saved({"one two three"}, times(3, "CSR_RIGHT") + keys("Ctrl-w")), "one  three");
    EXPECT_EQ(saved({"one two"}, times(5, "CSR_RIGHT") + keys("Ctrl-w")), "one t");
    EXPECT_EQ(saved({"one ..."}, times(4, "CSR_RIGHT") + keys("Ctrl-w")), "one ...");
    // DEL_BOTOM: to the end of the line; past the end the bell.
    EXPECT_EQ(saved({"abcdef"}, times(2, "CSR_RIGHT") + keys("Ctrl-b")), "ab");
    r = edit({"ab"}, times(4, "CSR_RIGHT") + keys("Ctrl-b"));
    EXPECT_TRUE(rang(r));
    // DEL_TOP (bound to Ctrl-e here): from the start of the line up to the cursor.
    harness::Run run;
    run.args = {"t.txt"};
    run.files = {{"t.txt", "ab\tcdef\n"}};
    run.ini = harness::default_ini();
    run.ini.replace(run.ini.find(";DEL_TOP=\n"), 10, "DEL_TOP=Ctrl-e\n");
    run.keys = times(4, "CSR_RIGHT") + keys("Ctrl-e");
    auto res = harness::run(run);
    EXPECT_TRUE(cursor_at(res, 0, 0));
    EXPECT_TRUE(rows(res.screen, 1, {"     1:    cdef"}));  // the TAB's columns after the cursor stay
    run.keys = run.keys + keys("x") + cmd("w");
    EXPECT_EQ(harness::run(run).files["t.txt"], "x    cdef\n");  // typed in the temporary insert
    // DEL_LINE: the line goes; the last line of a file is emptied instead.
    EXPECT_EQ(saved({"one", "two"}, keys("Ctrl-d")), "two");
    EXPECT_EQ(saved({"one"}, keys("Ctrl-d")), "");
    // What the keys took is pasted back by PASTE.
    EXPECT_EQ(saved({"one", "two", "three"}, keys("Ctrl-d", "CSR_DOWN", "Ctrl-v")), "two\none\nthree");
}

TEST(Typing, SpaceTurnsBlanksIntoATab)
{
    // The blanks up to the cursor and the rest of the cell become one TAB.
    EXPECT_EQ(saved({"ab      x"}, times(5, "CSR_RIGHT") + keys("Ctrl-s")), "ab\tx");
    // Something other than a blank after the cursor in the cell: only the blank.
    EXPECT_EQ(saved({"abcdefgh"}, times(3, "CSR_RIGHT") + keys("Ctrl-s")), "abc efgh");
    auto r = edit({"abc"}, keys("Insert", "Ctrl-s"));
    EXPECT_TRUE(rang(r));
}

TEST(Typing, InsSpInsertsABlankAtTheCursor)
{
    auto r = edit({"abc"}, keys("CSR_RIGHT", "Ctrl-SP", "x") + cmd("w"));
    EXPECT_EQ(r.files["t.txt"], "axbc");  // the cursor stays, in overwrite mode
    EXPECT_EQ(saved({"ab  cd"}, times(2, "CSR_RIGHT") + keys("Ctrl-SP")), "ab   cd");
    // Past the end of the data the line is padded first.
    EXPECT_EQ(saved({"ab"}, times(4, "CSR_RIGHT") + keys("Ctrl-SP", "y")), "ab  y");
}

TEST(Typing, NewLineAndBotomAdd)
{
    EXPECT_EQ(saved({"ab", "cd"}, keys("Ctrl-n", "x", "y")), "ab\nxy\ncd");
    EXPECT_EQ(saved({"ab", "cd"}, keys("Ctrl-a", "x", "y")), "abxy\ncd");
    // On a line that ends on a row boundary: a fresh row, given up by a movement.
    std::vector<std::string> full{std::string(72, 'a'), "cd"};
    auto r = edit(full, keys("Ctrl-a"));
    EXPECT_TRUE(rows(r.screen, 1, {"     1:" + std::string(72, 'a'), "      :", "     2:cd"}));
    EXPECT_TRUE(cursor_at(r, 1, 0));
    r = edit(full, keys("Ctrl-a", "CSR_UP"));
    EXPECT_TRUE(rows(r.screen, 1, {"     1:" + std::string(72, 'a'), "     2:cd"}));
    EXPECT_EQ(saved(full, keys("Ctrl-a", "x")), std::string(72, 'a') + "x\ncd");
}

TEST(Area, RemoveFromAnEmptyLineOverTwoLines)
{
    auto k = keys("Delete", "CSR_DOWN", "CSR_DOWN");
    auto r = edit({"", "xyz", "uvw", "end"}, k);
    EXPECT_TRUE(grid(r.screen, 1, {"     1:", "     2:«xyz»", "     3:«‸u»vw", "     4:end"}));
    EXPECT_TRUE(grid(r.screen, 24, {"«Remove»"}));
    r = edit({"", "xyz", "uvw", "end"}, k + keys("CR"));
    EXPECT_TRUE(grid(r.screen, 1, {"     1:‸vw", "     2:end", ""}));
    EXPECT_TRUE(grid(r.screen, 24, {"«insert»"}));
    // The temporary insert: typing replaces the removed text.
    EXPECT_EQ(saved({"", "xyz", "uvw", "end"}, k + keys("CR", "Q")), "Qvw\nend");
}

TEST(Area, RemoveWithinALineKeepsTabColumns)
{
    // From inside a TAB cell to inside another: the cut cells keep their columns as blanks.
    EXPECT_EQ(saved({"a\tb\tc"}, times(4, "CSR_RIGHT") + keys("Delete") + times(6, "CSR_RIGHT") + keys("CR")),
              "a   " + std::string(5, ' ') + "c");
    // Backwards from the anchor, a double-byte character at either end taken whole.
    EXPECT_EQ(saved({"x" + Aa + "yz" + I + "w"}, times(4, "CSR_RIGHT") + keys("Delete") + times(3, "CSR_LEFT") +
                                                       keys("CR")),
              "xw");
}

TEST(Area, CopyThenPasteElsewhere)
{
    // COPY leaves the text alone; PASTE puts the piece in at the cursor of another line.
    auto k = keys("CSR_RIGHT", "Delete", "CSR_RIGHT", "Ctrl-c", "CSR_DOWN", "CSR_LEFT", "Ctrl-v");
    EXPECT_EQ(saved({"abcd", "wxyz"}, k), "abcd\nwbcxyz");
    auto r = edit({"abcd", "wxyz"}, k);
    EXPECT_TRUE(grid(r.screen, 1, {"     1:abcd", "     2:w‸bcxyz"}));
    // Over two lines: the line is split at the cursor and the piece's lines go in between.
    EXPECT_EQ(saved({"abcd", "efgh", "wxyz"}, keys("CSR_RIGHT", "Delete", "CSR_DOWN", "Ctrl-c", "CSR_DOWN",
                                                  "CSR_RIGHT", "Ctrl-v")),
              "abcd\nefgh\nwxbcd\nefyz");
    // A removed area pasted twice.
    EXPECT_EQ(saved({"abcd", "wxyz"}, keys("Delete", "CSR_RIGHT", "CR", "CSR_DOWN", "Ctrl-v", "Ctrl-v")),
              "cd\nababwxyz");
}

TEST(Area, EscapeAndRemoveEndTheSelectionAndOtherKeysRing)
{
    auto r = edit({"abc", "def"}, keys("Delete", "CSR_RIGHT", "Ctrl-n"));
    EXPECT_TRUE(rang(r));
    EXPECT_TRUE(grid(r.screen, 1, {"     1:«a‸b»c"}));
    EXPECT_TRUE(grid(r.screen, 24, {"«Remove»"}));
    r = edit({"abc", "def"}, keys("Delete", "CSR_RIGHT", "Escape"));
    EXPECT_TRUE(grid(r.screen, 1, {"     1:a‸bc"}));
    EXPECT_TRUE(rows(r.screen, 24, {""}));
    r = edit({"abc", "def"}, keys("Delete", "CSR_RIGHT", "Delete", "x") + cmd("w"));
    EXPECT_EQ(r.files["t.txt"], "axc\ndef");
    // REMOVE beyond the end of the data rings.
    r = edit({"abc"}, times(5, "CSR_RIGHT") + keys("Delete"));
    EXPECT_TRUE(rang(r));
    EXPECT_TRUE(rows(r.screen, 24, {""}));
}

TEST(Area, DoAcrossTwoLinesIsRefusedAndKeepsTheSelection)
{
    auto r = edit({"abc", "def"}, keys("Delete", "CSR_DOWN", "F3"));
    EXPECT_TRUE(rows(r.screen, 24, {"cannot replace with multiple lines"}));
    r = edit({"abc", "def"}, keys("Delete", "CSR_DOWN", "F3", "CSR_UP"));
    EXPECT_TRUE(rows(r.screen, 24, {"Remove"}));
    r = edit({"abc", "def"}, keys("Delete", "CSR_RIGHT", "F3"));
    EXPECT_TRUE(rows(r.screen, 24, {"REMOVE-DO string not set"}));
    harness::Run run;
    run.args = {"t.txt"};
    run.files = {{"t.txt", "abcdef\n"}};
    run.ini = harness::default_ini();
    run.ini.replace(run.ini.find("[Environment]\n"), 14, "[Environment]\nset do=/XY/\n");
    run.keys = keys("CSR_RIGHT", "Delete", "CSR_RIGHT", "CSR_RIGHT", "F3", "z") + cmd("w");
    auto res = harness::run(run);
    EXPECT_EQ(res.files["t.txt"], "aXYzf\n");  // the cursor after the string, in overwrite
}

TEST(Area, TagSelectionRegistersTheSelectedName)
{
    auto r = edit({"int name here"}, keys("CSR_RIGHT", "CSR_RIGHT", "CSR_RIGHT", "CSR_RIGHT", "Ctrl-t", "CSR_RIGHT",
                                         "CSR_RIGHT", "CSR_RIGHT", "CR"));
    EXPECT_TRUE(rows(r.screen, 24, {"add tag name \"name\""}));
    EXPECT_TRUE(harness::reversed(r.screen, 1, 8, "............."));
    r = edit({"name", "here"}, keys("Ctrl-t", "CSR_DOWN", "CR"));
    EXPECT_TRUE(rows(r.screen, 24, {"invalid tag name"}));
    r = edit({"a;b"}, keys("Ctrl-t", "CSR_RIGHT", "CSR_RIGHT", "CR"));
    EXPECT_TRUE(rows(r.screen, 24, {"\"a;b\": invalid tag name"}));
}

// One kind of change undone by RETRIEVE: the lines, the keys that change them, the
// text the change gives, and the text before the last change when the keys make
// more than one (else the lines), which RETRIEVE gives back.
struct Undo_case {
    const char *what;
    std::vector<std::string> lines;
    harness::Keys change;
    std::string changed;
    std::string before = {};
};

TEST(Retrieve, UndoesEveryKindOfChangeOnceThenRings)
{
    const std::vector<std::string> abc{"one", "two three", "four", "five"};
    const std::vector<Undo_case> cases{
        {"typing", abc, keys("x", "Insert", "y", "Escape", "CSR_DOWN"), "xyne\ntwo three\nfour\nfive"},
        {"BS", abc, keys("Insert", "x", "y", "BS"), "xone\ntwo three\nfour\nfive"},
        {"Enter", abc, keys("CSR_DOWN", "CSR_RIGHT", "Insert", "Insert", "Enter", "Enter", "z"),
         "one\nt\n\nzwo three\nfour\nfive"},
        {"NEW_LINE", abc, keys("Ctrl-n", "x"), "one\nx\ntwo three\nfour\nfive"},
        {"JOIN", abc, keys("x", "Ctrl-o"), "xne two three\nfour\nfive"},
        {"DEL_CHAR", abc, keys("Ctrl-x", "Ctrl-x"), "e\ntwo three\nfour\nfive"},
        {"DEL_WORD", abc, keys("CSR_DOWN", "Ctrl-w"), "one\n three\nfour\nfive"},
        {"DEL_BOTOM", abc, keys("CSR_DOWN", "CSR_RIGHT", "Ctrl-b"), "one\nt\nfour\nfive"},
        {"SPACE", {"ab      x"}, times(5, "CSR_RIGHT") + keys("Ctrl-s"), "ab\tx"},
        {"DEL_LINE", abc, keys("CSR_DOWN", "Ctrl-d"), "one\nfour\nfive"},
        {"DEL_LINE first", abc, keys("Ctrl-d"), "two three\nfour\nfive"},
        {"d", abc, cmd("2,3d"), "one\nfive"},
        {"c", abc, cmd("1,2c 4"), "one\ntwo three\nfour\none\ntwo three\nfive"},
        {"p", abc, cmd("1y") + cmd("p 3"), "one\ntwo three\none\nfour\nfive"},
        {"m", abc, cmd("1,2m 4"), "four\none\ntwo three\nfive"},
        {"m up", abc, cmd("3,4m 1"), "four\nfive\none\ntwo three"},
        {"r", abc, cmd("2r other.txt"), "one\nX1\nX2\ntwo three\nfour\nfive"},
        {"area", abc, keys("CSR_RIGHT", "Delete", "CSR_DOWN", "CR"), "oo three\nfour\nfive"},
        {"area from column 0", abc, keys("Delete", "CSR_DOWN", "CSR_RIGHT", "CR"), "o three\nfour\nfive"},
        {"area to the line end", abc, keys("CSR_RIGHT", "Delete", "CSR_RIGHT", "CSR_RIGHT", "CR"),
         "o\ntwo three\nfour\nfive"},
        {"PASTE of a piece", abc, keys("Ctrl-x", "CSR_DOWN", "Ctrl-v"), "ne\notwo three\nfour\nfive",
         "ne\ntwo three\nfour\nfive"},
        {"PASTE of lines", abc, keys("Ctrl-d", "Ctrl-v"), "one\ntwo three\nfour\nfive", "two three\nfour\nfive"},
        {"PASTE of an area over lines", abc,
         keys("CSR_RIGHT", "Delete", "CSR_DOWN", "Ctrl-c", "CSR_DOWN", "CSR_RIGHT", "Ctrl-v"),
         "one\ntwo three\nfone\ntwur\nfive"},
        {"INS_SP", abc, keys("CSR_RIGHT", "Ctrl-SP", "Ctrl-SP"), "o  ne\ntwo three\nfour\nfive"},
        {"x", abc, cmd("3x"), "\ntwo three\nfour\nfive"},
        {"x on lines", abc, cmd("2x 1,3"), "e\no three\nur\nfive"},
        {"i", abc, cmd("i 2,3 /<>/"), "one\n<>two three\n<>four\nfive"},
        {"u", abc, cmd("2u /[\\%]/"), "[on]e\ntwo three\nfour\nfive"},
        {"f", abc, cmd("2f 1,2 /-/"), "--e\n--o three\nfour\nfive"},
        {"I", abc, cmd("2x") + keys("CSR_DOWN") + cmd("I"), "e\nontwo three\nfour\nfive",
         "e\ntwo three\nfour\nfive"},
        {"O", abc, cmd("2x") + keys("CSR_DOWN") + cmd("O"), "e\nono three\nfour\nfive", "e\ntwo three\nfour\nfive"},
        {"p of a block", abc, cmd("2x") + cmd("p 3"), "e\ntwo three\nonfour\nfive", "e\ntwo three\nfour\nfive"},
    };
    for (const Undo_case &c : cases) {
        harness::Run r;
        r.args = {"t.txt"};
        r.files = {{"t.txt", text_of(c.lines)}, {"other.txt", "X1\nX2\n"}};
        // A command line empties the record: the change is looked at in a run of its own.
        r.keys = c.change + cmd("w changed.txt");
        auto res = harness::run(r);
        EXPECT_EQ(res.files["changed.txt"], c.changed) << c.what;
        r.keys = c.change + keys("Ctrl-r");
        EXPECT_FALSE(rang(harness::run(r))) << c.what;
        r.keys = c.change + keys("Ctrl-r", "Ctrl-r") + cmd("w");
        res = harness::run(r);
        // The second RETRIEVE changes nothing.
        EXPECT_EQ(res.files["t.txt"], c.before.empty() ? text_of(c.lines) : c.before) << c.what;
        EXPECT_TRUE(rang(res)) << c.what;
    }
}

TEST(Retrieve, AfterMovingAwayOnlyTheLastLineTouched)
{
    // Typing on a line, then on another: RETRIEVE puts back the second line only.
    auto r = edit({"aaa", "bbb"}, keys("x", "CSR_DOWN", "y", "Ctrl-r") + cmd("w"));
    EXPECT_EQ(r.files["t.txt"], "xaa\nbbb");
}

TEST(Typing, LimitsOfTheLineAndOfTheText)
{
    // A line near the longest a line may be: typing stops with a message, nothing changes.
    const std::string near(1560, 'n');
    auto r = edit({near}, keys("End", "CSR_RIGHT", "Insert", "x") + cmd("w"));
    EXPECT_EQ(r.files["t.txt"], near);
    r = edit({near}, keys("End", "CSR_RIGHT", "Insert", "x"));
    EXPECT_TRUE(rows(r.screen, 24, {"too long data"}));
    r = edit({near}, keys("End", "x") + cmd("w"));
    EXPECT_EQ(r.files["t.txt"], near);
    EXPECT_EQ(saved({std::string(1500, 'n')}, keys("End", "x")), std::string(1499, 'n') + "x");
    // JOIN that would pass the limit.
    r = edit({std::string(800, 'a'), std::string(800, 'b')}, keys("Ctrl-o"));
    EXPECT_TRUE(rows(r.screen, 24, {"too long data"}));
    // A text of 99999 lines takes no new line.
    std::string big;
    for (int i = 0; i < 99999; ++i)
        big += "x\n";
    harness::Run run;
    run.args = {"t.txt"};
    run.files = {{"t.txt", big.substr(0, big.size() - 1)}};
    run.keys = keys("Insert", "Enter");
    EXPECT_TRUE(rows(harness::run(run).screen, 24, {"total lines exceed max."}));
    run.keys = keys("Ctrl-n");
    EXPECT_TRUE(rows(harness::run(run).screen, 24, {"total lines exceed max."}));
}

// 127 lines of 40 bytes, two chunks each, and a short one: 255 chunks.
std::vector<std::string> store_filling_lines()
{
    std::vector<std::string> lines;
    for (int i = 1; i <= 127; ++i) {
        std::string l = std::to_string(1000 + i);
        lines.push_back(l + std::string(40 - l.size(), 'a'));
    }
    lines.push_back("end");
    return lines;
}

// A run on t.txt holding the lines with a store of two pages (256 chunks): the
// lines of store_filling_lines leave one chunk free, which the store always
// keeps, so that no line may take a chunk more. Status 3 when the file did not
// fill it so.
harness::Result edit_full(const std::vector<std::string> &lines, harness::Keys k)
{
    harness::Run r;
    r.files = {{"t.txt", text_of(lines)}};
    r.keys = std::move(k);
    r.body = [] {
        bf_page_limit = 2;
        if (harness::load_files({"t.txt"}) != 0)
            return 2;
        if (bf_npage != 2 || bf_nfree != 1) {
            std::fprintf(stderr, "store: %d pages, %d chunks free\n", bf_npage, bf_nfree);
            return 3;
        }
        int status = file_loop();
        end_run();
        return status;
    };
    return harness::run(r);
}

// At a full store, a key that would make a line or the text need more store is
// refused with a message and the bell before it changes anything: what was typed
// before it stays, and w writes it.
TEST(Typing, AFullStoreRefusesTheKeyAndKeepsTheText)
{
    const std::vector<std::string> lines = store_filling_lines();
    const std::string l1 = lines[0];
    auto with_first = [&lines](const std::string &first) {
        std::vector<std::string> t = lines;
        t[0] = first;
        return text_of(t);
    };
    struct Case {
        const char *what;
        harness::Keys keys;
        std::string after;  // the file written afterwards
    };
    const std::vector<Case> cases{
        // 24 more bytes fill the line's two chunks; the 25th would need a third.
        {"typing", keys("Ctrl-a") + times(30, "x"), with_first(l1 + std::string(24, 'x'))},
        {"Enter", times(5, "CSR_RIGHT") + keys("Insert", "Enter"), text_of(lines)},
        {"typing then Enter", times(5, "CSR_RIGHT") + keys("Insert") + times(10, "y") + keys("Enter"),
         with_first(l1.substr(0, 5) + std::string(10, 'y') + l1.substr(5))},
        {"NEW_LINE, then RETRIEVE", keys("Ctrl-n", "Ctrl-r"), text_of(lines)},
        {"JOIN", keys("Ctrl-o"), text_of(lines)},
        {"JOIN, then RETRIEVE", keys("Ctrl-o", "Ctrl-r"), text_of(lines)},
    };
    for (const Case &c : cases) {
        auto r = edit_full(lines, c.keys + keys("Escape") + cmd("w"));
        EXPECT_EQ(r.status, harness::SCRIPT_END) << c.what << "\n" << r.err;  // still running
        EXPECT_EQ(r.files["t.txt"], c.after) << c.what;
        EXPECT_NE(r.term_out.find("buffer overflowed"), std::string::npos) << c.what;
        EXPECT_TRUE(rang(r)) << c.what;
        // The screen shows the text as it is.
        r = edit_full(lines, c.keys + keys("Escape"));
        EXPECT_TRUE(rows(r.screen, 2, {"     2:" + lines[1]})) << c.what << "\n" << r.screen.dump();
    }
}

TEST(Typing, TextPastedThroughTheTerminalArrivesAsTyped)
{
    // With or without the bracketed-paste markers, in one read: no escape bytes in the text.
    const std::string text = "abc\rdef\r日本";
    for (const std::string &burst : {"\x1b[200~" + text + "\x1b[201~", text}) {
        EXPECT_EQ(saved({"xyz", "uvw"}, keys("Insert", "Insert", lit(burst))), "abc\ndef\n\x93\xfa\x96\x7bxyz\nuvw");
        // In overwrite mode Enter is CR: the next line's start.
        EXPECT_EQ(saved({"xyzxyz", "uvwuvw", "end"}, keys(lit(burst))), "abcxyz\ndefuvw\n\x93\xfa\x96\x7b");
    }
    // A long paste: every character arrives.
    std::string many;
    for (int i = 0; i < 3000; ++i)
        many += (i + 1) % 60 == 0 ? '\r' : static_cast<char>('a' + i % 26);
    std::string want;
    for (char c : many)
        want += c == '\r' ? '\n' : c;
    EXPECT_EQ(saved({"end"}, keys("Insert", "Insert", lit(many))), want + "end");
}

// ---- The clipboard ----

// A run with a fake clipboard tool: bin/tmux runs script (a shell script body)
// and TMUX is set, so that PASTE asks it.
harness::Result with_clipboard(const std::string &script, const std::vector<std::string> &lines, harness::Keys k)
{
    harness::Run r;
    r.args = {"t.txt"};
    r.files = {{"t.txt", text_of(lines)}};
    r.keys = std::move(k);
    return harness::with_fake_clipboard(std::move(r), script);
}

TEST(Clipboard, ToolThatNeverEndsFallsBackToTheCommonBuffer)
{
    // The tool sleeps far beyond the time limit: PASTE takes the common buffer (the
    // line DEL_LINE took) and the text stays whole.
    auto r = with_clipboard("sleep 30\n", {"one", "two", "three"},
                            keys("Ctrl-d", "CSR_DOWN", "Ctrl-v", "x") + cmd("w"));
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.files["t.txt"], "two\none\nxhree");
    // A tool that fails: the same.
    r = with_clipboard("echo broken >&2; exit 1\n", {"one", "two"}, keys("Ctrl-d", "Ctrl-v") + cmd("w"));
    EXPECT_EQ(r.files["t.txt"], "one\ntwo");
}

TEST(Clipboard, PastedTwiceWithoutReadingItAgain)
{
    // The tool gives OLD at the start and NEW after it; its text is converted from UTF-8
    // (a character without a Shift-JIS form becomes the geta mark) and split into lines.
    const std::string script = "if [ -e seen ]; then printf 'NEW \\346\\227\\245\\360\\237\\230\\200\\r\\nX'; "
                               "else : > seen; printf OLD; fi\n";
    auto r = with_clipboard(script, {"ab"}, keys("CSR_RIGHT", "Ctrl-v", "Ctrl-v") + cmd("w"));
    EXPECT_EQ(r.files["t.txt"], "aNEW \x93\xfa\x81\xac\nXNEW \x93\xfa\x81\xac\nXb");
    // A COPY after the paste is what PASTE takes next while the clipboard stays the same.
    r = with_clipboard(script, {"ab", "cde"},
                       keys("CSR_RIGHT", "Ctrl-v", "CSR_DOWN", "CSR_DOWN", "Delete", "Ctrl-c", "Ctrl-v") + cmd("w"));
    EXPECT_EQ(r.files["t.txt"], "aNEW \x93\xfa\x81\xac\nXb\ncdde");
}

TEST(Clipboard, TextFromBeforeTheStartIsNotPasted)
{
    auto r = with_clipboard("printf OLD\n", {"ab"}, keys("Ctrl-v"));
    EXPECT_TRUE(rows(r.screen, 24, {"no pasting data"}));
}

}  // namespace

// ---- The screen after any mix of keys ----

// The display rows of a line in file form (Shift-JIS), as the screen shows them:
// TABs as blanks to the next stop, a '-' before a double-byte character that would
// start in the last column.
std::vector<std::string> display_rows(std::string_view line)
{
    std::string d;
    for (std::size_t i = 0; i < line.size();) {
        auto b = static_cast<unsigned char>(line[i]);
        if (i + 1 < line.size() && ((b >= 0x81 && b <= 0x9f) || (b >= 0xe0 && b <= 0xfc))) {
            if (d.size() % 72 == 71)
                d += '-';
            d += line.substr(i, 2);
            i += 2;
        } else {
            if (b == '\t')
                d.append(8 - d.size() % 8, ' ');
            else
                d += static_cast<char>(b);
            ++i;
        }
    }
    std::vector<std::string> rows;
    for (std::size_t p = 0; p < d.size() || rows.empty(); p += 72)
        rows.push_back(d.substr(p, 72));
    return rows;
}

// Whether text rows 1-23 of the run's screen image and of the terminal show the
// lines of the file from the line at the top on.
::testing::AssertionResult shows_file(const harness::Result &r, const std::string &file)
{
    std::vector<std::string> lines;
    for (std::size_t p = 0;;) {
        std::size_t e = file.find('\n', p);
        lines.push_back(file.substr(p, e == std::string::npos ? std::string::npos : e - p));
        if (e == std::string::npos)
            break;
        p = e + 1;
    }
    // The number on the first row that starts a line, and how many rows come before it.
    int first_row = 1;
    while (first_row <= 23 && r.screen.text(first_row).substr(0, 7) == "      :")
        ++first_row;
    if (first_row > 23)
        return ::testing::AssertionFailure() << "no numbered row\n" << r.screen.dump();
    int n = std::atoi(r.screen.text(first_row).substr(0, 6).c_str());
    if (n < 1 || n > static_cast<int>(lines.size()))
        return ::testing::AssertionFailure() << "row " << first_row << " shows line " << n << "\n" << r.screen.dump();
    std::vector<std::string> want;  // expected rows from row 1, Shift-JIS
    if (first_row > 1) {
        auto prev = display_rows(lines[static_cast<std::size_t>(n - 2)]);
        for (int k = static_cast<int>(prev.size()) - (first_row - 1); k < static_cast<int>(prev.size()); ++k)
            want.push_back("      :" + prev[static_cast<std::size_t>(std::max(k, 0))]);
    }
    for (int i = n; i <= static_cast<int>(lines.size()) && want.size() < 23; ++i) {
        auto rows = display_rows(lines[static_cast<std::size_t>(i - 1)]);
        char num[16];
        std::snprintf(num, sizeof num, "%6d:", i);
        for (std::size_t k = 0; k < rows.size() && want.size() < 23; ++k)
            want.push_back((k == 0 ? std::string(num) : std::string("      :")) + rows[k]);
    }
    want.resize(23);
    VtScreen vt = harness::terminal(r, 25);
    for (int row = 1; row <= 23; ++row) {
        std::string w = want[static_cast<std::size_t>(row - 1)];
        while (!w.empty() && w.back() == ' ')
            w.pop_back();
        std::string u;
        sjtouni(w, u);
        if (r.screen.text(row) != u)
            return ::testing::AssertionFailure() << "image row " << row << ": expected \"" << u << "\", got \""
                                                 << r.screen.text(row) << "\"\n" << r.screen.dump();
        std::string t = vt.row_text(row);
        while (!t.empty() && t.back() == ' ')
            t.pop_back();
        if (t != u)
            return ::testing::AssertionFailure() << "terminal row " << row << ": expected \"" << u << "\", got \""
                                                 << t << "\"\n" << vt.dump();
    }
    return ::testing::AssertionSuccess();
}

TEST(Typing, ScreenShowsTheTextAfterRowCountsChange)
{
    // The cursor on a line's second row when the line loses that row.
    auto r = edit({std::string(73, 'a'), "next", "more"}, keys("End", "Ctrl-x", "x", "y", "Escape") + cmd("w"));
    EXPECT_TRUE(shows_file(r, r.files["t.txt"]));
    // A line on the bottom row growing and shrinking again.
    auto lines = harness::numbered(30);
    r = edit(lines, times(22, "CSR_DOWN") + keys("End", "Insert") + times(75, "z") + times(70, "BS") + cmd("w"));
    EXPECT_TRUE(shows_file(r, r.files["t.txt"]));
    r = edit(lines, times(5, "CSR_DOWN") + keys("Insert") + times(150, "z") + times(140, "BS") + cmd("w"));
    EXPECT_TRUE(shows_file(r, r.files["t.txt"]));
}

TEST(Typing, ScreenShowsTheTextAfterRandomEditing)
{
    std::vector<std::string> lines;
    // Lines about one row long (71 to 74 columns, TABs and double-byte characters
    // among them), short ones and empty ones, so that edits change row counts.
    for (int i = 1; i <= 30; ++i) {
        std::string l = "l" + std::to_string(i);
        switch (i % 6) {
        case 0: l.clear(); break;
        case 2: l += std::string(71 - l.size(), 'u'); break;
        case 3: l += "\t" + std::string(56, 'v') + Aa + "xyz"; break;
        case 4: l += " " + Aa + std::string(69 - l.size(), 'w'); break;
        default: break;
        }
        lines.push_back(l);
    }
    const std::vector<std::string> alphabet{
        "a", "b", "亜", "ｱ", " ", "Insert", "Escape", "BS", "BS", "Enter", "TAB", "Ctrl-x", "Ctrl-x", "Ctrl-w", "Ctrl-b", "End",
        "Ctrl-d", "Ctrl-o", "Ctrl-n", "Ctrl-a", "Ctrl-s", "Ctrl-r", "Ctrl-v", "CSR_UP", "CSR_DOWN", "CSR_DOWN",
        "CSR_LEFT", "CSR_RIGHT", "CSR_RIGHT", "End", "Home", "Delete", "PageUp", "PageDown", "Ctrl-c", "Ctrl-SP"};
    unsigned seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7fff;
    };
    for (int run = 0; run < 60; ++run) {
        harness::Keys k;
        std::string trail;
        for (int i = 0; i < 120; ++i) {
            const std::string &key = alphabet[next() % alphabet.size()];
            k.push_back(harness::burst(key == "a" || key == "b" || key == " " ? lit(key).text : key));
            trail += key + " ";
        }
        k = k + keys("Escape", "Escape") + cmd("w");
        auto r = edit(lines, k);
        ASSERT_TRUE(r.have_screen) << trail;
        EXPECT_TRUE(shows_file(r, r.files["t.txt"])) << "keys: " << trail;
    }
}

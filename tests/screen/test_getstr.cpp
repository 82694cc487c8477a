// Line input: editing keys, TABs, overwrite and insert, sideways scrolling,
// cancelling with Escape and the keys handed back to the caller.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "files/edinf.h"
#include "screen/console.h"
#include "screen/getstr.h"
#include "screen/keydef.h"
#include "support/harness.h"
#include "support/sjis_samples.h"

namespace {

// The bytes of a key of the key name table.
std::string key(std::string_view name)
{
    return harness::key_bytes(name).value();
}

const std::string Enter = "\r";
const std::string Esc = "\x1b";
const std::string Aa = AA_KANJI;  // a double-byte character

class GetstrTest : public harness::Console {
protected:
    // Runs getstr on the start text with the keys; the result.
    int run(std::string start, std::vector<std::string> keys, int mode = 2, int endkey = COMMAND,
            int size = 256)
    {
        script(std::move(keys));
        buf.fill('\0');
        std::copy(start.begin(), start.end(), buf.begin());
        return getstr(buf, 10, size, mode, endkey);
    }
    std::string text() const { return std::string(buf.data()); }
    // The input area of the message line (console columns 10 to 79).
    static std::string input_row() { return row(24, 10, 79); }

    std::array<char, 2000> buf{};
};

TEST_F(GetstrTest, CursorToTheStartThenTypeInserts)
{
    harness::bind("CSR_TOP_C", "Ctrl-k");
    EXPECT_EQ(run("", {"abcdef", key("CSR_LEFT"), key("CSR_LEFT"), key("Ctrl-k"), "X", Enter}), 0);
    EXPECT_EQ(text(), "Xabcdef");
    EXPECT_EQ(input_row().substr(0, 8), "Xabcdef ");
}

TEST_F(GetstrTest, TabTakesTheColumnsToItsStopAndIsReducedOnEnter)
{
    EXPECT_EQ(run("", {"abc", "\t", "d", Enter}), 0);
    EXPECT_EQ(text(), "abc\td");
    EXPECT_EQ(input_row().substr(0, 10), "abc     d ");
}

TEST_F(GetstrTest, InsertBeforeATabMakesItsFillAnew)
{
    // The start text is not drawn; the cursor starts on its first byte.
    EXPECT_EQ(run("a\tb", {key("CSR_RIGHT"), "xy", Enter}), 0);
    EXPECT_EQ(text(), "axy\tb");
    EXPECT_EQ(input_row().substr(0, 9), " xy     b");
}

TEST_F(GetstrTest, OverwriteKeys)
{
    struct Case {
        const char *what;
        std::string start;
        std::vector<std::string> keys;
        std::string want;
    };
    std::string ins = key("Insert"), right = key("CSR_RIGHT"), left = key("CSR_LEFT"), bs = key("BS");
    std::vector<Case> cases = {
        {"letter over a double-byte character leaves a blank", Aa + "z", {ins, "a", Enter}, "a z"},
        {"double-byte over two letters", "abc", {ins, Aa, Enter}, Aa + "c"},
        {"double-byte over a letter and half a double-byte", "a" + Aa + "c", {ins, Aa, Enter}, Aa + " c"},
        {"letter on a TAB removes the whole TAB", "\tb", {ins, "x", Enter}, "xb"},
        {"TAB inside the text only moves to the next stop", "abcdefghij", {ins, "\t", "X", Enter}, "abcdefghXj"},
        {"BS at the end removes the last character", "abc", {right, right, right, ins, bs, Enter}, "ab"},
        {"BS in the middle leaves blanks", "abc", {right, right, ins, bs, bs, Enter}, "  c"},
        {"BS in insert mode deletes", "abc", {right, right, bs, Enter}, "ac"},
        {"overwrite past the end appends", "ab", {right, right, ins, "cd", Enter}, "abcd"},
        {"INSERT twice is insert again", "ab", {right, ins, ins, "x", Enter}, "axb"},
        {"REMOVE deletes a whole TAB", "a\tb", {right, key("Delete"), Enter}, "ab"},
        {"REMOVE deletes a double-byte character", Aa + "b", {key("Delete"), Enter}, "b"},
        {"DEL_BOTOM cuts at the cursor", "abcdef", {right, right, key("Ctrl-b"), "X", Enter}, "abX"},
        {"CSR_LEFT steps over a double-byte character", "a" + Aa, {right, right, left, "x", Enter}, "ax" + Aa},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(run(c.start, c.keys), 0) << c.what;
        EXPECT_EQ(text(), c.want) << c.what;
    }
}

TEST_F(GetstrTest, EscapeKeepsTheTextBeforeTheCursor)
{
    EXPECT_EQ(run("", {"abc", key("CSR_LEFT"), Esc}), INPUT_CANCELLED);
    EXPECT_EQ(text(), "");
    EXPECT_EQ(Esc_buff, "ab");
    EXPECT_EQ(Esc_buff_flg, 1);
    // The end key cancels without keeping anything; Enter later forgets it.
    EXPECT_EQ(run("", {"xyz", key("F1")}), INPUT_CANCELLED);
    EXPECT_EQ(Esc_buff, "ab");
    EXPECT_EQ(run("", {"q", Enter}), 0);
    EXPECT_EQ(Esc_buff, "");
    EXPECT_EQ(Esc_buff_flg, 0);
    // Escape at position 0 keeps nothing.
    EXPECT_EQ(run("", {"abc", key("CSR_LEFT"), key("CSR_LEFT"), key("CSR_LEFT"), Esc}), INPUT_CANCELLED);
    EXPECT_EQ(Esc_buff_flg, 0);
}

TEST_F(GetstrTest, TypingPastTheRightEdgeScrollsAndSplitsShowBlank)
{
    std::string keys = "X";
    for (int i = 0; i < 40; ++i)
        keys += Aa;
    EXPECT_EQ(run("", {keys, Enter}), 0);
    EXPECT_EQ(text(), keys);
    // 81 bytes and the cursor cell in 70 columns: the view starts at byte 12,
    // the second byte of a double-byte character, shown as a blank.
    std::string shown = input_row();
    EXPECT_EQ(shown[0], ' ');
    EXPECT_EQ(shown.substr(1, 2), Aa);
    EXPECT_EQ(shown.substr(67, 2), Aa);
    EXPECT_EQ(shown[69], ' ');  // the cursor cell after the text
}

TEST_F(GetstrTest, ScrollsBackWhenTheCursorLeavesOnTheLeft)
{
    std::string s(100, 'a');
    s[0] = 'S';
    harness::bind("CSR_TOP_C", "Ctrl-k");
    std::vector<std::string> keys = {s};
    for (int i = 0; i < 100; ++i)
        keys.push_back(key("CSR_LEFT"));
    keys.push_back(Enter);
    EXPECT_EQ(run("", keys), 0);
    EXPECT_EQ(input_row().substr(0, 3), "Saa");
    EXPECT_EQ(run("", {s, key("Ctrl-k"), Enter}), 0);
    EXPECT_EQ(input_row().substr(0, 3), "Saa");
}

TEST_F(GetstrTest, CursorToTheEndScrollsToShowIt)
{
    harness::bind("CSR_BTM_C", "Ctrl-k");
    EXPECT_EQ(run(std::string(100, 'b'), {key("Ctrl-k"), "E", Enter}), 0);
    EXPECT_EQ(text(), std::string(100, 'b') + "E");
    EXPECT_EQ(input_row().substr(66, 4), "bbE ");
}

TEST_F(GetstrTest, TextStopsTwoBytesShortOfTheSize)
{
    EXPECT_EQ(run("", {std::string(300, 'x'), Enter}), 0);
    EXPECT_EQ(text().size(), 254u);
    EXPECT_EQ(bells(), 46);
    // A TAB that would pass the limit is refused whole.
    EXPECT_EQ(run("", {std::string(250, 'x'), "\t", Enter}), 0);
    EXPECT_EQ(text(), std::string(250, 'x'));
}

TEST_F(GetstrTest, InsertThatWidensATabPastTheLimitIsRefused)
{
    // A TAB one column wide at index 7 becomes eight wide when a letter goes before it.
    std::string start = "abcdefg\t" + std::string(245, 'z');
    EXPECT_EQ(run(start, {"Q", Enter}), 0);
    EXPECT_EQ(text(), start);
    EXPECT_EQ(bells(), 1);
}

TEST_F(GetstrTest, KeysHandedBackByMode)
{
    EXPECT_EQ(run("a\tb", {key("CSR_UP")}, 2), CSR_UP);
    EXPECT_EQ(text(), std::string("a\x09\x07\x07\x07\x07\x07\x07") + "b");  // still in edit form
    EXPECT_EQ(run("", {key("PageUp")}, 2), NEXT_PAGE);
    EXPECT_EQ(run("", {key("CSR_UP"), key("PageDown"), "k", Enter}, 0), 0);
    EXPECT_EQ(text(), "k");
    // The other search key switches the direction; the search key itself cancels.
    EXPECT_EQ(run("ab", {key("F6")}, 2, FIND_FWD), FIND_BAK);
    EXPECT_EQ(run("ab", {key("F5")}, 2, FIND_BAK), FIND_FWD);
    EXPECT_EQ(run("ab", {key("F5")}, 2, FIND_FWD), INPUT_CANCELLED);
    // No end key: COMMAND is ignored.
    EXPECT_EQ(run("", {key("F1"), "z", Enter}, 0, -1), 0);
    EXPECT_EQ(text(), "z");
}

TEST_F(GetstrTest, RefusedStart)
{
    std::string long_start(300, 'a');
    EXPECT_EQ(run(long_start, {}, 2, COMMAND, 256), -1);
    EXPECT_EQ(text(), long_start);
    EXPECT_EQ(run("a", {}, 2, COMMAND, 1569), -1);
    // Expanded TABs count: 40 TABs take 320 bytes.
    EXPECT_EQ(run(std::string(40, '\t'), {}, 2, COMMAND, 256), -1);
}

TEST_F(GetstrTest, BellAtEitherEnd)
{
    EXPECT_EQ(run("ab", {key("CSR_LEFT"), key("CSR_RIGHT"), key("CSR_RIGHT"), key("CSR_RIGHT"), key("Delete"), Enter}), 0);
    EXPECT_EQ(bells(), 3);
    EXPECT_EQ(text(), "ab");
}

}  // namespace

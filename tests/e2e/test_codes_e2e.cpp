// Character codes on a real UTF-8 terminal (tmux): a Shift-JIS file made on Windows
// shows its extension kanji as Windows shows them, and an EUC-JIS-2004 file with
// JIS X 0213 rows shows its characters and is saved byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "support/fileio.h"
#include "support/tmux.h"

namespace {

using e2e::Tmux;

class CodesE2e : public e2e::TmuxTest {
protected:
    // The cursor's column and row on the terminal, "x y" counted from 0.
    static std::string cursor(Tmux &t)
    {
        std::string out;
        EXPECT_EQ(t.tmux({"display-message", "-p", "#{cursor_x} #{cursor_y}"}, &out), 0);
        while (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    }
    // Ends the run with the q command.
    static void quit(Tmux &t)
    {
        ASSERT_EQ(t.send_keys({"F1"}), 0);
        ASSERT_EQ(t.send_text("q"), 0);
        ASSERT_EQ(t.send_keys({"Enter"}), 0);
        ASSERT_TRUE(t.wait_exit()) << t.last_screen();
        EXPECT_EQ(t.exit_status(), 0);
    }
};

TEST_F(CodesE2e, WindowsExtensionKanjiShownAsWindowsShowsThem)
{
    // 髙橋 﨑 ⅰⅱ 纊 as Windows writes them: 0xFBFC, 0xFAB1, 0xFA40 0xFA41 (IBM
    // extensions) and 0xED40 (the NEC selection), with CR LF.
    write("win.txt", "\xFB\xFC\x8B\xB4 \xFA\xB1 \xFA\x40\xFA\x41 \xED\x40 abc\r\n");
    Tmux t;
    ASSERT_EQ(t.start_mivo({"win.txt"}, dir.string()), 0);
    ASSERT_TRUE(t.wait_for("\"win.txt\" 2 lines")) << t.last_screen();
    // The small Roman numerals are narrow on this terminal: each is followed by a blank.
    EXPECT_EQ(t.rows().at(0), "     1:髙橋 﨑 ⅰ ⅱ  纊 abc");
    quit(t);
}

// Typed on a UTF-8 terminal, 髙 is the code Windows gives it (0xFBFC): a search
// for it finds the file's 髙, and typed into the text it is saved as those bytes. 硃, the Shift_JIS-2004 character of 0xED40, which
// shows 纊 here, rings the bell instead of giving a code that shows another one.
TEST_F(CodesE2e, TypedExtensionKanjiAreWindowsCodes)
{
    write("f.txt", "abc\nxy \xED\x40 \xFB\xFC\x8B\xB4\nz\n");
    Tmux t;
    ASSERT_EQ(t.start_mivo({"f.txt"}, dir.string()), 0);
    ASSERT_TRUE(t.wait_for("\"f.txt\" 4 lines")) << t.last_screen();
    EXPECT_EQ(t.rows().at(1), "     2:xy 纊 髙橋");
    ASSERT_EQ(t.send_keys({"F5"}), 0);
    ASSERT_EQ(t.send_text("髙"), 0);
    ASSERT_TRUE(t.wait_row(23, "search(>): 髙")) << t.last_screen();
    ASSERT_EQ(t.send_keys({"Enter"}), 0);
    ASSERT_TRUE(t.wait_gone("search(>)")) << t.last_screen();
    EXPECT_EQ(cursor(t), "13 1");     // line 2, after the 7 columns of the line number
    ASSERT_EQ(t.send_keys({"F5"}), 0);
    ASSERT_EQ(t.send_text("硃x"), 0);
    ASSERT_TRUE(t.wait_row(23, "search(>): x")) << t.last_screen();
    ASSERT_EQ(t.send_keys({"Escape"}), 0);
    ASSERT_TRUE(t.wait_gone("search(>)")) << t.last_screen();
    // Typed into the text in insert mode at the start of line 1, 髙 is saved as 0xFBFC.
    ASSERT_EQ(t.send_keys({"Up", "Home", "Insert"}), 0);
    ASSERT_TRUE(t.wait_row(23, "insert")) << t.last_screen();
    ASSERT_EQ(t.send_text("髙"), 0);
    ASSERT_TRUE(t.wait_row(0, "     1:髙abc")) << t.last_screen();
    ASSERT_EQ(t.send_keys({"Escape", "F1"}), 0);
    ASSERT_TRUE(t.wait_row(23, "command:")) << t.last_screen();
    ASSERT_EQ(t.send_text("w"), 0);
    ASSERT_EQ(t.send_keys({"Enter"}), 0);
    ASSERT_TRUE(t.wait_for("\"f.txt\" 4 lines written")) << t.last_screen();
    EXPECT_EQ(read_file(dir / "f.txt"), "\xFB\xFC" "abc\nxy \xED\x40 \xFB\xFC\x8B\xB4\nz\n");
    quit(t);
}

TEST_F(CodesE2e, EucJis2004FileShownAndSavedByteForByte)
{
    // Rows 9, 12, 15, 85, 87, 88 and 93 of JIS X 0213 (€ ❶ 咩 擄 滇 琇 釥) among
    // JIS X 0208 kanji (漢字, 亜).
    const std::string euc = "\xB4\xC1\xBB\xFA \xA9\xA1 \xAC\xA1 \xAF\xA1 \xF5\xA1 \xF7\xA1 \xF8\xA1 \xFD\xA1 \xB0\xA1\n";
    write("dic.txt", euc);
    Tmux t;
    ASSERT_EQ(t.start_mivo({"-E", "dic.txt"}, dir.string()), 0);
    ASSERT_TRUE(t.wait_for("\"dic.txt\" 2 lines")) << t.last_screen();
    // € and ❶ are narrow here, each followed by a blank.
    EXPECT_EQ(t.rows().at(0), "     1:漢字 €  ❶  咩 擄 滇 琇 釥 亜");
    ASSERT_EQ(t.send_keys({"F1"}), 0);
    ASSERT_EQ(t.send_text("w"), 0);
    ASSERT_EQ(t.send_keys({"Enter"}), 0);
    ASSERT_TRUE(t.wait_for("\"dic.txt\" 2 lines written")) << t.last_screen();
    EXPECT_EQ(read_file(dir / "dic.txt"), euc);
    quit(t);
}

}  // namespace

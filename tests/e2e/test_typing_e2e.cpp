// Typing through a real terminal: Japanese text typed as UTF-8 (as an input method
// sends it) in overwrite and insert mode into a Shift-JIS file with CR LF, some of
// it deleted and retrieved, saved with w; and PASTE taking the tmux buffer, twice.
#include "support/tmux.h"

#include <gtest/gtest.h>

#include <string>

#include "support/fileio.h"

namespace {

using e2e::Tmux;

class TypingE2e : public e2e::TmuxTest {
protected:
    // Starts the editor on t.txt and waits for its status line.
    void open(Tmux &t, const std::string &lines)
    {
        ASSERT_EQ(t.start_mivo({"t.txt"}, dir.string()), 0);
        ASSERT_TRUE(t.wait_row(23, "\"t.txt\" " + lines)) << t.last_screen();
    }
    // Runs a command line and waits for its message.
    void command(Tmux &t, const std::string &line, const std::string &shows)
    {
        ASSERT_EQ(t.send_keys({"F1"}), 0);
        ASSERT_TRUE(t.wait_row(23, "command:"));
        ASSERT_EQ(t.send_text(line), 0);
        ASSERT_EQ(t.send_keys({"Enter"}), 0);
        ASSERT_TRUE(t.wait_row(23, shows));
    }
};

TEST_F(TypingE2e, JapaneseTypedInBothModesDeletedRetrievedAndSaved)
{
    write("t.txt", "abc\r\nxyz\r\nend\r\n");
    Tmux t;
    open(t, "4 lines");  // the final line end counts as an empty last line
    // Overwrite: 日 takes a and b, 本 takes c.
    ASSERT_EQ(t.send_text("日本"), 0);
    ASSERT_TRUE(t.wait_row(0, "     1:日本"));
    // Insert mode at the start of the next line, kanji and half-width katakana.
    ASSERT_EQ(t.send_keys({"Down", "Home", "Insert"}), 0);
    ASSERT_TRUE(t.wait_row(23, "insert"));
    ASSERT_EQ(t.send_text("語ｶﾅ"), 0);
    ASSERT_TRUE(t.wait_row(1, "     2:語ｶﾅxyz"));
    // DEL_CHAR takes the x under the cursor.
    ASSERT_EQ(t.send_keys({"Escape", "C-x"}), 0);
    ASSERT_TRUE(t.wait_row(1, "     2:語ｶﾅyz"));
    // DEL_LINE on the last line, then RETRIEVE brings it back.
    ASSERT_EQ(t.send_keys({"Escape", "Down", "C-d"}), 0);
    ASSERT_TRUE(t.wait_until([](const std::string &s) { return s.find("end") == std::string::npos; },
                             "the line deleted"));
    ASSERT_EQ(t.send_keys({"C-r"}), 0);
    ASSERT_TRUE(t.wait_row(2, "     3:end"));
    // Typing on the second line again, undone by RETRIEVE: the line as it was when
    // the cursor came to it.
    ASSERT_EQ(t.send_keys({"Up"}), 0);
    ASSERT_EQ(t.send_text("漢字"), 0);
    ASSERT_TRUE(t.wait_row(1, "     2:漢字yz"));
    ASSERT_EQ(t.send_keys({"C-r"}), 0);
    ASSERT_TRUE(t.wait_row(1, "     2:語ｶﾅyz"));
    command(t, "w", "4 lines written");
    EXPECT_EQ(read_file((dir / "t.txt").string()), "\x93\xfa\x96\x7b\r\n\x8c\xea\xb6\xc5yz\r\nend\r\n");
}

TEST_F(TypingE2e, PasteTakesTheTmuxBufferTwice)
{
    write("t.txt", "one\r\ntwo\r\n");
    Tmux t;
    open(t, "3 lines");
    // The buffer is set after the start: what the clipboard held before is not pasted.
    ASSERT_EQ(t.tmux({"set-buffer", "貼り付けX"}), 0);
    ASSERT_EQ(t.send_keys({"Down", "C-v"}), 0);
    ASSERT_TRUE(t.wait_row(1, "     2:貼り付けXtwo"));
    ASSERT_EQ(t.send_keys({"C-v"}), 0);
    ASSERT_TRUE(t.wait_row(1, "貼り付けX貼り付けX"));
    command(t, "w", "3 lines written");
    EXPECT_EQ(read_file((dir / "t.txt").string()),
              "one\r\n\x93\x5c\x82\xe8\x95\x74\x82\xaf" "X\x93\x5c\x82\xe8\x95\x74\x82\xaf" "Xtwo\r\n");
}

}  // namespace

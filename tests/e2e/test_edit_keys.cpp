// The editor through a real terminal: a Shift-JIS file opened full-screen, the
// movement, page and function keys as tmux sends them, and F1 q leaving the shell's
// screen as it was.
#include "support/tmux.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

using e2e::Tmux;

class EditKeys : public e2e::TmuxTest {
protected:
    void SetUp() override
    {
        TmuxTest::SetUp();
        if (IsSkipped())
            return;
        // 60 lines; line 2 holds three double-byte characters (Shift-JIS) and a TAB.
        std::ofstream f(dir / "t.txt", std::ios::binary);
        for (int i = 1; i <= 60; ++i) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "L%03d", i);
            f << (i > 1 ? "\r\n" : "") << (i == 2 ? std::string("\x93\xfa\x96\x7b\x8c\xea\tx") : std::string(buf));
        }
    }
    // Starts the editor on t.txt from a shell and waits for its status line.
    void open(Tmux &t)
    {
        ASSERT_EQ(t.start_shell(dir.string()), 0);
        ASSERT_EQ(t.shell_type("echo before-the-editor"), 0);
        ASSERT_TRUE(t.wait_for("before-the-editor\n"));
        ASSERT_EQ(t.shell_run({MIVO_BIN, "t.txt"}), 0);
        ASSERT_TRUE(t.wait_row(23, "\"t.txt\" 60 lines"));
    }
    // Presses keys, then CSR_POS (F9), and waits for the position it reports.
    ::testing::AssertionResult position(Tmux &t, std::initializer_list<std::string_view> keys, int col, int data)
    {
        if (keys.size() > 0 && t.send_keys(keys) != 0)
            return ::testing::AssertionFailure() << "send-keys failed";
        t.send_keys({"F9"});
        return t.wait_row(23, "\"t.txt\": column = " + std::to_string(col) + ", data column = " +
                                  std::to_string(data));
    }
};

TEST_F(EditKeys, ArrowsHomeEndTabAndShiftTab)
{
    Tmux t;
    open(t);
    EXPECT_EQ(t.rows().at(0), "     1:L001");
    EXPECT_EQ(t.rows().at(1), "     2:日本語  x");
    EXPECT_TRUE(position(t, {"Down", "Right"}, 3, 3));   // over the first double-byte character
    EXPECT_TRUE(position(t, {"Right", "Right"}, 7, 7));  // on the TAB
    EXPECT_TRUE(position(t, {"Right"}, 8, 8));           // on its fill
    EXPECT_TRUE(position(t, {"Left"}, 7, 7));
    EXPECT_TRUE(position(t, {"Down", "Down"}, 7, 7));    // the column kept beyond L003 and L004
    EXPECT_TRUE(position(t, {"End"}, 4, 4));
    EXPECT_TRUE(position(t, {"Home"}, 1, 1));
    EXPECT_TRUE(position(t, {"Tab"}, 9, 9));             // the next stop, beyond the data
    EXPECT_TRUE(position(t, {"BTab"}, 1, 1));
    ASSERT_EQ(t.send_keys({"Up", "Up", "Up"}), 0);
    EXPECT_EQ(t.rows().at(0), "     1:L001");
}

TEST_F(EditKeys, PageKeysAndScrolling)
{
    Tmux t;
    open(t);
    // PageUp is NEXT_PAGE by default: the line on the bottom row becomes the top line.
    ASSERT_EQ(t.send_keys({"PageUp"}), 0);
    EXPECT_TRUE(t.wait_row(0, "    23:L023"));
    EXPECT_TRUE(t.wait_row(22, "    45:L045"));
    ASSERT_EQ(t.send_keys({"PageDown"}), 0);
    EXPECT_TRUE(t.wait_row(0, "     1:L001"));
    // Down past the bottom row scrolls one line in.
    for (int i = 0; i < 23; ++i)
        ASSERT_EQ(t.send_keys({"Down"}), 0);
    EXPECT_TRUE(t.wait_row(0, "     2:"));
    EXPECT_TRUE(t.wait_row(22, "    24:L024"));
    EXPECT_TRUE(position(t, {}, 1, 1));
    // F11 and F12 scroll the text by a line.
    ASSERT_EQ(t.send_keys({"F11"}), 0);
    EXPECT_TRUE(t.wait_row(22, "    25:L025"));
    ASSERT_EQ(t.send_keys({"F12", "F12"}), 0);
    EXPECT_TRUE(t.wait_row(0, "     1:L001"));
}

TEST_F(EditKeys, CommandQuitRestoresTheShellScreen)
{
    Tmux t;
    open(t);
    ASSERT_EQ(t.send_keys({"F1"}), 0);
    ASSERT_TRUE(t.wait_row(23, "command:"));
    ASSERT_EQ(t.send_text("zz"), 0);
    ASSERT_EQ(t.send_keys({"Enter"}), 0);
    ASSERT_TRUE(t.wait_row(23, "\"zz\": invalid command"));
    ASSERT_EQ(t.send_keys({"F1"}), 0);
    ASSERT_TRUE(t.wait_row(23, "command:"));
    ASSERT_EQ(t.send_text("q"), 0);
    ASSERT_EQ(t.send_keys({"Enter"}), 0);
    ASSERT_TRUE(t.wait_exit());
    EXPECT_EQ(t.exit_status(), 0);
    // The shell's screen is back as it was: the echo, the command line, a fresh prompt.
    EXPECT_TRUE(t.wait_for("before-the-editor\n"));
    std::string s = t.screen();
    EXPECT_NE(s.find("t.txt"), std::string::npos);
    EXPECT_EQ(s.find("L001"), std::string::npos) << s;
}

}  // namespace

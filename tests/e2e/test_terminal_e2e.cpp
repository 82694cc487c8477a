// The editor on a real terminal (tmux) as users live in it: the cursor moving up
// onto a row that ends with a filler, a message wider than the message line,
// resizing the window (smaller than the screen and back) and ruled tables drawn
// with box characters.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/sjis_samples.h"
#include "support/tmux.h"

namespace {

using e2e::Tmux;

const std::string Aa = AA_KANJI;  // 亜 in Shift-JIS

class TerminalE2e : public e2e::TmuxTest {
protected:
    // Writes bytes straight to the terminal, behind the editor's back: text it
    // has to paint over.
    static void scribble(Tmux &t)
    {
        std::string tty;
        ASSERT_EQ(t.tmux({"display-message", "-p", "#{pane_tty}"}, &tty), 0);
        tty.erase(tty.find_last_not_of('\n') + 1);
        int fd = ::open(tty.c_str(), O_WRONLY | O_NOCTTY);
        ASSERT_GE(fd, 0) << tty;
        const std::string junk = "\x1b[2;3HJUNK\x1b[7mJUNK\x1b[12;40HJUNK";
        ASSERT_EQ(::write(fd, junk.data(), junk.size()), static_cast<ssize_t>(junk.size()));
        ::close(fd);
    }
    // Resizes the window.
    static void resize(Tmux &t, int cols, int rows)
    {
        ASSERT_EQ(t.tmux({"resize-window", "-x", std::to_string(cols), "-y", std::to_string(rows)}), 0);
    }
};

// End, four times down onto a row that ends with a filler (the cursor goes on to
// the next row), then up twice: the cursor reaches the line above.
TEST_F(TerminalE2e, UpOntoAFillerReachesTheLineAbove)
{
    write("f.txt", std::string(72, 'c') + "\nx\nx\nx\n" + std::string(71, 'a') + Aa + std::string(80, 'b') + "\ny\n");
    Tmux t;
    ASSERT_EQ(t.start_mivo({"f.txt"}, dir.string()), 0);
    ASSERT_TRUE(t.wait_for("\"f.txt\" 7 lines")) << t.last_screen();
    ASSERT_EQ(t.send_keys({"End", "Down", "Down", "Down", "Down"}), 0);
    ASSERT_TRUE(t.wait_cursor(7, 5));  // line 5's second row, column 0
    ASSERT_EQ(t.send_keys({"Up"}), 0);
    ASSERT_TRUE(t.wait_cursor(7 + 70, 4));  // left of the filler
    ASSERT_EQ(t.send_keys({"Up"}), 0);
    ASSERT_TRUE(t.wait_cursor(7 + 71, 3));  // line 4, the column kept
}

// `w` to a name of 66 bytes: the message runs on below the message line (the two
// take the last two rows), and F1 then shows its prompt and echoes the typing.
TEST_F(TerminalE2e, LongMessageShownWholeAndThePromptAfterIt)
{
    write("f.txt", "one\ntwo\n");
    const std::string name = std::string(62, 'n') + ".txt";
    const std::string msg = "\"" + name + "\" 3 lines written";
    ASSERT_EQ(msg.size(), 84u);
    Tmux t;
    ASSERT_EQ(t.start_mivo({"f.txt"}, dir.string()), 0);
    ASSERT_TRUE(t.wait_for("\"f.txt\" 3 lines")) << t.last_screen();
    ASSERT_EQ(t.send_keys({"F1"}), 0);
    ASSERT_EQ(t.send_text("w " + name), 0);
    ASSERT_EQ(t.send_keys({"Enter"}), 0);
    ASSERT_TRUE(t.wait_row(23, "tten")) << t.last_screen();
    auto rows = t.rows();
    EXPECT_EQ(rows.at(22), msg.substr(0, 80));
    EXPECT_EQ(rows.at(23), msg.substr(80));

    ASSERT_EQ(t.send_keys({"F1"}), 0);
    ASSERT_TRUE(t.wait_row(23, "command:")) << t.last_screen();
    EXPECT_EQ(t.rows().at(22), "");  // the last text row is back
    ASSERT_EQ(t.send_text("w b.txt"), 0);
    ASSERT_TRUE(t.wait_row(23, "command: w b.txt")) << t.last_screen();
    ASSERT_EQ(t.send_keys({"Enter"}), 0);
    ASSERT_TRUE(t.wait_row(23, "\"b.txt\" 3 lines written")) << t.last_screen();
}

// The window goes from 80 x 24 to 60 x 20 and back, with junk written over it
// first: each time the editor draws the whole screen at once, as F10 draws it.
// At 60 x 20 the message line is the last row, the cursor's row stays in view
// and the command prompt shows.
TEST_F(TerminalE2e, ResizeRedrawsAsF10Does)
{
    std::string text;
    for (int i = 1; i <= 40; ++i) {
        text += "line " + std::to_string(i);
        for (int k = 0; k < 1 + i % 4; ++k)
            text += " \x93\xfa\x96\x7b\x8c\xea\x82\xcc\x83\x65\x83\x4c\x83\x58\x83\x67";  // 日本語のテキスト
        text += " end\n";
    }
    write("f.txt", text);
    Tmux t;
    ASSERT_EQ(t.start_mivo({"f.txt"}, dir.string()), 0);
    ASSERT_TRUE(t.wait_for("\"f.txt\" 41 lines")) << t.last_screen();
    ASSERT_EQ(t.send_keys({"F9"}), 0);  // CSR_POS: a message to look for on the message line
    ASSERT_TRUE(t.wait_row(23, "data column = 1")) << t.last_screen();

    auto redrawn_at = [&](int cols, int rows) {
        scribble(t);
        resize(t, cols, rows);
        EXPECT_TRUE(t.wait_until(
            [&](const std::string &s) {
                auto r = t.rows();
                return s.find("JUNK") == std::string::npos &&
                       r.at(static_cast<std::size_t>(rows - 1)).find("data column") != std::string::npos;
            },
            "the redraw at the new size"));
        std::string after_resize = t.screen();
        scribble(t);
        EXPECT_EQ(t.send_keys({"F10"}), 0);
        EXPECT_TRUE(t.wait_until([&](const std::string &s) { return s == after_resize; }, "F10 to draw the same"))
            << "after the resize:\n" << after_resize;
    };
    redrawn_at(60, 20);
    auto rows = t.rows();
    EXPECT_EQ(rows.at(0), "     1:line 1 日本語のテキスト 日本語のテキスト end");
    EXPECT_EQ(rows.at(1), "     2:line 2 日本語のテキスト 日本語のテキスト 日本語のテキ");  // cut at column 60
    // The cursor's row stays in view as the cursor goes down past the window.
    for (int i = 0; i < 25; ++i)
        ASSERT_EQ(t.send_keys({"Down"}), 0);
    ASSERT_TRUE(t.wait_cursor(7, 18));
    EXPECT_NE(t.rows().at(18).find(":line "), std::string::npos);
    // The prompt and the typing on the last row.
    ASSERT_EQ(t.send_keys({"F1"}), 0);
    ASSERT_TRUE(t.wait_row(19, "command:")) << t.last_screen();
    ASSERT_EQ(t.send_text("s/abc/def/"), 0);
    ASSERT_TRUE(t.wait_row(19, "command: s/abc/def/")) << t.last_screen();
    ASSERT_TRUE(t.wait_cursor(19, 19));
    ASSERT_EQ(t.send_keys({"Escape"}), 0);
    ASSERT_TRUE(t.wait_gone("command:")) << t.last_screen();
    ASSERT_EQ(t.send_keys({"F9"}), 0);
    ASSERT_TRUE(t.wait_row(19, "data column = 1")) << t.last_screen();

    redrawn_at(80, 24);
    EXPECT_NE(t.rows().at(22).find(":line "), std::string::npos);
}

// A table ruled with box characters: on this terminal they are one cell wide,
// and the cell after each is filled so that the lines join.
TEST_F(TerminalE2e, BoxTablesStayJoined)
{
    // ┌─┬─┐ / │a│b│ / ├─┼─┤ / ┏━┳━┓ / ┗━┻━┛
    write("t.txt",
          "\x84\xa1\x84\x9f\x84\xa6\x84\x9f\x84\xa2\n"
          "\x84\xa0" "a \x84\xa0" "b \x84\xa0\n"
          "\x84\xa5\x84\x9f\x84\xa9\x84\x9f\x84\xa7\n"
          "\x84\xac\x84\xaa\x84\xb1\x84\xaa\x84\xad\n"
          "\x84\xaf\x84\xaa\x84\xb3\x84\xaa\x84\xae\n");
    Tmux t;
    ASSERT_EQ(t.start_mivo({"t.txt"}, dir.string()), 0);
    ASSERT_TRUE(t.wait_for("\"t.txt\" 6 lines")) << t.last_screen();
    auto rows = t.rows();
    EXPECT_EQ(rows.at(0), "     1:┌───┬───┐");
    EXPECT_EQ(rows.at(1), "     2:│ a │ b │");
    EXPECT_EQ(rows.at(2), "     3:├───┼───┤");
    EXPECT_EQ(rows.at(3), "     4:┏━━━┳━━━┓");
    EXPECT_EQ(rows.at(4), "     5:┗━━━┻━━━┛");
}

}  // namespace

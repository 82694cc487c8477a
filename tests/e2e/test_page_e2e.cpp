// The editor on a real UTF-8 terminal (tmux): a Shift-JIS file's first page with
// its line numbers and status line, every character in its columns, and the
// shell's screen back as it was once the run has ended.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "support/tmux.h"

namespace {

using e2e::Tmux;

class PageE2e : public e2e::TmuxTest {
protected:
    // The text of cells [col, col + n) of a row of a capture, wide characters once.
    static std::string cells_text(const std::vector<std::vector<e2e::Cell>> &g, int row, int col, int n)
    {
        std::string s;
        for (int c = col; c < col + n; ++c)
            s += g.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(c)).text;
        return s;
    }
};

TEST_F(PageE2e, ShiftJisPageInItsColumnsAndTheShellScreenBack)
{
    // Hiragana, kanji; half-width katakana; a Greek letter and a box-drawing line
    // (narrow on this terminal, so each is followed by a filled cell: a blank, the
    // line going on); CR LF ends.
    write("sample.txt",
          "\x82\xa0\x82\xa2\x82\xa4\x8a\xbf\x8e\x9a\r\n"  // あいう漢字
          "\xb1\xb2\xb3 abc\r\n"                          // ｱｲｳ abc
          "\x83\xbf\x84\x9fx\r\n");                       // α─x
    Tmux t;
    ASSERT_EQ(t.start_shell(dir.string()), 0);
    ASSERT_EQ(t.shell_type("echo before-the-editor"), 0);
    ASSERT_TRUE(t.wait_exit());
    std::vector<std::string> before = t.rows();

    ASSERT_EQ(t.shell_run({MIVO_BIN, "sample.txt"}), 0);
    ASSERT_TRUE(t.wait_for("\"sample.txt\" 4 lines")) << t.last_screen();
    auto g = t.cells();
    // Line numbers in columns 1 to 7, the text from column 8 (index 7).
    EXPECT_EQ(cells_text(g, 0, 0, 7), "     1:");
    EXPECT_EQ(cells_text(g, 0, 7, 10), "あいう漢字");
    EXPECT_EQ(g.at(0).at(7).text, "あ");
    EXPECT_EQ(g.at(0).at(8).text, "");  // the right half of a wide character
    EXPECT_EQ(g.at(0).at(13).text, "漢");
    EXPECT_EQ(g.at(0).at(15).text, "字");
    EXPECT_EQ(cells_text(g, 1, 0, 14), "     2:ｱｲｳ abc");
    EXPECT_EQ(g.at(1).at(7).text, "ｱ");
    EXPECT_EQ(g.at(1).at(9).text, "ｳ");
    EXPECT_EQ(g.at(2).at(7).text, "α");
    EXPECT_EQ(g.at(2).at(8).text, " ");
    EXPECT_EQ(g.at(2).at(9).text, "─");
    EXPECT_EQ(g.at(2).at(10).text, "─");
    EXPECT_EQ(g.at(2).at(11).text, "x");
    EXPECT_EQ(cells_text(g, 3, 0, 7), "     4:");  // the empty line after the last line end
    EXPECT_EQ(cells_text(g, 4, 0, 7), "       ");  // below the text
    // The status line in normal video at the bottom.
    std::vector<std::string> rows = t.rows();
    EXPECT_EQ(rows.at(23), "\"sample.txt\" 4 lines");
    EXPECT_FALSE(g.at(23).at(0).reverse);

    // The status stays until the first key; a quit command ends the run.
    ASSERT_EQ(t.send_keys({"F1"}), 0);
    ASSERT_TRUE(t.wait_gone("4 lines")) << t.last_screen();
    ASSERT_EQ(t.send_text("q"), 0);
    ASSERT_EQ(t.send_keys({"Enter"}), 0);
    ASSERT_TRUE(t.wait_exit()) << t.last_screen();
    EXPECT_EQ(t.exit_status(), 0);
    std::vector<std::string> after = t.rows();
    // The shell's rows are back as they were; the last prompt now carries the
    // command, and a new prompt follows it.
    ASSERT_GE(before.size(), 3u);
    EXPECT_EQ(before.at(0), "$ echo before-the-editor");
    EXPECT_EQ(before.at(1), "before-the-editor");
    EXPECT_EQ(before.at(2), "$");
    EXPECT_EQ(after.at(0), before.at(0));
    EXPECT_EQ(after.at(1), before.at(1));
    EXPECT_EQ(after.at(2).substr(0, 3), "$ '");
    // The command line may wrap when the build directory's path is long.
    std::size_t prompt = 3;
    while (prompt < after.size() && after.at(prompt) != "$")
        ++prompt;
    ASSERT_LT(prompt, after.size()) << t.screen();
    std::string command;
    for (std::size_t r = 2; r < prompt; ++r)
        command += after.at(r);
    EXPECT_NE(command.find("mivo' 'sample.txt'"), std::string::npos) << command;
    for (std::size_t r = prompt + 1; r < after.size(); ++r)
        EXPECT_EQ(after.at(r), "") << "row " << r;
}

}  // namespace

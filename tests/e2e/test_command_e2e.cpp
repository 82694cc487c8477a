// Line commands through a real terminal (tmux): a Shift-JIS file with CR LF line
// ends emptied with 1,$d, pasted back with p, its leftover empty line deleted and
// written with w must come out byte for byte as it went in; q refuses while the
// text is modified and ends the run once it is written.
#include "support/fileio.h"
#include "support/tmux.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using e2e::Tmux;

constexpr int Lines = 40;  // more than the 23 text rows of one page

// Line i of the test file: its number, double-byte text that differs from line to
// line (hiragana, kanji, katakana), half-width katakana and ASCII, then CR LF.
std::string file_line(int i)
{
    static const char *const Words[] = {
        "\x82\xa0\x82\xa2\x82\xa4",  // あいう
        "\x8a\xbf\x8e\x9a",          // 漢字
        "\x83\x65\x83\x58\x83\x67",  // テスト
        "\x93\xfa\x96\x7b\x8c\xea",  // 日本語
    };
    char num[8];
    std::snprintf(num, sizeof num, "%02d ", i);
    return std::string(num) + Words[i % 4] + Words[(i / 4) % 4] + " \xb1\xb2\xb3 abc\r\n";  // ｱｲｳ
}

class CommandE2e : public e2e::TmuxTest {
protected:
    void SetUp() override
    {
        TmuxTest::SetUp();
        if (IsSkipped())
            return;
        for (int i = 1; i <= Lines; ++i)
            original += file_line(i);
        write("f.txt", original);
    }
    // Opens the command line, types a command and Enter.
    static ::testing::AssertionResult command(Tmux &t, std::string_view line) { return t.command(line); }
    std::string original;
};

TEST_F(CommandE2e, DeleteAllPasteBackAndWriteKeepsTheFileByteForByte)
{
    Tmux t;
    ASSERT_EQ(t.start_mivo({"f.txt"}, dir.string()), 0);
    // The final line end shows as an empty line after the last one.
    ASSERT_TRUE(t.wait_row(23, "\"f.txt\" 41 lines")) << t.last_screen();
    EXPECT_EQ(t.rows().at(0), "     1:01 漢字あいう ｱｲｳ abc");

    // 1,$d leaves one empty line.
    ASSERT_TRUE(command(t, "1,$d"));
    ASSERT_TRUE(t.wait_until(
        [](const std::string &s) { return s.starts_with("     1:\n\n"); }, "only line 1, empty"))
        << t.last_screen();

    // p puts the deleted lines (the end marker's empty line with them) before it.
    ASSERT_TRUE(command(t, "p"));
    ASSERT_TRUE(t.wait_row(23, "41 lines pasted")) << t.last_screen();
    EXPECT_EQ(t.rows().at(0), "     1:01 漢字あいう ｱｲｳ abc");
    EXPECT_EQ(t.rows().at(22), "    23:23 日本語漢字 ｱｲｳ abc");
    // The next page: the last pasted line, the pasted empty line 41 and the
    // leftover empty line 42, nothing after it.
    ASSERT_EQ(t.send_keys({"PageUp"}), 0);  // NEXT_PAGE
    ASSERT_TRUE(t.wait_for("    42:")) << t.last_screen();
    std::vector<std::string> rows = t.rows();
    auto at = std::find(rows.begin(), rows.end(), "    40:40 あいうテスト ｱｲｳ abc");
    ASSERT_NE(at, rows.end()) << t.screen();
    ASSERT_LT(at + 3, rows.end());
    EXPECT_EQ(at[1], "    41:");
    EXPECT_EQ(at[2], "    42:");
    EXPECT_EQ(at[3], "");

    ASSERT_TRUE(command(t, "42,42d"));
    ASSERT_TRUE(t.wait_gone("    42:")) << t.last_screen();
    EXPECT_TRUE(t.wait_for("    41:\n"));

    // Not written yet: q refuses and the run goes on.
    ASSERT_TRUE(command(t, "q"));
    ASSERT_TRUE(t.wait_row(23, "this is modified")) << t.last_screen();
    EXPECT_FALSE(t.exited());
    EXPECT_EQ(read_file(dir / "f.txt"), original);

    ASSERT_TRUE(command(t, "w"));
    ASSERT_TRUE(t.wait_row(23, "\"f.txt\" 41 lines written")) << t.last_screen();
    ASSERT_TRUE(command(t, "q"));
    ASSERT_TRUE(t.wait_exit()) << t.last_screen();
    EXPECT_EQ(t.exit_status(), 0);

    const std::string now = read_file(dir / "f.txt");
    EXPECT_EQ(now.size(), original.size());
    EXPECT_TRUE(now == original) << "the written file differs from the original";
    // Nothing else was left beside it (no backup or temporary file).
    int files = 0;
    for ([[maybe_unused]] auto &e : std::filesystem::directory_iterator(dir))
        ++files;
    EXPECT_EQ(files, 1);
}

}  // namespace

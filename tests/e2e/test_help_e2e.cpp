// The help on a real UTF-8 terminal (tmux, 80 x 24): every page shows its lines of
// the text as written, readable Japanese within the 80 columns, the key function
// lines with their keys; the index jumps to a topic and q leaves the help.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "screen/keydef.h"
#include "support/fileio.h"
#include "support/tmux.h"

namespace {

using e2e::Tmux;

class HelpE2e : public e2e::TmuxTest {};

// Text lines a help page shows on its 22 rows.
constexpr std::size_t Page_rows = 22;

// The help's lines as the screen shows them: the text file's lines without the
// index entries, titles centred between dashes, key function lines with their
// default keys.
std::vector<std::string> shown_lines()
{
    reset_keytbl();
    set_keytbl_data();
    std::istringstream src(read_file(MIVO_SOURCE_DIR "/help/help_text.txt"));
    std::vector<std::string> out;
    bool keys = true;
    for (std::string l; std::getline(src, l);) {
        if (l.starts_with("#"))
            continue;
        if (l.starts_with("!")) {
            keys = keys && !l.starts_with("!Command");
            const std::string title = l.substr(1, l.find('!', 1) - 1);
            const std::string dashes(static_cast<std::size_t>(75 - 1 - static_cast<int>(title.size())) / 2, '-');
            l = " " + dashes + " " + title + " " + dashes;
        } else if (keys && l.size() > 2 && l[0] == ' ' && l[1] != ' ' && l.back() == ':') {
            const std::string name = l.substr(1, l.size() - 2);
            const char *key = getKeyDataName(name.c_str());
            if (key == nullptr || name != key)
                l = " " + name + "(" + (key ? key : "NONE") + "):";
        }
        while (!l.empty() && l.back() == ' ')
            l.pop_back();
        out.push_back(l);
    }
    return out;
}

// Display width of a screen row in cells.
int cells(std::string_view row)
{
    int w = 0;
    for (std::size_t i = 0; i < row.size();) {
        std::size_t n = 1;
        const auto b = static_cast<unsigned char>(row[i]);
        n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        w += e2e::char_cells(row.substr(i, n));
        i += n;
    }
    return w;
}

TEST_F(HelpE2e, EveryPageIsReadableJapaneseAndTheIndexJumps)
{
    write("a.txt", "abc\n");
    Tmux t;
    ASSERT_EQ(t.start_mivo({"a.txt"}, dir.string()), 0);
    ASSERT_TRUE(t.wait_for("\"a.txt\"")) << t.last_screen();
    ASSERT_EQ(t.send_keys({"F2"}), 0);
    const std::vector<std::string> lines = shown_lines();
    ASSERT_GT(lines.size(), 500u);
    const std::size_t pages = (lines.size() + Page_rows - 1) / Page_rows;
    for (std::size_t p = 0; p < pages; ++p) {
        std::string want;
        for (std::size_t r = 0; r < Page_rows; ++r) {
            const std::size_t i = p * Page_rows + r;
            want += (i < lines.size() ? lines[i] : "") + "\n";
        }
        want += "\nmore (?/q):\n";
        ASSERT_TRUE(t.wait_until([&](const std::string &s) { return s == want; }, "page " + std::to_string(p + 1)))
            << "want:\n" << want << "\nscreen:\n" << t.last_screen();
        const std::string screen = t.last_screen();
        EXPECT_EQ(screen.find("\xEF\xBF\xBD"), std::string::npos);  // no replacement character
        for (const std::string &row : t.rows())
            EXPECT_LE(cells(row), Tmux::Cols) << row;
        ASSERT_EQ(t.send_keys({"Enter"}), 0);
    }
    // The first page's titles and a key line, as a reader sees them.
    ASSERT_EQ(t.send_keys({"?"}), 0);
    ASSERT_TRUE(t.wait_row(0, "--- Help Index ---")) << t.last_screen();
    EXPECT_NE(t.screen().find(" 59: Yank lines data"), std::string::npos) << t.last_screen();
    ASSERT_EQ(t.send_text("14"), 0);
    ASSERT_EQ(t.send_keys({"Enter"}), 0);
    ASSERT_TRUE(t.wait_row(0, " FIND_FWD(F5):")) << t.last_screen();
    EXPECT_EQ(t.rows().at(1), "    「search(>): 」と表示して探す文字列を読み、カーソルの位置から後ろへ");
    ASSERT_EQ(t.send_keys({"?"}), 0);
    ASSERT_TRUE(t.wait_row(0, "--- Help Index ---")) << t.last_screen();
    ASSERT_EQ(t.send_text("1"), 0);
    ASSERT_EQ(t.send_keys({"Enter"}), 0);
    ASSERT_TRUE(t.wait_row(0, "----- Help -----")) << t.last_screen();
    EXPECT_EQ(t.rows().at(1), "  mivo は、シフトJISのテキストファイルを編集する全画面エディタです。画面の");
    // q leaves: the text and its status come back; the run ends normally.
    ASSERT_EQ(t.send_keys({"q"}), 0);
    ASSERT_TRUE(t.wait_row(0, "     1:abc")) << t.last_screen();
    EXPECT_EQ(t.screen().find("more (?/q)"), std::string::npos);
    ASSERT_TRUE(t.command("q"));
    ASSERT_TRUE(t.wait_exit()) << t.last_screen();
    EXPECT_EQ(t.exit_status(), 0);
}

}  // namespace

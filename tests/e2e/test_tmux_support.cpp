// The tmux driver proved on standard programs: what it types arrives byte for
// byte, what it reads is the screen as shown, and it sees programs end.
#include "support/tmux.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

using e2e::Tmux;

class TmuxSupport : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!e2e::tmux_available())
            GTEST_SKIP() << "tmux is not installed";
    }
};

// A program that switches its terminal to raw mode, says so, and prints the hex
// of the next n bytes it reads.
std::vector<std::string> hex_reader(int n)
{
    return {"sh", "-c",
            "stty raw -echo; echo ready; head -c " + std::to_string(n) + " | od -An -v -tx1"};
}

// What od printed, with the blanks and line breaks taken out.
std::string hex_dump(Tmux &t)
{
    std::string s;
    for (auto &row : t.rows())
        if (row.find("ready") == std::string::npos)
            for (char c : row)
                if (c != ' ')
                    s += c;
    return s;
}

TEST_F(TmuxSupport, SessionHasSizeLocaleTermDirectoryAndEnvironment)
{
    auto dir = std::filesystem::temp_directory_path() /
               ("mivo e2e dir " + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    Tmux t;
    ASSERT_EQ(t.start({"sh", "-c", "echo \"[$TERM|$LANG|$LC_ALL|$EXTRA|$(stty size)|$(pwd)]\""},
                      dir.string(), {"EXTRA=given"}),
              0);
    ASSERT_TRUE(t.wait_exit());
    EXPECT_EQ(t.rows().at(0),
              "[screen-256color|C.UTF-8|C.UTF-8|given|24 80|" + dir.string() + "]");
    EXPECT_EQ(t.rows().size(), 24u);
    std::filesystem::remove(dir);
}

TEST_F(TmuxSupport, CatEchoesUtf8TextInItsColumns)
{
    Tmux t;
    ASSERT_EQ(t.start({"cat"}), 0);
    ASSERT_EQ(t.send_text("こんにちは abc;"), 0);
    ASSERT_EQ(t.send_keys({"Enter"}), 0);
    // Row 0 is the terminal's echo of the typing, row 1 what cat wrote back.
    ASSERT_TRUE(t.wait_row(1, "こんにちは abc;"));
    EXPECT_EQ(t.rows().at(0), "こんにちは abc;");
    EXPECT_EQ(t.text_at(1, 0, 10), "こんにちは");
    EXPECT_EQ(t.text_at(1, 10, 5), " abc;");
    EXPECT_FALSE(t.exited());
    ASSERT_EQ(t.send_keys({"C-d"}), 0);
    ASSERT_TRUE(t.wait_exit());
    EXPECT_EQ(t.exit_status(), 0);
}

TEST_F(TmuxSupport, NamedKeysTextAndRawBytesArriveExactly)
{
    // F1 PageDown Up BTab Escape Enter C-c, then "a;" typed, then a NUL and the
    // Shift-JIS bytes of one kana sent raw.
    const std::string want = "1b4f50" "1b5b367e" "1b5b41" "1b5b5a" "1b" "0d" "03" "613b" "00" "82a0";
    Tmux t;
    ASSERT_EQ(t.start(hex_reader(static_cast<int>(want.size() / 2))), 0);
    ASSERT_TRUE(t.wait_for("ready"));
    ASSERT_EQ(t.send_keys({"F1", "PageDown", "Up", "BTab", "Escape", "Enter", "C-c"}), 0);
    ASSERT_EQ(t.send_text("a;"), 0);
    ASSERT_EQ(t.send_bytes(std::string("\x00\x82\xa0", 3)), 0);
    ASSERT_TRUE(t.wait_exit());
    EXPECT_EQ(hex_dump(t), want);
}

TEST_F(TmuxSupport, CellsShowKanaColumnsAndAttributes)
{
    // Kana at column 4 fill two cells each; half-width katakana one; the
    // reverse-video kanji at column 20 has both its cells reversed.
    Tmux t;
    ASSERT_EQ(t.start({"printf", "\\033[3;5Hかな\\033[3;10Hｶﾅ\\033[3;21H\\033[7m漢\\033[0m "
                                 "\\033[1mB\\033[0m\\033[5;1H\\033[7mREV\\033[0m"}),
              0);
    ASSERT_TRUE(t.wait_exit());
    EXPECT_EQ(t.exit_status(), 0);
    EXPECT_EQ(t.text_at(2, 4, 4), "かな");
    EXPECT_EQ(t.text_at(2, 4, 2), "か");
    EXPECT_EQ(t.text_at(2, 6, 2), "な");
    EXPECT_EQ(t.text_at(2, 9, 2), "ｶﾅ");
    auto grid = t.cells();
    const auto &row = grid.at(2);
    EXPECT_EQ(row.at(20).text, "漢");
    EXPECT_EQ(row.at(21).text, "");
    EXPECT_TRUE(row.at(20).reverse && row.at(21).reverse);
    EXPECT_FALSE(row.at(22).reverse);
    EXPECT_TRUE(row.at(23).bold);
    EXPECT_FALSE(row.at(4).reverse || row.at(4).bold);
    for (int c = 0; c < 3; ++c)
        EXPECT_TRUE(grid.at(4).at(c).reverse) << "column " << c;
    EXPECT_FALSE(grid.at(4).at(3).reverse);
    EXPECT_EQ(e2e::char_cells("ｶ"), 1);
    EXPECT_EQ(e2e::char_cells("漢"), 2);
}

TEST_F(TmuxSupport, ExitStatusOfNormalEndAndSignals)
{
    struct Case {
        std::vector<std::string> argv;
        int status;
    } cases[] = {
        {{"true"}, 0},
        {{"sh", "-c", "exit 3"}, 3},
        {{"sh", "-c", "kill -TERM $$"}, 128 + 15},
    };
    for (auto &c : cases) {
        Tmux t;
        ASSERT_EQ(t.start(c.argv), 0);
        ASSERT_TRUE(t.wait_exit()) << c.argv.back();
        EXPECT_EQ(t.exit_status(), c.status) << c.argv.back();
    }
    // A running program has no status until Ctrl-C ends it.
    Tmux t;
    ASSERT_EQ(t.start({"sh", "-c", "echo waiting; exec cat"}), 0);
    ASSERT_TRUE(t.wait_for("waiting"));
    EXPECT_EQ(t.exit_status(), -1);
    ASSERT_EQ(t.send_keys({"C-c"}), 0);
    ASSERT_TRUE(t.wait_exit());
    EXPECT_EQ(t.exit_status(), 128 + 2);
}

TEST_F(TmuxSupport, AlternateScreenLeavesShellScreenIntact)
{
    Tmux t;
    ASSERT_EQ(t.start_shell(), 0);
    ASSERT_EQ(t.shell_type("echo before-$((6*7))"), 0);
    ASSERT_TRUE(t.wait_exit());
    ASSERT_TRUE(t.wait_for("before-42"));
    // A full-screen program: alternate screen, clear, draw, wait for a key, leave.
    ASSERT_EQ(t.shell_type("printf '\\e[?1049h\\e[2J\\e[9;9HFULL%s' SCREEN; read x; "
                           "printf '\\e[?1049l'"),
              0);
    ASSERT_TRUE(t.wait_for("FULLSCREEN"));
    EXPECT_EQ(t.screen().find("before-42"), std::string::npos);
    EXPECT_FALSE(t.exited());
    ASSERT_EQ(t.send_keys({"Enter"}), 0);
    ASSERT_TRUE(t.wait_exit());
    EXPECT_EQ(t.exit_status(), 0);
    ASSERT_TRUE(t.wait_row(3, "$"));
    auto rows = t.rows();
    EXPECT_EQ(rows.at(0), "$ echo before-$((6*7))");
    EXPECT_EQ(rows.at(1), "before-42");
    EXPECT_TRUE(rows.at(2).starts_with("$ printf '\\e[?1049h")) << rows.at(2);
    EXPECT_EQ(rows.at(3), "$");
    EXPECT_EQ(t.screen().find("FULLSCREEN"), std::string::npos);
}

TEST_F(TmuxSupport, ShellRunQuotesArgumentsAndReportsStatus)
{
    Tmux t;
    ASSERT_EQ(t.start_shell(), 0);
    ASSERT_EQ(t.shell_run({"printf", "<%s>", "a b", "it's", "$HOME;"}), 0);
    ASSERT_TRUE(t.wait_exit());
    EXPECT_EQ(t.exit_status(), 0);
    EXPECT_TRUE(t.wait_for("<a b><it's><$HOME;>$"));
    ASSERT_EQ(t.shell_run({"sh", "-c", "exit 5"}), 0);
    ASSERT_TRUE(t.wait_exit());
    EXPECT_EQ(t.exit_status(), 5);
    // The shell itself ending is seen as well.
    ASSERT_EQ(t.shell_type("exit 6"), 0);
    ASSERT_TRUE(t.wait_until([&](const std::string &) { return t.exit_status() == 6; },
                             "the shell to end"));
}

TEST_F(TmuxSupport, TimeoutReportsTheLastScreen)
{
    Tmux t;
    t.set_limit(std::chrono::milliseconds(300));
    ASSERT_EQ(t.start({"sh", "-c", "echo visible-line; exec cat"}), 0);
    ASSERT_TRUE(t.wait_for("visible-line"));
    auto r = t.wait_for("never-shown");
    ASSERT_FALSE(r);
    std::string msg = r.message();
    EXPECT_NE(msg.find("never-shown"), std::string::npos) << msg;
    EXPECT_NE(msg.find("300 ms"), std::string::npos) << msg;
    EXPECT_NE(msg.find("visible-line"), std::string::npos) << msg;
    EXPECT_FALSE(t.wait_gone("visible-line"));
    EXPECT_FALSE(t.wait_exit());
}

// Two drivers at once keep to their own servers, and each one's programs end
// with it.
TEST_F(TmuxSupport, ServersArePrivateAndEndWithTheDriver)
{
    std::string pid;
    {
        Tmux a, b;
        ASSERT_EQ(a.start({"sh", "-c", "echo only-in-a pid=$$; exec cat"}), 0);
        ASSERT_EQ(b.start({"sh", "-c", "echo only-in-b; exec cat"}), 0);
        ASSERT_TRUE(a.wait_for("only-in-a"));
        ASSERT_TRUE(b.wait_for("only-in-b"));
        EXPECT_EQ(a.screen().find("only-in-b"), std::string::npos);
        EXPECT_EQ(b.screen().find("only-in-a"), std::string::npos);
        pid = a.rows().at(0).substr(a.rows().at(0).find("pid=") + 4);
    }
    auto stat = "/proc/" + pid + "/stat";
    auto alive = [&] {
        std::ifstream in(stat);
        std::string line;
        if (!std::getline(in, line))
            return false;
        auto close = line.rfind(')');
        return close != std::string::npos && line.size() > close + 2 && line[close + 2] != 'Z';
    };
    for (int i = 0; i < 250 && alive(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(alive()) << stat;
}

}  // namespace

// Error and difference listings made by this host's own tools, walked in a real
// terminal (tmux): the system compiler's errors for a small C file read with err
// and reached with NEXT_ERR on their lines and columns; diff's output for two
// versions of a file read with dif and walked difference by difference.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/fileio.h"
#include "support/tmux.h"

namespace {

using e2e::Tmux;

class ListingsE2e : public e2e::TmuxTest {
protected:
    // Runs a shell command line in the test's directory; its exit status.
    int sh(const std::string &line) const
    {
        std::string full = "cd '" + dir.string() + "' && " + line;
        int rc = std::system(full.c_str());
        return rc == -1 ? -1 : WEXITSTATUS(rc);
    }
    // A copy of the editor in the test's directory whose mivo.ini gives NEXT_ERR
    // and PREV_ERR keys (the shipped one leaves them without).
    std::string editor_with_err_keys()
    {
        std::filesystem::create_directories(dir / "bin");
        std::filesystem::copy_file(MIVO_BIN, dir / "bin" / "mivo");
        std::string ini = read_file(MIVO_SOURCE_DIR "/mivo.ini");
        ini.insert(ini.find("[KeyDefinition]\n") + 16, "NEXT_ERR=Ctrl-e\nPREV_ERR=Ctrl-y\n");
        write("bin/mivo.ini", ini);
        return (dir / "bin" / "mivo").string();
    }
};

TEST_F(ListingsE2e, CompilerErrorsWalkedWithNextErr)
{
    std::string cc = sh("command -v gcc >/dev/null") == 0 ? "gcc" : "cc";
    if (sh("command -v " + cc + " >/dev/null") != 0)
        GTEST_SKIP() << "no C compiler";
    write("prog.c", "struct point { int x; int y; };\n"
                    "\n"
                    "int main(void)\n"
                    "{\n"
                    "    struct point p = { 1, 2 };\n"
                    "    int a = p.z;\n"
                    "    return a + p.wide;\n"
                    "}\n");
    // The compiler prints as it does for its users (the locale of this run).
    ASSERT_NE(sh(cc + " -c prog.c -o /dev/null 2> errs.txt"), 0);
    const std::string listing = read_file(dir / "errs.txt");
    ASSERT_NE(listing.find("prog.c:6:"), std::string::npos) << listing;
    ASSERT_NE(listing.find("prog.c:7:"), std::string::npos) << listing;
    // Where the compiler puts each error: its column, 1-based, in that line.
    auto column_of = [&](int line) {
        std::size_t at = listing.find("prog.c:" + std::to_string(line) + ":");
        return std::atoi(listing.c_str() + at + 9);
    };

    Tmux t;
    ASSERT_EQ(t.start({editor_with_err_keys(), "prog.c"}, dir.string()), 0);
    ASSERT_TRUE(t.wait_row(23, "\"prog.c\"")) << t.last_screen();
    ASSERT_TRUE(t.command("err errs.txt"));
    // Line 6 is on text row 5; the text starts after the 7 columns of the line number.
    EXPECT_TRUE(t.wait_cursor(7 + column_of(6) - 1, 5)) << t.last_screen();
    EXPECT_TRUE(t.wait_row(23, "!(6,")) << t.last_screen();
    ASSERT_EQ(t.send_keys({"C-e"}), 0);
    EXPECT_TRUE(t.wait_cursor(7 + column_of(7) - 1, 6)) << t.last_screen();
    EXPECT_TRUE(t.wait_row(23, "!(7,")) << t.last_screen();
    ASSERT_EQ(t.send_keys({"C-e"}), 0);
    EXPECT_TRUE(t.wait_row(23, "no more data")) << t.last_screen();
    ASSERT_EQ(t.send_keys({"C-y"}), 0);
    EXPECT_TRUE(t.wait_cursor(7 + column_of(7) - 1, 6)) << t.last_screen();
    ASSERT_EQ(t.send_keys({"C-y"}), 0);
    EXPECT_TRUE(t.wait_cursor(7 + column_of(6) - 1, 5)) << t.last_screen();
    ASSERT_TRUE(t.command("q"));
    EXPECT_TRUE(t.wait_exit());
}

TEST_F(ListingsE2e, DiffOutputWalkedWithDif)
{
    if (sh("command -v diff >/dev/null") != 0)
        GTEST_SKIP() << "no diff";
    std::string old_text, new_text;
    for (int i = 1; i <= 30; ++i) {
        std::string line = "line " + std::to_string(i) + "\n";
        old_text += line;
        if (i == 4)
            new_text += "line four, changed\n";
        else if (i == 12)
            new_text += line + "an added line\nanother added line\n";
        else if (i != 20 && i != 21)
            new_text += line;
    }
    write("old.txt", old_text);
    write("new.txt", new_text);
    ASSERT_EQ(sh("diff old.txt new.txt > d.txt"), 1);
    ASSERT_EQ(read_file(dir / "d.txt").substr(0, 4), "4c4\n");

    Tmux t;
    ASSERT_EQ(t.start_mivo({"new.txt"}, dir.string()), 0);
    ASSERT_TRUE(t.wait_row(23, "\"new.txt\"")) << t.last_screen();
    ASSERT_TRUE(t.command("dif d.txt"));
    EXPECT_TRUE(t.wait_cursor(7, 3)) << t.last_screen();
    EXPECT_TRUE(t.wait_for("4c4\nbefore: line 4")) << t.last_screen();
    ASSERT_EQ(t.send_keys({"F7"}), 0);  // NEXT_FIND walks the list
    EXPECT_TRUE(t.wait_cursor(7, 12)) << t.last_screen();
    EXPECT_TRUE(t.wait_for("12a13,14\nafter : an added line")) << t.last_screen();
    EXPECT_EQ(t.rows().at(12), "    13:an added line");
    ASSERT_EQ(t.send_keys({"F7"}), 0);
    EXPECT_TRUE(t.wait_for("20,21d21")) << t.last_screen();
    EXPECT_EQ(t.rows().at(20), "    21:line 19");
    ASSERT_EQ(t.send_keys({"F7"}), 0);
    EXPECT_TRUE(t.wait_for("no more data")) << t.last_screen();
    ASSERT_EQ(t.send_keys({"F8"}), 0);  // PREV_FIND walks back
    EXPECT_TRUE(t.wait_for("20,21d21")) << t.last_screen();
    ASSERT_TRUE(t.command("q"));
    EXPECT_TRUE(t.wait_exit());
}

}  // namespace

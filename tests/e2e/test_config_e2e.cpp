// The user's own mivo.ini through a real terminal (tmux): with HOME pointed at a
// scratch directory, ~/.config/mivo/mivo.ini is read instead of the file beside
// the program, and a key it gives to a function works, also one that was another
// function's default key.
#include "support/fileio.h"
#include "support/tmux.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using e2e::Tmux;

class ConfigE2e : public e2e::TmuxTest {};

TEST_F(ConfigE2e, AKeyReboundInTheUsersFileTakesEffect)
{
    write("t.txt", "first line\nsecond line\n");
    std::filesystem::create_directories(dir / ".config" / "mivo");
    write(".config/mivo/mivo.ini", "[KeyDefinition]\nDEL_LINE=Ctrl-g\n");

    Tmux t;
    // XDG_CONFIG_HOME empty: the default, $HOME/.config, is used.
    ASSERT_EQ(t.start_mivo({"t.txt"}, dir.string(), {"HOME=" + dir.string(), "XDG_CONFIG_HOME="}), 0);
    ASSERT_TRUE(t.wait_row(23, "\"t.txt\"")) << t.last_screen();
    ASSERT_EQ(t.send_keys({"C-g"}), 0);  // DEL_LINE (Ctrl-d by default); BAK_WORD lost it
    ASSERT_TRUE(t.wait_until([](const std::string &s) { return s.starts_with("     1:second line\n"); },
                             "line 1 deleted"))
        << t.last_screen();
    ASSERT_TRUE(t.command("w"));
    ASSERT_TRUE(t.command("q"));
    ASSERT_TRUE(t.wait_exit()) << t.last_screen();
    EXPECT_EQ(t.exit_status(), 0);
    EXPECT_EQ(read_file((dir / "t.txt").string()), "second line\n");
}

}  // namespace

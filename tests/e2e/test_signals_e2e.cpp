// Signals through a real terminal and a shell with job control: a stop gives the
// shell its screen back and fg brings the whole editor screen again; a hangup
// saves the unsaved text to NAME.mivo-save, which the next start tells of.
#include "support/fileio.h"
#include "support/tmux.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>

namespace {

using e2e::Tmux;

class SignalsE2e : public e2e::TmuxTest {
protected:
    // Starts a shell in the test's directory and mivo on t.txt as a job of it,
    // the editor's process id noted; false (after a failure) when that failed.
    bool start_editor(Tmux &t)
    {
        write("t.txt", "line one\nline two\nline three\n");
        if (t.start_shell(dir.string()) != 0)
            return false;
        std::string cmd = std::string("sh -c 'echo $$ >mivo.pid; exec ") + MIVO_BIN + " t.txt'";
        if (t.shell_type(cmd) != 0 || !t.wait_row(23, "\"t.txt\" 4 lines")) {
            ADD_FAILURE() << t.last_screen();
            return false;
        }
        pid = std::atoi(read_file((dir / "mivo.pid").string()).c_str());
        return pid > 0;
    }
    pid_t pid = 0;
};

TEST_F(SignalsE2e, StopAndContinueGiveTheScreenBackAndRedrawIt)
{
    Tmux t;
    ASSERT_TRUE(start_editor(t));
    const std::string editor = t.screen();
    ASSERT_EQ(kill(pid, SIGTSTP), 0);
    ASSERT_TRUE(t.wait_for("Stopped")) << t.last_screen();
    EXPECT_EQ(t.screen().find("line two"), std::string::npos) << "the editor's screen is left";
    ASSERT_EQ(t.shell_type("fg"), 0);
    ASSERT_TRUE(t.wait_row(1, "2:line two"));
    EXPECT_TRUE(t.wait_until([&](const std::string &s) { return s == editor; }, "the whole editor screen"));
    // The keys reach the editor again, in raw mode.
    ASSERT_TRUE(t.command("q"));
    ASSERT_TRUE(t.wait_exit());
    EXPECT_EQ(t.exit_status(), 0);
}

TEST_F(SignalsE2e, AHangupSavesTheTextAndTheNextStartSaysSo)
{
    Tmux t;
    ASSERT_TRUE(start_editor(t));
    ASSERT_TRUE(t.command("1d"));
    ASSERT_TRUE(t.wait_row(0, "1:line two"));
    ASSERT_EQ(kill(pid, SIGHUP), 0);
    ASSERT_TRUE(t.wait_for("\"t.txt\": saved to \"t.txt.mivo-save\"")) << t.last_screen();
    ASSERT_TRUE(t.wait_exit());
    EXPECT_EQ(t.exit_status(), 128 + SIGHUP);
    EXPECT_EQ(read_file((dir / "t.txt.mivo-save").string()), "line two\nline three\n");
    EXPECT_EQ(read_file((dir / "t.txt").string()), "line one\nline two\nline three\n");

    ASSERT_EQ(t.shell_run({MIVO_BIN, "t.txt"}), 0);
    EXPECT_TRUE(t.wait_row(23, "\"t.txt\" 4 lines, saved copy \"t.txt.mivo-save\" exists"));
}

}  // namespace

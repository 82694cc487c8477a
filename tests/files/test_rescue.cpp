// The emergency save: a hangup, a termination, a terminal that can no longer be
// read and the program-error exit write every file with unsaved changes (the
// current one and one left with its changes in the journal) to NAME.mivo-save,
// exactly as w would write it, never over the original or an earlier copy; a
// later start tells of the saved copy.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "files/edinf.h"
#include "files/fatal.h"
#include "files/readtext.h"
#include "files/startup.h"
#include "files_support.h"
#include "host/termdev.h"
#include "screen/editloop.h"
#include "store/lines.h"
#include "store/linestore.h"
#include "store/mem.h"
#include "support/fake_opener.h"
#include "support/harness.h"
#include "support/pty.h"

namespace {

// a.txt with CR LF line ends; b.txt in EUC (あ is A4 A2) with LF and no final line end.
const std::string A_TEXT = "a1\r\na2\r\na3\r\n";
const std::string B_TEXT = "b1\n\xa4\xa2\nb3";
// What w writes after line 2 of a.txt became "A2" and line 1 of b.txt was deleted.
const std::string A_SAVED = "a1\r\nA2\r\na3\r\n";
const std::string B_SAVED = "\xa4\xa2\nb3";
// The F1 (COMMAND) key as an xterm sends it.
const std::string F1 = "\x1bOP";

// In a child, in the directory of a.txt and b.txt: the start-up on "a.txt -E
// b.txt", line 2 of a.txt changed and the file left as the file loop leaves it
// (its change kept in the journal), then b.txt read. 0, or the step that failed.
int two_files_one_left()
{
    Keyfil = MIVO_SOURCE_DIR "/mivo.ini";
    const char *argv[] = {"mivo", "a.txt", "-E", "b.txt"};
    if (get_args(4, argv) != 0 || read_config() != 0)
        return 90;
    Edit_no = 0;
    set_edinf(0);
    if (set_text(0, 0) != 0)
        return 91;
    if (update_data(bf_getno(BF_FIRSTLINE, 1), "A2") != 0)
        return 92;
    Edinf[0]->modified = static_cast<std::uint8_t>(Modify_flag);
    Edit_no = 1;
    set_edinf(1);
    return set_text(1, 1) == 0 ? 0 : 93;
}

// Then the screen editor on b.txt; it should never come back.
int edit_b()
{
    int rc = two_files_one_left();
    if (rc != 0)
        return rc;
    set_tty(0);
    edit_loop(Ed_file, 1, 0, 1, 0);
    return 94;
}

// Starts edit_b on the files of dir in a pty child and deletes line 1 of b.txt
// there; false (after a failure) when that did not work.
bool b_changed_in_pty(pty::Child &c, const TempDir &dir)
{
    bool started = c.start([&] {
        if (chdir(dir.path().c_str()) != 0)
            _exit(89);
        term_set_device(nullptr);
        harness::fresh_state();
        _exit(edit_b());
    });
    // The yank's message tells that the deletion before it is made.
    if (!started || !c.wait_for("b.txt") || !c.type(F1 + "1d\r" + F1 + "y\r") || !c.wait_for("lines yanked")) {
        ADD_FAILURE() << c.output();
        return false;
    }
    return true;
}

TEST(Rescue, HangupAndTerminationSaveEveryChangedFile)
{
    for (int sig : {SIGHUP, SIGTERM}) {
        SCOPED_TRACE(sig == SIGHUP ? "SIGHUP" : "SIGTERM");
        TempDir dir;
        dir.write("a.txt", A_TEXT);
        dir.write("b.txt", B_TEXT);
        pty::Child c;
        ASSERT_TRUE(b_changed_in_pty(c, dir));
        ASSERT_EQ(c.signal(sig), 0);
        ASSERT_TRUE(c.wait_exit());
        ASSERT_TRUE(WIFSIGNALED(c.status())) << c.status() << c.output();
        EXPECT_EQ(WTERMSIG(c.status()), sig);
        EXPECT_EQ(read_file(dir.at("a.txt.mivo-save")), A_SAVED);
        EXPECT_EQ(read_file(dir.at("b.txt.mivo-save")), B_SAVED);
        EXPECT_EQ(read_file(dir.at("a.txt")), A_TEXT);
        EXPECT_EQ(read_file(dir.at("b.txt")), B_TEXT);
        // Named on the standard error stream once the terminal is back as it was.
        const std::string &out = c.output();
        std::size_t back = out.rfind("\x1b[?1049l");
        ASSERT_NE(back, std::string::npos);
        EXPECT_NE(out.find("\"b.txt\": saved to \"b.txt.mivo-save\"", back), std::string::npos) << out;
        EXPECT_NE(out.find("\"a.txt\": saved to \"a.txt.mivo-save\"", back), std::string::npos) << out;
        EXPECT_TRUE(pty::same_termios(c.before, c.after));
    }
}

TEST(Rescue, AClosedTerminalWindowSavesToo)
{
    TempDir dir;
    dir.write("a.txt", A_TEXT);
    dir.write("b.txt", B_TEXT);
    pty::Child c;
    ASSERT_TRUE(b_changed_in_pty(c, dir));
    c.hang_up();
    ASSERT_TRUE(c.wait_exit());
    EXPECT_FALSE(WIFEXITED(c.status()) && WEXITSTATUS(c.status()) == 0) << c.status();
    EXPECT_EQ(read_file(dir.at("a.txt.mivo-save")), A_SAVED);
    EXPECT_EQ(read_file(dir.at("b.txt.mivo-save")), B_SAVED);
    EXPECT_EQ(read_file(dir.at("b.txt")), B_TEXT);
}

// A run on a.txt and b.txt whose keys end before the user has quit: the end of
// the keys is a terminal that can no longer be read.
harness::Result lost_terminal_run(harness::Keys keys, std::map<std::string, std::string> more = {})
{
    harness::Run run;
    run.files = {{"a.txt", A_TEXT}, {"b.txt", B_TEXT}};
    run.files.insert(more.begin(), more.end());
    run.keys = std::move(keys);
    run.body = [] {
        static_cast<ScriptDevice &>(term_device()).on_end = nullptr;
        return edit_b();
    };
    return harness::run(run);
}

TEST(Rescue, ALostTerminalSavesEveryChangedFileAndNothingElse)
{
    harness::Result r = lost_terminal_run(harness::cmd("1d"));
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.files["a.txt.mivo-save"], A_SAVED);
    EXPECT_EQ(r.files["b.txt.mivo-save"], B_SAVED);
    EXPECT_EQ(r.files["a.txt"], A_TEXT);
    EXPECT_EQ(r.files["b.txt"], B_TEXT);
    EXPECT_EQ(r.err, "\"b.txt\": saved to \"b.txt.mivo-save\"\n\"a.txt\": saved to \"a.txt.mivo-save\"\n");

    // b.txt unchanged: only a.txt has something to save.
    r = lost_terminal_run({});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.files.count("b.txt.mivo-save"), 0u);
    EXPECT_EQ(r.files["a.txt.mivo-save"], A_SAVED);
}

TEST(Rescue, AnEarlierSavedCopyIsKept)
{
    harness::Result r = lost_terminal_run(harness::cmd("1d"), {{"b.txt.mivo-save", "older"}});
    EXPECT_EQ(r.files["b.txt.mivo-save"], "older");
    EXPECT_EQ(r.files["b.txt.mivo-save.1"], B_SAVED);
    EXPECT_NE(r.err.find("\"b.txt\": saved to \"b.txt.mivo-save.1\"\n"), std::string::npos) << r.err;
}

// A run that leaves a.txt with a change, changes b.txt on the terminal, and then
// ends the way `end` does (it never returns).
harness::Result changed_then(void (*end)())
{
    harness::Run run;
    run.files = {{"a.txt", A_TEXT}, {"b.txt", B_TEXT}};
    run.body = [end] {
        int rc = two_files_one_left();
        if (rc != 0)
            return rc;
        set_tty(0);
        if (delete_data(bf_getno(BF_FIRSTLINE, 0), 1) != 0)
            return 95;
        Total_lines--;
        end();
        return 94;
    };
    return harness::run(run);
}

TEST(Rescue, TheProgramErrorExitSaves)
{
    harness::Result r = changed_then([] { sig_progerr(); });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "\nedit: program error occurd. so exit.\n");
    EXPECT_EQ(r.files["a.txt.mivo-save"], A_SAVED);
    EXPECT_EQ(r.files["b.txt.mivo-save"], B_SAVED);
}

// Sanitizer builds stop at an allocation this size themselves.
#if !defined(__SANITIZE_ADDRESS__)
TEST(Rescue, RunningOutOfMemorySaves)
{
    harness::Result r = changed_then([] { getmem(SIZE_MAX - 1); });  // more than any system gives
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("\ncannot get the memory of ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("\"b.txt\": saved to \"b.txt.mivo-save\"\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.files["a.txt.mivo-save"], A_SAVED);
    EXPECT_EQ(r.files["b.txt.mivo-save"], B_SAVED);
}
#endif

TEST(Rescue, ADirectoryThatTakesNoFileSendsTheCopyHome)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run as another user, for whom the directory is closed";
    TempDir home;
    ASSERT_EQ(chown(home.path().c_str(), USER_A, GROUP_A), 0);
    harness::Run run;
    run.files = {{"t.txt", "x\ny\n"}};
    run.keys = harness::cmd("1d");
    run.body = [&home] {
        static_cast<ScriptDevice &>(term_device()).on_end = nullptr;
        setenv("HOME", home.path().c_str(), 1);
        if (harness::load_files({"t.txt"}) != 0)
            return 97;
        // The working directory stays root's: this user may not add a file beside t.txt.
        if (!become(USER_A, GROUP_A, {}))
            return 96;
        set_tty(0);
        edit_loop(Ed_file, 1, 0, 1, 0);
        return 94;
    };
    harness::Result r = harness::run(run);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.files.count("t.txt.mivo-save"), 0u);
    EXPECT_EQ(read_file(home.at("t.txt.mivo-save")), "y\n");
    EXPECT_EQ(r.err, "\"t.txt\": saved to \"" + home.at("t.txt.mivo-save") + "\"\n");
}

TEST(Rescue, FilesLeftByNAreSavedUnderTheirNamesOnDisk)
{
    // 日本.txt (UTF-8 on disk, as the user sees it) changed and left by n, b.txt
    // changed and left by new, the new file c.txt given b.txt's line and left for
    // 日本.txt again: all three saved, two of them from their journals.
    using harness::operator+;
    const std::string nihon_u8 = "\xe6\x97\xa5\xe6\x9c\xac.txt";
    harness::Run run;
    run.files = {{nihon_u8, A_TEXT}, {"b.txt", "b1\nb2\n"}};
    run.keys = harness::cmd("2,2d") + harness::cmd("n") + harness::cmd("1d") + harness::cmd("1,1y") +
               harness::cmd("new c.txt") + harness::cmd("p") + harness::cmd("n 1");
    run.body = [nihon_u8] {
        static_cast<ScriptDevice &>(term_device()).on_end = nullptr;
        return harness::program({nihon_u8, "b.txt"});
    };
    harness::Result r = harness::run(run);
    EXPECT_EQ(r.status, 1) << r.err << r.screen.dump();
    EXPECT_EQ(r.files[nihon_u8 + ".mivo-save"], "a1\r\na3\r\n") << r.err;
    EXPECT_EQ(r.files["b.txt.mivo-save"], "b2\n");
    EXPECT_EQ(r.files["c.txt.mivo-save"], "b2\n");
    EXPECT_EQ(r.files[nihon_u8], A_TEXT);
    EXPECT_EQ(r.files.count("c.txt"), 0u);
    EXPECT_NE(r.err.find("\"" + nihon_u8 + "\": saved to \"" + nihon_u8 + ".mivo-save\""), std::string::npos) << r.err;
}

TEST(Rescue, AFileChangedOnDiskSinceItWasLeftIsNotSavedAsAMix)
{
    // a.txt: line 2 deleted and left; then rewritten by another program, so that
    // its journal names lines it no longer has. b.txt is saved as usual.
    using harness::operator+;
    FakeOpener opener("printf 'X1\\nX2\\n' > \"$1\"; touch -d '2001-01-01 00:00' \"$1\"");
    harness::Run run;
    run.files = {{"a.txt", "a1\na2\na3\n"}, {"b.txt", "b1\nb2\n"}};
    run.keys = harness::cmd("2,2d") + harness::cmd("n") + harness::cmd("open a.txt") + harness::keys("x") +
               harness::cmd("1,1d");
    run.body = [] {
        static_cast<ScriptDevice &>(term_device()).on_end = nullptr;
        return harness::program({"a.txt", "b.txt"});
    };
    harness::Result r = harness::run(run);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.files["b.txt.mivo-save"], "b2\n");
    EXPECT_EQ(r.files.count("a.txt.mivo-save"), 0u);
    EXPECT_EQ(r.files["a.txt"], "X1\nX2\n");
    EXPECT_NE(r.err.find("\"a.txt\": modified by the other, cannot save"), std::string::npos) << r.err;
}

TEST(Rescue, ALaterStartTellsOfTheSavedCopy)
{
    harness::Run run;
    run.args = {"t.txt"};
    run.files = {{"t.txt", "x\n"}, {"t.txt.mivo-save", "y\n"}};
    harness::Result r = harness::run(run);
    EXPECT_TRUE(harness::rows(r.screen, 24, {"\"t.txt\" 2 lines, saved copy \"t.txt.mivo-save\" exists"}));

    run.files = {{"t.txt", "x\n"}};
    r = harness::run(run);
    EXPECT_TRUE(harness::rows(r.screen, 24, {"\"t.txt\" 2 lines"}));
}

}  // namespace

// The real terminal path on a pseudo-terminal: a child process takes it into raw
// mode on the alternate screen, and every way out puts it back as it was.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "files/fatal.h"
#include "host/term.h"
#include "host/termdev.h"
#include "store/mem.h"
#include "support/pty.h"

namespace {

// What one child run leaves for the parent to judge. Output, exit status and both termios
// snapshots are copied out of pty::Child, so a test can compare them after the child is gone.
struct PtyRun {
    std::string out;  // everything the child wrote to the terminal
    int status = 0;   // as waitpid gives it
    termios before{};
    termios after{};
};

// Runs body in a child whose controlling terminal is a new pseudo-terminal. When
// the output shows `marker`, `input` is typed.
PtyRun run_in_pty(const std::function<void()> &body, const std::string &marker = {}, const std::string &input = {})
{
    PtyRun run;
    pty::Child c;
    if (!c.start([&] {
            term_set_device(nullptr);
            body();
        })) {
        // ADD_FAILURE does not leave the function, so the caller goes on with an empty run, whose
        // status 0 reads as a normal exit with code 0.
        ADD_FAILURE() << "openpty failed";
        return run;
    }
    // An empty marker skips the wait. If the marker does not appear, nothing is typed, but the
    // child is still waited for below.
    if (!marker.empty() && c.wait_for(marker)) {
        EXPECT_TRUE(c.type(input));
    }
    if (!c.wait_exit())
        ADD_FAILURE() << "child did not end; output: " << c.output();
    run.out = c.output();
    run.status = c.status();
    run.before = c.before;
    run.after = c.after;
    return run;
}

const std::string Enter = "\x1b[?1049h";
const std::string Leave = "\x1b[?1049l";

// The terminal was taken and given back, in that order.
void expect_taken_and_restored(const PtyRun &run)
{
    EXPECT_TRUE(pty::same_termios(run.before, run.after));
    // The npos checks are needed beside the order check: npos is the largest size_t, so a missing
    // Leave would pass `in < out` by itself.
    std::size_t in = run.out.find(Enter), out = run.out.find(Leave);
    EXPECT_NE(in, std::string::npos) << run.out;
    EXPECT_NE(out, std::string::npos) << run.out;
    EXPECT_LT(in, out);
}

// In the child: enters full-screen mode and reports whether the terminal is raw.
void begin_and_check_raw()
{
    // Codes 98 and 99 mark a failed setup and differ from the codes the tests expect (0, 1 and 3).
    // _exit skips the exit handlers.
    if (term_begin() != 0)
        _exit(99);
    termios t{};
    tcgetattr(STDIN_FILENO, &t);
    // One leftover flag is enough to make this false. VMIN 1 lets a read return as soon as one
    // byte is there.
    bool raw = !(t.c_lflag & (ECHO | ICANON | ISIG | IEXTEN)) && !(t.c_iflag & (IXON | ICRNL | ISTRIP)) &&
               !(t.c_oflag & OPOST) && t.c_cc[VMIN] == 1;
    const char *msg = raw ? "RAW-OK" : "NOT-RAW";
    // Six bytes hold all of "RAW-OK" but cut the other text to "NOT-RA", which a search for
    // "RAW-OK" cannot match. A direct write leaves nothing in a stdio buffer.
    if (write(STDOUT_FILENO, msg, 6) != 6)
        _exit(98);
}

TEST(Pty, ExitRestoresTheTerminal)
{
    PtyRun run = run_in_pty([] {
        begin_and_check_raw();
        // The body does not call term_end, so the restoring has to happen during exit, and the
        // status must still be 1.
        std::exit(1);
    });
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), 1);
    EXPECT_NE(run.out.find("RAW-OK"), std::string::npos) << run.out;
    expect_taken_and_restored(run);
    // Raw mode really changed the settings, so the comparison above means something.
    EXPECT_TRUE(run.before.c_lflag & ICANON);
}

TEST(Pty, FatalSignalsRestoreTheTerminalAndStillEndTheProgram)
{
    for (int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT,
                    SIGSYS, SIGTRAP}) {
        PtyRun run = run_in_pty([sig] {
            begin_and_check_raw();
            raise(sig);
            // Reached only if the signal did not end the process; status 0 then fails the checks
            // in the parent.
            _exit(0);
        });
        expect_taken_and_restored(run);
#if !defined(__SANITIZE_ADDRESS__)
        ASSERT_TRUE(WIFSIGNALED(run.status)) << "signal " << sig;
        EXPECT_EQ(WTERMSIG(run.status), sig);
#else
        // AddressSanitizer may handle some of these signals itself and exit with its own code, so
        // only a clean exit is ruled out.
        EXPECT_FALSE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << "signal " << sig;
#endif
    }
}

TEST(Pty, DeferredHangupAndTerminationEndTheWaitForKeys)
{
    for (int sig : {SIGHUP, SIGTERM}) {
        PtyRun run = run_in_pty([sig] {
            begin_and_check_raw();
            term_defer_quit(1);
            raise(sig);  // noted, not yet acted on
            TermKey k;
            // Both must hold: the read gives up instead of blocking, and the signal it reports is
            // the one raised. The result is taken before term_end.
            bool ended = term_read_key(k) < 0 && term_quit_signal() == sig;
            term_end();
            std::exit(ended ? 3 : 4);
        });
        ASSERT_TRUE(WIFEXITED(run.status)) << run.status;
        EXPECT_EQ(WEXITSTATUS(run.status), 3) << "signal " << sig;
        expect_taken_and_restored(run);
    }
}

#if defined(MIVO_CHECKED)
TEST(Pty, ASanitizerStopRestoresTheTerminalBeforeItsReport)
{
    struct Case {
        const char *report;
        void (*fault)();
    } cases[] = {
        {"runtime error", [] {
             // volatile keeps the compiler from working out the sum, so the overflow happens at
             // run time.
             volatile int big = INT_MAX;
             volatile int sum = big + 1;  // stops the checked build (no recovery from undefined behaviour)
             (void)sum;
         }},
        {"AddressSanitizer", [] {
             std::vector<char> v(4);
             volatile char *p = v.data();
             // The block has offsets 0 to 3, so offset 16 lies outside it.
             p[16] = 1;
         }},
    };
    for (const Case &c : cases) {
        PtyRun run = run_in_pty([&c] {
            begin_and_check_raw();
            c.fault();
            std::exit(0);
        });
        EXPECT_FALSE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << c.report;
        expect_taken_and_restored(run);
        std::size_t report = run.out.find(c.report);
        ASSERT_NE(report, std::string::npos) << run.out;
        // The report must follow Leave, or it would vanish with the alternate screen. A missing
        // Leave fails here too, as nothing is greater than npos.
        EXPECT_GT(report, run.out.find(Leave));
    }
}
#endif

TEST(Pty, ErrorOutputWaitsUntilTheTerminalIsBack)
{
    PtyRun run = run_in_pty([] {
        begin_and_check_raw();
        std::fputs("late words\n", stderr);
        std::exit(1);
    });
    expect_taken_and_restored(run);
    std::size_t words = run.out.find("late words");
    ASSERT_NE(words, std::string::npos) << run.out;
    EXPECT_GT(words, run.out.find(Leave));
}

#if !defined(__SANITIZE_ADDRESS__)
TEST(Pty, MemoryExhaustionRestoresTheTerminal)
{
    PtyRun run = run_in_pty([] {
        begin_and_check_raw();
        // No allocation can be this large. The body has no exit of its own, so status 1 has to
        // come from getmem.
        getmem(SIZE_MAX / 2);
    });
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), 1);
    expect_taken_and_restored(run);
    std::size_t msg = run.out.find("cannot get the memory of");
    ASSERT_NE(msg, std::string::npos) << run.out;
    EXPECT_GT(msg, run.out.find(Leave));
}
#endif

TEST(Pty, ProgramErrorExitRestoresThenReports)
{
    PtyRun run = run_in_pty([] {
        set_tty(0);
        sig_progerr();
    });
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), 1);
    expect_taken_and_restored(run);
    // Matched byte for byte, spelling included: a change to the program's message must be made
    // here too.
    std::size_t msg = run.out.find("edit: program error occurd. so exit.");
    ASSERT_NE(msg, std::string::npos) << run.out;
    EXPECT_GT(msg, run.out.find(Leave));
}

TEST(Pty, AForkedChildLeavesTheTerminalAlone)
{
    PtyRun run = run_in_pty([] {
        begin_and_check_raw();
        pid_t p = fork();
        if (p == 0)
            std::exit(0);  // runs the exit handlers inherited from the editor
        // Waiting first makes sure the forked child's exit handlers have run before the settings
        // are read.
        waitpid(p, nullptr, 0);
        termios t{};
        tcgetattr(STDIN_FILENO, &t);
        // Both texts are 9 bytes long, to suit the fixed count in the write.
        const char *msg = (t.c_lflag & ICANON) ? "RESTORED!" : "STILL-RAW";
        if (write(STDOUT_FILENO, msg, 9) != 9)
            _exit(98);
        std::exit(0);
    });
    EXPECT_NE(run.out.find("STILL-RAW"), std::string::npos) << run.out;
    expect_taken_and_restored(run);
    // The first and the last Leave are the same one, so the forked child sent none.
    EXPECT_EQ(run.out.find(Leave), run.out.rfind(Leave));  // put back once
}

TEST(Pty, InterruptFromTheSignalAndFromCtrlC)
{
    PtyRun run = run_in_pty(
        [] {
            set_tty(0);
            raise(SIGINT);
            std::string r = Interrupt ? "SIGNAL-SET " : "SIGNAL-LOST ";
            // Cleared so that the raised SIGINT cannot be taken for the Ctrl-C still to come.
            Interrupt = 0;
            // Tells the parent to type; it waits for this marker before sending byte 3.
            if (write(STDOUT_FILENO, "READY", 5) != 5)
                _exit(98);
            int seen = 0;
            // At most 500 rounds of 10 ms, about 5 seconds, so a lost Ctrl-C ends as
            // "CTRL-C-MISSED" instead of a hang.
            for (int i = 0; i < 500 && !seen; ++i) {  // the parent types Ctrl-C
                seen = chk_interrupt();
                usleep(10000);
            }
            r += seen ? "CTRL-C-SEEN" : "CTRL-C-MISSED";
            if (write(STDOUT_FILENO, r.data(), r.size()) != static_cast<ssize_t>(r.size()))
                _exit(98);
            resave_tty(0);
            std::exit(0);
        },
        "READY", "\x03");
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    // One search covers both results, since the child joins them into a single string.
    EXPECT_NE(run.out.find("SIGNAL-SET CTRL-C-SEEN"), std::string::npos) << run.out;
    expect_taken_and_restored(run);
}

}  // namespace

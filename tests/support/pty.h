// A child process on a pseudo-terminal of its own, for tests of the real terminal
// path: its output is read as it comes, keys are typed into it, signals sent to
// it, and its exit (or stop) seen, with the terminal's settings before and after.
#pragma once
#include <gtest/gtest.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace pty {

using namespace std::chrono_literals;

class Child {
public:
    Child() = default;
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;
    // Kills and reaps a child still running.
    ~Child();

    // Runs body in a forked child whose controlling terminal is a new
    // pseudo-terminal (its standard streams too); the child ends with _exit(0)
    // when body returns. false when no terminal could be made.
    bool start(const std::function<void()> &body, int rows = 24, int cols = 80);
    // Reads output until text shows after the first `from` bytes of it; false at the limit.
    bool wait_for(std::string_view text, std::size_t from = 0, std::chrono::milliseconds limit = 10s);
    // Types bytes into the terminal.
    bool type(std::string_view bytes);
    // Sends sig to the child; 0 or -1.
    int signal(int sig);
    // Reads output until the child has ended and its output is drained; false
    // (after killing it) at the limit.
    bool wait_exit(std::chrono::milliseconds limit = 20s);
    // Closes the terminal's master side, as a terminal window that goes away does.
    void hang_up();

    // Everything the child wrote to the terminal so far.
    const std::string &output() const { return out_; }
    // The child's status as waitpid gives it (after wait_exit).
    int status() const { return status_; }
    pid_t pid() const { return pid_; }
    // The terminal's settings before the child started and after it ended.
    termios before{}, after{};

private:
    bool read_some(int timeout_ms);
    int master_ = -1, slave_ = -1;
    pid_t pid_ = -1;
    int status_ = 0;
    bool reaped_ = false;
    std::string out_;
};

// The settings are the same (the terminal was put back exactly).
::testing::AssertionResult same_termios(const termios &a, const termios &b);

}  // namespace pty

// The pseudo-terminal child: fork with login_tty, output read through poll, the
// exit reaped with the terminal's settings taken after it.
#include "support/pty.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <csignal>
#include <cstdio>

namespace pty {

Child::~Child()
{
    // The pid of a reaped child may already belong to another process, so only an unreaped one is
    // killed.
    if (pid_ > 0 && !reaped_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0)
        close(master_);
    if (slave_ >= 0)
        close(slave_);
}

bool Child::start(const std::function<void()> &body, int rows, int cols)
{
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0)
        return false;
    // Other programs the test process executes do not inherit the master, which would keep the
    // terminal alive after hang_up.
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    // Taken before the fork, so the child cannot have changed the settings yet.
    tcgetattr(slave_, &before);
    // Output still buffered here would be copied by fork and could be written twice.
    std::fflush(nullptr);
    pid_ = fork();
    if (pid_ < 0)
        return false;
    if (pid_ == 0) {
        rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);  // the signal cases leave no core files
        close(master_);
        login_tty(slave_);
        body();
        _exit(0);
    }
    return true;
}

bool Child::read_some(int timeout_ms)
{
    pollfd p{master_, POLLIN, 0};
    // The parent keeps its own slave open, so the master reports no hang-up when the child ends; a
    // quiet timeout shows that no output is left.
    if (master_ < 0 || poll(&p, 1, timeout_ms) <= 0)
        return false;
    char buf[4096];
    ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0)
        return false;
    out_.append(buf, static_cast<std::size_t>(n));
    return true;
}

bool Child::wait_for(std::string_view text, std::size_t from, std::chrono::milliseconds limit)
{
    auto end = std::chrono::steady_clock::now() + limit;
    // The search starts again at `from` after each read, so a text split between two reads is
    // still found, and one already there succeeds even with a zero limit.
    while (out_.find(text, from) == std::string::npos) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        read_some(50);
    }
    return true;
}

bool Child::type(std::string_view bytes)
{
    return master_ >= 0 && write(master_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

int Child::signal(int sig)
{
    return pid_ > 0 && !reaped_ ? kill(pid_, sig) : -1;
}

bool Child::wait_exit(std::chrono::milliseconds limit)
{
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        // Reading comes first, since a child blocked on a full terminal buffer could not end. Once
        // it is reaped, the loop goes on until 50 ms pass without output.
        if (read_some(50))
            continue;
        if (reaped_)
            break;  // gone, and its output drained
        reaped_ = waitpid(pid_, &status_, WNOHANG) == pid_;
    }
    if (!reaped_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status_, 0);
        reaped_ = true;
        return false;
    }
    if (slave_ >= 0)
        tcgetattr(slave_, &after);
    return true;
}

void Child::hang_up()
{
    if (master_ >= 0)
        close(master_);
    // With -1 here read_some and type return false, and the destructor does not close the
    // descriptor twice.
    master_ = -1;
}

::testing::AssertionResult same_termios(const termios &a, const termios &b)
{
    bool same = a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag;
    for (int i = 0; i < NCCS && same; ++i)
        same = a.c_cc[i] == b.c_cc[i];
    if (same)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "terminal settings differ: lflag " << std::hex << a.c_lflag << " / "
                                         << b.c_lflag << ", iflag " << a.c_iflag << " / " << b.c_iflag;
}

}  // namespace pty

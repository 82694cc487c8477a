// xdg-open run as a child: its own session, no terminal, bounded wait.
#include "host/open.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "host/fname.h"

// How long open_with_app waits for xdg-open to return.
static int Limit_ms = 2000;
// Openers left running after the time limit; reaped when they end.
static std::vector<pid_t> Running;

static void reap_running();
static long long now_ms();

int open_with_app(std::string_view name)
{
    reap_running();
    std::string sys = sys_name(name);
    pid_t pid = fork();
    if (pid < 0)
        return OPEN_FAILED;
    if (pid == 0) {
        // Off the editor's terminal: no input, no output on the screen, no way to
        // take the terminal over.
        setsid();
        int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
        }
        signal(SIGPIPE, SIG_DFL);
        const char *argv[] = {"xdg-open", sys.c_str(), nullptr};
        execvp(argv[0], const_cast<char *const *>(argv));
        _exit(127);
    }
    const long long until = now_ms() + Limit_ms;
    for (;;) {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            if (!WIFEXITED(status))
                return OPEN_FAILED;
            switch (WEXITSTATUS(status)) {
            case 0:
                return OPEN_STARTED;
            case 2:
                return OPEN_NOTFOUND;
            case 3:
                return OPEN_NOAPP;
            default:
                return OPEN_FAILED;
            }
        }
        if (r < 0 && errno != EINTR)
            return OPEN_FAILED;
        if (now_ms() >= until) {
            Running.push_back(pid);
            return OPEN_STARTED;
        }
        struct timespec pause = {0, 10 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
}

void open_set_limit(int ms)
{
    Limit_ms = ms;
}

// Collects the openers left running that have ended since.
static void reap_running()
{
    for (std::size_t i = 0; i < Running.size();) {
        int status = 0;
        if (waitpid(Running[i], &status, WNOHANG) != 0) {
            Running[i] = Running.back();
            Running.pop_back();
        } else {
            i++;
        }
    }
}

// Milliseconds of a steady clock.
static long long now_ms()
{
    struct timespec t {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

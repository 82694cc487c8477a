// Reading the system clipboard through an outside tool, run without a shell and
// never waited for longer than the time limit.
#include "host/clipboard.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/charset.h"

extern char **environ;

namespace {

// One clipboard tool: the variable that says its display is there, its program
// and arguments.
struct Clip_tool {
    const char *env;
    std::vector<const char *> argv;
};

const Clip_tool Tools[] = {
    {"WAYLAND_DISPLAY", {"wl-paste", "--no-newline"}},
    {"DISPLAY", {"xclip", "-selection", "clipboard", "-o"}},
    {"DISPLAY", {"xsel", "--clipboard", "--output"}},
    {"TMUX", {"tmux", "save-buffer", "-"}},
};

using Clock = std::chrono::steady_clock;

}  // namespace

static std::string find_in_path(const char *name);
static int spawn_tool(const std::vector<std::string> &argv, Clip_job &job);
static bool read_until(Clip_job &job, Clock::time_point end);
static int reap(Clip_job &job, Clock::time_point end);
static void kill_job(Clip_job &job);

std::vector<std::string> clip_command()
{
    for (const Clip_tool &t : Tools) {
        const char *v = std::getenv(t.env);
        if (v == nullptr || *v == '\0')
            continue;
        std::string path = find_in_path(t.argv[0]);
        if (path.empty())
            continue;
        std::vector<std::string> argv{path};
        argv.insert(argv.end(), t.argv.begin() + 1, t.argv.end());
        return argv;
    }
    return {};
}

int clip_start(Clip_job &job)
{
    job = Clip_job{};
    std::vector<std::string> argv = clip_command();
    if (argv.empty())
        return -1;
    return spawn_tool(argv, job);
}

int clip_finish(Clip_job &job, int limit_ms, std::string &text)
{
    text.clear();
    if (job.pid < 0)
        return -1;
    Clock::time_point end = Clock::now() + std::chrono::milliseconds(limit_ms);
    bool whole = read_until(job, end);
    int status = whole ? reap(job, end) : -1;
    if (job.pid >= 0)
        kill_job(job);
    if (job.fd >= 0)
        close(job.fd);
    job.fd = -1;
    if (status != 0) {
        job.out.clear();
        return -1;
    }
    locale_to_sjis(job.out, text, true);
    job.out.clear();
    return 0;
}

void clip_abandon(Clip_job &job)
{
    if (job.pid >= 0)
        kill_job(job);
    if (job.fd >= 0)
        close(job.fd);
    job = Clip_job{};
}

int clip_read(std::string &text)
{
    Clip_job job;
    if (clip_start(job) != 0) {
        text.clear();
        return -1;
    }
    return clip_finish(job, CLIP_TIME_LIMIT_MS, text);
}

// ---- Helpers ----

// The full path of an executable found in PATH, or "" when there is none.
static std::string find_in_path(const char *name)
{
    const char *path = std::getenv("PATH");
    std::string_view rest = path != nullptr ? path : "/usr/bin:/bin";
    while (true) {
        std::size_t colon = rest.find(':');
        std::string dir(rest.substr(0, colon));
        if (dir.empty())
            dir = ".";
        std::string full = dir + "/" + name;
        if (access(full.c_str(), X_OK) == 0)
            return full;
        if (colon == std::string_view::npos)
            return {};
        rest.remove_prefix(colon + 1);
    }
}

// Starts argv with its output on a pipe, its input and error stream on
// /dev/null, in a process group of its own, with the signals set back to their
// defaults; 0, or -1.
static int spawn_tool(const std::vector<std::string> &argv, Clip_job &job)
{
    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t fa;
    posix_spawnattr_t at;
    posix_spawn_file_actions_init(&fa);
    posix_spawnattr_init(&at);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, p[1], 1);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    // Handled signals go back to their defaults with exec anyway; ignored ones
    // (SIGPIPE here) would stay ignored without this.
    sigset_t none, dfl;
    sigemptyset(&none);
    sigemptyset(&dfl);
    for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD, SIGTSTP, SIGTTIN, SIGTTOU, SIGALRM})
        sigaddset(&dfl, sig);
    posix_spawnattr_setsigmask(&at, &none);
    posix_spawnattr_setsigdefault(&at, &dfl);
    posix_spawnattr_setpgroup(&at, 0);
    posix_spawnattr_setflags(&at, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, args[0], &fa, &at, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&at);
    close(p[1]);
    if (rc != 0) {
        close(p[0]);
        return -1;
    }
    job.pid = pid;
    job.fd = p[0];
    job.started = Clock::now();
    return 0;
}

// Reads the tool's output until it closes the pipe (true) or the time is up
// (false). Output beyond CLIP_TEXT_MAX is read and dropped.
static bool read_until(Clip_job &job, Clock::time_point end)
{
    char buf[65536];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left < 0)
            return false;
        pollfd pf{job.fd, POLLIN, 0};
        int r = poll(&pf, 1, static_cast<int>(left));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        ssize_t n = read(job.fd, buf, sizeof buf);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return n == 0;
        std::size_t room = CLIP_TEXT_MAX - std::min(job.out.size(), CLIP_TEXT_MAX);
        job.out.append(buf, std::min(static_cast<std::size_t>(n), room));
    }
}

// Waits for the tool to end until the time is up; its exit status (0 for
// success), or -1 when it is late or ended by a signal.
static int reap(Clip_job &job, Clock::time_point end)
{
    for (;;) {
        int status = 0;
        pid_t r = waitpid(job.pid, &status, WNOHANG);
        if (r == job.pid) {
            job.pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (r < 0 && errno != EINTR) {
            job.pid = -1;  // reaped elsewhere: its output is all there is
            return 0;
        }
        if (Clock::now() >= end)
            return -1;
        usleep(1000);
    }
}

// Kills the tool's process group and reaps the tool.
static void kill_job(Clip_job &job)
{
    kill(-job.pid, SIGKILL);
    int status;
    while (waitpid(job.pid, &status, 0) < 0 && errno == EINTR) {
    }
    job.pid = -1;
}

// Runs a terminal program under a pseudo-terminal (80 x 24, TERM=xterm-256color,
// UTF-8 locale) and plays a scenario of key steps into it, timing each step and
// counting the bytes the program writes, for benchmarks of whole editing sessions.
// A step is over when the program is blocked reading its terminal again with
// nothing left unread on either side (seen in /proc), or, where /proc can't tell,
// after a quiet time without output. Header-only, so that every bench program
// can include it without a library.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace pty_bench {

using Clock = std::chrono::steady_clock;

// How a program is started and how long its steps may take.
struct PtyOptions {
    int rows = 24;                              // window size given to the terminal
    int cols = 80;
    std::string cwd;                            // working directory, "" for the current one
    std::vector<std::string> env;               // extra NAME=VALUE entries
    std::chrono::milliseconds quiet{10};        // silence that ends a step when idleness can't be seen
    std::chrono::milliseconds limit{10000};     // most time one step, or the exit, may take
};

// What one step cost.
struct StepResult {
    size_t bytes = 0;           // bytes the program wrote during the step
    double seconds = 0;         // from sending the keys to the program's last byte
    bool marker_seen = false;   // the step's marker appeared in the output
    bool timed_out = false;     // the limit passed first
};

// What ends the wait after keys were sent, besides the program going idle.
enum class Wait {
    Marker,  // the marker has appeared in the output
    Output,  // the program has written something (keys that always redraw)
    Quiet,   // nothing: keys that may have no visible effect end after the quiet time
};

// One step of a scenario. With repeat 1 and a marker, the keys are sent once and
// the step waits for the marker; with repeat > 1 the keys are sent again after
// each time the program is done, until the marker has shown.
struct Step {
    std::string keys;     // bytes to send ("" to only wait, as for the first screen)
    std::string marker;   // text the output is to show
    int repeat = 1;       // most times to send the keys
    bool output = true;   // the keys always make the program write (Wait::Output)
};

// What a whole scenario cost.
struct ScenarioResult {
    double seconds = 0;              // wall time from start to exit
    std::vector<StepResult> steps;   // one per sending of keys (repeats each count)
    std::vector<size_t> step_of;     // index into the Step list of each result
    int exit_status = -1;            // status of the program, -1 if it had to be killed
    long peak_kb = -1;               // its peak resident memory (VmHWM) before it was asked to end, -1 if unknown
    std::string error;               // why the scenario failed, empty if it did not
};

class PtySession {
public:
    PtySession() = default;
    PtySession(const PtySession &) = delete;
    PtySession &operator=(const PtySession &) = delete;
    // Kills and reaps a program still running.
    ~PtySession() { stop(); }

    // Starts argv (searched in PATH) on a fresh terminal; 0, or -1.
    int start(const std::vector<std::string> &argv, const PtyOptions &opt = {});
    // Sends keys and reads the output until the program is done with them (seen
    // idle after what wait asks for); notes whether the marker appeared.
    StepResult step(std::string_view keys, std::string_view marker = {},
                    Wait wait = Wait::Output);
    // Sends keys as fast as the terminal takes them (a held key, a paste), reading
    // the output meanwhile, then waits until the marker has shown and the program
    // is idle. The step's time runs to its last byte.
    StepResult burst(std::string_view keys, std::string_view marker);
    // Sends keys that should end the program and waits for its exit; the exit
    // status (128 + signal if killed by one), or -1 after killing it at the limit.
    int finish(std::string_view keys);
    // Output of the last step.
    const std::string &output() const { return out_; }
    // Bytes the program wrote since it started.
    size_t total_bytes() const { return total_; }
    // Whether the program has not been seen to exit.
    bool running() const { return pid_ > 0; }
    // Peak resident memory of the program so far (VmHWM) in kB, -1 if unknown.
    long peak_kb() const;
    // Changes the time limit of the steps and the exit that follow.
    void set_limit(std::chrono::milliseconds limit) { opt_.limit = limit; }
    // The program's process id, -1 when it has ended.
    pid_t pid() const { return pid_; }
    // Gives the terminal a new size, which signals the program (SIGWINCH); 0, or
    // -1. A step with no keys then waits for its redraw.
    int resize(int rows, int cols);

private:
    enum class State { Busy, Idle, Unknown, Ended };
    int send(std::string_view keys);
    bool drain(long timeout_us, StepResult &r, std::string_view marker);
    State state() const;
    void reap(int status);
    void stop();

    PtyOptions opt_;
    pid_t pid_ = -1;
    int master_ = -1;         // our side of the terminal
    int slave_ = -1;          // the program's side, kept to see its unread input
    int status_ = -1;         // exit status once reaped
    std::string out_;
    size_t total_ = 0;
    Clock::time_point sent_;  // when the current step's keys went out
    Clock::time_point last_;  // when its last byte came
};

namespace detail {

inline double since(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// The environment of the program: this one's, with the terminal and locale set
// and no user configuration directory (mivo reads the mivo.ini beside it).
inline std::vector<std::string> program_env(const std::vector<std::string> &extra)
{
    std::vector<std::string> env;
    for (char **e = environ; e && *e; ++e) {
        std::string_view v(*e);
        if (v.starts_with("TERM=") || v.starts_with("LANG=") || v.starts_with("LC_") ||
            v.starts_with("LANGUAGE=") || v.starts_with("COLUMNS=") || v.starts_with("LINES=") ||
            v.starts_with("TMUX") || v.starts_with("XDG_CONFIG_HOME="))
            continue;
        env.emplace_back(v);
    }
    env.insert(env.end(), {"TERM=xterm-256color", "LANG=C.UTF-8", "LC_ALL=C.UTF-8"});
    if (std::none_of(extra.begin(), extra.end(), [](const std::string &v) { return v.starts_with("XDG_CONFIG_HOME="); }))
        env.emplace_back("XDG_CONFIG_HOME=/dev/null");  // names no directory
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

inline std::vector<char *> c_strings(std::vector<std::string> &v)
{
    std::vector<char *> p;
    for (auto &s : v)
        p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

// The first line of a small file (a /proc entry), read with plain system calls:
// the runner asks after every key, so this must cost little.
inline std::string read_small_file(const std::string &path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char buf[1024];
    ssize_t n = ::read(fd, buf, sizeof buf);
    ::close(fd);
    std::string_view s(buf, n > 0 ? static_cast<size_t>(n) : 0);
    return std::string(s.substr(0, s.find('\n')));
}

// Kernel wait points of a process blocked for input on a terminal: read,
// poll, select or epoll.
inline bool input_wait(std::string_view wchan)
{
    for (std::string_view w : {"wait_woken", "n_tty_read", "poll_schedule_timeout", "do_select",
                               "do_sys_poll", "core_sys_select", "ep_poll", "do_epoll_wait"})
        if (wchan.starts_with(w))
            return true;
    return false;
}

}  // namespace detail

inline int PtySession::start(const std::vector<std::string> &argv, const PtyOptions &opt)
{
    if (pid_ > 0 || argv.empty())
        return -1;
    opt_ = opt;
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(opt.rows);
    ws.ws_col = static_cast<unsigned short>(opt.cols);
    if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0)
        return -1;
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
    // Everything the child needs is built before fork: it only calls exec.
    auto env = detail::program_env(opt.env);
    auto args = argv;
    auto cenv = detail::c_strings(env);
    auto cargs = detail::c_strings(args);
    sent_ = last_ = Clock::now();
    pid_ = fork();
    if (pid_ == 0) {
        setsid();
        ioctl(slave_, TIOCSCTTY, 0);
        dup2(slave_, 0);
        dup2(slave_, 1);
        dup2(slave_, 2);
        if (!opt.cwd.empty() && chdir(opt.cwd.c_str()) != 0)
            _exit(126);
        execvpe(cargs[0], cargs.data(), cenv.data());
        _exit(127);
    }
    return pid_ > 0 ? 0 : -1;
}

inline int PtySession::resize(int rows, int cols)
{
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    return master_ >= 0 && ioctl(master_, TIOCSWINSZ, &ws) == 0 ? 0 : -1;
}

inline int PtySession::send(std::string_view keys)
{
    while (!keys.empty()) {
        ssize_t n = write(master_, keys.data(), keys.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return -1;
        keys.remove_prefix(static_cast<size_t>(n));
    }
    return 0;
}

// Waits up to timeout_us for output and reads what there is; false when nothing
// came. Notes the marker when it shows.
inline bool PtySession::drain(long timeout_us, StepResult &r, std::string_view marker)
{
    pollfd p{master_, POLLIN, 0};
    timespec t{timeout_us / 1000000, timeout_us % 1000000 * 1000};
    if (ppoll(&p, 1, &t, nullptr) <= 0 || !(p.revents & POLLIN))
        return false;
    char buf[65536];
    ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0)
        return false;
    size_t from = out_.size() > marker.size() ? out_.size() - marker.size() : 0;
    out_.append(buf, static_cast<size_t>(n));
    r.bytes += static_cast<size_t>(n);
    total_ += static_cast<size_t>(n);
    last_ = Clock::now();
    if (!marker.empty() && !r.marker_seen && out_.find(marker, from) != std::string::npos)
        r.marker_seen = true;
    return true;
}

// Whether the program is blocked waiting for input with none left unread and
// no output of it left for us to read.
inline PtySession::State PtySession::state() const
{
    std::string stat = detail::read_small_file("/proc/" + std::to_string(pid_) + "/stat");
    size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size())
        return State::Ended;
    char s = stat[close + 2];
    if (s == 'Z' || s == 'X')
        return State::Ended;
    std::string wchan = detail::read_small_file("/proc/" + std::to_string(pid_) + "/wchan");
    if (wchan.empty() || wchan == "0")
        return State::Unknown;
    int unread = 0, unsent = 0;
    if (ioctl(slave_, FIONREAD, &unread) != 0 || ioctl(master_, FIONREAD, &unsent) != 0)
        return State::Unknown;
    return s == 'S' && detail::input_wait(wchan) && unread == 0 && unsent == 0 ? State::Idle
                                                                               : State::Busy;
}

inline StepResult PtySession::step(std::string_view keys, std::string_view marker,
                                   Wait wait)
{
    StepResult r;
    out_.clear();
    sent_ = last_ = Clock::now();
    if (pid_ <= 0 || send(keys) != 0) {
        r.timed_out = true;
        return r;
    }
    auto deadline = sent_ + opt_.limit;
    for (;;) {
        // Everything there is read first; then the step ends as soon as the
        // program is seen idle, else a short wait for more.
        if (drain(0, r, marker))
            continue;
        auto now = Clock::now();
        if (now >= deadline) {
            r.timed_out = true;
            break;
        }
        State s = state();
        int status;
        if (s == State::Ended) {
            if (waitpid(pid_, &status, WNOHANG) == pid_)
                reap(status);
            break;
        }
        bool waiting = (wait == Wait::Marker && !r.marker_seen) || (wait == Wait::Output && r.bytes == 0);
        // Keys reach the program's side of the terminal a moment after they are
        // written, and it looks idle until they do: without output to wait for,
        // only the quiet time tells that it has taken them.
        bool quiet = now - last_ >= opt_.quiet;
        if (!waiting && ((s == State::Idle && (r.bytes > 0 || quiet)) || (s == State::Unknown && quiet)))
            break;
        drain(20, r, marker);
    }
    r.seconds = r.bytes ? detail::since(sent_, last_) : 0;
    return r;
}

inline StepResult PtySession::burst(std::string_view keys, std::string_view marker)
{
    StepResult r;
    out_.clear();
    sent_ = last_ = Clock::now();
    auto deadline = sent_ + opt_.limit;
    // Non-blocking for the burst, so that a full input queue never stops the reading.
    int flags = fcntl(master_, F_GETFL);
    fcntl(master_, F_SETFL, flags | O_NONBLOCK);
    r.timed_out = true;
    while (pid_ > 0 && Clock::now() < deadline) {
        pollfd p[1]{{master_, static_cast<short>(POLLIN | (keys.empty() ? 0 : POLLOUT)), 0}};
        if (poll(p, 1, 1) < 0 && errno != EINTR)
            break;
        if (p[0].revents & POLLIN)
            drain(0, r, marker);
        if (!keys.empty() && (p[0].revents & POLLOUT)) {
            ssize_t n = write(master_, keys.data(), std::min<size_t>(keys.size(), 1024));
            if (n > 0)
                keys.remove_prefix(static_cast<size_t>(n));
        }
        if (keys.empty() && r.marker_seen && !drain(0, r, marker) && state() == State::Idle) {
            r.timed_out = false;
            r.seconds = detail::since(sent_, last_);
            break;
        }
    }
    fcntl(master_, F_SETFL, flags);
    return r;
}

// The most memory the running process pid has had in RAM so far (VmHWM), in KiB;
// -1 when /proc cannot tell.
inline long peak_kib(pid_t pid)
{
    int fd = ::open(("/proc/" + std::to_string(pid) + "/status").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<size_t>(n));
    ::close(fd);
    size_t at = text.find("VmHWM:");
    return at == std::string::npos ? -1 : std::strtol(text.c_str() + at + 6, nullptr, 10);
}

inline long PtySession::peak_kb() const
{
    return pid_ > 0 ? peak_kib(pid_) : -1;
}

inline void PtySession::reap(int status)
{
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    pid_ = -1;
}

inline int PtySession::finish(std::string_view keys)
{
    StepResult r;
    out_.clear();
    if (pid_ > 0 && send(keys) == 0) {
        auto deadline = Clock::now() + opt_.limit;
        while (Clock::now() < deadline) {
            drain(5000, r, {});
            int status;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                reap(status);
                break;
            }
        }
    }
    if (pid_ > 0) {
        stop();
        return -1;
    }
    return status_;
}

inline void PtySession::stop()
{
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        int status;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
    for (int *fd : {&master_, &slave_})
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
}

// Processor time the running process pid has had so far, in seconds (from
// /proc/PID/schedstat, in nanoseconds); -1 when /proc cannot tell. On a loaded
// machine it tells a program's own work from the time it waited for the processor.
inline double cpu_seconds(pid_t pid)
{
    std::string s = detail::read_small_file("/proc/" + std::to_string(pid) + "/schedstat");
    return s.empty() ? -1 : std::strtod(s.c_str(), nullptr) / 1e9;
}

// Plays steps into argv from its start to quit_keys and its exit.
inline ScenarioResult run_scenario(const std::vector<std::string> &argv,
                                   const std::vector<Step> &steps, std::string_view quit_keys,
                                   const PtyOptions &opt = {})
{
    ScenarioResult res;
    PtySession s;
    auto t0 = Clock::now();
    if (s.start(argv, opt) != 0) {
        res.error = "cannot start " + (argv.empty() ? std::string("nothing") : argv[0]);
        return res;
    }
    for (size_t i = 0; i < steps.size() && res.error.empty(); ++i) {
        const Step &st = steps[i];
        for (int k = 0; k < st.repeat; ++k) {
            Wait w = st.repeat == 1 && !st.marker.empty() ? Wait::Marker
                     : st.output                          ? Wait::Output
                                                          : Wait::Quiet;
            StepResult r = s.step(st.keys, st.marker, w);
            res.steps.push_back(r);
            res.step_of.push_back(i);
            if (r.timed_out) {
                res.error = "step " + std::to_string(i) + " timed out";
                break;
            }
            if (st.marker.empty() || r.marker_seen)
                break;
        }
        if (res.error.empty() && !st.marker.empty() && !res.steps.back().marker_seen)
            res.error = "step " + std::to_string(i) + " never showed \"" + st.marker + "\"";
        if (res.error.empty() && !s.running())
            res.error = "the program ended at step " + std::to_string(i);
    }
    res.peak_kb = s.peak_kb();
    res.exit_status = s.finish(quit_keys);
    res.seconds = detail::since(t0, Clock::now());
    if (res.error.empty() && res.exit_status != 0)
        res.error = "exit status " + std::to_string(res.exit_status);
    return res;
}

}  // namespace pty_bench

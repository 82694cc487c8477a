// Terminal devices: the controlling terminal in raw mode with its restore on
// every way out, and the scripted terminal of the tests.
#include "host/termdev.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// A sanitizer runtime is linked in (gcc tells by a macro, clang by a feature).
#if defined(__SANITIZE_ADDRESS__)
#define MIVO_SANITIZER_RUNTIME 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define MIVO_SANITIZER_RUNTIME 1
#endif
#endif
#ifndef MIVO_SANITIZER_RUNTIME
#define MIVO_SANITIZER_RUNTIME 0
#endif
#if MIVO_SANITIZER_RUNTIME
#include <sanitizer/common_interface_defs.h>
#endif

// State of the real terminal, kept in plain statics so that a signal handler can
// put the terminal back with async-signal-safe calls alone.
static int Tty_in = -1;                      // descriptor keys are read from
static int Tty_out = -1;                     // descriptor the screen is written to
static int Tty_own = 0;                      // 1 when Tty_in was opened here (/dev/tty)
static struct termios Tty_saved;             // the settings found at open
static volatile std::sig_atomic_t Tty_raw;   // 1 while the terminal is in raw mode
static pid_t Tty_pid;                        // the process that may restore it
static int Err_saved = -1;                   // the real standard error while it is held back
static int Err_held = -1;                    // file that holds standard error meanwhile
static volatile std::sig_atomic_t Tty_resized = 1;  // the window size must be asked again
static volatile std::sig_atomic_t Tty_winch = 0;    // the window changed size since resized() asked
static int Tty_rows = 0;                     // the window's rows as last asked
static int Tty_cols = 0;                     // the window's columns as last asked
static int Wake_pipe[2] = {-1, -1};          // a signal handler writes here to end a key wait
static struct termios Tty_raw_mode;          // the raw settings, put back after a stop
static volatile std::sig_atomic_t Tty_stopped;  // 1 while the terminal is given back for a stop
static volatile std::sig_atomic_t Resumed;   // 1 when the screen must be drawn anew after a stop
static volatile std::sig_atomic_t Quit_sig;  // SIGHUP or SIGTERM received while they are deferred
static volatile std::sig_atomic_t Defer_quit;  // 1: SIGHUP and SIGTERM end the run through the program

// Leaves the alternate screen with normal video, no scroll region and a visible cursor.
static const char Leave_seq[] = "\x1b[0m\x1b[r\x1b[?25h\x1b[?1049l";
// Enters the alternate screen and clears it.
static const char Enter_seq[] = "\x1b[?1049h\x1b[0m\x1b[H\x1b[2J";

static std::unique_ptr<TermDevice> Device;  // the device in use
static int Device_open = 0;                 // 1 while Device is open

static int write_all(int fd, const char *p, std::size_t n);
static int drop_tty();
static void ask_size();
static int wait_input();
static void open_wake_pipe();
static void hold_stderr();
static void release_stderr();
static void fatal_signal(int sig);
static void quit_signal(int sig);
static void suspend_signal(int sig);
static void continue_signal(int sig);
static void resume_terminal();
static void set_handler(int sig, void (*fn)(int), int flags);
static void install_fatal_handlers();
static void close_at_exit();

// ---- The controlling terminal ----

int TtyDevice::open()
{
    int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) {
        Tty_in = Tty_out = fd;
        Tty_own = 1;
    } else if (isatty(STDIN_FILENO)) {
        Tty_in = STDIN_FILENO;
        Tty_out = isatty(STDOUT_FILENO) ? STDOUT_FILENO : STDIN_FILENO;
        Tty_own = 0;
    } else {
        return -1;
    }
    if (tcgetattr(Tty_in, &Tty_saved) != 0)
        return drop_tty();
    struct termios raw = Tty_saved;
    raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
    raw.c_oflag &= ~OPOST;
    raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    Tty_pid = getpid();
    Tty_raw_mode = raw;
    // TCSAFLUSH also drops keys typed before the editor took the terminal.
    if (tcsetattr(Tty_in, TCSAFLUSH, &raw) != 0)
        return drop_tty();
    Tty_raw = 1;
    hold_stderr();
    open_wake_pipe();
    return write_all(Tty_out, Enter_seq, sizeof Enter_seq - 1);
}

void TtyDevice::close()
{
    if (!Tty_raw || getpid() != Tty_pid)
        return;
    term_restore_from_signal();
    if (Tty_own)
        ::close(Tty_in);
    Tty_in = Tty_out = -1;
}

int TtyDevice::read(unsigned char *buf, int size, int timeout_ms)
{
    for (;;) {
        if (Quit_sig)
            return -1;  // a hangup or termination ends the run as a lost terminal does
        if (timeout_ms < 0) {  // waiting without limit, until a key or a wake-up
            int r = wait_input();
            if (r <= 0)
                return Quit_sig ? -1 : r;
        } else {
            struct pollfd p{Tty_in, POLLIN, 0};
            int r = poll(&p, 1, timeout_ms);
            if (r < 0 && errno == EINTR)
                continue;  // a signal is no key: wait on (a wake-up waits for the next untimed read)
            if (r < 0)
                return -1;
            if (r == 0)
                return 0;
        }
        ssize_t n = ::read(Tty_in, buf, static_cast<std::size_t>(size));
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        return n > 0 ? static_cast<int>(n) : -1;  // 0: the terminal hung up
    }
}

int TtyDevice::write(std::string_view bytes)
{
    return write_all(Tty_out, bytes.data(), bytes.size());
}

int TtyDevice::rows()
{
    ask_size();
    return Tty_rows;
}

int TtyDevice::cols()
{
    ask_size();
    return Tty_cols;
}

int TtyDevice::resized()
{
    if (!Tty_winch)
        return 0;
    Tty_winch = 0;
    return 1;
}

// ---- The scripted terminal ----

ScriptDevice::ScriptDevice(std::vector<std::string> script, bool keep_output)
    : script_(std::move(script)), keep_(keep_output)
{
}

int ScriptDevice::open()
{
    open_ = 1;
    return 0;
}

void ScriptDevice::close()
{
    open_ = 0;
}

// Script entries that resize the window start with bytes no terminal sends.
static const char Resize_mark[] = "\xff\xfe" "resize ";

std::string ScriptDevice::resize_to(int rows, int cols)
{
    return Resize_mark + std::to_string(rows) + ' ' + std::to_string(cols);
}

int ScriptDevice::resized()
{
    int r = resized_;
    resized_ = 0;
    return r;
}

int ScriptDevice::read(unsigned char *buf, int size, int timeout_ms)
{
    while (entry_ < script_.size() && script_[entry_].empty())
        ++entry_;
    if (entry_ < script_.size() && script_[entry_].starts_with(Resize_mark)) {
        // The window changes size while the program waits for a key: the wait ends.
        if (timeout_ms >= 0)
            return 0;
        std::sscanf(script_[entry_].c_str() + sizeof Resize_mark - 1, "%d %d", &rows_, &cols_);
        resized_ = 1;
        ++entry_;
        pos_ = 0;
        return 0;
    }
    if (entry_ >= script_.size()) {
        if (timeout_ms >= 0)
            return 0;
        if (on_end) {
            auto f = std::move(on_end);
            on_end = nullptr;
            f();
        }
        return -1;
    }
    if (pos_ == 0 && (timeout_ms > 0 || (timeout_ms == 0 && entry_ > 0)))
        return 0;  // the pause between two bursts
    const std::string &e = script_[entry_];
    std::size_t n = std::min(e.size() - pos_, static_cast<std::size_t>(size));
    std::memcpy(buf, e.data() + pos_, n);
    pos_ += n;
    if (pos_ == e.size()) {
        ++entry_;
        pos_ = 0;
    }
    return static_cast<int>(n);
}

int ScriptDevice::write(std::string_view bytes)
{
    ++writes_;
    if (keep_)
        out_.append(bytes);
    return 0;
}

// ---- The device in use ----

void term_set_device(std::unique_ptr<TermDevice> dev)
{
    if (Device && Device_open)
        Device->close();
    Device_open = 0;
    Device = std::move(dev);
}

TermDevice &term_device()
{
    if (!Device)
        Device = std::make_unique<TtyDevice>();
    return *Device;
}

int term_open()
{
    if (Device_open)
        return 0;
    static bool arranged = false;
    if (!arranged) {
        arranged = true;
        std::atexit(close_at_exit);
        install_fatal_handlers();
    }
    if (term_device().open() != 0) {
        term_device().close();
        return -1;
    }
    Device_open = 1;
    return 0;
}

void term_close()
{
    if (!Device_open)
        return;
    Device_open = 0;
    term_device().close();
}

int term_is_open()
{
    return Device_open;
}

void term_defer_quit(int on)
{
    Defer_quit = on ? 1 : 0;
}

int term_quit_signal()
{
    return Quit_sig;
}

int term_take_resumed()
{
    if (!Resumed)
        return 0;
    Resumed = 0;
    return 1;
}

void term_restore_from_signal()
{
    if (!Tty_raw || getpid() != Tty_pid)
        return;
    Tty_raw = 0;
    write_all(Tty_out, Leave_seq, sizeof Leave_seq - 1);
    tcsetattr(Tty_in, TCSADRAIN, &Tty_saved);
    release_stderr();
}

// ---- Helpers ----

// Writes every byte, going on after partial writes and signals; 0 or -1.
static int write_all(int fd, const char *p, std::size_t n)
{
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return -1;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return 0;
}

// Asks the window's size once, and again after each SIGWINCH, not on every
// screen sent.
static void ask_size()
{
    if (!Tty_resized)
        return;
    Tty_resized = 0;
    struct winsize ws{};
    bool ok = Tty_out >= 0 && ioctl(Tty_out, TIOCGWINSZ, &ws) == 0;
    Tty_rows = ok ? ws.ws_row : 0;
    Tty_cols = ok ? ws.ws_col : 0;
}

// Waits until the terminal has input (1) or a signal handler woke the wait (0);
// -1 on failure.
static int wait_input()
{
    for (;;) {
        struct pollfd p[2] = {{Tty_in, POLLIN, 0}, {Wake_pipe[0], POLLIN, 0}};
        int r = poll(p, Wake_pipe[0] >= 0 ? 2 : 1, -1);
        if (r < 0 && errno == EINTR)
            continue;  // a signal that woke nobody (the interrupt flag) is no key
        if (r < 0)
            return -1;
        if (Wake_pipe[0] >= 0 && (p[1].revents & POLLIN)) {
            char b[64];
            while (::read(Wake_pipe[0], b, sizeof b) > 0) {
            }
            return 0;
        }
        if (p[0].revents & (POLLIN | POLLHUP | POLLERR))
            return 1;
    }
}

// The pipe that lets a signal handler end a key wait: both ends never block.
static void open_wake_pipe()
{
    if (Wake_pipe[0] >= 0)
        return;
    if (pipe2(Wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        Wake_pipe[0] = Wake_pipe[1] = -1;
}

// Gives up a terminal that could not be set up; -1.
static int drop_tty()
{
    if (Tty_own)
        ::close(Tty_in);
    Tty_in = Tty_out = -1;
    return -1;
}

// While the screen is in use, what is written to a terminal standard error stream
// goes to a hidden file instead and is shown after the terminal is put back.
static void hold_stderr()
{
    if (!isatty(STDERR_FILENO))
        return;
    const char *dir = std::getenv("TMPDIR");
    std::string path = std::string(dir && *dir ? dir : "/tmp") + "/mivo-errXXXXXX";
    int fd = mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0)
        return;
    unlink(path.c_str());
    Err_saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (Err_saved < 0 || dup2(fd, STDERR_FILENO) < 0) {
        ::close(fd);
        if (Err_saved >= 0)
            ::close(Err_saved);
        Err_saved = -1;
        return;
    }
    Err_held = fd;
}

// Puts standard error back and shows what was held; async-signal-safe.
static void release_stderr()
{
    if (Err_held < 0)
        return;
    dup2(Err_saved, STDERR_FILENO);
    ::close(Err_saved);
    Err_saved = -1;
    char buf[4096];
    ssize_t n;
    lseek(Err_held, 0, SEEK_SET);
    while ((n = ::read(Err_held, buf, sizeof buf)) > 0)
        write_all(STDERR_FILENO, buf, static_cast<std::size_t>(n));
    ::close(Err_held);
    Err_held = -1;
}

// A signal that ends the program: put the terminal back, then end as the signal would.
static void fatal_signal(int sig)
{
    int saved = errno;
    term_restore_from_signal();
    signal(sig, SIG_DFL);
    raise(sig);
    errno = saved;
}

// SIGHUP or SIGTERM: while deferred, noted for the program, which saves what is
// unsaved and then ends by the signal; further ones are ignored meanwhile.
static void quit_signal(int sig)
{
    if (!Defer_quit) {
        fatal_signal(sig);
        return;
    }
    if (Quit_sig == 0)
        Quit_sig = sig;
    term_wake_from_signal();
}

// SIGTSTP: gives the terminal back as it was and stops; SIGCONT takes it again.
static void suspend_signal(int)
{
    int saved = errno;
    if (Tty_raw && getpid() == Tty_pid) {
        Tty_raw = 0;
        Tty_stopped = 1;
        write_all(Tty_out, Leave_seq, sizeof Leave_seq - 1);
        tcsetattr(Tty_in, TCSADRAIN, &Tty_saved);
    }
    signal(SIGTSTP, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(SIGTSTP);
    // Continued (or never stopped: an orphaned process group ignores the stop).
    set_handler(SIGTSTP, suspend_signal, SA_RESTART);
    resume_terminal();
    errno = saved;
}

static void continue_signal(int)
{
    int saved = errno;
    resume_terminal();
    errno = saved;
}

// Takes the terminal back after a stop: raw mode again (a shell may have changed
// the settings meanwhile), the alternate screen when it had been left, and the
// screen drawn anew before the next key.
static void resume_terminal()
{
    if (getpid() != Tty_pid || (!Tty_stopped && !Tty_raw))
        return;
    tcsetattr(Tty_in, TCSADRAIN, &Tty_raw_mode);
    if (Tty_stopped) {
        Tty_stopped = 0;
        Tty_raw = 1;
        write_all(Tty_out, Enter_seq, sizeof Enter_seq - 1);
    }
    Resumed = 1;
    term_wake_from_signal();
}

static void window_resized(int)
{
    Tty_resized = 1;
    Tty_winch = 1;
    term_wake_from_signal();
}

void term_wake_from_signal()
{
    int saved = errno;
    if (Wake_pipe[1] >= 0) {
        char b = 1;
        [[maybe_unused]] ssize_t n = ::write(Wake_pipe[1], &b, 1);  // a full pipe already wakes
    }
    errno = saved;
}

// Installs fn for sig, unless whoever started the program ignores sig (nohup).
static void set_handler(int sig, void (*fn)(int), int flags)
{
    struct sigaction old{};
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
        return;
    struct sigaction sa{};
    sa.sa_handler = fn;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = flags;
    sigaction(sig, &sa, nullptr);
}

static void install_fatal_handlers()
{
    struct sigaction winch{};
    winch.sa_handler = window_resized;
    sigemptyset(&winch.sa_mask);
    winch.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &winch, nullptr);
    Tty_resized = 1;
    // Every signal that would end the program puts the terminal back first.
    static const int sigs[] = {SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGSEGV, SIGBUS,
                               SIGFPE,  SIGILL,  SIGABRT, SIGSYS,  SIGTRAP};
    for (int s : sigs)
        set_handler(s, fatal_signal, SA_RESETHAND);
    set_handler(SIGHUP, quit_signal, SA_RESTART);
    set_handler(SIGTERM, quit_signal, SA_RESTART);
    set_handler(SIGTSTP, suspend_signal, SA_RESTART);
    set_handler(SIGCONT, continue_signal, SA_RESTART);
#if MIVO_SANITIZER_RUNTIME
    // A sanitizer report ends the program without exit handlers.
    __sanitizer_set_death_callback(term_restore_from_signal);
#endif
}

#if defined(MIVO_CHECKED)
// The undefined-behaviour checker of a checked build may have a runtime of its own
// that does not call the death callback: it ends the program by SIGABRT instead,
// whose handler puts the terminal back before the held report is shown.
extern "C" const char *__ubsan_default_options()
{
    return "abort_on_error=1";
}
#endif

static void close_at_exit()
{
    term_close();
}

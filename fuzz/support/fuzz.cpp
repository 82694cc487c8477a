// Support of the fuzz targets: scratch files, the start state of a run, the quiet
// terminal and the screen, the line store's contents and checks.
#include "support/fuzz.h"
#include "support/harness.h"

#include <sanitizer/common_interface_defs.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "command/interp.h"
#include "command/params.h"
#include "command/pastebuf.h"
#include "files/config.h"
#include "files/edinf.h"
#include "files/fatal.h"
#include "files/readtext.h"
#include "files/startup.h"
#include "host/charset.h"
#include "host/termdev.h"
#include "screen/console.h"
#include "screen/editline.h"
#include "screen/editloop.h"
#include "screen/keydef.h"
#include "screen/message.h"
#include "screen/render.h"
#include "search/engine.h"
#include "store/linestore.h"

namespace fs = std::filesystem;

namespace fuzz {

namespace {

// A terminal that shows nothing and on which the keys of type_keys are waiting.
// Once they are read it has no key pending when asked without waiting, and
// answers a wait for a key with Enter (which accepts a prompt and declines a
// question). Waits that Enter did not end (a question taking only y/n/q, a list
// that asks again) get Enter, q, n or Escape in a fixed pseudo-random order, which
// no loop of prompts can keep in step with, so that no input can hold a run.
class QuietDevice : public TermDevice {
public:
    int open() override { return 0; }
    void close() override {}
    int read(unsigned char *buf, int size, int timeout_ms) override
    {
        if (size < 1)
            return 0;
        if (!typed_.empty()) {
            std::size_t n = std::min(typed_.size(), static_cast<std::size_t>(size));
            std::copy_n(typed_.begin(), n, buf);
            typed_.erase(0, n);
            waits_ = 0;
            mix_ = 1;
            return static_cast<int>(n);
        }
        if (timeout_ms >= 0)
            return 0;
        static constexpr char Answers[] = {'\r', 'q', 'n', '\x1b'};
        buf[0] = waits_ == 0 ? '\r' : Answers[(mix_ >> 16) % 4];
        ++waits_;
        mix_ = mix_ * 1103515245u + 12345u;
        return 1;
    }
    int write(std::string_view) override { return 0; }
    int rows() override { return 25; }
    std::string typed_;  // keys typed ahead, not read yet
    int waits_ = 0;      // waits answered since the last typed key was read
    unsigned mix_ = 1;   // the pseudo-random order of the later answers
};

QuietDevice *Quiet = nullptr;

// The handlers of every signal as the sanitizers and the fuzzer set them up; the
// program's own handlers (terminal restore, interrupt, emergency save) would
// hide their reports and stop the fuzzer's timer.
std::array<struct sigaction, NSIG> Saved_actions;
bool Actions_saved = false;

void save_actions()
{
    if (Actions_saved)
        return;
    for (int s = 1; s < NSIG; ++s)
        sigaction(s, nullptr, &Saved_actions.at(static_cast<std::size_t>(s)));
    Actions_saved = true;
}

void restore_actions()
{
    for (int s = 1; s < NSIG; ++s)
        if (s != SIGKILL && s != SIGSTOP)
            sigaction(s, &Saved_actions.at(static_cast<std::size_t>(s)), nullptr);
}

// Removes dir once this process has ended, however it ends (a crash, the fuzzer's
// exit, a timeout), from a child that waits for the end of a pipe only this process
// holds. The child stays outside the mount namespace a target may enter, where the
// folder holding dir is read-only.
void remove_at_end(const std::string &dir)
{
    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0)
        return;
    pid_t pid = fork();
    if (pid == 0) {
        close(p[1]);
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
            signal(sig, SIG_IGN);  // a stop of the whole group must not skip the removal
        char c;
        while (read(p[0], &c, 1) != 0 && errno == EINTR) {
        }
        const char *argv[] = {"rm", "-rf", "--", dir.c_str(), nullptr};
        execv("/bin/rm", const_cast<char *const *>(argv));
        _exit(1);
    }
    close(p[0]);  // the write end stays open in this process until it ends
}

}  // namespace

std::vector<std::string_view> split(std::string_view s, char sep, std::size_t n)
{
    std::vector<std::string_view> parts;
    while (parts.size() + 1 < n) {
        std::size_t at = s.find(sep);
        if (at == std::string_view::npos)
            break;
        parts.push_back(s.substr(0, at));
        s.remove_prefix(at + 1);
    }
    parts.push_back(s);
    return parts;
}

const std::string &scratch()
{
    static std::string dir;
    if (dir.empty()) {
        // In memory where the system has a tmpfs: the writes sync their files.
        const char *tmp = std::getenv("TMPDIR");
        std::string base = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
        if (access("/dev/shm", W_OK) == 0)
            base = "/dev/shm";
        std::string tmpl = base + "/mivo-fuzz-XXXXXX";
        if (mkdtemp(tmpl.data()) == nullptr)
            fail("cannot make a scratch directory in %s", tmpl.c_str());
        dir = fs::absolute(tmpl).string();
        remove_at_end(dir);
    }
    return dir;
}

void clear_scratch()
{
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(scratch(), ec))
        fs::remove_all(e.path(), ec);
}

void write_file(const std::string &path, std::string_view text)
{
    std::string p = !path.empty() && path[0] == '/' ? path : scratch() + '/' + path;
    std::error_code ec;
    fs::create_directories(fs::path(p).parent_path(), ec);
    std::FILE *f = std::fopen(p.c_str(), "wb");
    if (f == nullptr || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0)
        fail("cannot write %s", p.c_str());
}

void reset_run()
{
    save_actions();
    static bool device_set = false;
    if (!device_set) {
        auto dev = std::make_unique<QuietDevice>();
        Quiet = dev.get();
        term_set_device(std::move(dev));
        device_set = true;
    }
    Quiet->typed_.clear();
    harness::fresh_state();  // what every run of the program starts from
    term_force_utf8(1);
}

int load_file(const std::string &name, int code)
{
    int n = add_edinf(name, code, 0, 0);
    if (n < 0)
        return -1;
    Edit_no = n;
    set_edinf(n);
    return set_text(n, 0);
}

void open_screen()
{
    set_tty(0);
    restore_actions();
    Is_open_window = 1;
    scr_init(Ed_file != nullptr ? Ed_file : "", 1, 0, 1);
    reset_edit_line();
    load_edit_line();
}

void type_keys(std::string_view bytes)
{
    if (Quiet != nullptr)
        Quiet->typed_.append(bytes);
}

std::vector<std::string> store_lines()
{
    std::vector<std::string> lines;
    std::array<char, BF_LINEMAX + 1> buf;
    for (std::int32_t id = bf_head; id >= 0;) {
        std::int32_t len = 0;
        std::int32_t next = bf_seqget(0, id, buf, len);
        if (len < 0)
            fail("line %d of the store cannot be read", id);
        lines.emplace_back(buf.data(), static_cast<std::size_t>(len));
        id = next;
    }
    return lines;
}

void check_store()
{
    std::string why;
    if (bf_check(&why) != 0)
        fail("line store: %s", why.c_str());
}

bool twice()
{
    static const bool on = std::getenv("MIVO_FUZZ_TWICE") != nullptr;
    return on;
}

void fail(const char *format, ...)
{
    std::array<char, 512> msg;
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(msg.data(), msg.size(), format, ap);
    va_end(ap);
    // Through the sanitizers' report stream, which stays open when the fuzzer
    // closes the program's standard error (-close_fd_mask).
    __sanitizer_report_error_summary((std::string("mivo fuzz: ") + msg.data()).c_str());
    std::abort();
}

}  // namespace fuzz

// A smaller quarantine than the default 256 MB: freed blocks are still held long
// enough to catch a use after free within an input, and the targets, which make and
// free their stores anew for every input, do not wait on fresh pages.
extern "C" const char *__asan_default_options() { return "quarantine_size_mb=16"; }

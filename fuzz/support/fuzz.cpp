// Support of the fuzz targets: scratch files, the start state of a run, the quiet
// terminal and the screen, the line store's contents and checks.
#include "support/fuzz.h"

#include <sanitizer/common_interface_defs.h>
#include <signal.h>
#include <unistd.h>

#include <array>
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

// A terminal that shows nothing, has no key waiting when asked without waiting,
// and answers every wait for a key with Enter (which accepts a prompt and
// declines a question), so that no input can hold a run.
class QuietDevice : public TermDevice {
public:
    int open() override { return 0; }
    void close() override {}
    int read(unsigned char *buf, int size, int timeout_ms) override
    {
        if (timeout_ms >= 0 || size < 1)
            return 0;
        buf[0] = '\r';
        return 1;
    }
    int write(std::string_view) override { return 0; }
    int rows() override { return 25; }
};

// The signals whose handlers the sanitizers and the fuzzer set up; the program's
// own handlers (terminal restore, interrupt) would hide their reports.
constexpr std::array<int, 12> Kept_signals = {SIGINT,  SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS,
                                              SIGFPE,  SIGILL,  SIGABRT, SIGSYS, SIGTRAP, SIGUSR1};
std::array<struct sigaction, Kept_signals.size()> Saved_actions;
bool Actions_saved = false;

void save_actions()
{
    if (Actions_saved)
        return;
    for (std::size_t i = 0; i < Kept_signals.size(); ++i)
        sigaction(Kept_signals[i], nullptr, &Saved_actions[i]);
    Actions_saved = true;
}

void restore_actions()
{
    for (std::size_t i = 0; i < Kept_signals.size(); ++i)
        sigaction(Kept_signals[i], &Saved_actions[i], nullptr);
}

void remove_scratch()
{
    std::error_code ec;
    fs::remove_all(scratch(), ec);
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
        std::atexit(remove_scratch);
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
        term_set_device(std::make_unique<QuietDevice>());
        device_set = true;
    }
    resave_tty(1);
    end_run();  // the line store, the file table, the marks
    buff_init(0);
    console_reset();
    message_reset();
    render_reset();
    reset_config();
    reset_keytbl();
    set_keytbl_data();
    term_force_utf8(1);
    Edit_no = Edit_prev = -1;
    Total_lines = 0;
    Tab_len = Tab_len0 = 8;
    Num_disp = 1;
    DATA_POS = 8;
    Colm_size = COLS - 8;
    Write_inhibit = Modify_flag = 0;
    Pad_data = 0;
    Scr_size = LINES - 1;
    scrol_all();
    Ins_mode = 0;
    Bell = 1;
    Interrupt = 0;
    reset_edit_line();
    Type_cnt = 0;
    Edit_mode = 0;
    Fresh_row = 0;
    cmd_clear();
    Cmd.last[0] = '\0';
    Back_mem = {-1, 0, -1};
    Dir_flag = 0;
    Find_str.clear();
    Find_set = 0;
    Find_line1 = 1;
    Find_line2 = FIND_LINE_MAX;
    Find_colm.clear();
    Find_all = FIND_ALL_OFF;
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

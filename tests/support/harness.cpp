// The scripted-console harness: the child side (script device, start-up as main
// runs it, the screen sent back through a pipe) and the parent side (time limit,
// output collected, screen comparisons).
#include "support/harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "codes/sjis.h"
#include "codes/unicode.h"
#include "files/edinf.h"
#include "files/fatal.h"
#include "files/readtext.h"
#include "files/startup.h"
#include "host/charset.h"
#include "host/term.h"
#include "host/termdev.h"
#include "screen/console.h"
#include "screen/keydef.h"
#include "screen/message.h"
#include "screen/render.h"

namespace fs = std::filesystem;

namespace harness {

namespace {

// Stays -1 in the test process, so dump_screen does nothing there. The child sets it after the
// fork, and dump_screen puts it back to -1 once the screen is sent.
int Dump_fd = -1;        // child: pipe the screen goes to
// Set by run before the fork, so the child inherits it; load_files and program read it and are
// meant to be called inside such a child.
std::string Ini_path;    // child: the mivo.ini of the run
ScriptDevice *Dev;       // child: the scripted terminal

// ---- Child ----

void put_field(std::string &out, std::string_view f)
{
    // Cells can hold any byte, also zero or a colon, so a field carries its length instead of
    // ending at a separator: "abc" goes out as "3:abc". take_field is the reverse.
    out += std::to_string(f.size());
    out += ':';
    out += f;
}

std::string row_bytes(const Scr_image::Plane &p, int r)
{
    const auto &row = p.at(static_cast<std::size_t>(r));
    return std::string(reinterpret_cast<const char *>(row.data()), COLS);
}

// Sends the screen image, row 25 of the terminal grid, the cursor and the
// terminal output to the parent (once).
void dump_screen()
{
    // Both finish and dump_at_exit come here; the descriptor is cleared after the first dump, so a
    // second call sends nothing.
    if (Dump_fd < 0)
        return;
    std::string out;
    // The order of the fields is the whole format: characters then attributes for each row, the
    // two fields of row 25, the cursor, the terminal output. parse_dump reads them in this same
    // order, so a change here needs the same change there.
    for (int r = 0; r < ROWS; ++r) {
        put_field(out, row_bytes(scr_image.chr, r));
        put_field(out, row_bytes(scr_image.atr, r));
    }
    std::string l25, r25;
    for (int c = 1; c <= COLS; ++c) {
        int rev = 0;
        l25 += static_cast<char>(term_cell(LINES + 1, c, &rev));
        r25 += static_cast<char>(rev);
    }
    put_field(out, l25);
    put_field(out, r25);
    put_field(out, std::to_string(scr_image.y) + ' ' + std::to_string(scr_image.x));
    put_field(out, Dev ? Dev->output() : std::string());
    // A pipe may take only part of the data, so the rest is offered again. After an error the dump
    // stays short, and parse_dump in the parent then reports no screen.
    for (std::size_t done = 0; done < out.size();) {
        ssize_t n = write(Dump_fd, out.data() + done, out.size() - done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    close(Dump_fd);
    Dump_fd = -1;
}

// The terminal is flushed first because its output is part of the dump. _exit runs no atexit
// handlers and writes out no stdio buffers, so the dump and both streams have to be dealt with by
// hand before it.
[[noreturn]] void finish(int status)
{
    if (term_is_open())
        term_flush();
    dump_screen();
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(status);
}

// For code under test that calls exit itself instead of returning to child: the screen still
// reaches the parent. finish leaves through _exit and so never comes by here.
void dump_at_exit()
{
    if (term_is_open())
        term_flush();
    dump_screen();
}

// Makes the missing directories on the way, so a run can list a file such as "bin/tmux" without
// preparing "bin".
void write_file(const fs::path &p, std::string_view text)
{
    fs::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary);
    f.write(text.data(), static_cast<std::streamsize>(text.size()));
}

[[noreturn]] void child(const Run &r, const fs::path &work, int dump_fd, int out_fd, int err_fd)
{
    setsid();  // no controlling terminal: /dev/tty cannot be reached
    int null = open("/dev/null", O_RDONLY);
    dup2(null, STDIN_FILENO);
    dup2(out_fd, STDOUT_FILENO);
    dup2(err_fd, STDERR_FILENO);
    // The pipes were made close-on-exec, but dup2 gives copies without that flag. A program
    // started by the child therefore inherits the standard streams, while the dump pipe closes in
    // it.
    close(null);
    close(out_fd);
    close(err_fd);
    Dump_fd = dump_fd;
    // The clipboard of the machine running the tests stays out of the runs.
    for (const char *v : {"TMUX", "DISPLAY", "WAYLAND_DISPLAY"})
        unsetenv(v);
    if (chdir(work.c_str()) != 0)
        _exit(126);
    // The fork copied the globals of the test process, so they are reset before the character set
    // and device of this run go in.
    fresh_state();
    term_force_utf8(r.utf8 ? 1 : 0);
    auto dev = std::make_unique<ScriptDevice>(r.keys);
    dev->rows_ = r.term_rows;
    // Ends the process from wherever the device calls it, with the screen sent as it stands at
    // that moment; SCRIPT_END as the status sets this apart from a normal return.
    dev->on_end = [] { finish(SCRIPT_END); };
    // Taken before the move, as the unique_ptr is empty afterwards. The terminal side owns the
    // device; Dev only looks at it.
    Dev = dev.get();
    term_set_device(std::move(dev));
    std::atexit(dump_at_exit);
    // A body takes the place of the normal start-up, and its return value becomes the exit status
    // of the child.
    finish(r.body ? r.body() : program(r.args));
}

// ---- Parent ----

// Reads the three pipes until they close or the time is up; false on time out.
bool collect(int fds[3], std::string *bufs[3], std::chrono::steady_clock::time_point end)
{
    int open_n = 3;
    while (open_n > 0) {
        // Worked out anew from the fixed end in every round, so a child that keeps writing cannot
        // stretch its limit. Parts of a millisecond are cut off: with 0.5 ms left the count is 0
        // and the time is up.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p[3];
        // A pipe already closed has -1 here. poll skips negative descriptors and leaves their
        // revents at 0, so the three places keep their meaning.
        for (int i = 0; i < 3; ++i)
            p[i] = pollfd{fds[i], POLLIN, 0};
        int n = poll(p, 3, static_cast<int>(left.count()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            continue;
        for (int i = 0; i < 3; ++i) {
            // A hang-up also leads to a read, because bytes may still wait in the pipe after the
            // writer has gone. Only a read of 0 bytes, or an error other than EINTR, ends the
            // pipe.
            if (fds[i] < 0 || !(p[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buf[4096];
            ssize_t k = read(fds[i], buf, sizeof buf);
            if (k > 0) {
                bufs[i]->append(buf, static_cast<std::size_t>(k));
            } else if (k == 0 || errno != EINTR) {
                close(fds[i]);
                // Written into the caller's array: after a time out, run closes just the
                // descriptors that are not -1.
                fds[i] = -1;
                --open_n;
            }
        }
    }
    return true;
}

bool take_field(std::string_view &in, std::string &f)
{
    std::size_t colon = in.find(':');
    if (colon == std::string_view::npos)
        return false;
    std::size_t n = std::strtoul(std::string(in.substr(0, colon)).c_str(), nullptr, 10);
    // The field must be there in full. With "3:ab" the colon is at 1 and 1 + 1 + 3 = 5 is more
    // than the 4 bytes present, so the result is false, with in and f unchanged.
    if (colon + 1 + n > in.size())
        return false;
    f = std::string(in.substr(colon + 1, n));
    in.remove_prefix(colon + 1 + n);
    return true;
}

// Zero cells become blanks, so that expected text need not tell an untouched cell from a written
// blank.
std::string blanked(std::string s)
{
    for (char &c : s)
        if (c == '\0')
            c = ' ';
    return s;
}

// Any attribute other than zero counts as reversed; different attribute values look the same in
// the result.
std::string marks(std::string_view atr)
{
    std::string m;
    for (char c : atr)
        m += c ? '#' : '.';
    return m;
}

// Stops at the first field that is missing or cut short and leaves what was read so far in res. A
// child killed before its dump gives empty input and fails on the first row.
bool parse_dump(std::string_view in, Result &res)
{
    std::string f, g;
    for (int r = 0; r < ROWS; ++r) {
        if (!take_field(in, f) || !take_field(in, g))
            return false;
        res.screen.raw.at(static_cast<std::size_t>(r)) = blanked(f);
        res.screen.rev.at(static_cast<std::size_t>(r)) = marks(g);
    }
    if (!take_field(in, f) || !take_field(in, g))
        return false;
    res.screen.line25 = blanked(f);
    res.screen.line25_rev = marks(g);
    if (!take_field(in, f) || std::sscanf(f.c_str(), "%d %d", &res.screen.cur_row, &res.screen.cur_col) != 2)
        return false;
    return take_field(in, res.term_out);
}

// Keys are paths relative to the work directory, such as "bin/tmux". A directory error ends the
// walk without throwing, and the files found up to then are returned.
std::map<std::string, std::string> read_back(const fs::path &work)
{
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(work, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file())
            continue;
        files[fs::relative(it->path(), work).string()] = read_file(it->path());
    }
    return files;
}

// ---- Text of the screen ----

// A Shift-JIS row in UTF-8 as the terminal shows it, one character per cell (a
// double-byte one over two): control bytes and bytes that are no character as '?'.
std::string utf8_row(std::string_view raw)
{
    std::string out;
    for (std::size_t i = 0; i < raw.size();) {
        auto b = static_cast<unsigned char>(raw[i]);
        // Tested before the single-byte cases, because the second byte of a pair can have the
        // value of an ASCII character or a kana and must not be read alone.
        if (is_dbl_char(raw, i)) {
            std::string u = term_utf8(raw.substr(i, 2));
            out += u.empty() ? "\xe3\x80\x93" : u;
            i += 2;
        } else if (is_kana_byte(b)) {
            out += term_utf8(raw.substr(i, 1));
            ++i;
        } else {
            out += b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '?';
            ++i;
        }
    }
    return out;
}

std::string rtrim(std::string s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

const std::string &raw_row(const Screen &s, int row)
{
    // Static because the function returns a reference. A row outside the screen compares as blank
    // instead of throwing.
    static const std::string none(COLS, ' ');
    if (row == ROWS + 1)
        return s.line25;
    if (row < 1 || row > ROWS)
        return none;
    return s.raw.at(static_cast<std::size_t>(row - 1));
}

// Expected UTF-8 text in Shift-JIS as the terminal reads it, so that its bytes line
// up with the cells.
bool to_sjis(std::string_view utf8, std::string &out)
{
    out.clear();
    for (std::size_t i = 0; i < utf8.size();) {
        auto len = static_cast<std::size_t>(utf8_char(utf8.substr(i)).len);
        int code = term_key(utf8.substr(i, len));
        if (code < 0)
            return false;
        // Codes above 0xFF are two bytes, high one first: 0x82A0 becomes 0x82, 0xA0 and so fills
        // two cells as on the screen.
        if (code > 0xFF)
            out += static_cast<char>(code >> 8);
        out += static_cast<char>(code & 0xFF);
        i += len;
    }
    return true;
}

::testing::AssertionResult mismatch(const Screen &s, const std::string &what)
{
    return ::testing::AssertionFailure() << what << "\nactual screen:\n" << s.dump();
}

// Starts every test of a program that links the harness from the globals a run
// starts with, so that a test sets only what its case is about. The file table stays
// (a suite may keep one file record for all its tests); fresh_state frees it too.
class StartState : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &) override { reset_run_state(); }
};
// The initializer runs before main, which puts the listener in place before any test starts. The
// test framework owns an appended listener and deletes it, hence the release.
[[maybe_unused]] const bool Start_state_set = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(std::make_unique<StartState>().release());
    return true;
}();

}  // namespace

// ---- Public ----

void fresh_state()
{
    resave_tty(1);  // forget a terminal an earlier test set up
    end_run();      // free what an earlier run left
    reset_run_state();
}


// An unknown key or function name records a fatal failure but returns from bind only; the calling
// test goes on unless it checks for that.
void bind(const char *func, const char *keyname)
{
    const Key_name *k = find_keyname(keyname);
    ASSERT_NE(k, nullptr) << keyname;
    for (Key_func &f : Intbl) {
        if (std::strcmp(f.name, func) != 0)
            continue;
        f.keyname = k->name;
        f.state = KEY_BOUND;
        // Cleared first, so that a shorter key leaves no bytes of a longer one behind it.
        f.key = {};
        std::memcpy(f.key.data(), k->key.data(), k->len);
        f.keylen = k->len;
        // The decoder takes the first entry that matches: move this one first.
        std::rotate(Intbl.begin(), Intbl.begin() + (&f - Intbl.data()), Intbl.begin() + (&f - Intbl.data()) + 1);
        // The loop must end here: the rotation has moved the entries under the reference f. With
        // the match at index 3, a b c d has become d a b c.
        return;
    }
    FAIL() << func;
}

void Console::SetUp()
{
    script({});
    scrol_area();
    cls();
}

void Console::TearDown()
{
    term_set_device(nullptr);
    term_force_utf8(-1);
}

// May be called again within a test. The new device replaces the old one and dev follows it, so
// bells() then looks only at the output of the new device.
void Console::script(std::vector<std::string> bursts)
{
    auto d = std::make_unique<ScriptDevice>(std::move(bursts));
    dev = d.get();
    term_set_device(std::move(d));
    ASSERT_EQ(term_begin(), 0);
    term_force_utf8(0);
    console_reset();
}

// Rows and columns count from 1 and both ends are included. The result is raw Shift-JIS bytes, so
// a range ending inside a double-byte character returns half of it.
std::string Console::row(int r, int from, int to)
{
    const auto &cells = scr_image.chr.at(static_cast<std::size_t>(r - 1));
    std::string out;
    for (int c = from; c <= to; ++c) {
        char ch = static_cast<char>(cells.at(static_cast<std::size_t>(c - 1)));
        out += ch == '\0' ? ' ' : ch;
    }
    return out;
}

int Console::bells() const
{
    const std::string &o = dev->output();
    return static_cast<int>(std::count(o.begin(), o.end(), '\a'));
}

// Puts its own body in r, replacing one the caller may have set; the program runs with r.args.
Result with_fake_clipboard(Run r, const std::string &script)
{
    r.files["bin/tmux"] = "#!/bin/sh\n" + script;
    std::vector<std::string> args = r.args;
    r.body = [args] {
        // Runs in the child, whose current directory is the work directory. The file was written
        // without execute permission, which the shell script needs.
        chmod("bin/tmux", 0755);
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd) == nullptr)
            return 2;
        setenv("PATH", (std::string(cwd) + "/bin:/usr/bin:/bin").c_str(), 1);
        // Has to be set here, since child removes TMUX before it calls the body.
        setenv("TMUX", "/tmp/fake,1,0", 1);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        return program(args);
    };
    return run(r);
}

// Friendly names are mapped first, "Enter" to "CR" for instance; other names go to term_keys as
// they are. A name that yields no bytes gives nullopt.
std::optional<std::string> key_bytes(std::string_view name)
{
    static const std::map<std::string_view, std::string_view> alias = {
        {"Enter", "CR"}, {"Up", "CSR_UP"}, {"Down", "CSR_DOWN"}, {"Left", "CSR_LEFT"}, {"Right", "CSR_RIGHT"},
    };
    if (name == "Escape" || name == "Esc")
        return std::string("\x1b");
    auto a = alias.find(name);
    std::string n(a != alias.end() ? a->second : name);
    std::string k = term_keys(n.c_str());
    if (k.empty())
        return std::nullopt;
    return k;
}

std::string Screen::text(int row) const
{
    return rtrim(utf8_row(raw_row(*this, row)));
}

// Rows come out as quoted C++ strings, ready to paste into a test. The reverse range runs from the
// first to the last marked cell: "..###" gives "rev 3-5", and gaps inside it are not shown.
std::string Screen::dump() const
{
    std::string out;
    for (int r = 1; r <= ROWS + 1; ++r) {
        std::string t = text(r);
        std::string q = "\"";
        for (char c : t)
            q += c == '"' || c == '\\' ? std::string{'\\', c} : std::string(1, c);
        q += "\",";
        char num[16];
        std::snprintf(num, sizeof num, "%2d", r);
        out += "    " + q + std::string(q.size() < 60 ? 60 - q.size() : 1, ' ') + "// " + num;
        const std::string &m = r <= ROWS ? rev.at(static_cast<std::size_t>(r - 1)) : line25_rev;
        if (m.find('#') != std::string::npos)
            out += " rev " + std::to_string(m.find('#') + 1) + "-" + std::to_string(m.rfind('#') + 1);
        out += '\n';
    }
    out += "    cursor: row " + std::to_string(cur_row) + ", column " + std::to_string(cur_col) + '\n';
    return out;
}

Result run(const Run &r)
{
    Result res;
    char tmpl[] = "/tmp/mivo-harness-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) {
        res.err = "cannot make a directory";
        return res;
    }
    // mivo.ini lies beside the work directory, not in it, so it does not turn up among the files
    // read back.
    fs::path base = tmpl, work = base / "work";
    fs::create_directories(work);
    for (const auto &[name, text] : r.files)
        write_file(work / name, text);
    write_file(base / "mivo.ini", r.ini);
    Ini_path = (base / "mivo.ini").string();
    int pipes[3][2];
    for (auto &p : pipes)
        if (pipe2(p, O_CLOEXEC) != 0)
            return res;
    // Text still buffered here would be copied by the fork, and the child's own flush would then
    // put it into the captured output.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        for (auto &p : pipes)
            close(p[0]);
        child(r, work, pipes[0][1], pipes[1][1], pipes[2][1]);
    }
    // The parent must give up its writing ends: while one is open the pipe never reports its end,
    // and collect would wait until the limit.
    for (auto &p : pipes)
        close(p[1]);
    std::string dump;
    int fds[3] = {pipes[0][0], pipes[1][0], pipes[2][0]};
    std::string *bufs[3] = {&dump, &res.out, &res.err};
    bool in_time = pid > 0 && collect(fds, bufs, std::chrono::steady_clock::now() + r.limit);
    for (int fd : fds)
        if (fd >= 0)
            close(fd);
    // The test on pid matters when the fork failed: kill with -1 would signal every process the
    // user may signal.
    if (pid > 0 && !in_time) {
        kill(pid, SIGKILL);
        res.timed_out = true;
    }
    int ws = 0;
    // A child ended by a signal gets 128 plus its number, as in a shell: signal 11 gives 139.
    if (pid > 0 && waitpid(pid, &ws, 0) == pid)
        res.status = res.timed_out ? TIMED_OUT : WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
    res.have_screen = parse_dump(dump, res);
    res.files = read_back(work);
    std::error_code ec;
    fs::remove_all(base, ec);
    return res;
}

int load_files(const std::vector<std::string> &args)
{
    std::vector<const char *> argv{"mivo"};
    for (const auto &a : args)
        argv.push_back(a.c_str());
    Keyfil = Ini_path;
    // The order counts: arguments first, then the settings, with Keyfil already pointing at the
    // file of this run. An argument list that names no file is a failure too.
    if (get_args(static_cast<int>(argv.size()), argv.data()) != 0 || File_cnt == 0 || read_config() != 0)
        return -1;
    Edit_no = 0;
    set_edinf(Edit_no);
    return set_text(Edit_no, 1);
}

int open_screen(const std::vector<std::string> &args)
{
    if (load_files(args) != 0)
        return -1;
    set_tty(0);
    Is_open_window = 1;
    scr_init(Ed_file, 1, 0, 0);
    return 0;
}

// Follows main: the same steps, with the run's mivo.ini.
int program(const std::vector<std::string> &args)
{
    std::vector<const char *> argv{"mivo"};
    for (const auto &a : args)
        argv.push_back(a.c_str());
    return run_program(static_cast<int>(argv.size()), argv.data(), Ini_path.c_str());
}

// act runs in the forked child, so variables it changes stay unchanged in the test, and a failed
// expectation in it does not fail the test. Results have to come back through the Result. Status 2
// means the page could not be opened.
Result on_page(const std::string &text, std::function<void()> act)
{
    Run r;
    r.files["file.txt"] = text;
    r.body = [act] {
        if (open_screen({"file.txt"}) != 0)
            return 2;
        act();
        return 0;
    };
    return run(r);
}

::testing::AssertionResult region(const Screen &s, int row, int col, std::initializer_list<std::string_view> lines)
{
    int r = row;
    for (std::string_view want : lines) {
        std::string w;
        if (!to_sjis(want, w))
            return ::testing::AssertionFailure() << "expected text has a character without Shift-JIS form: " << want;
        const std::string &have = raw_row(s, r);
        // Only as many bytes as the expected text has are compared, from col counted from 1: "ab"
        // at column 5 looks at indexes 4 and 5. Blanks at its end count, and what stands to the
        // right is ignored.
        std::string got = col >= 1 && static_cast<std::size_t>(col - 1) < have.size()
                              ? have.substr(static_cast<std::size_t>(col - 1), w.size())
                              : std::string();
        if (got != w)
            return mismatch(s, "row " + std::to_string(r) + ", column " + std::to_string(col) + ": expected \"" +
                                   std::string(want) + "\", got \"" + utf8_row(got) + "\"");
        ++r;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult rows(const Screen &s, int row, std::initializer_list<std::string_view> lines)
{
    int r = row;
    for (std::string_view want : lines) {
        std::string w;
        if (!to_sjis(want, w))
            return ::testing::AssertionFailure() << "expected text has a character without Shift-JIS form: " << want;
        // Compares the whole row without its trailing blanks, so text left over at the right makes
        // it fail, unlike in region.
        if (rtrim(raw_row(s, r)) != rtrim(w))
            return mismatch(s, "row " + std::to_string(r) + ": expected \"" + std::string(want) + "\", got \"" +
                                   s.text(r) + "\"");
        ++r;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult reversed(const Screen &s, int row, int col, std::string_view want)
{
    const std::string &m = row == ROWS + 1 ? s.line25_rev : s.rev.at(static_cast<std::size_t>(row - 1));
    // Checks just the cells that want covers; a range running past the right edge comes out
    // shorter and so does not match.
    std::string got = m.substr(static_cast<std::size_t>(col - 1), want.size());
    if (got != want)
        return mismatch(s, "reverse cells of row " + std::to_string(row) + " from column " + std::to_string(col) +
                               ": expected " + std::string(want) + ", got " + got);
    return ::testing::AssertionSuccess();
}

// Builds the row with marks for reverse and cursor. Cells "ab" plus blanks, with b reversed, give
// a, REV_ON, b, REV_OFF; the normal blanks after that are cut by the final resize.
std::string marked(const Screen &s, int row)
{
    const std::string &raw = raw_row(s, row);
    const std::string &rev = row == ROWS + 1 ? s.line25_rev : s.rev.at(static_cast<std::size_t>(row - 1));
    std::string out;
    std::size_t kept = 0;  // length of out up to its last cell that is not a normal blank
    bool on = false;
    for (std::size_t i = 0; i < raw.size();) {
        const bool rev_cell = i < rev.size() && rev[i] == '#';
        if (rev_cell != on) {
            out += on ? REV_OFF : REV_ON;
            on = rev_cell;
            // Without this the trimming would cut off the REV_OFF when only blanks follow it.
            if (!on)
                kept = out.size();
        }
        // Blanks before the cursor are kept, so its distance from the text stays visible. The loop
        // stops at the first cell of a double-byte character, so a cursor on the second one gets
        // no mark.
        if (row == s.cur_row && static_cast<int>(i) + 1 == s.cur_col) {
            out += CURSOR;
            kept = out.size();
        }
        const std::size_t n = is_dbl_char(raw, i) ? 2 : 1;
        out += utf8_row(raw.substr(i, n));
        if (raw[i] != ' ' || on)
            kept = out.size();
        i += n;
    }
    // A row reversed up to its edge has no normal blanks at the end, so there is nothing to trim.
    if (on)
        out += REV_OFF;
    else
        out.resize(kept);
    return out;
}

::testing::AssertionResult grid(const Screen &s, int row, std::initializer_list<std::string_view> lines)
{
    bool same = true;
    std::string got;
    int r = row;
    for (std::string_view want : lines) {
        std::string m = marked(s, r++);
        // Goes on after a difference, so that the failure message lists all the rows asked for,
        // ready to paste.
        same = same && m == want;
        got += "    \"";
        for (char ch : m)
            got += ch == '"' || ch == '\\' ? std::string{'\\', ch} : std::string(1, ch);
        got += "\",\n";
    }
    if (same)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "rows " << row << " to " << r - 1 << " differ; they are:\n" << got;
}

// Replays the terminal output of a finished run on a new screen; rows and utf8 should match what
// the run was given.
VtScreen terminal(const Result &r, int rows, bool utf8)
{
    VtScreen v(rows, COLS, utf8);
    v.feed(r.term_out);
    return v;
}

std::string text_of(const std::vector<std::string> &lines, std::string_view eol, bool final_eol)
{
    std::string s;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        s += lines[i];
        // The last line gets its end only with final_eol: a and b give "a\nb\n" or "a\nb". An
        // empty list gives empty text either way.
        if (i + 1 < lines.size() || final_eol)
            s += eol;
    }
    return s;
}

std::vector<std::string> numbered(int n, std::string_view prefix)
{
    std::vector<std::string> v;
    for (int i = 1; i <= n; ++i)
        v.push_back(std::string(prefix) + std::to_string(i));
    return v;
}

// Sets no body, so the program starts as usual; the file as the run left it is in the result's
// files under "t.txt".
Result edit(const std::vector<std::string> &lines, Keys k)
{
    Run r;
    r.args = {"t.txt"};
    r.files = {{"t.txt", text_of(lines)}};
    r.keys = std::move(k);
    return run(r);
}

::testing::AssertionResult cursor_at(const Result &r, int row, int col)
{
    if (!r.have_screen)
        return ::testing::AssertionFailure() << "no screen; status " << r.status << "\n" << r.err;
    // row and col are places in the text: its row 1, column 1 is row 2, column 9 of the screen.
    // The message takes the same offsets off again.
    if (r.screen.cur_row == row + 1 && r.screen.cur_col == col + 8)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "cursor at row " << r.screen.cur_row - 1 << ", column "
                                         << r.screen.cur_col - 8 << "; expected " << row << ", " << col << "\n"
                                         << r.screen.dump();
}

}  // namespace harness

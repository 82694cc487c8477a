// End-to-end driver over a private tmux server: process spawning, key sending,
// screen capture and parsing, waiting with a time limit.
#include "support/tmux.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/fileio.h"

extern char **environ;

namespace e2e {

static const char Session[] = "main";  // the one session of each server
static constexpr auto Poll = std::chrono::milliseconds(20);

// Server settings: no status line (the pane gets all 24 rows), a dead pane stays
// readable and silent, keys are not delayed, panes see a 256-colour TERM.
static const char Config[] =
    "set -g status off\n"
    "set -g remain-on-exit on\n"
    "set -g default-terminal screen-256color\n"
    "set -s escape-time 0\n"
    "set -g history-limit 100\n"
    "set -g remain-on-exit-format \"\"\n";

// Environment of the tmux client, inherited by a fresh server and so by every
// pane: UTF-8 locale, a known TERM, no link to a tmux the tests run inside.
static std::vector<std::string> client_env()
{
    std::vector<std::string> env;
    for (char **e = environ; e && *e; ++e) {
        std::string_view v(*e);
        if (v.starts_with("TMUX=") || v.starts_with("TMUX_PANE=") || v.starts_with("LANG=") ||
            v.starts_with("LC_") || v.starts_with("TERM=") || v.starts_with("LANGUAGE="))
            continue;
        env.emplace_back(v);
    }
    env.emplace_back("LANG=C.UTF-8");
    env.emplace_back("LC_ALL=C.UTF-8");
    env.emplace_back("TERM=xterm-256color");
    return env;
}

static std::vector<char *> c_strings(std::vector<std::string> &v)
{
    std::vector<char *> p;
    for (auto &s : v)
        p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

// Runs argv with stdout into *out (if given) and stderr into err_path; returns
// the exit status, or -1 if it could not run.
static int run_process(std::vector<std::string> argv, std::string *out, const std::string &err_path)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_addopen(&fa, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    auto env = client_env();
    auto cargv = c_strings(argv);
    auto cenv = c_strings(env);
    pid_t pid;
    int rc = posix_spawnp(&pid, cargv[0], &fa, nullptr, cargv.data(), cenv.data());
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    std::string got;
    char buf[4096];
    for (ssize_t n; rc == 0 && ((n = read(fds[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR));)
        if (n > 0)
            got.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    if (rc != 0)
        return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    if (out)
        *out = std::move(got);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

static std::string shell_quote(std::string_view s)
{
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

static std::chrono::milliseconds default_limit()
{
    const char *v = std::getenv("MIVO_E2E_TIMEOUT_MS");
    long ms = v ? std::strtol(v, nullptr, 10) : 0;
    return std::chrono::milliseconds(ms > 0 ? ms : 5000);
}

// Length of the UTF-8 sequence that starts with byte b (1 for a stray byte).
static size_t utf8_len(unsigned char b)
{
    if (b >= 0xF0 && b < 0xF8)
        return 4;
    if (b >= 0xE0)
        return b < 0xF0 ? 3 : 1;
    if (b >= 0xC0)
        return 2;
    return 1;
}

static char32_t utf8_decode(std::string_view s)
{
    if (s.empty())
        return 0;
    auto b = static_cast<unsigned char>(s[0]);
    size_t n = utf8_len(b);
    if (n == 1 || s.size() < n)
        return b;
    char32_t c = b & (0x7F >> n);
    for (size_t i = 1; i < n; ++i)
        c = (c << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    return c;
}

// Fallback width table for when no UTF-8 locale exists: the wide blocks of CJK.
static int table_cells(char32_t c)
{
    static const std::pair<char32_t, char32_t> wide[] = {
        {0x1100, 0x115F}, {0x2E80, 0x303E}, {0x3041, 0x33FF}, {0x3400, 0x4DBF},
        {0x4E00, 0x9FFF}, {0xA000, 0xA4CF}, {0xAC00, 0xD7A3}, {0xF900, 0xFAFF},
        {0xFE30, 0xFE4F}, {0xFF00, 0xFF60}, {0xFFE0, 0xFFE6}, {0x20000, 0x3FFFD}};
    for (auto [lo, hi] : wide)
        if (c >= lo && c <= hi)
            return 2;
    return 1;
}

bool tmux_available()
{
    std::string out;
    return run_process({"tmux", "-V"}, &out, "/dev/null") == 0 && out.starts_with("tmux");
}

int char_cells(std::string_view utf8_char)
{
    char32_t c = utf8_decode(utf8_char);
    // The C library's table under a UTF-8 locale is what tmux itself uses.
    static locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    if (utf8) {
        locale_t old = uselocale(utf8);
        int w = wcwidth(static_cast<wchar_t>(c));
        uselocale(old);
        if (w >= 0)
            return w == 0 ? 1 : w;
    }
    return table_cells(c);
}

Tmux::Tmux() : limit_(default_limit())
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "mivo-tmux-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) {
        ADD_FAILURE() << "cannot make a directory for the tmux server";
        return;
    }
    dir_ = tmpl;
    std::ofstream(dir_ + "/tmux.conf") << Config;
}

Tmux::~Tmux()
{
    if (started_)
        tmux({"kill-server"});
    if (!dir_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
}

int Tmux::tmux(const std::vector<std::string> &args, std::string *out)
{
    if (dir_.empty())
        return -1;
    std::vector<std::string> argv{"tmux", "-S", dir_ + "/sock", "-f", dir_ + "/tmux.conf"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_process(argv, out, dir_ + "/tmux.err") == 0 ? 0 : -1;
}

int Tmux::new_session(const std::vector<std::string> &argv, const std::string &cwd,
                      const std::vector<std::string> &env)
{
    if (started_ || argv.empty())
        return -1;
    std::vector<std::string> args{"new-session", "-d", "-s", Session, "-x", std::to_string(Cols),
                                  "-y", std::to_string(Rows)};
    if (!cwd.empty())
        args.insert(args.end(), {"-c", cwd});
    // An empty configuration directory of the session's own, so that the editor
    // reads the mivo.ini beside it and never the tester's; env may name another.
    args.insert(args.end(), {"-e", "XDG_CONFIG_HOME=" + dir_ + "/config"});
    for (auto &e : env)
        args.insert(args.end(), {"-e", e});
    args.push_back("--");
    args.insert(args.end(), argv.begin(), argv.end());
    if (tmux(args) != 0) {
        ADD_FAILURE() << "tmux new-session failed: " << read_file(dir_ + "/tmux.err");
        return -1;
    }
    started_ = true;
    return 0;
}

int Tmux::start(const std::vector<std::string> &argv, const std::string &cwd,
                const std::vector<std::string> &env)
{
    // A wrapper shell runs the program, writes its status and stays, so that the
    // pane with the program's last output lives on: tmux can lose both the last
    // output and the status of a pane whose process ends. The wrapper outlives
    // Ctrl-C; the hang-up of kill-server ends it.
    std::vector<std::string> wrapped{
        "sh", "-c",
        "trap : INT QUIT; \"$@\"; echo $? >" + shell_quote(dir_ + "/status") +
            "; exec sleep 2147483647",
        "sh"};
    wrapped.insert(wrapped.end(), argv.begin(), argv.end());
    return new_session(wrapped, cwd, env);
}

int Tmux::start_shell(const std::string &cwd, const std::vector<std::string> &env)
{
    // bash without start-up files or line editing: the typed line is echoed as
    // is, and the status of each command lands in the status file before the
    // prompt (the shell's own status when it ends, through start's wrapper).
    std::vector<std::string> all{"PS1=" + std::string(Prompt), "HISTFILE=" + dir_ + "/history",
                                 "PROMPT_COMMAND=echo $? >" + shell_quote(dir_ + "/status")};
    all.insert(all.end(), env.begin(), env.end());
    if (start({"bash", "--norc", "--noprofile", "--noediting", "-i"}, cwd, all) != 0)
        return -1;
    auto ok = wait_until([this](const std::string &) { return exited(); }, "the first prompt");
    if (!ok) {
        ADD_FAILURE() << ok.message();
        return -1;
    }
    return 0;
}

int Tmux::shell_type(std::string_view line)
{
    std::filesystem::remove(dir_ + "/status");
    if (send_text(line) != 0)
        return -1;
    return send_keys({"Enter"});
}

int Tmux::shell_run(const std::vector<std::string> &argv)
{
    std::string line;
    for (auto &a : argv)
        line += (line.empty() ? "" : " ") + shell_quote(a);
    return shell_type(line);
}

int Tmux::send_text(std::string_view text)
{
    if (text.empty())
        return 0;
    // tmux takes an argument ending in ';' as a command separator unless the
    // ';' is escaped; the escape is removed again.
    std::string arg(text);
    if (arg.back() == ';')
        arg.insert(arg.size() - 1, "\\");
    return tmux({"send-keys", "-t", Session, "-l", "--", arg});
}

int Tmux::send_keys(std::initializer_list<std::string_view> keys)
{
    std::vector<std::string> args{"send-keys", "-t", Session};
    for (auto k : keys)
        args.emplace_back(k);
    return tmux(args);
}

::testing::AssertionResult Tmux::command(std::string_view line)
{
    if (send_keys({"F1"}) != 0)
        return ::testing::AssertionFailure() << "send-keys failed";
    if (auto r = wait_row(Rows - 1, "command:"); !r)
        return r;
    if (send_text(line) != 0 || send_keys({"Enter"}) != 0)
        return ::testing::AssertionFailure() << "send-keys failed";
    return ::testing::AssertionSuccess();
}

int Tmux::send_bytes(std::string_view bytes)
{
    std::vector<std::string> args{"send-keys", "-t", Session, "-H"};
    char hex[3];
    for (unsigned char b : bytes) {
        std::snprintf(hex, sizeof hex, "%02x", b);
        args.emplace_back(hex);
    }
    return bytes.empty() ? 0 : tmux(args);
}

std::string Tmux::capture(bool escapes)
{
    std::vector<std::string> args{"capture-pane", "-p", "-t", Session};
    if (escapes)
        args.insert(args.end(), {"-e", "-N"});
    std::string out;
    if (tmux(args, &out) != 0)
        out.clear();
    return out;
}

std::vector<std::string> Tmux::rows()
{
    std::vector<std::string> r;
    std::istringstream in(capture(false));
    for (std::string line; std::getline(in, line);) {
        line.erase(line.find_last_not_of(' ') + 1);
        r.push_back(std::move(line));
    }
    r.resize(Rows);
    last_.clear();
    for (auto &line : r)
        last_ += line + "\n";
    return r;
}

std::string Tmux::screen()
{
    rows();
    return last_;
}

std::string Tmux::screen_escapes()
{
    return capture(true);
}

// Applies the parameters of one SGR sequence to the reverse and bold state.
static void apply_sgr(std::string_view params, Cell &state)
{
    std::vector<int> p;
    for (size_t i = 0; i <= params.size();) {
        size_t j = params.find_first_of(";:", i);
        if (j == std::string_view::npos)
            j = params.size();
        p.push_back(j > i ? std::atoi(std::string(params.substr(i, j - i)).c_str()) : 0);
        i = j + 1;
    }
    for (size_t i = 0; i < p.size(); ++i) {
        int v = p[i];
        if (v == 0)
            state.reverse = state.bold = false;
        else if (v == 7 || v == 27)
            state.reverse = v == 7;
        else if (v == 1 || v == 22)
            state.bold = v == 1;
        else if ((v == 38 || v == 48 || v == 58) && i + 1 < p.size())
            i += p[i + 1] == 5 ? 2 : p[i + 1] == 2 ? 4 : 1;  // colour arguments
    }
}

// Splits one captured line into cells; attribute state carries across lines,
// as tmux writes only the changes.
static std::vector<Cell> parse_line(std::string_view line, Cell &state)
{
    std::vector<Cell> row;
    for (size_t i = 0; i < line.size();) {
        if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
            size_t j = i + 2;
            while (j < line.size() && (line[j] < 0x40 || line[j] > 0x7E))
                ++j;
            if (j < line.size() && line[j] == 'm')
                apply_sgr(line.substr(i + 2, j - i - 2), state);
            i = j + 1;
            continue;
        }
        size_t n = std::min(utf8_len(static_cast<unsigned char>(line[i])), line.size() - i);
        Cell c = state;
        c.text = std::string(line.substr(i, n));
        bool wide = char_cells(c.text) == 2;
        row.push_back(c);
        if (wide) {
            c.text.clear();
            row.push_back(c);
        }
        i += n;
    }
    return row;
}

std::vector<std::vector<Cell>> Tmux::cells()
{
    std::vector<std::vector<Cell>> grid;
    std::istringstream in(capture(true));
    Cell state;
    for (std::string line; std::getline(in, line) && grid.size() < Rows;) {
        auto row = parse_line(line, state);
        row.resize(Cols, Cell{" "});
        grid.push_back(std::move(row));
    }
    grid.resize(Rows, std::vector<Cell>(Cols, Cell{" "}));
    return grid;
}

std::string Tmux::text_at(int row, int col, int width)
{
    auto grid = cells();
    std::string s;
    if (row < 0 || row >= Rows)
        return s;
    for (int c = std::max(col, 0); c < col + width && c < Cols; ++c)
        s += grid.at(row).at(c).text;
    return s;
}

::testing::AssertionResult Tmux::failure(std::string_view what)
{
    return ::testing::AssertionFailure()
           << "timed out after " << limit_.count() << " ms waiting for " << what
           << "\n--- last screen ---\n" << last_ << "-------------------";
}

std::pair<int, int> Tmux::cursor()
{
    std::string out;
    if (tmux({"display-message", "-p", "-t", Session, "#{cursor_x} #{cursor_y}"}, &out) != 0)
        return {-1, -1};
    int x = -1, y = -1;
    std::sscanf(out.c_str(), "%d %d", &x, &y);
    return {x, y};
}

::testing::AssertionResult Tmux::wait_cursor(int x, int y)
{
    return wait_until([&](const std::string &) { return cursor() == std::pair{x, y}; },
                      "the cursor at " + std::to_string(x) + "," + std::to_string(y));
}

::testing::AssertionResult Tmux::wait_until(const std::function<bool(const std::string &)> &ok,
                                            std::string_view what)
{
    auto end = std::chrono::steady_clock::now() + limit_;
    for (;;) {
        std::string s = screen();
        if (ok(s))
            return ::testing::AssertionSuccess();
        if (std::chrono::steady_clock::now() >= end)
            return failure(what);
        std::this_thread::sleep_for(Poll);
    }
}

::testing::AssertionResult Tmux::wait_for(std::string_view text)
{
    std::string want(text);
    return wait_until([&](const std::string &s) { return s.find(want) != std::string::npos; },
                      "\"" + want + "\"");
}

::testing::AssertionResult Tmux::wait_gone(std::string_view text)
{
    std::string gone(text);
    return wait_until([&](const std::string &s) { return s.find(gone) == std::string::npos; },
                      "\"" + gone + "\" to go");
}

::testing::AssertionResult Tmux::wait_row(int row, std::string_view text)
{
    std::string want(text);
    auto on_row = [&](const std::string &s) {
        std::istringstream in(s);
        std::string line;
        for (int r = 0; r <= row && std::getline(in, line); ++r)
            if (r == row)
                return line.find(want) != std::string::npos;
        return false;
    };
    return wait_until(on_row, "\"" + want + "\" on row " + std::to_string(row));
}

::testing::AssertionResult Tmux::wait_exit()
{
    return wait_until([this](const std::string &) { return exited(); }, "the program to exit");
}

bool Tmux::exited()
{
    return exit_status() != -1;
}

int Tmux::exit_status()
{
    std::string st = read_file(dir_ + "/status");
    if (!st.empty() && st.back() == '\n')  // present and fully written
        return std::atoi(st.c_str());
    std::string out;
    if (!started_ ||
        tmux({"display-message", "-p", "-t", Session,
              "#{pane_dead}:#{pane_dead_status}:#{pane_dead_signal}:"},
             &out) != 0)
        return -1;
    // An empty field (no status after a signal) reads as -1.
    int field[3] = {0, -1, -1};
    for (size_t i = 0, at = 0; i < 3; ++i) {
        size_t colon = out.find(':', at);
        if (colon == std::string::npos)
            break;
        if (colon > at)
            field[i] = std::atoi(out.substr(at, colon - at).c_str());
        at = colon + 1;
    }
    auto [dead, code, sig] = field;
    if (!dead)
        return -1;
    return code >= 0 ? code : sig > 0 ? 128 + sig : -2;
}

void TmuxTest::SetUp()
{
    if (!tmux_available())
        GTEST_SKIP() << "tmux is not installed";
    static int serial = 0;
    dir = std::filesystem::temp_directory_path() /
          ("mivo-e2e-" + std::to_string(getpid()) + "-" + std::to_string(++serial));
    std::filesystem::create_directories(dir);
}

void TmuxTest::TearDown()
{
    std::error_code ec;
    if (!dir.empty())
        std::filesystem::remove_all(dir, ec);
}

void TmuxTest::write(const std::string &name, const std::string &bytes) const
{
    std::ofstream(dir / name, std::ios::binary) << bytes;
}

}  // namespace e2e

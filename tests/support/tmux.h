// End-to-end driver: runs a program in a detached tmux session on a private tmux
// server (its own socket, so tests never touch the user's tmux and may run in
// parallel), types keys into it, reads the 80 x 24 screen and sees it exit.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace e2e {

// One screen cell as read with its attributes; a wide character fills two
// cells, the second of which has empty text.
struct Cell {
    std::string text;      // UTF-8 of the character, " " for a blank, "" after a wide one
    bool reverse = false;  // reverse video
    bool bold = false;     // bold or bright
};

// Whether a tmux binary can be run.
bool tmux_available();
// Display width in cells of one UTF-8 character (East Asian wide ones count 2).
int char_cells(std::string_view utf8_char);

class Tmux {
public:
    static constexpr int Cols = 80;  // width of every session
    static constexpr int Rows = 24;  // height of every session

    // Makes a private directory for the server socket and its files.
    Tmux();
    // Kills the private server and removes its directory.
    ~Tmux();
    Tmux(const Tmux &) = delete;
    Tmux &operator=(const Tmux &) = delete;

    // Runs argv directly in a new session in directory cwd ("" = current), with
    // extra NAME=VALUE environment entries; 0, or -1 if tmux failed.
    int start(const std::vector<std::string> &argv, const std::string &cwd = {},
              const std::vector<std::string> &env = {});
#ifdef MIVO_BIN
    // Runs the built editor with the given arguments, as start() does.
    int start_mivo(const std::vector<std::string> &args, const std::string &cwd = {},
                   const std::vector<std::string> &env = {})
    {
        std::vector<std::string> argv{MIVO_BIN};
        argv.insert(argv.end(), args.begin(), args.end());
        return start(argv, cwd, env);
    }
#endif
    // Starts an interactive shell with the prompt Prompt in cwd and waits for
    // its first prompt; 0, or -1.
    int start_shell(const std::string &cwd = {}, const std::vector<std::string> &env = {});
    // Types argv, shell-quoted, as a command line of the shell, then Enter.
    int shell_run(const std::vector<std::string> &argv);
    // Types a raw command line into the shell (no quoting), then Enter.
    int shell_type(std::string_view line);

    // Types text literally (send-keys -l); 0, or -1.
    int send_text(std::string_view text);
    // Presses named keys in order (F1, PageDown, Up, BTab, Escape, Enter, C-c...).
    int send_keys(std::initializer_list<std::string_view> keys);
    // Writes raw bytes to the program's input (send-keys -H).
    int send_bytes(std::string_view bytes);
    // Runs a command line of the editor: F1, its prompt on the last row, the line, Enter.
    ::testing::AssertionResult command(std::string_view line);

    // The screen as Rows lines of text, trailing blanks removed.
    std::vector<std::string> rows();
    // The screen as one string, rows joined by '\n'.
    std::string screen();
    // The screen with attribute escapes as tmux gives them (capture-pane -e).
    std::string screen_escapes();
    // The screen as Rows rows of Cols cells, with reverse and bold attributes.
    std::vector<std::vector<Cell>> cells();
    // Text of the cells [col, col + width) of a row, from a fresh capture.
    std::string text_at(int row, int col, int width);

    // The terminal's cursor (0-based column and row); {-1, -1} when tmux cannot say.
    std::pair<int, int> cursor();
    // Waits until the terminal's cursor stands at column x, row y (0-based).
    ::testing::AssertionResult wait_cursor(int x, int y);

    // Waits until the screen shows text anywhere.
    ::testing::AssertionResult wait_for(std::string_view text);
    // Waits until the screen no longer shows text.
    ::testing::AssertionResult wait_gone(std::string_view text);
    // Waits until row (0-based) contains text.
    ::testing::AssertionResult wait_row(int row, std::string_view text);
    // Waits until ok(screen) holds; what names the condition in the failure.
    ::testing::AssertionResult wait_until(const std::function<bool(const std::string &)> &ok,
                                          std::string_view what);
    // Waits until the program (or, after shell_run, the command) has ended.
    ::testing::AssertionResult wait_exit();

    // Whether the program (or the shell's last command) has ended.
    bool exited();
    // Its exit status: the code, 128 + signal when killed, -1 while running, -2
    // when the pane ended without a known status.
    int exit_status();

    // Time limit of every wait (default 5 s, or MIVO_E2E_TIMEOUT_MS).
    void set_limit(std::chrono::milliseconds limit) { limit_ = limit; }
    // The screen last read by a wait or capture, for messages.
    const std::string &last_screen() const { return last_; }
    // Runs a tmux command on this server; its standard output in out if given.
    int tmux(const std::vector<std::string> &args, std::string *out = nullptr);

    static constexpr std::string_view Prompt = "$ ";  // prompt of start_shell

private:
    int new_session(const std::vector<std::string> &argv, const std::string &cwd,
                    const std::vector<std::string> &env);
    std::string capture(bool escapes);
    ::testing::AssertionResult failure(std::string_view what);

    std::string dir_;            // private directory: socket, config, status file
    bool started_ = false;       // a session exists
    std::string last_;           // last screen read
    std::chrono::milliseconds limit_;
};

// A test that needs tmux and a private working directory: skipped where tmux
// is missing; the directory goes when the test ends.
class TmuxTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Writes a file of the directory with exactly these bytes.
    void write(const std::string &name, const std::string &bytes) const;
    std::filesystem::path dir;  // the working directory of the test
};

}  // namespace e2e

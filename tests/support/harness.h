// Screen tests through a scripted console: the program (its real start-up and
// file loop) or a given function runs in a forked child whose terminal is a key
// script; the test gets back the 24 x 80 screen image, the cursor, the files in the
// working directory, the output streams and the exit status.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/fileio.h"
#include "support/vt_screen.h"

class ScriptDevice;

namespace harness {

// Rows and columns of the screen image.
constexpr int ROWS = 24;
constexpr int COLS = 80;
// Exit status of a child whose key script was used up.
constexpr int SCRIPT_END = 77;
// Exit status of a child killed after the time limit (with timed_out set).
constexpr int TIMED_OUT = -9;

// Input bursts: each entry reaches the program as one read (a lone "\x1b" is Escape).
using Keys = std::vector<std::string>;

// Text typed as it is, even when it names a key.
struct Lit {
    std::string text;
};
inline Lit lit(std::string_view s) { return Lit{std::string(s)}; }

// The bytes of a key name of the key name table ("F1", "Ctrl-a", "CSR_UP", "CR",
// "BACKTAB"...) or of "Enter", "Escape", "Up", "Down", "Left", "Right"; nullopt for
// any other text.
std::optional<std::string> key_bytes(std::string_view name);
// One burst: a key name's bytes, else the text itself.
inline std::string burst(std::string_view s)
{
    auto k = key_bytes(s);
    return k ? *k : std::string(s);
}
inline std::string burst(const Lit &l) { return l.text; }
inline std::string burst(const char *s) { return burst(std::string_view(s)); }
inline std::string burst(const std::string &s) { return burst(std::string_view(s)); }
// Key script from key names and literal texts: keys("F1", "1,$d", "Enter").
template <class... A>
Keys keys(const A &...a)
{
    return Keys{burst(a)...};
}

// The screen as the console layer recorded it.
struct Screen {
    std::array<std::string, ROWS> raw;   // characters of each row, Shift-JIS, NUL as blank
    std::array<std::string, ROWS> rev;   // '#' for a reverse cell, '.' for a normal one
    std::string line25;                  // the second message line (console row 25) as the terminal grid holds it
    std::string line25_rev;              // its reverse cells
    int cur_row = 0;                     // image cursor, 1-based console row (25 = second message line)
    int cur_col = 0;                     // image cursor, 1-based console column

    // Row (1 to 25) in UTF-8, trailing blanks removed.
    std::string text(int row) const;
    // The whole screen as C++ string literals, one row a line, ready to paste.
    std::string dump() const;
};

// What a run left behind.
struct Result {
    int status = -1;                            // exit status, SCRIPT_END, 128 + signal, or TIMED_OUT
    bool timed_out = false;                     // killed after the time limit
    bool have_screen = false;                   // the child sent its screen
    Screen screen;
    std::string term_out;                       // every byte sent to the terminal
    std::string out;                            // standard output
    std::string err;                            // standard error
    std::map<std::string, std::string> files;   // files of the working directory afterwards
};

// The repository's mivo.ini, when the test knows where the sources are.
inline std::string default_ini()
{
#ifdef MIVO_SOURCE_DIR
    return read_file(MIVO_SOURCE_DIR "/mivo.ini");
#else
    return "";
#endif
}

// A run: the program with args, or body, in a fresh working directory.
struct Run {
    std::vector<std::string> args;                 // arguments after the program name
    std::map<std::string, std::string> files;      // files made in the working directory first
    std::string ini = default_ini();               // text of the mivo.ini the run reads
    Keys keys;                                     // the key script
    std::function<int()> body;                     // runs instead of the program when set
    int term_rows = 25;                            // rows the scripted terminal reports
    bool utf8 = true;                              // terminal character set
    std::chrono::milliseconds limit{10000};        // the child is killed after this
};

// Runs it in a forked child and collects the result.
Result run(const Run &r);
// Frees what an earlier run left and puts back the globals a run starts with, as
// main starts (reset_run_state); in a child before each run, in a unit test's
// set-up. Every test of a program that links the harness starts with the globals
// put back (not the records freed).
void fresh_state();
// Inside a child: the start-up of the program for args up to the loaded first
// file (command line, mivo.ini, set_edinf, set_text); 0, or -1 after a message.
int load_files(const std::vector<std::string> &args);
// Inside a child: load_files, then the screen opened on the first page of the first
// file as the edit loop opens it (no status line); 0, or -1 after a message.
int open_screen(const std::vector<std::string> &args);
// Inside a child: the whole program for args, as main runs it; its exit status.
int program(const std::vector<std::string> &args);
// Runs the program with r's arguments, files and keys, its clipboard tool a fake
// tmux (bin/tmux running script, a shell script body; TMUX set, no display), so
// that reading the clipboard runs the script.
Result with_fake_clipboard(Run r, const std::string &script);
// Runs act in a child on file.txt holding text, with the screen open and the first
// page drawn as the program draws it for a file just opened; act prints what the test
// looks at. The child's status is 2 when the file could not be loaded.
Result on_page(const std::string &text, std::function<void()> act);

// Compares a region of the screen with text: lines of UTF-8 text from 1-based
// row and column (row 25: the second message line), each as wide as its text.
::testing::AssertionResult region(const Screen &s, int row, int col, std::initializer_list<std::string_view> lines);
// Compares whole rows from row on with text, trailing blanks not counted.
::testing::AssertionResult rows(const Screen &s, int row, std::initializer_list<std::string_view> lines);
// Compares the reverse cells of a row from col with marks ('#' reverse, '.' normal).
::testing::AssertionResult reversed(const Screen &s, int row, int col, std::string_view marks);
// Marks of a grid line (grid below): the cursor stands before the cell it is on,
// reverse cells lie between REV_ON and REV_OFF. None of them has a Shift-JIS form,
// so screen text never holds them.
constexpr std::string_view CURSOR = "\u2038";   // ‸
constexpr std::string_view REV_ON = "\u00ab";   // «
constexpr std::string_view REV_OFF = "\u00bb";  // »
// Row (1 to 25) in UTF-8 with the cursor and its reverse cells marked, trailing
// normal blanks removed.
std::string marked(const Screen &s, int row);
// Compares rows from row on with grid lines: the text, the reverse cells and the
// cursor (within these rows, exactly where a line marks it) all at once; on a
// mismatch prints the actual rows as lines ready to paste.
::testing::AssertionResult grid(const Screen &s, int row, std::initializer_list<std::string_view> lines);
// What a terminal of the given rows shows after the run's terminal output.
VtScreen terminal(const Result &r, int rows, bool utf8 = true);

// ---- A scripted console in the test's own process ----

// Binds a key function (as named in mivo.ini) to a key name, before the others.
void bind(const char *func, const char *keyname);

// A fixture for a function under test that reads keys and draws: a scripted
// terminal (Shift-JIS passthrough) in this process, the start state of a run (default
// key bindings, a 23-row text area with line numbers), the screen cleared.
class Console : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Replaces the key script (each entry one burst; a lone "\x1b" is Escape) and
    // forgets the screen image and pending key codes.
    void script(std::vector<std::string> bursts);
    // Image characters of a console row (1-based), columns from..to inclusive,
    // NUL cells shown as blanks.
    static std::string row(int r, int from = 1, int to = 80);
    // Number of bells sounded so far.
    int bells() const;

    ScriptDevice *dev = nullptr;
};

// ---- Texts and key scripts of the editing tests ----

// The lines joined by eol, with one more eol after the last when final_eol is set.
std::string text_of(const std::vector<std::string> &lines, std::string_view eol = "\n", bool final_eol = false);
// Lines prefix1 ... prefixn ("L1" ... "Ln").
std::vector<std::string> numbered(int n, std::string_view prefix = "L");
// Runs the program on t.txt holding the lines joined by line feeds, with the keys.
Result edit(const std::vector<std::string> &lines, Keys k);
// Expects the cursor on text row `row` (0-based) at data column `col`.
::testing::AssertionResult cursor_at(const Result &r, int row, int col);

// n presses of a key.
inline Keys times(int n, std::string_view key)
{
    return Keys(static_cast<std::size_t>(n), burst(key));
}
// The keys of one command line: the COMMAND key, the line as typed, Enter.
inline Keys cmd(std::string_view line)
{
    return keys("F1", lit(line), "Enter");
}
// Two key scripts one after the other (a using-declaration brings it in: Keys is a std type).
inline Keys operator+(Keys a, const Keys &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace harness

// The command interpreter on a small text: each line of the input is a command
// line run as if typed at the command prompt (an empty line is the DO key), on a
// Shift-JIS file of a few lines with a second file beside it for r. After every
// command the line store must keep its invariants and hold Total_lines lines.
// Files are written in the scratch directory; everything outside it is read-only
// for this process (or, where the system cannot arrange that, lines that could
// name a path outside it are skipped).
#include <cstdio>
#include <string>

#include "command/interp.h"
#include "command/params.h"
#include "files/edinf.h"
#include "screen/cursor.h"
#include "screen/editline.h"
#include "screen/message.h"
#include "store/lines.h"
#include "support/fuzz.h"

namespace {

// The text edited: Japanese, half-width katakana, a tab, a full-width blank, an empty line.
constexpr std::string_view Text =
    "first line\n"
    "\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x83\x65\x83\x4c\x83\x58\x83\x67\n"
    "\xca\xdd\xb6\xb8\xb6\xc5 kana\tand a tab\n"
    "\n"
    "\x91\x53\x8a\x70\x81\x40\x8b\xf3\x94\x92 abc abc abc\n"
    "(brackets) [and] {more}\n"
    "last line\n";
// A second file, for r.
constexpr std::string_view Other = "other 1\n\x95\x5c\x8e\xa6 other 2\nother 3\n";
// Most command lines run per input.
constexpr int MAX_COMMANDS = 16;
// Longest command line the prompt takes.
constexpr std::size_t LINE_MAX = 256;

bool Confined = false;

// Without confinement: true when the line cannot name a path outside the working
// directory (no "..", no '/' that could begin a path).
bool stays_inside(std::string_view line)
{
    if (line.find("..") != std::string_view::npos)
        return false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '/')
            continue;
        unsigned char b = i > 0 ? static_cast<unsigned char>(line[i - 1]) : ' ';
        if (!((b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z')))
            return false;
    }
    return true;
}

// Runs a command line as the edit loop does after the prompt (again: DO).
void run_line(std::string_view typed, bool again, int &blk_colm)
{
    std::string line(edit_text());
    drop_edit_line();
    Cmd_env env{Ed_file != nullptr ? Ed_file : "", line, csr_position(), blk_colm, csr_line_no()};
    int rc = again ? cmd_redo(env) : cmd_line(typed, env);
    if (rc >= 0 && Cmd.flags != 0)
        remember_do();
    if (Error_out == 0)
        display_mode();
    load_edit_line();
    if (Csr_colm >= Colm_size)
        Csr_colm = Colm_size - 1;
    csr_adjust(edit_text(), -1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Confined = fuzz::enter_scratch(argc, argv, true);
    if (!Confined)
        std::fputs("mivo fuzz: the file system could not be made read-only around the scratch directory;"
                   " command lines that could name a path outside it are skipped\n",
                   stderr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::reset_run();
    fuzz::clear_scratch();
    fuzz::write_file("t.txt", Text);
    fuzz::write_file("u.txt", Other);
    if (fuzz::load_file("t.txt", CODE_SJIS) != 0)
        fuzz::fail("the text to edit cannot be read");
    fuzz::open_screen();
    int blk_colm = 0;
    int n = 0;
    for (std::string_view line : fuzz::split(fuzz::text(data, size), '\n', MAX_COMMANDS)) {
        line = line.substr(0, std::min(line.find('\0'), LINE_MAX));  // what the prompt can give
        if (!Confined && !stays_inside(line))
            continue;
        run_line(line, line.empty() && Do_cmd != 0, blk_colm);
        fuzz::check_store();
        std::size_t have = fuzz::store_lines().size();
        if (have != static_cast<std::size_t>(Total_lines))
            fuzz::fail("after command %d the store holds %zu lines, Total_lines says %d", n + 1, have, Total_lines);
        ++n;
    }
    return 0;
}

// The command interpreter on a small text: each line of the input is typed at the
// prompt of the COMMAND key and run as the edit loop runs it (an empty line is the
// DO key), on a Shift-JIS file of a few lines with a second file beside it for r;
// the input ends where the edit loop would leave the file (q, Q, n). After every
// command the line store must keep its invariants and hold Total_lines lines.
// Files are written in the scratch directory; everything outside it is read-only
// for this process (or, where the system cannot arrange that, lines that could
// name a path outside it are skipped).
#include <cstdio>
#include <string>

#include "files/edinf.h"
#include "host/charset.h"
#include "screen/console.h"
#include "screen/editloop.h"
#include "screen/keydef.h"
#include "screen/message.h"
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

// Types a command line at the prompt of the COMMAND key (an empty line: the DO
// key); false when the edit loop would leave the file after it.
bool run_line(std::string_view typed)
{
    int key = COMMAND;
    if (typed.empty() && Do_cmd != 0)
        key = DO;
    else
        fuzz::type_keys(std::string(typed) + '\r');
    int result = 0;
    return edit_key(key, &result) == 0;
}

// What an input left: the text and the screen.
std::string outcome()
{
    std::string out;
    for (const std::string &l : fuzz::store_lines())
        out += l + '\n';
    for (const auto &row : scr_image.chr)
        out.append(reinterpret_cast<const char *>(row.data()), row.size());
    return out;
}

// Runs the input once from the start state.
void run_input(std::string_view input)
{
    fuzz::reset_run();
    fuzz::clear_scratch();
    fuzz::write_file("t.txt", Text);
    fuzz::write_file("u.txt", Other);
    if (fuzz::load_file("t.txt", CODE_SJIS) != 0)
        fuzz::fail("the text to edit cannot be read");
    term_force_utf8(0);  // keys and screen in Shift-JIS, as the command lines are
    fuzz::open_screen();
    int n = 0;
    for (std::string_view line : fuzz::split(input, '\n', MAX_COMMANDS)) {
        line = line.substr(0, line.find('\r'));  // Enter ends what is typed
        if (!Confined && !stays_inside(line))
            continue;
        bool stays = run_line(line);
        fuzz::check_store();
        std::size_t have = fuzz::store_lines().size();
        if (have != static_cast<std::size_t>(Total_lines))
            fuzz::fail("after command %d the store holds %zu lines, Total_lines says %d", n + 1, have, Total_lines);
        ++n;
        if (!stays)
            break;  // q, Q, n and the like leave the file
    }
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
    run_input(fuzz::text(data, size));
    if (fuzz::twice()) {
        std::string first = outcome();
        run_input(fuzz::text(data, size));
        if (outcome() != first)
            fuzz::fail("the same input left another text or screen when run again");
    }
    return 0;
}

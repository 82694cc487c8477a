// The help viewer: the pages of the help text on the whole screen, the index of
// topics, and the completion of the key function lines with the user's keys.
#include "help/help.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "files/edinf.h"
#include "screen/console.h"
#include "screen/getstr.h"
#include "screen/keydef.h"
#include "screen/message.h"

std::vector<std::string> Help;

namespace {

// A title's dashes on each side: (TITLE_WIDTH - length of "!title") / 2.
constexpr int TITLE_WIDTH = 75;
// A key function line has its ':' at most this many characters after the first.
constexpr std::size_t KEY_COLON_MAX = 11;
// Console columns (from the left edge) of the index: its title and its three columns.
constexpr int INDEX_TITLE_COL = 29;
constexpr std::array<int, 3> INDEX_COLS = {0, 24, 53};
// Console column where the answer to "select No.: " is typed.
constexpr int INDEX_INPUT_COL = 13;
// Size of the answer buffer of the index.
constexpr int INDEX_INPUT_SIZE = 260;
// Digits an entry number may have (more is no entry, and cannot overflow).
constexpr std::size_t INDEX_DIGITS_MAX = 9;

bool Help_ready = false;  // Help has been prepared in this run

// What a page shows: its first and last shown line and whether it is the last page.
struct Page {
    int first = 0;      // table index of the first line shown
    int next = 0;       // table index after the last line shown
    bool last = false;  // no text line follows the page
};

}  // namespace

static Page show_page(int top);
static int text_before(int at, int count);
static bool is_entry(int i);
static int page_size();
static std::string title_line(std::string_view line);
static void add_key_name(std::string &line);
static int index_answer(std::string_view answer, const std::vector<int> &entries, int top);

int help()
{
    help_prepare();
    int top = 0;
    for (;;) {
        const Page pg = show_page(top);
        for (;;) {
            const int key = getchr(1);
            if (key == 'q' || key == 'Q' || key == HELP)
                return 0;
            if (key == '?') {
                top = help_index(pg.first);
                if (top < 0)
                    return 0;
                break;
            }
            if ((key == KEY_LF || key == CR || key == NEXT_PAGE || key == CSR_DOWN) && !pg.last) {
                top = key == CSR_DOWN ? pg.first + 1 : pg.next;
                break;
            }
            if ((key == PREV_PAGE || key == CSR_UP) && text_before(pg.first, 1) >= 0) {
                top = text_before(pg.first, key == CSR_UP ? 1 : page_size());
                break;
            }
            bell();  // a key that does nothing here, or cannot go further
        }
    }
}

int help_index(int top)
{
    cls();
    display(1 - DATA_POS + INDEX_TITLE_COL, 0, "--- Help Index ---");
    const int rows = std::max(0, Scr_size - 3);
    std::vector<int> entries;  // table index of each entry listed
    for (int i = 0; i < static_cast<int>(Help.size()) && static_cast<int>(entries.size()) < 3 * rows; ++i) {
        if (!is_entry(i))
            continue;
        const int n = static_cast<int>(entries.size());
        display(1 - DATA_POS + INDEX_COLS.at(static_cast<std::size_t>(n / rows)), 2 + n % rows,
                msgf(" %2d: %s", n + 1, Help[static_cast<std::size_t>(i)].c_str() + 1));
        entries.push_back(i);
    }
    display(1 - DATA_POS, Scr_size, "select No.: ");
    std::array<char, INDEX_INPUT_SIZE> buf{};
    if (getstr(buf, INDEX_INPUT_COL, INDEX_INPUT_SIZE, 0, 0) != 0)
        return top;
    return index_answer(std::string_view(buf.data(), strnlen(buf.data(), buf.size())), entries, top);
}

void help_prepare()
{
    if (Help_ready)
        return;
    Help.assign(Help_text.begin(), Help_text.end());
    bool command_met = false;  // the key names are filled in before the "Command" titles only
    for (std::string &line : Help) {
        if (line.empty() || line[0] == '#' || (line.size() > 1 && line[1] == ' '))
            continue;
        if (line[0] == '!') {
            command_met = command_met || line.starts_with("!Command");
            line = title_line(line);
        } else if (!command_met) {
            add_key_name(line);
        }
    }
    Help_ready = true;
}

void help_reset()
{
    Help.clear();
    Help_ready = false;
}

// ---- Helpers ----

// Draws the page that starts at table index top (an index entry there is stepped
// over) and the prompt.
static Page show_page(int top)
{
    const int n = static_cast<int>(Help.size());
    Page pg;
    pg.first = std::clamp(top, 0, n);
    while (pg.first < n && is_entry(pg.first))
        ++pg.first;
    cls();
    int row = 0, i = pg.first;
    for (; i < n && row < page_size(); ++i) {
        if (is_entry(i))
            continue;
        display(1 - DATA_POS, row++, Help[static_cast<std::size_t>(i)]);
    }
    pg.next = i;
    pg.last = true;
    for (; i < n && pg.last; ++i)
        pg.last = is_entry(i);
    display(1 - DATA_POS, Scr_size, "more (?/q): ");
    return pg;
}

// The table index reached by going back over count text lines from at (index
// entries passed on the way do not count), or -1 when no text line comes before at.
static int text_before(int at, int count)
{
    int found = -1;
    for (int i = at - 1; i >= 0 && count > 0; --i) {
        if (is_entry(i))
            continue;
        found = i;
        --count;
    }
    return found;
}

// Whether line i of Help is an index entry.
static bool is_entry(int i)
{
    const std::string &s = Help[static_cast<std::size_t>(i)];
    return !s.empty() && s[0] == '#';
}

// Text lines on a page: the rows above the message line but one.
static int page_size()
{
    return std::max(1, Scr_size - 1);
}

// A title line "!title!" as shown: the title centred between dashes.
static std::string title_line(std::string_view line)
{
    std::size_t end = line.find('!', 1);
    if (end == std::string_view::npos)
        end = line.size();
    const std::string dashes(static_cast<std::size_t>(std::max(0, (TITLE_WIDTH - static_cast<int>(end)) / 2)), '-');
    return " " + dashes + " " + std::string(line.substr(1, end - 1)) + " " + dashes;
}

// A key function line (a blank, the function's name, ':') gets the key bound to the function in parentheses, unless the key has
// the function's own name.
static void add_key_name(std::string &line)
{
    if (line[0] != ' ')
        return;
    const std::size_t colon = line.find(':', 1);
    if (colon == std::string::npos || colon > KEY_COLON_MAX)
        return;
    const std::string name = line.substr(1, colon - 1);
    const char *key = getKeyDataName(name.c_str());
    const std::string key_name = key != nullptr ? key : "NONE";
    if (key_name == name)
        return;
    line.resize(colon);
    line += "(" + key_name + "):";
}

// What an answer of the index asks for: the entry's table index for its number,
// -1 for q, top for anything else.
static int index_answer(std::string_view answer, const std::vector<int> &entries, int top)
{
    const std::size_t from = answer.find_first_not_of(" \t");
    if (from == std::string_view::npos)
        return top;
    answer = answer.substr(from, answer.find_last_not_of(" \t") - from + 1);
    if (answer == "q" || answer == "Q")  // Q as on the pages
        return -1;
    if (answer.size() > INDEX_DIGITS_MAX || !std::all_of(answer.begin(), answer.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return top;
    const int n = std::stoi(std::string(answer));
    return n >= 1 && n <= static_cast<int>(entries.size()) ? entries[static_cast<std::size_t>(n - 1)] : top;
}

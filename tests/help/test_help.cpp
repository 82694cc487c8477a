// The help: the text's structure (parts, index, one description per key function
// and command), its display on a UTF-8 terminal, the key names filled in from the
// user's bindings, and the viewer's pages and index run as the program runs them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "command/cmd_defs.h"
#include "command/cmdtable.h"
#include "command/interp.h"
#include "help/help.h"
#include "host/charset.h"
#include "screen/keydef.h"
#include "screen/keyini.h"
#include "support/fileio.h"
#include "support/harness.h"

namespace {

using harness::keys;
using harness::lit;
using harness::operator+;

const std::vector<std::string> Titles = {"Help", "Cursor Control", "Screen Control",
                                         "Edit Control", "Command Parameter", "Command"};

const std::vector<std::string> Entries = {
    "Help", "Cursor Control", "Screen Control", "Add data", "Add new line", "Command", "Copy data",
    "Delete character", "Delete word", "Delete line", "Delete to botom", "Do", "Find bracket",
    "Find data", "set Insert mode", "Join two lines", "Paste data", "Retrieve lines data",
    "Remove data", "Space to Tab", "<code> parameter", "<line> parameter", "<lines> parameter",
    "<colm> parameter", "<chars> parameter", "<str> parameter", "<file> parameter",
    "<pat> parameter", "Regular expression", "set Environment", "Open by associated app.",
    "Convert char. set", "Copy lines data", "Delete characters", "Delete lines data",
    "Display buffer data", "Fill data", "Go to the line", "Go to error line",
    "Go to difference line", "Insert data", "Insert block data", "List up editing files",
    "List up text files", "Mark the line", "Move lines data", "define Macro", "<macro> command",
    "Next file", "New file", "Overwrite lines data", "Overwrite block data", "Paste command",
    "Quit", "Read a file", "Substitute data", "Update data", "Write to file", "Yank lines data",
};

// The index of the line "!Command!" in the compiled text.
std::size_t command_part()
{
    auto it = std::find(Help_text.begin(), Help_text.end(), "!Command!");
    return static_cast<std::size_t>(it - Help_text.begin());
}

// The function named by a key function line (" NAME:" alone), or "".
std::string key_line_name(std::string_view line)
{
    if (line.size() < 3 || line[0] != ' ' || line[1] == ' ' || line.back() != ':')
        return {};
    return std::string(line.substr(1, line.size() - 2));
}

// Prepares the help with the key bindings of the [KeyDefinition] text ini.
void prepare_with(const std::string &ini)
{
    reset_keytbl();
    std::FILE *fp = std::tmpfile();
    ASSERT_NE(fp, nullptr);
    std::fputs(ini.c_str(), fp);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(set_keytbl(fp, "mivo.ini"), 0);
    ::testing::internal::GetCapturedStderr();
    std::fclose(fp);
    set_keytbl_data();
    help_reset();
    help_prepare();
}

// The prepared line that begins with the text, or "" when none does.
std::string line_starting(std::string_view start)
{
    for (const std::string &l : Help)
        if (l.starts_with(start))
            return l;
    return {};
}

TEST(HelpText, SixPartsAndTheIndexInOrder)
{
    std::vector<std::string> titles, entries;
    for (std::string_view l : Help_text) {
        if (l.starts_with("!"))
            titles.emplace_back(l.substr(1, l.find('!', 1) - 1));
        if (l.starts_with("#"))
            entries.emplace_back(l.substr(1));
    }
    EXPECT_EQ(titles, Titles);
    EXPECT_EQ(entries, Entries);
    // The text begins a topic, and every topic shows some text.
    ASSERT_FALSE(Help_text.empty());
    EXPECT_EQ(Help_text.front(), "#Help");
    for (std::size_t i = 0; i + 1 < Help_text.size(); ++i)
        EXPECT_FALSE(Help_text[i].starts_with("#") && Help_text[i + 1].starts_with("#")) << Help_text[i];
}

TEST(HelpText, OneDescriptionPerKeyFunction)
{
    const std::size_t end = command_part();
    std::vector<std::string> named;
    for (std::size_t i = 0; i < end; ++i) {
        std::string_view l = Help_text[i];
        std::string name = key_line_name(l);
        // A line that the preparation would take for a key function line names one.
        const bool looks_like_key = l.size() > 1 && l[0] == ' ' && l[1] != ' ' && l.find(':', 1) <= 11;
        EXPECT_EQ(looks_like_key, !name.empty()) << l;
        if (!name.empty())
            named.push_back(name);
    }
    for (const Key_func &f : Intbl)
        EXPECT_EQ(std::count(named.begin(), named.end(), f.name), 1) << f.name;
    EXPECT_EQ(named.size(), Intbl.size());
    for (std::size_t i = end; i < Help_text.size(); ++i)
        EXPECT_TRUE(key_line_name(Help_text[i]).empty()) << Help_text[i];
}

TEST(HelpText, EveryCommandHasItsForm)
{
    // The forms are the lines of the command part indented by two blanks; the
    // command is the word after its prefix parameter ("[<lines>]d", "<line>g").
    std::set<std::string> described;
    for (std::size_t i = command_part(); i < Help_text.size(); ++i) {
        std::string_view l = Help_text[i];
        if (!l.starts_with("  ") || l.size() < 3 || l[2] == ' ')
            continue;
        std::string_view w = l.substr(2, l.find(' ', 2) == std::string_view::npos ? l.npos : l.find(' ', 2) - 2);
        while (!w.empty() && (w[0] == '[' || w[0] == '<' || w[0] == '/')) {
            const char close = w[0] == '[' ? ']' : w[0] == '<' ? '>' : '/';
            const std::size_t e = w.find(close, 1);
            w = e == std::string_view::npos ? std::string_view{} : w.substr(e + 1);
        }
        std::size_t n = 0;
        if (w.starts_with("="))
            n = 1;  // =c: the command = and its letter
        else
            while (n < w.size() && std::isalpha(static_cast<unsigned char>(w[n])))
                ++n;
        described.insert(std::string(w.substr(0, n)));
    }
    for (const Cmd_row &row : Cmd_table)
        EXPECT_TRUE(described.count(std::string(row.word))) << row.word;
    for (const char *word : {"set", "open", "new", "ba", "="})
        EXPECT_TRUE(described.count(word)) << word;
}

// Each compiled line shows on a UTF-8 terminal as the text file has it, and fits
// the screen once prepared.
TEST(HelpText, ShowsAsWrittenOnAUtf8Terminal)
{
    std::istringstream src(read_file(MIVO_SOURCE_DIR "/help/help_text.txt"));
    std::vector<std::string> utf8;
    for (std::string l; std::getline(src, l);)
        utf8.push_back(l);
    ASSERT_EQ(utf8.size(), Help_text.size());
    term_force_utf8(1);
    for (std::size_t i = 0; i < Help_text.size(); ++i) {
        std::string shown;
        EXPECT_EQ(sjis_to_locale(Help_text[i], shown), 0) << utf8[i];
        EXPECT_EQ(shown, utf8[i]);
    }
    term_force_utf8(-1);
    prepare_with("");
    for (const std::string &l : Help)
        EXPECT_LE(l.size(), 79u) << l;
}

TEST(HelpPrepare, KeyNamesFromTheBindings)
{
    struct Case {
        const char *ini;
        const char *line;
    } cases[] = {
        {"", " FIND_FWD(F5):"},
        {"", " CSR_TOP_L(NONE):"},          // no key
        {"", " CSR_UP:"},                   // bound to a key of its own name
        {"", " TAB:"},
        {"", " PREV_PAGE(PageDown):"},
        {"", " HELP(F2):"},
        {"[KeyDefinition]\nFIND_FWD=F9\n", " FIND_FWD(F9):"},
        {"[KeyDefinition]\nFIND_FWD=F9\n", " CSR_POS(NONE):"},  // F9 was taken from it
        {"[KeyDefinition]\nCSR_UP=Ctrl-e\n", " CSR_UP(Ctrl-e):"},
        {"[KeyDefinition]\nNEXT_ERR=Ctrl-y\n", " NEXT_ERR(Ctrl-y):"},
    };
    for (const auto &c : cases) {
        prepare_with(c.ini);
        const std::string name(c.line, std::string_view(c.line).find_first_of("(:"));
        EXPECT_EQ(line_starting(name + "(") + line_starting(name + ":"), c.line) << c.ini;
    }
    prepare_with("");
}

TEST(HelpPrepare, TitlesBetweenDashesAndDoneOnce)
{
    prepare_with("");
    const std::string d35(35, '-'), d28(28, '-'), d31(31, '-');
    EXPECT_EQ(Help.at(1), " " + d35 + " Help " + d35);
    EXPECT_EQ(line_starting(" " + d28 + " Command Parameter"), " " + d28 + " Command Parameter " + d28);
    EXPECT_EQ(line_starting(" " + d31 + " Edit"), " " + d31 + " Edit Control " + d31);
    // A second preparation changes nothing.
    const std::vector<std::string> once = Help;
    help_prepare();
    EXPECT_EQ(Help, once);
    // The lines of the command part are as written.
    for (std::size_t i = command_part() + 1; i < Help_text.size(); ++i)
        EXPECT_EQ(Help.at(i), Help_text[i]);
}

// ---- The viewer, run as the program runs it ----

const std::vector<std::string> Text = {"first line", "second line", "third line"};

// The 1-based screen row whose text starts with start, or 0.
int row_starting(const harness::Result &r, std::string_view start)
{
    for (int i = 1; i <= 24; ++i)
        if (r.screen.text(i).starts_with(start))
            return i;
    return 0;
}

int bells(const harness::Result &r)
{
    return static_cast<int>(std::count(r.term_out.begin(), r.term_out.end(), '\a'));
}

// The help's first page row as the screen shows it: the title of the first part.
const std::string First_row = " " + std::string(35, '-') + " Help " + std::string(35, '-');

TEST(HelpViewer, FirstPageAndLeaving)
{
    auto r = harness::edit(Text, keys("F2"));
    EXPECT_EQ(r.screen.text(1), First_row);
    EXPECT_EQ(r.screen.text(2), "  mivo は、シフトJISのテキストファイルを編集する全画面エディタです。画面の");
    EXPECT_GT(row_starting(r, " HELP(F2):"), 0);
    EXPECT_EQ(r.screen.text(24), "more (?/q):");
    EXPECT_EQ(r.screen.text(23), "");  // a page is one row shorter than the text area
    EXPECT_EQ(bells(r), 0);
    // q, Q and HELP leave: the page of the text and the cursor come back.
    for (const char *leave : {"q", "Q", "F2"}) {
        r = harness::edit(Text, keys("CSR_DOWN", "CSR_RIGHT", "F2", leave));
        EXPECT_EQ(r.screen.text(2), "     2:second line") << leave;
        EXPECT_EQ(r.screen.text(24), "") << leave;
        EXPECT_TRUE(harness::cursor_at(r, 1, 1)) << leave;
    }
    // The edit line is written back first: a change typed before is in the text
    // (w writes it) and a temporary insert is shown again after the help.
    r = harness::edit(Text, keys("X", "F2", "q") + harness::cmd("w"));
    EXPECT_EQ(r.files["t.txt"], "Xirst line\nsecond line\nthird line");
    r = harness::edit(Text, keys("Insert", "Insert", "F2", "q"));
    EXPECT_EQ(r.screen.text(24).find("insert mode") != std::string::npos, true) << r.screen.dump();
}

// PREV_PAGE is PageDown and NEXT_PAGE is PageUp by default.
TEST(HelpViewer, BellOnTheFirstAndLastPages)
{
    struct Case {
        harness::Keys k;
        int bells;
    } cases[] = {
        {keys("F2", "PageDown"), 1},
        {keys("F2", "CSR_UP"), 1},
        {keys("F2", "Enter", "PageDown"), 0},
        {keys("F2", "CSR_DOWN", "CSR_UP"), 0},
        {keys("F2", "x"), 1},                                   // a key of no use here
        {keys("F2", "?", lit("59"), "Enter", "Enter"), 1},      // the last page
        {keys("F2", "?", lit("59"), "Enter", "PageUp"), 1},
        {keys("F2", "?", lit("59"), "Enter", "CSR_DOWN"), 1},
        {keys("F2", "?", lit("59"), "Enter", "PageDown"), 0},
    };
    for (const auto &c : cases) {
        auto r = harness::edit(Text, c.k);
        EXPECT_EQ(bells(r), c.bells) << r.screen.dump();
        EXPECT_EQ(r.screen.text(24), "more (?/q):");
    }
}

TEST(HelpViewer, PagesMoveByAPageOrALine)
{
    auto first = harness::edit(Text, keys("F2"));
    auto down = harness::edit(Text, keys("F2", "CSR_DOWN"));
    for (int row = 1; row < 22; ++row)
        EXPECT_EQ(down.screen.text(row), first.screen.text(row + 1));
    auto next = harness::edit(Text, keys("F2", "Enter"));
    auto next_up = harness::edit(Text, keys("F2", "Enter", "CSR_UP"));
    EXPECT_EQ(next_up.screen.text(2), next.screen.text(1));
    EXPECT_EQ(next_up.screen.text(1), first.screen.text(22));
    auto back = harness::edit(Text, keys("F2", "PageUp", "PageDown"));
    for (int row = 1; row <= 22; ++row)
        EXPECT_EQ(back.screen.text(row), first.screen.text(row));
}

TEST(HelpViewer, IndexListsTheTopicsInThreeColumns)
{
    auto r = harness::edit(Text, keys("F2", "?"));
    EXPECT_TRUE(harness::region(r.screen, 1, 30, {"--- Help Index ---"}));
    EXPECT_TRUE(harness::region(r.screen, 3, 1, {"  1: Help"}));
    EXPECT_TRUE(harness::region(r.screen, 22, 1, {" 20: Space to Tab"}));
    EXPECT_TRUE(harness::region(r.screen, 3, 25, {" 21: <code> parameter"}));
    EXPECT_TRUE(harness::region(r.screen, 3, 54, {" 41: Insert data"}));
    EXPECT_TRUE(harness::region(r.screen, 21, 54, {" 59: Yank lines data"}));
    EXPECT_EQ(r.screen.text(24), "select No.:");
}

TEST(HelpViewer, IndexAnswers)
{
    const auto before = harness::edit(Text, keys("F2", "Enter"));
    // 0, too big, not a number, empty, cancelled: back to the page shown.
    for (const char *answer : {"0", "60", "abc", "12x", " ", "-3"}) {
        auto r = harness::edit(Text, keys("F2", "Enter", "?", lit(answer), "Enter"));
        for (int row = 1; row <= 22; ++row)
            EXPECT_EQ(r.screen.text(row), before.screen.text(row)) << answer;
        EXPECT_EQ(r.screen.text(24), "more (?/q):");
    }
    auto r = harness::edit(Text, keys("F2", "Enter", "?", lit("1"), "Escape"));
    EXPECT_EQ(r.screen.text(1), before.screen.text(1));
    // A number jumps to its topic; the entry itself is not shown.
    r = harness::edit(Text, keys("F2", "?", lit("14"), "Enter"));
    EXPECT_EQ(r.screen.text(1), " FIND_FWD(F5):");
    r = harness::edit(Text, keys("F2", "?", lit(" 4 "), "Enter"));
    EXPECT_EQ(r.screen.text(1), " " + std::string(31, '-') + " Edit Control " + std::string(31, '-'));
    // q ends the help.
    r = harness::edit(Text, keys("F2", "?", lit("q"), "Enter"));
    EXPECT_EQ(r.screen.text(1), "     1:first line");
    EXPECT_EQ(r.screen.text(24), "");
}

TEST(HelpViewer, PreparedOncePerRun)
{
    auto r = harness::edit(Text, keys("F2", "q", "F2", "q", "F2"));
    EXPECT_GT(row_starting(r, " HELP(F2):"), 0);
    EXPECT_EQ(row_starting(r, " HELP(F2)("), 0);
    // The user's own bindings: a rebound key and a function left without one.
    harness::Run run;
    run.args = {"t.txt"};
    run.files = {{"t.txt", "abc\n"}};
    run.ini = harness::default_ini();
    const std::size_t at = run.ini.find(";FIND_FWD=F5");
    ASSERT_NE(at, std::string::npos);
    run.ini.replace(at, 12, "FIND_FWD=F9");
    run.keys = keys("F2", "?", lit("14"), "Enter");
    r = harness::run(run);
    EXPECT_EQ(r.screen.text(1), " FIND_FWD(F9):");
}

}  // namespace

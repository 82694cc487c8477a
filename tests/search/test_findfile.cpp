// The search of a file held in the line store: where the search in the cursor's line
// starts for each key, the walk within the line range, matches at the last character of
// earlier lines, display columns of the matches, the interrupt, the walk over all files
// and the bracket match.
#include "search/findfile.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "command/pastebuf.h"
#include "files/edinf.h"
#include "files/fatal.h"
#include "host/termdev.h"
#include "screen/keydef.h"
#include "search/engine.h"
#include "search/regex.h"
#include "store/lines.h"
#include "store/linestore.h"
#include "support/capture.h"
#include "support/harness.h"
#include "support/sjis_samples.h"

namespace {

using capture::Msg;

// Puts the lines into the line store as the current file's text.
void load(const std::vector<std::string> &lines)
{
    bf_init();
    for (const std::string &l : lines)
        ASSERT_GE(bf_setcmd(l.empty() ? std::string(1, '\0') : l), 0);
    Total_lines = static_cast<int>(lines.size());
}

// The cursor's line: its display form, id and number.
struct Cursor {
    std::string disp;
    int32_t id;
    int no;
};

Cursor at_line(int no)
{
    const int32_t id = bf_getno(BF_FIRSTLINE, no - 1);
    std::array<char, DISP_SIZE> buf{};
    EXPECT_GE(get_data1(id, buf), 0);
    return Cursor{buf.data(), id, no};
}

// Result of one search: the line (0 for the cursor's line) and column, or the failure code.
struct Hit {
    int line, col;
    bool operator==(const Hit &) const = default;
};
std::ostream &operator<<(std::ostream &o, const Hit &h)
{
    return o << "{line " << h.line << ", col " << h.col << "}";
}

Hit search(Find_kind kind, int cur_no, int col)
{
    const Cursor c = at_line(cur_no);
    int found = -1;
    int32_t id = -1;
    const int rc = find_in_file(kind, c.disp, c.id, c.no, col, found, id);
    if (rc == FIND_CURLINE) {
        EXPECT_EQ(id, c.id);
        return {0, found};
    }
    if (rc > 0) {
        EXPECT_EQ(id, bf_getno(BF_FIRSTLINE, rc - 1));
        return {rc, found};
    }
    return {rc, -1};
}

class FindFile : public ::testing::Test {
protected:
    void SetUp() override { harness::fresh_state(); }
    void TearDown() override { harness::fresh_state(); }
    // Takes a request as the prompt would, in direction dir.
    static void request(const char *req, int dir = 0) { ASSERT_EQ(set_find_req(req, dir), 0) << req; }
};

TEST_F(FindFile, CursorLineStartsPerKey)
{
    load({"abc abc abc", "x abc"});
    request("abc");
    EXPECT_EQ(search(FIND_KEY_REQ, 1, 0), (Hit{0, 0}));   // the text at the cursor: found there
    EXPECT_EQ(search(FIND_KEY_NEXT, 1, 0), (Hit{0, 4}));  // NEXT_FIND: from the character after it
    EXPECT_EQ(search(FIND_KEY_NEXT, 1, 8), (Hit{2, 2}));
    EXPECT_EQ(Dir_flag, 0);
    EXPECT_EQ(search(FIND_KEY_PREV, 1, 8), (Hit{0, 4}));  // PREV_FIND: must begin before the cursor
    EXPECT_EQ(Dir_flag, 1);
    EXPECT_EQ(search(FIND_KEY_PREV, 2, 2), (Hit{1, 8}));
    request("abc", 1);
    EXPECT_EQ(search(FIND_KEY_REQ, 1, 4), (Hit{0, 0}));   // FIND_BAK from the cursor
    EXPECT_EQ(search(FIND_KEY_REQ, 2, 0), (Hit{1, 8}));   // from the start: straight to the previous line
}

TEST_F(FindFile, BeyondTheEndOfTheCursorLine)
{
    load({"abc", "zz abc zz", "abc"});
    request("abc");
    EXPECT_EQ(search(FIND_KEY_REQ, 2, 20), (Hit{3, 0}));  // forwards the cursor line is skipped
    request("abc", 1);
    EXPECT_EQ(search(FIND_KEY_REQ, 2, 20), (Hit{0, 3}));  // backwards it is searched from its end
}

TEST_F(FindFile, BackwardMatchAtTheLastCharacter)
{
    load({"xya", "b", "c"});
    for (int regexp : {0, 1}) {
        Regexp = regexp;
        request(regexp ? "a" : "a*", 1);
        EXPECT_EQ(search(FIND_KEY_REQ, 3, 0), (Hit{1, 2})) << regexp;
        request("a", 1);
        EXPECT_EQ(search(FIND_KEY_REQ, 3, 0), (Hit{1, 2})) << regexp;
    }
}

TEST_F(FindFile, PlainNeverMatchesATrailByte)
{
    load({"x" KATA_SO "a", KATA_SO "a\\a"});
    // Typed \\\\a: the request decoding and the compiler each take one level of escapes.
    request("\\\\\\\\a");
    EXPECT_EQ(search(FIND_KEY_REQ, 1, 0), (Hit{2, 3}));
    request("\\\\\\\\a*");
    EXPECT_EQ(search(FIND_KEY_REQ, 1, 0), (Hit{2, 3}));
    Regexp = 1;
    request("\\\\a");
    EXPECT_EQ(search(FIND_KEY_REQ, 1, 0), (Hit{2, 3}));
}

TEST_F(FindFile, Ranges)
{
    std::vector<std::string> text(60, "filler");
    text[4] = text[14] = text[24] = "hit";  // lines 5, 15, 25
    load(text);
    request("hit/5");
    EXPECT_EQ(search(FIND_KEY_REQ, 1, 0), (Hit{5, 0}));   // from line 5 to the end
    request("hit/6");
    EXPECT_EQ(search(FIND_KEY_REQ, 1, 0), (Hit{15, 0}));
    request("hit/10,20");
    EXPECT_EQ(search(FIND_KEY_REQ, 50, 0), (Hit{15, 0})); // the cursor below the range: start at line 10
    EXPECT_EQ(search(FIND_KEY_NEXT, 15, 0), (Hit{FIND_NOTFOUND, -1}));  // stops at line 20
    request("hit/10,20", 1);
    EXPECT_EQ(search(FIND_KEY_REQ, 50, 0), (Hit{15, 0})); // backwards: start at line 20
    EXPECT_EQ(search(FIND_KEY_REQ, 3, 0), (Hit{15, 0}));  // the cursor above the range: start at line 20 too
    request("hit/16,24", 0);
    EXPECT_EQ(search(FIND_KEY_REQ, 15, 0), (Hit{FIND_NOTFOUND, -1}));
    request("hit/14,24", 0);
    EXPECT_EQ(search(FIND_KEY_REQ, 30, 0), (Hit{15, 0}));
    request("hit/25", 0);                                  // the cursor line is searched only inside the range
    EXPECT_EQ(search(FIND_KEY_REQ, 15, 0), (Hit{25, 0}));
    request("hit/100", 0);                                 // a range beyond the text
    EXPECT_EQ(search(FIND_KEY_REQ, 1, 0), (Hit{FIND_NOTFOUND, -1}));
}

TEST_F(FindFile, EndsOfTheText)
{
    load({"abc", "", "abc", ""});
    request("abc");
    EXPECT_EQ(search(FIND_KEY_NEXT, 3, 0), (Hit{FIND_NOTFOUND, -1}));
    EXPECT_EQ(search(FIND_KEY_REQ, 4, 0), (Hit{FIND_NOTFOUND, -1}));  // the last line: nothing after it
    request("abc", 1);
    EXPECT_EQ(search(FIND_KEY_REQ, 1, 0), (Hit{FIND_NOTFOUND, -1}));  // the first line: nothing before it
    EXPECT_EQ(search(FIND_KEY_REQ, 4, 0), (Hit{3, 0}));               // empty lines are passed over
    request("zz");
    EXPECT_EQ(search(FIND_KEY_REQ, 1, 0), (Hit{FIND_NOTFOUND, -1}));
}

TEST_F(FindFile, DisplayColumns)
{
    const std::string wide = std::string(71, 'x') + KATA_DO + "abc";  // 0x08 before the double-byte character
    load({"\tabc", "a\tb", wide, KATA_DO "abc"});
    request("abc");
    EXPECT_EQ(search(FIND_KEY_REQ, 1, 0), (Hit{0, 8}));   // after a TAB of 8 columns
    request("b");
    EXPECT_EQ(search(FIND_KEY_REQ, 2, 1), (Hit{0, 8}));   // the cursor on the TAB
    EXPECT_EQ(search(FIND_KEY_REQ, 2, 5), (Hit{0, 8}));   // the cursor on its fill
    request("abc");
    EXPECT_EQ(search(FIND_KEY_REQ, 2, 0), (Hit{3, 74}));
    EXPECT_EQ(search(FIND_KEY_REQ, 3, 74), (Hit{0, 74}));
    EXPECT_EQ(search(FIND_KEY_NEXT, 3, 72), (Hit{0, 74})); // NEXT_FIND over the double-byte character
    EXPECT_EQ(search(FIND_KEY_REQ, 3, 75), (Hit{4, 2}));
    request(KATA_DO);
    EXPECT_EQ(search(FIND_KEY_REQ, 2, 0), (Hit{3, 72}));  // the match starts after the marker
}

TEST_F(FindFile, StoredOffsetToDisplayColumn)
{
    const std::string wide = std::string(71, 'x') + KATA_DO + "a";
    struct {
        int tab, kskip;
        std::string line;
        int off, want;
    } cases[] = {
        {8, 1, "\tabc", 1, 8}, {4, 1, "\tabc", 1, 4}, {8, 1, "ab\tc", 3, 8}, {8, 1, "abc", 5, 5},
        {8, 1, wide, 71, 72}, {8, 1, wide, 73, 74}, {8, 0, wide, 73, 73},  // the 0x08 marker counted when on
        {8, 1, KATA_DO "a", 1, 1},                                        // an offset on a trail byte
    };
    for (const auto &c : cases) {
        Tab_len = c.tab;
        Edit_kskip = c.kskip;
        EXPECT_EQ(rtnpos(c.line, c.off), c.want) << c.line.substr(0, 8) << " at " << c.off;
    }
}

TEST_F(FindFile, IllegalPatternAndInterrupt)
{
    load({"abc", "def", "abc"});
    Regexp = 1;
    request("a(b");
    Msg m;
    EXPECT_EQ(search(FIND_KEY_REQ, 1, 0), (Hit{FIND_ILLEGAL, -1}));
    EXPECT_EQ(m.get(), "\"a(b\": illegal pattern \n");
    Regexp = 0;
    request("abc");
    Interrupt = 1;
    EXPECT_EQ(search(FIND_KEY_REQ, 1, 0), (Hit{0, 0}));   // the cursor line is still searched
    EXPECT_EQ(search(FIND_KEY_NEXT, 1, 0), (Hit{FIND_INTR, -1}));
    Interrupt = 0;
    EXPECT_EQ(search(FIND_KEY_NEXT, 1, 0), (Hit{3, 0}));
}

// A terminal on which a Ctrl-C is typed while the search runs: the first look finds
// nothing, the second finds the Ctrl-C.
class CtrlCLater : public TermDevice {
public:
    int open() override { return 0; }
    void close() override {}
    int read(unsigned char *buf, int, int timeout_ms) override
    {
        if (timeout_ms != 0 || ++looks < 2)
            return 0;
        buf[0] = 3;
        return 1;
    }
    int write(std::string_view) override { return 0; }
    int looks = 0;
};

TEST_F(FindFile, CtrlCStopsAHeavyRegularExpressionSearchWithinItsLines)
{
    // Each line costs the matcher a while; the match is on the last one.
    std::string pat;
    for (int i = 0; i < 100; ++i)
        pat += "a*";
    pat += "b[^x]";
    std::vector<std::string> lines(40, "bx" + std::string(1500, 'a'));
    lines.front() = "top";
    lines.back() = "abc";
    load(lines);
    Regexp = 1;
    request(pat.c_str());
    term_set_device(std::make_unique<CtrlCLater>());
    ASSERT_EQ(term_open(), 0);
    const Hit h = search(FIND_KEY_REQ, 1, 0);
    term_close();
    term_set_device(nullptr);
    EXPECT_EQ(h, (Hit{FIND_INTR, -1}));
}

TEST_F(FindFile, ColumnRequestOnTheFoundLine)
{
    load({"x", "abc def ghi"});
    request("def/ :>");
    const Hit h = search(FIND_KEY_REQ, 1, 0);
    ASSERT_EQ(h, (Hit{2, 4}));
    std::array<char, DISP_SIZE> buf{};
    get_data1(bf_getno(BF_FIRSTLINE, 1), buf);
    EXPECT_EQ(find_colm_pos(buf.data(), h.col), 6);
}

// Files of an all-files walk: each number's text; a file without text cannot be read.
class AllFiles : public FindFile {
protected:
    std::map<int, std::vector<std::string>> texts;
    std::vector<int> loads;

    void make(int n)
    {
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(add_edinf("/tmp/f" + std::to_string(i) + ".txt", 0, 1, 0), i);
    }
    Find_loader loader()
    {
        return [this](int n) {
            loads.push_back(n);
            const auto t = texts.find(n);
            if (t == texts.end())
                return -1;
            load(t->second);
            Edit_no = n;
            Ed_file = Edinf.at(static_cast<std::size_t>(n))->name;
            return 0;
        };
    }
    // Searches the current file from line 1, then the others.
    Hit run(int dir)
    {
        Dir_flag = dir;
        Hit h = search(FIND_KEY_REQ, 1, 0);
        if (h.line != FIND_NOTFOUND || Find_all == FIND_ALL_OFF)
            return h;
        int col = -1;
        int32_t id = -1;
        const int rc = find_all_files(loader(), 1, 0, col, id);
        return rc > 0 ? Hit{rc, col} : Hit{rc, -1};
    }
};

TEST_F(AllFiles, WalksTheFilesInTurn)
{
    make(4);
    texts = {{0, {"a"}}, {1, {"b"}}, {2, {"c", "x hit"}}, {3, {"d hit"}}};
    ASSERT_EQ(loader()(0), 0);
    loads.clear();
    request("hit/A");
    Msg m;
    EXPECT_EQ(run(0), (Hit{2, 2}));
    EXPECT_EQ(Edit_no, 2);
    EXPECT_EQ(loads, (std::vector<int>{1, 2}));
    EXPECT_EQ(m.get(), "\"/tmp/f2.txt\"\n");
    EXPECT_EQ(Find_all, FIND_ALL_RUNNING);

    ASSERT_EQ(loader()(0), 0);  // backwards: the previous file, before the first the last
    loads.clear();
    Msg m2;
    EXPECT_EQ(run(1), (Hit{1, 2}));
    m2.get();
    EXPECT_EQ(Edit_no, 3);
    EXPECT_EQ(loads, (std::vector<int>{3}));
}

TEST_F(AllFiles, NotFoundComesBackToTheStart)
{
    make(3);
    texts = {{0, {"a"}}, {1, {"b"}}, {2, {"c"}}};
    ASSERT_EQ(loader()(1), 0);
    loads.clear();
    request("hit/A");
    EXPECT_EQ(run(0), (Hit{FIND_NOTFOUND, -1}));
    EXPECT_EQ(loads, (std::vector<int>{2, 0, 1}));  // the starting file loaded again
    EXPECT_EQ(Edit_no, 1);
    EXPECT_EQ(Find_all_file, 1);
    EXPECT_EQ(Find_all, FIND_ALL_ARMED);
}

TEST_F(AllFiles, SkipsDroppedFilesAndReportsUnreadable)
{
    make(4);
    texts = {{0, {"a"}}, {1, {"hit"}}, {3, {"d"}}};
    drop_edinf(1);
    ASSERT_EQ(loader()(0), 0);
    loads.clear();
    request("hit/A");
    Msg m;
    EXPECT_EQ(run(0), (Hit{FIND_ILLEGAL, -1}));     // file 2 has no text
    EXPECT_EQ(m.get(), "\"/tmp/f2.txt\": cannot read \n");
    EXPECT_EQ(loads, (std::vector<int>{2, 0}));
    EXPECT_EQ(find_next_file(0, 0), 2);
    EXPECT_EQ(find_next_file(2, 1), 0);
    EXPECT_EQ(find_next_file(3, 0), 0);
}

// Result of a bracket match from column col of line no.
Hit bra(int no, int col)
{
    const Cursor c = at_line(no);
    int found = -1;
    const int rc = find_bra(c.disp, c.id, c.no, col, found);
    if (rc == FIND_CURLINE)
        return {0, found};
    return rc > 0 ? Hit{rc, found} : Hit{rc, -1};
}

TEST_F(FindFile, BracketMatch)
{
    load({"a(b(c)d)e", "f(x [", KATA_ZE "]", "\t{", "} y)", "]", "(" KATA_SO ")"});
    EXPECT_EQ(bra(1, 1), (Hit{0, 7}));     // the pair that encloses b(c)d
    EXPECT_EQ(bra(1, 3), (Hit{0, 5}));
    EXPECT_EQ(bra(1, 7), (Hit{0, 1}));
    EXPECT_EQ(bra(1, 0), (Hit{FIND_NOBRA, -1}));
    EXPECT_EQ(bra(1, 20), (Hit{FIND_NOBRA, -1}));
    EXPECT_EQ(bra(2, 1), (Hit{5, 3}));     // across lines
    EXPECT_EQ(bra(5, 3), (Hit{2, 1}));
    EXPECT_EQ(bra(2, 4), (Hit{3, 2}));     // the trail byte '[' of a katakana does not count
    EXPECT_EQ(bra(3, 1), (Hit{FIND_NOBRA, -1}));  // the cursor on that trail byte
    EXPECT_EQ(bra(4, 8), (Hit{5, 0}));     // a TAB before the bracket: display column 8
    EXPECT_EQ(bra(5, 0), (Hit{4, 8}));
    EXPECT_EQ(bra(7, 0), (Hit{0, 3}));
    EXPECT_EQ(bra(6, 0), (Hit{FIND_ILLEGAL, -1}));  // no partner before it
    Msg m;
    find_bra_report(FIND_ILLEGAL);
    find_bra_report(FIND_INTR);
    find_bra_report(FIND_NOBRA);
    EXPECT_EQ(m.get(), "unmatch \nInterrupt\n");
    Interrupt = 1;
    EXPECT_EQ(bra(2, 1), (Hit{FIND_INTR, -1}));
}

} // namespace

namespace {

// The walk passes over lines that lack a literal every match must contain; it must
// never pass over a line that the matcher itself would match.
TEST_F(FindFile, LiteralFilterNeverHidesAMatch)
{
    std::mt19937 rng(5);
    const char *atoms[] = {"a", "b", "c", "ab", ".", "[ab]", "[^a]", "(ab)", "\\w", "\\t", "\\.", "<", ">", KATA_DO};
    const char *quants[] = {"", "", "", "*", "+", "?"};
    const char *chars[] = {"a", "b", "c", ".", "\t", " ", KATA_DO, "x"};
    int found = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string pat = rng() % 4 == 0 ? "^" : "";
        for (int n = 1 + static_cast<int>(rng() % 4); n > 0; --n) {
            const std::string atom = atoms[rng() % std::size(atoms)];
            pat += atom;
            if (atom != "<" && atom != ">")
                pat += quants[rng() % std::size(quants)];
        }
        if (rng() % 5 == 0)
            pat += "$";
        std::string line;
        for (int n = static_cast<int>(rng() % 8); n > 0; --n)
            line += chars[rng() % std::size(chars)];
        for (int regexp : {0, 1}) {
            Regexp = regexp;
            const std::string text = regexp ? pat : line.substr(0, line.size() / 2) + "*";
            std::string buf;
            int mode = 0;
            const char *code = set_serstr(0, text, buf, mode, 0);
            if (code == nullptr)
                continue;
            const bool hit = !line.empty() && strcheck(mode, 0, code, line, SRCH_NOPOS, nullptr) != nullptr;
            load({"zzz", line});
            Find_str = text;
            const Hit h = search(FIND_KEY_REQ, 1, 3);
            EXPECT_EQ(h.line == 2, hit) << (regexp ? "regex " : "wildcard ") << text << " in [" << line << "]";
            found += hit;
        }
    }
    EXPECT_GT(found, 300);  // the cases are not all misses
}

} // namespace

namespace {

// getstr stand-in that accepts the given texts one after another.
Find_getstr typed(std::vector<std::string> texts)
{
    return [texts, i = std::size_t{0}](int, std::string &buf) mutable {
        if (i >= texts.size())
            return -6;
        buf = texts[i++];
        return 0;
    };
}

const Find_loader no_files = [](int) { return -1; };

TEST_F(FindFile, SearchKeys)
{
    load({"abc def", "x def abc", "def"});
    const Cursor c = at_line(1);
    Find_pos out;
    EXPECT_EQ(find_key(NEXT_FIND, c.disp, c.id, 1, 0, typed({}), no_files, out), -1);  // no request yet
    EXPECT_EQ(find_key(FIND_FWD, c.disp, c.id, 1, 0, typed({"def"}), no_files, out), 0);
    EXPECT_EQ(out.line, 0);
    EXPECT_EQ(out.col, 4);
    EXPECT_EQ(out.id, c.id);
    EXPECT_EQ(Buf_cnt[BUF_SERHIST], 1);
    EXPECT_EQ(find_key(NEXT_FIND, c.disp, c.id, 1, 4, typed({}), no_files, out), 0);
    EXPECT_EQ(out.line, 2);
    EXPECT_EQ(out.col, 2);
    const Cursor c3 = at_line(3);
    EXPECT_EQ(find_key(PREV_FIND, c3.disp, c3.id, 3, 0, typed({}), no_files, out), 0);
    EXPECT_EQ(out.line, 2);
    EXPECT_EQ(out.col, 2);
    EXPECT_EQ(find_key(FIND_BAK, c3.disp, c3.id, 3, 0, typed({"abc/ :>"}), no_files, out), 0);
    EXPECT_EQ(out.line, 2);
    EXPECT_EQ(out.col, 8);  // the column request: the end of the word found
    EXPECT_EQ(find_key(FIND_FWD, c.disp, c.id, 1, 0, typed({"abc/ :$"}), no_files, out), 0);
    EXPECT_EQ(out.line, 0);
    EXPECT_EQ(out.col, 6);  // on the cursor's line too

    Msg m;
    EXPECT_EQ(find_key(FIND_FWD, c.disp, c.id, 1, 0, typed({"zz"}), no_files, out), FIND_NOTFOUND);
    EXPECT_EQ(find_key(FIND_FWD, c.disp, c.id, 1, 0, typed({}), no_files, out), -6);  // cancelled
    EXPECT_EQ(m.get(), "\"zz\": not found \n");
    EXPECT_EQ(Find_str, "zz");
}

TEST_F(AllFiles, SearchKeysAcrossFiles)
{
    make(3);
    texts = {{0, {"a", "b"}}, {1, {"c hit"}}, {2, {"d"}}};
    ASSERT_EQ(loader()(0), 0);
    Cursor c = at_line(2);
    Find_pos out;
    Msg m;
    EXPECT_EQ(find_key(FIND_FWD, c.disp, c.id, 2, 1, typed({"hit/A"}), loader(), out), 0);
    EXPECT_EQ(m.get(), "\"/tmp/f1.txt\"\n");
    EXPECT_EQ(Edit_no, 1);
    EXPECT_EQ(out.reloaded, 1);
    EXPECT_EQ(out.line, 1);
    EXPECT_EQ(out.col, 2);

    c = at_line(1);  // NEXT_FIND goes on across the files and comes back
    Msg m2;
    EXPECT_EQ(find_key(NEXT_FIND, c.disp, c.id, 1, 2, typed({}), loader(), out), FIND_NOTFOUND);
    EXPECT_EQ(m2.get(), "\"hit\": not found \n");
    EXPECT_EQ(Edit_no, 1);
    EXPECT_EQ(out.reloaded, 1);
    EXPECT_EQ(out.line, 1);
    EXPECT_EQ(out.col, 2);
}

TEST_F(FindFile, BracketKey)
{
    load({"f(x", "y)"});
    const Cursor c = at_line(1);
    Find_pos out;
    EXPECT_EQ(find_bra_key(c.disp, c.id, 1, 1, out), 0);
    EXPECT_EQ(out.line, 2);
    EXPECT_EQ(out.col, 1);
    EXPECT_EQ(out.id, bf_getno(BF_FIRSTLINE, 1));
    EXPECT_EQ(find_bra_key(c.disp, c.id, 1, 0, out), FIND_NOBRA);
}

} // namespace

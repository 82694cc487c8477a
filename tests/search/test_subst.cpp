// The substitute command: its parameter text, the replacement builder, and the
// command run in the program (counts, pat2, the asking mode, regular expressions,
// refusals, long lines, interrupts, the undo record and the screen afterwards).
#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "command/colcmd.h"
#include "command/pastebuf.h"
#include "files/edinf.h"
#include "files/fatal.h"
#include "screen/message.h"
#include "screen/render.h"
#include "search/regex.h"
#include "search/subst.h"
#include "store/linestore.h"
#include "support/harness.h"
#include "support/sjis_samples.h"

namespace {

using harness::cmd;
using harness::cursor_at;
using harness::keys;
using harness::lit;
using harness::operator+;
using harness::rows;
using harness::text_of;

// The configuration with regular expressions switched on.
std::string regexp_ini() { return "[Environment]\nset reg\n" + harness::default_ini(); }

// Runs the program on t.txt (the lines, no final line end) with the keys.
harness::Result run(const std::vector<std::string> &lines, harness::Keys k, std::string ini = harness::default_ini())
{
    harness::Run r;
    r.args = {"t.txt"};
    r.files["t.txt"] = text_of(lines);
    r.keys = std::move(k);
    r.ini = std::move(ini);
    return harness::run(r);
}

// The text t.txt holds after the keys and a w.
std::string written(const std::vector<std::string> &lines, harness::Keys k, std::string ini = harness::default_ini())
{
    harness::Result r = run(lines, k + cmd("w"), std::move(ini));
    auto f = r.files.find("t.txt");
    return f == r.files.end() ? "<none>" : f->second;
}

// The text row (1 to 23) that shows text, 0 when none does.
int row_showing(const harness::Result &r, const std::string &text)
{
    for (int k = 1; r.have_screen && k <= 23; ++k)
        if (r.screen.text(k) == text)
            return k;
    return 0;
}

TEST(SubstParse, PartsCountAndRefusals)
{
    struct Case {
        std::string text;
        int rc;
        std::string pat1, pat2, str;
        bool has2;
        int count;
    };
    for (const Case &c : std::vector<Case>{
             {"/a/b/", 0, "a", "", "b", false, SUBST_ALL},
             {"/a/b/2", 0, "a", "", "b", false, 2},
             {"/a/b/?", 0, "a", "", "b", false, SUBST_ASK},
             {"/a/b/ ", 0, "a", "", "b", false, SUBST_ALL},
             {"/x/a/b/", 0, "x", "a", "b", true, SUBST_ALL},
             {"/a//", 0, "a", "", "", false, SUBST_ALL},         // an empty replacement deletes
             {"/a\\/b/c/", 0, "a/b", "", "c", false, SUBST_ALL},  // an escaped slash is part of pat1
             {"/a/\\x41\\%/", 0, "a", "", "A\\%", false, SUBST_ALL},
             {"/a/b/0", -1, "", "", "", false, 0},
             {"/a/b/x", -1, "", "", "", false, 0},
             {"/a/b", -1, "", "", "", false, 0},
             {"//b/", -1, "", "", "", false, 0},
             {"/a//b/", -1, "", "", "", false, 0},  // an empty pat2
             {"a/b/", -1, "", "", "", false, 0},
         }) {
        Subst_req req;
        testing::internal::CaptureStderr();
        int rc = subst_parse(c.text, req);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(rc, c.rc) << c.text;
        if (rc < 0) {
            EXPECT_EQ(err, "illegal parameter \n") << c.text;
            continue;
        }
        EXPECT_EQ(req.pat1, c.pat1) << c.text;
        EXPECT_EQ(req.has_pat2, c.has2) << c.text;
        EXPECT_EQ(req.pat2, c.pat2) << c.text;
        EXPECT_EQ(req.str, c.str) << c.text;
        EXPECT_EQ(req.count, c.count) << c.text;
    }
    // With regular expressions the pattern keeps its escapes for the compiler.
    Regexp = 1;
    Subst_req req;
    EXPECT_EQ(subst_parse("/a\\/b\\./c/", req), 0);
    EXPECT_EQ(req.pat1, "a\\/b\\.");
}

TEST(SubstBuild, MatchedTextBackslashesAndLimits)
{
    EXPECT_EQ(subst_build("[\\%]", "x"), "[x]");
    EXPECT_EQ(subst_build("\\%\\%", "ab"), "abab");
    EXPECT_EQ(subst_build("a\\\\b", "x"), "a\\b");
    EXPECT_EQ(subst_build("\\n", "x"), "\\n");  // no other escape
    // A double-byte character whose second byte is a backslash is copied whole.
    EXPECT_EQ(subst_build("\x95\\%", "x"), "\x95\\%");
    EXPECT_EQ(subst_build("", "x"), "");
    // Cut at 1566 bytes, without splitting a double-byte character.
    std::string kanji;
    for (int i = 0; i < 800; ++i)
        kanji += "\x88\x9f";
    EXPECT_EQ(subst_build(kanji, "x").size(), 1566u);
    EXPECT_EQ(subst_build("a" + kanji, "x").size(), 1565u);
    // A "\%" that would bring the text to 1568 bytes ends it.
    std::string m(1000, 'm');
    EXPECT_EQ(subst_build("\\%-\\%", m), m + "-");
}

TEST(Substitute, ReplacesWhatThePatternsAndCountSay)
{
    const std::string hon = HON;  // 本
    struct Case {
        std::vector<std::string> lines;
        std::string command;
        std::vector<std::string> result;
    };
    for (const Case &c : std::vector<Case>{
             {{"aaa"}, "s /a/b/", {"bbb"}},
             {{"aaa"}, "s /a/b/2", {"bba"}},
             {{"axbx"}, "s /x/[\\%]/", {"a[x]b[x]"}},
             {{"xa", "a"}, "s /x/a/b/", {"xb", "a"}},
             {{"ab"}, "s /b/[\\\\]/", {"a[\\]"}},
             {{"aXbX"}, "s /X//", {"ab"}},
             {{"a", "a", "a"}, "2,3s /a/b/", {"a", "b", "b"}},
             {{"a", "a", "a"}, "2s /a/b/", {"b", "b", "a"}},  // two lines from the cursor's
             {{"abcabc"}, "s /b*c/X/", {"aXaX"}},               // a wildcard: each match the shortest
             {{"a?c abc"}, "s /\\?/!/", {"a!c abc"}},           // an escaped wildcard is literal
             // Typed in UTF-8 at the terminal, stored in Shift-JIS.
             {{"\x93\xfa" + hon + "\x8c\xea" + hon}, "s /本/[\\%]/", {"\x93\xfa[" + hon + "]\x8c\xea[" + hon + "]"}},
         }) {
        EXPECT_EQ(written(c.lines, cmd(c.command)), text_of(c.result)) << c.command;
    }
}

TEST(Substitute, MatchesNeverStartOnASecondByte)
{
    // The second byte of ア (0x83 0x41) is 'A'.
    auto r = run({"\x83\x41"}, cmd("s /A/x/"));
    EXPECT_TRUE(rows(r.screen, 24, {"unmatch"})) << r.screen.dump();
    EXPECT_EQ(written({"\x83\x41" "A"}, cmd("s /A/x/")), "\x83\x41x");
}

TEST(Substitute, RefusalsChangeNothing)
{
    struct Case {
        std::string command;
        std::string message;
        std::string ini;
    };
    for (const Case &c : std::vector<Case>{
             {"s /a/b/0", "illegal parameter", harness::default_ini()},
             {"s //b/", "illegal parameter", harness::default_ini()},
             {"s /a/b", "\"/a/b\": illegal string", harness::default_ini()},
             {"s /zz/b/", "unmatch", harness::default_ini()},
             {"s /[a/b/", "\"[a\": illegal pattern", regexp_ini()},
             {"s /a/(b/c/", "\"(b\": illegal pattern", regexp_ini()},
             {"0,1s /a/b/", "0: line is invalid", harness::default_ini()},
         }) {
        auto r = run({"a", "b"}, cmd(c.command), c.ini);
        EXPECT_TRUE(rows(r.screen, 1, {"     1:a", "     2:b"})) << c.command << r.screen.dump();
        EXPECT_TRUE(rows(r.screen, 24, {c.message})) << c.command << r.screen.dump();
        // Nothing to undo and nothing modified: q ends the run.
        r = run({"a", "b"}, cmd(c.command) + cmd("q"), c.ini);
        EXPECT_EQ(r.status, 0) << c.command;
    }
}

TEST(Substitute, RegularExpressionsTakeTheRestAsTheirSubject)
{
    // ^ matches again right after each replacement.
    EXPECT_EQ(written({"aaa", "baa"}, cmd("s /^a/b/"), regexp_ini()), "bbb\nbaa");
    EXPECT_EQ(written({"aaa"}, cmd("s /^a/b/2"), regexp_ini()), "bba");
    EXPECT_EQ(written({"a1b22c333"}, cmd("s /\\d+/<\\%>/"), regexp_ini()), "a<1>b<22>c<333>");
    // A pattern that could match no text moves on: x* takes the x's there are.
    EXPECT_EQ(written({"axxbx"}, cmd("s /x*/y/"), regexp_ini()), "ayby");
    auto r = run({"abc"}, cmd("s /x*/y/"), regexp_ini());
    EXPECT_TRUE(rows(r.screen, 24, {"unmatch"})) << r.screen.dump();
    EXPECT_TRUE(rows(r.screen, 1, {"     1:abc"}));
}

TEST(Substitute, AskingMode)
{
    // The question, with the match in reverse video.
    auto r = run({"axbx", "x"}, cmd("s /x/y/?"));
    EXPECT_TRUE(rows(r.screen, 24, {"change? (y/n/q)"})) << r.screen.dump();
    EXPECT_TRUE(harness::reversed(r.screen, 1, 8, ".#.."));
    // n to every question: nothing changed, and no "unmatch ".
    r = run({"axbx", "x"}, cmd("s /x/y/?") + keys("n", "n", "n"));
    EXPECT_TRUE(rows(r.screen, 1, {"     1:axbx", "     2:x"})) << r.screen.dump();
    EXPECT_TRUE(rows(r.screen, 24, {""})) << r.screen.dump();
    EXPECT_TRUE(harness::reversed(r.screen, 1, 8, "...."));
    // Keys other than y, n and q are ignored; q after one y keeps that change.
    EXPECT_EQ(written({"axbx", "x"}, cmd("s /x/y/?") + keys("z", "Y", "q")), "aybx\nx");
    EXPECT_EQ(written({"axbx", "x"}, cmd("s /x/[\\%]/?") + keys("y", "n", "y")), "a[x]bx\n[x]");
    // n goes on after the first character of the match.
    EXPECT_EQ(written({"aaaa"}, cmd("s /aa/b/?") + keys("n", "y")), "aba");
}

TEST(Substitute, AskingShowsALineOffTheScreen)
{
    std::vector<std::string> lines = harness::numbered(60);
    lines[49] = "here x";
    auto r = run(lines, cmd("s /x/y/?"));
    const int row = row_showing(r, "    50:here x");
    ASSERT_NE(row, 0) << r.screen.dump();
    EXPECT_TRUE(harness::reversed(r.screen, row, 8 + 5, "#"));
}

TEST(Substitute, LongLinesStopTheCommand)
{
    // A line that would reach 1568 bytes stops it; the lines before stay changed.
    std::string a1560(1560, 'a');
    auto r = run({"xa", "x" + a1560, "xb"}, cmd("s /x/xxxxxxxxx/") + cmd("w"));
    EXPECT_EQ(r.files["t.txt"], "xxxxxxxxxa\nx" + a1560 + "\nxb");
    // So does one whose display form would be cut (TABs take up to 8 columns).
    std::string tabs(195, '\t');
    r = run({"x" + tabs}, cmd("s /x/xxxxxxxxxxxxxxxxxxxxxxx/"));
    EXPECT_TRUE(rows(r.screen, 24, {"program error"})) << r.screen.dump();
}

TEST(Substitute, ScreenAfterwards)
{
    // A change far below the screen: the view moves there, the cursor on the start
    // of the last replacement.
    std::vector<std::string> lines = harness::numbered(80);
    lines[69] = "far x away";
    auto r = run(lines, cmd("s /x/[\\%]/"));
    const int row = row_showing(r, "    70:far [x] away");
    ASSERT_NE(row, 0) << r.screen.dump();
    EXPECT_TRUE(cursor_at(r, row - 1, 4));
    // A line on the screen that needs one more row pushes the lines below down.
    std::string a70(70, 'a');
    r = run({"L1", a70 + "x", "L3"}, cmd("s /x/xxxxx/"));
    EXPECT_TRUE(rows(r.screen, 1, {"     1:L1", "     2:" + a70 + "xx", "      :xxx", "     3:L3", ""}))
        << r.screen.dump();
    EXPECT_TRUE(cursor_at(r, 1, 70));
}

TEST(Substitute, CtrlCTypedDuringTheCommandStopsIt)
{
    // Enter and Ctrl-C in one burst: the Ctrl-C waits on the terminal while s runs;
    // the terminal is looked at after a few lines.
    std::vector<std::string> lines(200, "a");
    harness::Keys k = keys("F1", lit("s /a/b/"), lit("\r\x03"));
    auto r = run(lines, k);
    EXPECT_TRUE(rows(r.screen, 24, {"Interrupt"})) << r.screen.dump();
    // The lines changed before the stop stay changed (and are written).
    std::string text = written(lines, k);
    EXPECT_EQ(text.substr(0, 2), "b\n");
    EXPECT_EQ(text.substr(text.size() - 2), "\na");
}

TEST(Substitute, InterruptKeepsAndRecordsTheLinesChanged)
{
    harness::Run r;
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += std::string(1500, 'a') + "\n";
    r.files["t.txt"] = text;
    r.limit = std::chrono::milliseconds(60000);
    r.body = [] {
        if (harness::open_screen({"t.txt"}) != 0)
            return 2;
        std::signal(SIGINT, sig_interupt);
        Subst_req req;
        req.pat1 = req.pat2 = "a";
        req.str = "b";
        // SIGINT comes from outside while the substitute runs.
        std::thread later([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            kill(getpid(), SIGINT);
        });
        int rc = substitute(1, Total_lines, req);
        later.join();
        int changed = 0, prefix = 1;
        std::array<char, BF_LINEMAX + 1> buf{};
        std::int32_t id = bf_getno(BF_FIRSTLINE, 0);
        for (int n = 1; id >= 0; ++n) {
            std::int32_t len = 0;
            std::int32_t next = bf_seqget(0, id, buf, len);
            bool b = buf[0] == 'b' && buf[1499] == 'b';
            changed += b;
            prefix &= b == (n <= changed);
            id = next;
        }
        std::string first;
        get_buff(BUF_LASTCHG, first, 0, 0);
        std::printf("rc %d changed %d prefix %d records %d first %s cmd %x\n", rc, changed, prefix,
                    Buf_cnt[BUF_LASTCHG], first.c_str(), Resave.cmd);
        return 0;
    };
    auto res = harness::run(r);
    ASSERT_EQ(res.status, 0) << res.err;
    int rc = 0, changed = 0, prefix = 0, records = 0;
    unsigned cmd_bits = 0;
    char first[64] = {};
    ASSERT_EQ(std::sscanf(res.out.c_str(), "rc %d changed %d prefix %d records %d first %63s cmd %x", &rc, &changed,
                          &prefix, &records, first, &cmd_bits),
              6)
        << res.out;
    EXPECT_EQ(rc, -1);
    EXPECT_GT(changed, 0);
    EXPECT_LT(changed, 2000);
    EXPECT_EQ(prefix, 1);  // the lines from the first on, none after the stop
    EXPECT_EQ(records, 2 * changed);
    EXPECT_EQ(std::string(first).substr(std::string(first).find(',')), ",1");
    EXPECT_EQ(cmd_bits, 0x800u);
    EXPECT_TRUE(rows(res.screen, 24, {"Interrupt"})) << res.screen.dump();
}

// The text of the line store, lines joined by line feeds.
std::string store_text()
{
    std::string out;
    std::array<char, BF_LINEMAX + 1> buf{};
    for (std::int32_t id = bf_head; id >= 0;) {
        std::int32_t len = 0;
        std::int32_t next = bf_seqget(0, id, buf, len);
        out.append(buf.data(), len == 1 && buf[0] == '\0' ? 0 : static_cast<std::size_t>(len));
        out += '\n';
        id = next;
    }
    return out;
}

TEST(SubstRetrieve, EveryLineComesBackAlsoFarFromTheScreen)
{
    std::vector<std::string> lines = harness::numbered(60);
    lines[4] = "near x";
    lines[54] = "far x and x";
    auto r = harness::on_page(text_of(lines), [] {
        const std::string before = store_text();
        Subst_req req;
        req.pat1 = req.pat2 = "x";
        req.str = "[\\%]";
        substitute(1, Total_lines, req);
        std::printf("cmd %x records %d line1 %d\n", Resave.cmd, Buf_cnt[BUF_LASTCHG], Resave.line1);
        int rc = lastchg_restore();
        std::printf("restore %d same %d records %d\n", rc, store_text() == before, Buf_cnt[BUF_LASTCHG]);
    });
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "cmd 800 records 4 line1 5\nrestore 0 same 1 records 0\n");
    // The view is back at the first changed line, drawn from the store.
    const int row = row_showing(r, "     5:near x");
    ASSERT_NE(row, 0) << r.screen.dump();
    EXPECT_EQ(r.screen.text(row + 1), "     6:L6") << r.screen.dump();
}

TEST(SubstRetrieve, AWholeFileSubstituteComesBackByteForByte)
{
    std::vector<std::string> lines;
    for (int i = 0; i < 20000; ++i)
        lines.push_back("\x8a\xbf\x8e\x9a" + std::to_string(i) + "\t\x82\xa0x");  // 漢字, a number, TAB, あx
    auto r = harness::on_page(text_of(lines), [] {
        const std::string before = store_text();
        Subst_req req;
        req.pat1 = req.pat2 = "\x8a\xbf";
        req.str = "\\%\\%";
        int s = substitute(1, Total_lines, req);
        const bool changed = store_text() != before;
        int rc = lastchg_restore();
        std::printf("s %d changed %d restore %d same %d\n", s, changed, rc, store_text() == before);
    });
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "s 0 changed 1 restore 0 same 1\n");
}

// A full store stops s at the first line it cannot lengthen, with its message: the
// lines before it stay changed and recorded (RETRIEVE gives the text back), that line
// and those after it as they were and not recorded.
TEST(SubstRetrieve, AFullStoreStopsTheCommandWithTheLinesSoFarKept)
{
    std::vector<std::string> lines;
    for (int i = 1; i <= 300; ++i)
        lines.push_back("L" + std::to_string(i) + " x");
    auto r = harness::on_page(text_of(lines), [] {
        bf_page_limit = bf_npage;  // no page more: what is left of the last one
        const std::string before = store_text();
        Subst_req req;
        req.pat1 = req.pat2 = "x";
        req.str = std::string(60, 'y');  // each line from one chunk to three
        const int s = substitute(1, Total_lines, req);
        // The changed lines are the first ones, each recorded once.
        const std::string now = store_text();
        int changed = 0, unchanged_before_end = 0;
        std::size_t a = 0, b = 0;
        for (int k = 1; k <= 300; ++k) {
            const std::size_t ea = before.find('\n', a), eb = now.find('\n', b);
            const std::string was = before.substr(a, ea - a), is = now.substr(b, eb - b);
            if (is == "L" + std::to_string(k) + " " + std::string(60, 'y'))
                changed += unchanged_before_end == 0 ? 1 : 1000;  // a changed line after an unchanged one
            else if (is == was)
                ++unchanged_before_end;
            a = ea + 1;
            b = eb + 1;
        }
        std::printf("s %d some %d all %d records %d\n", s, changed > 0 && changed < 300,
                    changed + unchanged_before_end == 300, Buf_cnt[BUF_LASTCHG] / 2 - changed);
        const int rc = lastchg_restore();
        std::printf("restore %d same %d\n", rc, store_text() == before);
    });
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "s -1 some 1 all 1 records 0\nrestore 0 same 1\n");
    EXPECT_NE(r.term_out.find("buffer overflowed"), std::string::npos);
}

}  // namespace

// The set command with every setting and refusal, chc converting the text in place
// (and stopping at the first line it cannot convert), and open handing a file to
// xdg-open (a fake one on PATH) with each of its outcomes.
#include "command/setcmd.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "command/colcmd.h"
#include "command/interp.h"
#include "command/linecmd.h"
#include "command/params.h"
#include "command/pastebuf.h"
#include "files/config.h"
#include "files/edinf.h"
#include "files/readtext.h"
#include "host/charset.h"
#include "host/open.h"
#include "host/termdev.h"
#include "screen/console.h"
#include "screen/message.h"
#include "search/regex.h"
#include "store/linestore.h"
#include "store/lines.h"
#include "support/fake_opener.h"
#include "support/fileio.h"
#include "support/harness.h"

namespace {

// What a command line showed (as the standard error stream shows messages before
// the screen is open) and returned.
struct Out {
    int rc;
    std::string msg;
};

// Each test gets its own scratch directory, reset global state and a scripted terminal of 24 rows.
// The editor keeps its state in globals that outlive a fixture, so they are reset both before and
// after a test.
class SetCmd : public ::testing::Test {
protected:
    std::string line;
    int blk = 0;
    // Built from line and blk, which therefore have to stay declared above it: members are
    // initialised in declaration order. The name given here stays t.txt whatever load() opens.
    Cmd_env env{"t.txt", line, 0, blk, 1};
    std::string dir;

    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/mivo-set-XXXXXX";
        dir = mkdtemp(tmpl);
        harness::fresh_state();
        auto dev = std::make_unique<ScriptDevice>(std::vector<std::string>{});
        // The width cases start from the 23 text rows this height gives. The height must be set
        // before the move below, which leaves dev empty.
        dev->rows_ = 24;
        term_set_device(std::move(dev));
    }
    void TearDown() override
    {
        harness::fresh_state();
        term_set_device(nullptr);
        std::filesystem::remove_all(dir);
    }
    // Makes file name with the bytes the current file of the run.
    void load(const std::string &name, const std::string &bytes, int read_only = 0)
    {
        std::string path = dir + "/" + name;
        std::FILE *f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        Edit_no = add_edinf(path, CODE_SJIS, 0, read_only);
        set_edinf(Edit_no);
        // A failing ASSERT returns from the enclosing function only, which must return void for it
        // to compile. The calling test carries on after it.
        ASSERT_EQ(set_text(Edit_no, 0), 0);
    }
    Out run(const std::string &text)
    {
        // Capturing has to begin before the command runs and ends when the text is fetched, so msg
        // holds the output of this one command.
        testing::internal::CaptureStderr();
        int rc = cmd_line(text, env);
        return {rc, testing::internal::GetCapturedStderr()};
    }
    // Expected messages take the same stream_msg conversion as real output, so the tables can hold
    // the raw text with its \f and \v marks. An empty message gets no newline: "" in a table means
    // that nothing at all was written.
    static std::string shown(const std::string &msg) { return msg.empty() ? msg : stream_msg(msg) + "\n"; }
    // The stored lines of the text, in order.
    static std::vector<std::string> text()
    {
        std::vector<std::string> out;
        std::array<char, LINE_SIZE> buf{};
        // bf_seqget fills buf and returns the id of the following line; a negative id ends the
        // walk. Text that ends in a newline gives one more, empty, element at the end.
        for (std::int32_t id = bf_head; id >= 0;) {
            std::int32_t len = 0;
            std::int32_t next = bf_seqget(0, id, buf, len);
            // Cuts at the first NUL or at len, whichever comes first, so no leftover of a longer
            // previous line in buf gets into the result.
            out.emplace_back(buf.data(), strnlen(buf.data(), static_cast<std::size_t>(len)));
            id = next;
        }
        return out;
    }
};

// The rows run in order on one loaded file, and each starts from the state the earlier ones left,
// so moving or inserting a row can break later ones. Column sizes show this: length 81 gives
// Colm_size 72 and length 60 gives 51, 9 less each time. Hiding the line numbers then moves
// DATA_POS from 8 to 1, and the 7 freed columns make 51 into 58 until "set num" takes them back.
TEST_F(SetCmd, EverySetting)
{
    load("t.txt", "a\tb\n");
    struct Case {
        const char *line;
        const char *message;
        // Evaluated after the command has run. For a refused value it checks that the earlier
        // setting survived; rows that just return true test the message and return code alone.
        std::function<bool()> state;
    } cases[] = {
        {"set tab=0", "0: invalid tab length ", [] { return Tab_len == 8; }},
        {"set tab=17", "17: invalid tab length ", [] { return Tab_len == 8; }},
        {"set tab=8", "", [] { return Tab_len == 8; }},
        {"set tab=4", "set tab length to 4", [] { return Tab_len == 4 && Tab_len0 == 4 && Edinf[0]->tab_len == 4; }},
        {"set width=9", "invalid screen size ", [] { return Scr_size == 23; }},
        {"set width=41", "invalid screen size ", [] { return Scr_size == 23; }},
        {"set width=23", "", [] { return Scr_size == 23; }},
        {"set width=40", "", [] { return Scr_size == 40; }},  // larger than the terminal: it shows a window
        {"set width=15", "", [] { return Scr_size == 15; }},
        {"set length=39", "invalid column size ", [] { return Colm_size == 72; }},
        {"set length=256", "invalid column size ", [] { return Colm_size == 72; }},
        {"set length=82", "invalid column size ", [] { return Colm_size == 72; }},  // wider than the screen
        {"set length=81", "", [] { return Colm_size == 72; }},
        {"set length=60", "", [] { return Colm_size == 51; }},
        {"set regexp", "set pattern matching to \"regular expression\f", [] { return Regexp == 1; }},
        {"set noreg", "set pattern matching to \"normal expression\f", [] { return Regexp == 0; }},
        {"set indent", "set \"autoindent\f", [] { return Indent == 1; }},
        {"set noind", "cancel \"autoindent\f", [] { return Indent == 0; }},
        {"set nobell", "", [] { return Bell == 0; }},
        {"set bell", "", [] { return Bell == 1; }},
        {"set sca", "", [] { return true; }},
        {"set nosca", "", [] { return true; }},
        {"set do=abc", "invalid string ", [] { return Do_str_set == 0; }},
        {"set do=/x\\x41y/", "set REMOVE-DO string to \"xAy\f", [] { return Do_str == "xAy" && Do_str_set == 1; }},
        {"set pad=", "no paddind code ", [] { return Pad_data == '\t'; }},
        {"set pad=x", "\"pad=x\f:invalid padding code ", [] { return Pad_data == '\t'; }},
        {"set pad= ", "set padding data to \"space code\f", [] { return Pad_data == ' ' && Edinf[0]->pad == ' '; }},
        {"set pad=\t", "set padding data to \"tab or space code\f", [] { return Pad_data == '\t'; }},
        {"set tagterm=;", "set tag terminal code to ';'", [] { return Tag_term == ';'; }},
        {"set tagterm=a", "a: invalid tag terminal ", [] { return Tag_term == ';'; }},
        {"set tagterm=\x82\xa0", "\x82\xa0: invalid tag terminal ", [] { return Tag_term == ';'; }},
        {"set tagterm=", "reset tag terminal ", [] { return Tag_term == 0; }},
        {"set num", "invalid setting ", [] { return Num_disp == 1; }},  // already shown
        {"set nonum", "", [] { return Num_disp == 0 && DATA_POS == 1 && Colm_size == 58 && Edinf[0]->num_disp == 0; }},
        {"set nonum", "invalid setting ", [] { return Num_disp == 0; }},
        {"set num", "", [] { return Num_disp == 1 && DATA_POS == 8 && Colm_size == 51; }},
        {"set upd", "change to updatable file ", [] { return Write_inhibit == 0; }},
        {"set xyz", "invalid setting ", [] { return true; }},
    };
    for (const Case &c : cases) {
        Out o = run(c.line);
        EXPECT_EQ(o.msg, shown(c.message)) << c.line;
        // The expected return code is derived from the message: text containing "invalid" or "no
        // padd" means -1, anything else, also an empty message, means 0. A new refusal worded
        // differently needs its words added here.
        bool refused = std::string_view(c.message).find("invalid") != std::string_view::npos ||
                       std::string_view(c.message).find("no padd") != std::string_view::npos;
        EXPECT_EQ(o.rc, refused ? -1 : 0) << c.line;
        EXPECT_TRUE(c.state()) << c.line;
    }
}

TEST_F(SetCmd, UpdMakesAReadOnlyFileWritable)
{
    load("t.txt", "a\n", 1);
    EXPECT_EQ(Write_inhibit, 1);
    Out o = run("set upd");
    EXPECT_EQ(o.msg, shown("change to updatable file "));
    EXPECT_EQ(Write_inhibit, 0);
    // The flag exists twice, in the global Write_inhibit and in the file's own entry, and the
    // command has to clear both.
    EXPECT_EQ(Edinf[0]->read_only, 0);
}

TEST_F(SetCmd, WidthAndLengthRedrawTheText)
{
    load("t.txt", "a\nb\n");
    // The cursor is put away from the top left corner first, so the zeros expected below can only
    // come from the command.
    Top_line = 1;
    Csr_line = 1;
    Csr_colm = 5;
    ASSERT_EQ(run("set width=12").rc, 0);
    EXPECT_EQ(Scrol_botom, 12) << "the scroll region follows the text area";
    EXPECT_EQ(Csr_line, 0);
    EXPECT_EQ(Csr_colm, 0);
    // After the redraw screen row n holds the line n places after the first, so the row table and
    // the line store must give the same ids.
    EXPECT_EQ(Linf[0].id, bf_getno(BF_FIRSTLINE, 0));
    EXPECT_EQ(Linf[1].id, bf_getno(BF_FIRSTLINE, 1));
}

TEST_F(SetCmd, ChcConvertsUpToTheFirstBadLine)
{
    // JIS lines: hiragana a; plain text; hiragana i; a pair cut short; hiragana u.
    load("j.txt", "\x1b$B$\"\x1b(B\nplain\n\x1b$B$$\x1b(B\n\x1b$Bx\n\x1b$B$&\x1b(B\n");
    std::int32_t id1 = bf_getno(BF_FIRSTLINE, 0), id3 = bf_getno(BF_FIRSTLINE, 2);
    Out o = run("chc -J");
    EXPECT_EQ(o.rc, -1);
    EXPECT_EQ(o.msg, shown("4: \"\v: error code found "));
    EXPECT_EQ(text(), (std::vector<std::string>{"\x82\xa0", "plain", "\x82\xa2", "\x1b$Bx", "\x1b$B$&\x1b(B", ""}));
    EXPECT_EQ(Modify_flag, 1);
    // Every converted line has its id, number and old text in the last-change buffer.
    std::vector<std::string> saved;
    for (int i = 1; i <= Buf_cnt[BUF_LASTCHG]; i++) {
        std::string rec;
        get_buff(BUF_LASTCHG, rec, 2, i);
        saved.push_back(rec);
    }
    EXPECT_EQ(saved, (std::vector<std::string>{std::to_string(id1) + ",1", "\x1b$B$\"\x1b(B",
                                                std::to_string(id3) + ",3", "\x1b$B$$\x1b(B"}));
    EXPECT_EQ(Resave.cmd, RS_LASTCHG);
    EXPECT_EQ(Resave.line1, 1);
    // The range covers the whole text, not just the part before the bad line.
    EXPECT_EQ(Resave.line2, Total_lines);
    // RETRIEVE's undo of the record gives every converted line its old text back.
    ASSERT_EQ(lastchg_restore(), 0);
    EXPECT_EQ(text(), (std::vector<std::string>{"\x1b$B$\"\x1b(B", "plain", "\x1b$B$$\x1b(B", "\x1b$Bx",
                                                "\x1b$B$&\x1b(B", ""}));
}

TEST_F(SetCmd, ChcCodes)
{
    struct Case {
        const char *line;
        std::string bytes;
        // Where chc refuses its option or meets a bad code, this equals the input, since the line
        // must be left alone.
        std::string first;  // line 1 afterwards
        const char *message;
    } cases[] = {
        {"chc", "\xa4\xa2x\n", "\x82\xa0x", ""},
        {"chc -E", "\xa4\xa2x\n", "\x82\xa0x", ""},
        {"chc -U", "\xe3\x81\x82\n", "\x82\xa0", ""},
        {"chc -X", "\xa4\xa2\n", "\xa4\xa2", "\"-X\f: invalid parameter "},
        {"chc -U", "\xff\n", "\xff", "1: \"??\v: error code found "},
    };
    for (const Case &c : cases) {
        free_edinf();
        load("c.txt", c.bytes);
        Out o = run(c.line);
        EXPECT_EQ(o.msg, shown(c.message)) << c.line;
        EXPECT_EQ(text().at(0), c.first) << c.line;
    }
    // A text that needs no conversion stays unmodified.
    free_edinf();
    load("a.txt", "abc\n");
    EXPECT_EQ(run("chc").rc, 0);
    EXPECT_EQ(Modify_flag, 0);
    // Earlier cases did convert lines, so a count of 0 shows that none of their records remain and
    // that this run added none.
    EXPECT_EQ(Buf_cnt[BUF_LASTCHG], 0);
}

TEST_F(SetCmd, OpenHandsTheFileToXdgOpen)
{
    term_force_utf8(1);
    // Kept far below the 3 seconds of the sleeping script, so that case really runs into the
    // limit.
    open_set_limit(300);
    struct Case {
        const char *script;
        int rc;
        const char *message;
    } cases[] = {
        {"exit 0", 0, ""},
        {"exit 2", -1, "\"x.txt\f: not found "},
        {"exit 3", -1, "\"x.txt\f: no associated file "},
        {"exit 1", -1, "\"x.txt\f: cannot open "},
        {"sleep 3", 0, ""},  // still busy after the time limit: left to go on
    };
    for (const Case &c : cases) {
        FakeOpener opener(c.script);
        auto t0 = std::chrono::steady_clock::now();
        Out o = run("open x.txt");
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
        EXPECT_EQ(o.rc, c.rc) << c.script;
        EXPECT_EQ(o.msg, shown(c.message)) << c.script;
        // Waiting for "sleep 3" to finish would take at least 3000 ms, so staying under 2000
        // proves that the command returned while the script was still running.
        EXPECT_LT(ms.count(), 2000) << c.script;
    }
    {
        // No xdg-open at all.
        const char *old = std::getenv("PATH");
        // Copied because setenv may invalidate the string getenv pointed to.
        std::string saved = old ? old : "";
        setenv("PATH", "/nonexistent", 1);
        Out o = run("open x.txt");
        // Restored before anything else runs: the script of the next opener needs dirname from the
        // real PATH.
        setenv("PATH", saved.c_str(), 1);
        EXPECT_EQ(o.msg, shown("\"x.txt\f: cannot open "));
    }
    // The name reaches it as one argument, in the terminal's codeset; without a
    // name the current file is meant.
    FakeOpener opener("printf '%s|%s' \"$#\" \"$1\" > \"$(dirname \"$0\")/args\"");
    auto args = [&] { return read_file(opener.dir() + "/args"); };
    run("open \"two words.txt\"");
    EXPECT_EQ(args(), "1|two words.txt");
    run("open \x93\xfa\x96\x7b.txt");  // Shift-JIS for the kanji "nihon"
    EXPECT_EQ(args(), "1|\xe6\x97\xa5\xe6\x9c\xac.txt");
    // No file was loaded in this test, so the name can only come from env.
    run("open");
    EXPECT_EQ(args(), "1|t.txt");
    open_set_limit(2000);
    term_force_utf8(-1);
}

}  // namespace

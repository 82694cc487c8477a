// Macros: definitions through M and their refusals, showing one, the expansion of
// $1 to $9 before the interpreter, a macro in place of a command word, and the DO
// key repeating the expanded line; in the program where the text changes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command/interp.h"
#include "command/macro.h"
#include "command/params.h"
#include "command/pastebuf.h"
#include "files/edinf.h"
#include "screen/message.h"
#include "support/harness.h"

namespace {

using harness::cmd;
using harness::keys;
using harness::operator+;

class Macro : public ::testing::Test {
protected:
    std::string line = "text";
    int blk = 0;
    Cmd_env env{"file.txt", line, 0, blk, 1};

    // The rest starts as a run starts: the harness puts it back before each test.
    void SetUp() override { Total_lines = 30; }
    void TearDown() override { del_buff(BUF_MACRO); }

    // Runs the line as typed at the prompt; the result and what was shown.
    std::pair<int, std::string> run(const std::string &text)
    {
        testing::internal::CaptureStderr();
        int rc = cmd_line(text, env);
        return {rc, testing::internal::GetCapturedStderr()};
    }
    static std::string shown(const std::string &msg) { return stream_msg(msg) + "\n"; }
};

TEST_F(Macro, DefineShowAndRefuse)
{
    EXPECT_EQ(run("M sp:s /x/y/"), std::make_pair(0, shown("\"sp\f: macro defined ")));
    EXPECT_EQ(run("M go : $1g"), std::make_pair(0, shown("\"go\f: macro defined ")));
    // The whole command comes back, slashes included.
    EXPECT_EQ(run("M sp"), std::make_pair(0, shown("\"sp\": s /x/y/")));
    EXPECT_EQ(run("M go"), std::make_pair(0, shown("\"go\": $1g")));
    struct R {
        std::string text;
        std::string msg;
    };
    for (const R &r : std::vector<R>{
             {"M sp:other", "\"sp\f: already defined macro name "},
             {"M err:x", "\"err\f: invalid macro name "},
             {"M dif", "\"dif\f: invalid macro name "},
             {"M " + std::string(21, 'm') + ":x", "\"" + std::string(21, 'm') + ":x\f: invalid macro definition "},
             {"M zz", "\"zz\f: macro not defined "},
             {"M s:x", "\"s:x\f: invalid macro definition "},
             {"M ab cd", "\"ab\f: invalid macro definition "},
         }) {
        auto [rc, msg] = run(r.text);
        EXPECT_EQ(rc, -1) << r.text;
        EXPECT_EQ(msg, shown(r.msg)) << r.text;
    }
    // Refused definitions add nothing: the store holds the two in their order.
    std::string rec;
    ASSERT_EQ(get_buff(BUF_MACRO, rec, 0, 0), 0);
    EXPECT_EQ(rec, "/sp/s /x/y/");
    ASSERT_EQ(get_buff(BUF_MACRO, rec, 1, 0), 0);
    EXPECT_EQ(rec, "/go/$1g");
    EXPECT_EQ(get_buff(BUF_MACRO, rec, 1, 0), -2);
    EXPECT_EQ(check_macdata("go"), 1);
    EXPECT_EQ(check_macdata("Go"), 0);  // names compare with their case
    // The name refusal is shown also for the configuration file; the others are not.
    testing::internal::CaptureStderr();
    EXPECT_EQ(macdef_cmd(1, 0, "err:x"), -1);
    EXPECT_EQ(macdef_cmd(1, 0, "sp:x"), -1);
    EXPECT_EQ(macdef_cmd(1, 0, "sp"), -1);  // showing is for the command only
    EXPECT_EQ(testing::internal::GetCapturedStderr(), shown("\"err\f: invalid macro name "));
}

TEST_F(Macro, ExpansionReachesTheInterpreter)
{
    ASSERT_EQ(run("M go:$1g").first, 0);
    ASSERT_EQ(run("M two:$2,$1d $9 $x$").first, 0);
    // The expansion is the line that runs (25g: to the last line, quietly) and the one DO repeats.
    auto [rc, msg] = run("go 25");
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(msg, "");
    std::string out;
    EXPECT_EQ(set_macdata("go 25", out), 0);
    EXPECT_EQ(out, "25g");
    EXPECT_EQ(set_macdata("  go\t25 ", out), 0);
    EXPECT_EQ(out, "25g");
    EXPECT_EQ(set_macdata("go", out), 0);  // a parameter not given is nothing
    EXPECT_EQ(out, "g");
    EXPECT_EQ(run("go").second, shown("\"g\f: illegal command "));
    EXPECT_EQ(set_macdata("two 1 2 3 4 5 6 7 8 9 10", out), 0);
    EXPECT_EQ(out, "2,1d 9 $x$");
    EXPECT_EQ(set_macdata("gox 25", out), -2);
    EXPECT_EQ(set_macdata("", out), -2);
    // An expansion that does not fit a command line is refused, not cut.
    ASSERT_EQ(run("M big:$1$1$1$1$1$1$1$1$1").first, 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(set_macdata("big " + std::string(40, 'w'), out), -1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("too long macro expansion"), std::string::npos);
    std::vector<std::string> list;
    EXPECT_EQ(set_parmlist("a  b\tc", list, 2), 0);
    EXPECT_EQ(list, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(set_parmlist(std::string(260, 'a'), list, 10), -1);
}

// In the program: the text a macro changes, one in place of wq, and DO.
TEST(MacroRun, MacrosChangeTheText)
{
    auto file = [](const harness::Result &r) {
        auto f = r.files.find("t.txt");
        return f == r.files.end() ? std::string("<none>") : f->second;
    };
    std::vector<std::string> lines{"x1", "ax", "x"};
    auto r = harness::edit(lines, cmd("M sp:s /x/y/") + cmd("sp") + cmd("w"));
    EXPECT_EQ(file(r), "y1\nay\ny");
    // DO repeats the expanded line: s /x/[\%]/2 twice.
    r = harness::edit({"xxxx"}, cmd("M br:s /x/[\\%]/$1") + cmd("br 1") + keys("F3") + cmd("w"));  // F3: DO
    EXPECT_EQ(file(r), "[[x]]xxx");
    // A macro named wq replaces the command: it writes without ending the run.
    r = harness::edit(lines, cmd("M wq:w") + cmd("1,$d") + cmd("wq"));
    EXPECT_EQ(file(r), "");
    EXPECT_EQ(r.status, harness::SCRIPT_END);
}

// A macro of mivo.ini runs like one defined with M.
TEST(MacroRun, FromTheConfiguration)
{
    harness::Run run;
    run.args = {"t.txt"};
    run.files["t.txt"] = "aaa\n";
    std::string ini = harness::default_ini();
    const std::string section = "[MacroDefinition]\n";
    ASSERT_NE(ini.find(section), std::string::npos);
    run.ini = ini.insert(ini.find(section) + section.size(), "sw:s /$1/$2/\n");
    run.keys = cmd("sw a b") + cmd("w");
    auto r = harness::run(run);
    EXPECT_EQ(r.files["t.txt"], "bbb\n");
}

}  // namespace

// The configuration file readers: [Environment], [ErrorDefinition] and
// [MacroDefinition], their messages, and the sections read at start-up.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "command/pastebuf.h"
#include "files/config.h"
#include "files/startup.h"
#include "files/edinf.h"
#include "files_support.h"
#include "screen/keydef.h"
#include "search/regex.h"

namespace {

// What one reader call gave back: 0 or -1 in rc, and the complete error text, so an empty err also
// shows that no stray message was printed.
struct Outcome {
    int rc;
    std::string err;  // what was written to the standard error stream
};

// Runs reader on a temporary file holding ini, with the settings at their defaults.
Outcome read_ini(const std::string &ini, const std::function<int(std::FILE *)> &reader)
{
    // The settings are globals and would carry over from the test before. They are not reset
    // afterwards, so the caller can inspect what the reader left in them.
    reset_run_state();  // the default settings and keys, an empty macro store
    std::FILE *fp = std::tmpfile();
    EXPECT_NE(fp, nullptr);
    // Written by length, so a NUL byte inside ini reaches the reader too.
    std::fwrite(ini.data(), 1, ini.size(), fp);
    // The reader has to start at the first byte, and a stream needs repositioning between writing
    // and reading.
    std::rewind(fp);
    ::testing::internal::CaptureStderr();
    int rc = reader(fp);
    std::string err = ::testing::internal::GetCapturedStderr();
    std::fclose(fp);
    return {rc, err};
}

// These three give the readers one common signature and fix the name shown in messages, so
// expected texts need no real path.
int env(std::FILE *fp) { return set_environment(fp, "mivo.ini"); }
int errdef(std::FILE *fp) { return set_error_form(fp, "mivo.ini"); }
int macros(std::FILE *fp) { return set_macro_data(fp, "mivo.ini"); }

// The records of the macro store, in the order defined.
std::vector<std::string> macro_records()
{
    std::vector<std::string> out;
    std::string rec;
    // The first call passes 0 as its third argument and the later ones 1 to step on; the first
    // nonzero result ends the list. A record has the form /name/body.
    for (int rc = get_buff(BUF_MACRO, rec, 0, 0); rc == 0; rc = get_buff(BUF_MACRO, rec, 1, 0))
        out.push_back(rec);
    return out;
}

TEST(Environment, MessagesOfFaultySettings)
{
    // Doubled backslashes reach the reader as single ones. A do string must stand between two
    // slashes, so abc/ and /abc both fail. An escape can be well formed and still be refused: \x07
    // is a control code, and 0x20 cannot follow the Shift-JIS lead byte 0x81.
    struct Case {
        std::string line;
        std::string err;
    } cases[] = {
        {"set tab=0", "0: invalid tab length in \"mivo.ini\"\n"},
        {"set tab=17", "17: invalid tab length in \"mivo.ini\"\n"},
        {"set tab=x", "0: invalid tab length in \"mivo.ini\"\n"},
        {"set pad=x", "\"pad=x\": invalid padding code in \"mivo.ini\"\n"},
        {"set pad=", "\"pad=\": invalid padding code in \"mivo.ini\"\n"},
        {"set tagterm=a", "a: invalid tag terminal in \"mivo.ini\"\n"},
        {"set tagterm=_x", "_x: invalid tag terminal in \"mivo.ini\"\n"},
        {"set do=abc/", "\"abc/\": invalid 'do' string format in \"mivo.ini\"\n"},
        {"set do=/abc", "\"/abc\": invalid 'do' string format in \"mivo.ini\"\n"},
        {"set do=/a\\x07/", "\"/a\\x07/\": invalid 'do' string format in \"mivo.ini\"\n"},
        {"set do=/a\\xzz/", "\"/a\\xzz/\": invalid 'do' string format in \"mivo.ini\"\n"},
        {"set do=/\\x81\\x20/", "\"/\\x81\\x20/\": invalid 'do' string format in \"mivo.ini\"\n"},
    };
    for (const Case &c : cases) {
        Outcome o = read_ini("[Environment]\n" + c.line + "\n", env);
        EXPECT_EQ(o.rc, -1) << c.line;
        EXPECT_EQ(o.err, c.err) << c.line;
    }
}

TEST(Environment, SettingsTakeEffect)
{
    // Each check runs after the reader and looks at the globals. In the do strings \x41b gives A
    // and then b, so two digits are taken, while \x82a0 takes four and gives a double-byte
    // character. An escaped slash does not end the string and keeps its backslash. With // the
    // string is empty but Do_str_set is 1, which tells it from one never set.
    struct Case {
        std::string lines;
        std::function<bool()> holds;
    } cases[] = {
        {"set regexp\n", [] { return Regexp == 1 && Indent == 0; }},
        {"\t set indent\n", [] { return Indent == 1 && Regexp == 0; }},
        {"set noreg\nset noind\n", [] { return Regexp == 0 && Indent == 0; }},
        {"set tab= 4\n", [] { return Tab_len == 4 && Tab_len0 == 4; }},
        {"set tab=16\n", [] { return Tab_len == 16; }},
        {"set pad=\t\n", [] { return Pad_data == '\t'; }},
        {"set pad= \n", [] { return Pad_data == ' '; }},
        {"set tagterm=(\n", [] { return Tag_term == '('; }},
        {"set tagterm=(\nset tagterm=  \n", [] { return Tag_term == 0; }},
        {"set do=/a\\x41b/\n", [] { return Do_str_set == 1 && Do_str == "aAb"; }},
        {"set do=/\\x82a0\\/x/\n", [] { return Do_str == "\x82\xa0\\/x"; }},
        {"set do=/\\%/ trailing\n", [] { return Do_str == "\\%"; }},
        {"set do=//\n", [] { return Do_str_set == 1 && Do_str.empty(); }},
        {"set tab=12", [] { return Tab_len == 12; }},               // last line without a line end
        {"set tab=6\r\nset tagterm=\r\n", [] { return Tab_len == 6 && Tag_term == 0; }},
        {"sett ind\nind\n", [] { return Indent == 0; }},           // not "set" and blanks: ignored
        {"set unknown\nset reg\n", [] { return Regexp == 1; }},
        {";set reg\n", [] { return Regexp == 0; }},
        {"[Other]\nset reg\n", [] { return Regexp == 0; }},        // any '[' ends the section
    };
    for (const Case &c : cases) {
        // The line before the section header is a trap: if it were obeyed, Indent would be 1 and
        // the cases that expect 0 would fail.
        Outcome o = read_ini("set ind\n[Environment]\n" + c.lines, env);
        EXPECT_EQ(o.rc, 0) << c.lines;
        EXPECT_EQ(o.err, "") << c.lines;
        EXPECT_TRUE(c.holds()) << c.lines;
    }
}

TEST(Environment, FirstErrorStopsTheReading)
{
    Outcome o = read_ini("[Environment]\nset reg\nset tab=0\nset ind\nset tab=17\n", env);
    EXPECT_EQ(o.rc, -1);
    EXPECT_EQ(o.err, "0: invalid tab length in \"mivo.ini\"\n");
    // What was set before the faulty line stays in force; nothing is rolled back. The later set
    // ind has no effect and tab=17 gives no message, so reading stopped at the first fault.
    EXPECT_EQ(Regexp, 1);
    EXPECT_EQ(Indent, 0);
}

TEST(Environment, OnlyTheFirstSectionIsRead)
{
    // The second [Environment] holds a faulty tab on purpose: reading it would turn the result
    // into -1. The section before the first one is passed over.
    Outcome o = read_ini("[MacroDefinition]\n[Environment]\nset tab=4\n[Environment]\nset tab=0\n", env);
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(Tab_len, 4);
}

TEST(Environment, NoSectionKeepsTheDefaults)
{
    Outcome o = read_ini("; nothing\nset reg\n", env);
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(Regexp, 0);
    EXPECT_EQ(Tab_len, 8);
    EXPECT_EQ(Pad_data, 0);
    EXPECT_EQ(Do_str_set, 0);
}

TEST(ErrorDefinition, StoresTheDefinition)
{
    // Blanks before a keyword and after the equals sign are dropped, those inside the format stay.
    // An unknown keyword such as Other is ignored without a message.
    Outcome o = read_ini("[ErrorDefinition]\n  FORMAT=  %f(%l,%c): %e: %m\n\tError=error\nWarning= warning\n"
                         "Other=x\n",
                         errdef);
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(ErrorDef.format, "%f(%l,%c): %e: %m");
    EXPECT_EQ(ErrorDef.error, "error");
    EXPECT_EQ(ErrorDef.warning, "warning");
    EXPECT_EQ(ErrorDef.option, 0);
}

TEST(ErrorDefinition, LaterLinesReplaceAndKeywordsAreCut)
{
    std::string long_kw(40, 'k');
    Outcome o = read_ini("[ErrorDefinition]\nFORMAT=a\nFORMAT=%m\nError=" + long_kw + "\n", errdef);
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(ErrorDef.format, "%m");
    // A keyword of 40 bytes is cut to 31 and the call still succeeds, unlike a FORMAT that is too
    // long, which is an error.
    EXPECT_EQ(ErrorDef.error, std::string(31, 'k'));
}

TEST(ErrorDefinition, ClearedEvenWithoutTheSection)
{
    read_ini("[ErrorDefinition]\nFORMAT=%m\nError=e\nWarning=w\n", errdef);
    // Each field is filled first, option by hand, so the empty values below must come from the
    // second read_ini, which resets the run state and then calls the reader.
    ErrorDef.option = 1;
    Outcome o = read_ini("[Environment]\n", errdef);
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(ErrorDef.format, "");
    EXPECT_EQ(ErrorDef.error, "");
    EXPECT_EQ(ErrorDef.warning, "");
    EXPECT_EQ(ErrorDef.option, 0);
}

// Messages of both data sections: the line counts from the start of the file.
TEST(DataSections, FaultyLinesAreEachReported)
{
    std::string l509(508, 'a');  // 508 bytes and the line feed: accepted
    std::string l510(509, 'a');  // 509 bytes and the line feed: too long
    struct Case {
        std::string body;
        std::string err;
    } cases[] = {
        {"x" + l510 + "\n", "3: \"x" + l510.substr(0, 99) + "\": too long data of \"mivo.ini\"\n"},
        {"Error=a\x1a" "b\n", "3: x'1a': not a text code in \"mivo.ini\"\n"},
        {"Error=a\x07\n", "3: x'07': not a text code in \"mivo.ini\"\n"},
        {std::string("Error=a\0b\n", 10), "3: x'00': not a text code in \"mivo.ini\"\n"},
        {"Error=\x1a\n" + l510 + "\nWarning=\x08\n",
         "3: x'1a': not a text code in \"mivo.ini\"\n4: \"" + l510.substr(0, 100) +
             "\": too long data of \"mivo.ini\"\n5: x'08': not a text code in \"mivo.ini\"\n"},
    };
    for (const Case &c : cases) {
        using Reader = int (*)(std::FILE *);
        // Both readers get the same bodies and must give the same messages, so the check for
        // length and text codes comes before a line is taken as a keyword or a macro. None of
        // these bodies has the colon of a macro, yet no macro error appears.
        const std::pair<std::string, Reader> sections[] = {{"[ErrorDefinition]", errdef}, {"[MacroDefinition]", macros}};
        for (const auto &[header, reader] : sections) {
            Outcome o = read_ini("; first line\n" + header + "\n" + c.body, reader);
            EXPECT_EQ(o.rc, -1) << header << c.body.substr(0, 20);
            EXPECT_EQ(o.err, c.err) << header;
        }
    }
    // Six bytes of Error= and 502 letters make 508, with the line feed 509: the longest line
    // accepted.
    Outcome o = read_ini("[ErrorDefinition]\nError=" + l509.substr(6) + "\n", errdef);
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(o.err, "");
}

TEST(ErrorDefinition, OverlongFormatEndsTheReading)
{
    std::string f255(255, 'f');
    Outcome ok = read_ini("[ErrorDefinition]\nFORMAT=" + f255 + "\n", errdef);
    EXPECT_EQ(ok.rc, 0);
    EXPECT_EQ(ErrorDef.format, f255);
    // One byte over the limit of 255. The message quotes the first 100 bytes of the whole line, so
    // FORMAT= and 93 letters. The control code on the next line is not reported, because this
    // fault ends the reading at once.
    std::string line = "FORMAT=" + f255 + "f";
    Outcome o = read_ini("[ErrorDefinition]\n" + line + "\nError=\x1a\n", errdef);
    EXPECT_EQ(o.rc, -1);
    EXPECT_EQ(o.err, "\"" + line.substr(0, 100) + "\": too long error format in \"mivo.ini\"\n");
}

TEST(MacroDefinition, DefinitionsAreKept)
{
    // Blanks around the name are dropped, and empty lines and those starting with a semicolon are
    // skipped. A name may hold digits and underscores after its first letter, as w_2 does.
    Outcome o = read_ini("[MacroDefinition]\nsp:s /x/y/\n  go :$1g\n\n; comment\nw_2:w\n", macros);
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(macro_records(), (std::vector<std::string>{"/sp/s /x/y/", "/go/$1g", "/w_2/w"}));
}

TEST(MacroDefinition, RefusedDefinitions)
{
    std::string n21(21, 'm');
    struct Case {
        std::string line;
        std::string err;
    } cases[] = {
        {"sp", "2: \"sp\": invalid macro definition in \"mivo.ini\"\n"},
        {"sp x:y", "2: \"sp x:y\": invalid macro definition in \"mivo.ini\"\n"},
        {"s:x", "2: \"s:x\": invalid macro definition in \"mivo.ini\"\n"},
        {"9a:x", "2: \"9a:x\": invalid macro definition in \"mivo.ini\"\n"},
        {"sp:  ", "2: \"sp:  \": invalid macro definition in \"mivo.ini\"\n"},
        {":x", "2: \":x\": invalid macro definition in \"mivo.ini\"\n"},
        {"err:x", "\"err\": invalid macro name \n2: \"err:x\": invalid macro definition in \"mivo.ini\"\n"},
        {n21 + ":x", "\"" + n21 + "\": invalid macro name \n2: \"" + n21 + ":x\": invalid macro definition in \"mivo.ini\"\n"},
    };
    for (const Case &c : cases) {
        Outcome o = read_ini("[MacroDefinition]\n" + c.line + "\n", macros);
        EXPECT_EQ(o.rc, -1) << c.line;
        EXPECT_EQ(o.err, c.err) << c.line;
        EXPECT_TRUE(macro_records().empty()) << c.line;
    }
}

TEST(MacroDefinition, LaterRefusalsShowNoFileName)
{
    // The second ab is refused and the first definition stays. Reading goes on, so cd is still
    // stored although the result is -1.
    Outcome o = read_ini("[MacroDefinition]\nab:x\nab:y\ncd:z\nbad\n", macros);
    EXPECT_EQ(o.rc, -1);
    EXPECT_EQ(o.err, "3: \"ab:y\": invalid macro definition in \"mivo.ini\"\n"
                     "5: \"bad\": invalid macro definition ...\n");
    EXPECT_EQ(macro_records(), (std::vector<std::string>{"/ab/x", "/cd/z"}));
}

// The four sections in their order: the first reader that fails stops the rest.
TEST(ConfigSections, FirstFailureStopsTheSequence)
{
    // The path serves only the messages; the text comes from fp.
    auto all = [](std::FILE *fp) { return read_config_sections(fp, "/d/mivo.ini"); };
    // The sections stand in the text in another order than the readers run: keys, environment,
    // error definition, macros. Each reader therefore has to find its section wherever it is. The
    // bad macro comes first in every text, yet it is reported only in the last case, where no
    // earlier reader fails.
    struct Case {
        std::string ini;
        std::string err;
    } cases[] = {
        {"[MacroDefinition]\nbad\n[Environment]\nset tab=0\n[KeyDefinition]\nNOPE=F5\n",
         "NOPE: invalid key name in \"/d/mivo.ini\"\n"},
        {"[MacroDefinition]\nbad\n[Environment]\nset tab=0\n[ErrorDefinition]\nError=\x1a\n",
         "0: invalid tab length in \"/d/mivo.ini\"\n"},
        {"[MacroDefinition]\nbad\n[ErrorDefinition]\nError=\x1a\n",
         "4: x'1a': not a text code in \"/d/mivo.ini\"\n"},
        {"[MacroDefinition]\nbad\n", "2: \"bad\": invalid macro definition in \"/d/mivo.ini\"\n"},
    };
    for (const Case &c : cases) {
        Outcome o = read_ini(c.ini, all);
        EXPECT_EQ(o.rc, -1);
        EXPECT_EQ(o.err, c.err);
    }
    // No section is required, so an empty file loads with everything at its default.
    Outcome ok = read_ini("", all);
    EXPECT_EQ(ok.rc, 0);
    EXPECT_EQ(ok.err, "");
}

// The mivo.ini that ships with the program loads without a message and leaves
// every setting at its default, with the error definition for gcc and clang.
TEST(ShippedConfig, LoadsCleanly)
{
    std::string path = std::string(MIVO_SOURCE_DIR) + "/mivo.ini";
    std::FILE *fp = std::fopen(path.c_str(), "r");
    ASSERT_NE(fp, nullptr);
    reset_run_state();  // the default settings and keys, an empty macro store
    ::testing::internal::CaptureStderr();
    int rc = read_config_sections(fp, path);
    std::string err = ::testing::internal::GetCapturedStderr();
    std::fclose(fp);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(err, "");
    EXPECT_EQ(Regexp, 0);
    EXPECT_EQ(Indent, 0);
    EXPECT_EQ(Tab_len, 8);
    EXPECT_EQ(Tag_term, 0);
    EXPECT_EQ(Do_str_set, 0);
    EXPECT_TRUE(macro_records().empty());
    // Together with the two keywords below, this is the only content the shipped file is expected
    // to add to the defaults.
    EXPECT_EQ(ErrorDef.format, "%f:%l:%c: %e: %m");
    EXPECT_EQ(ErrorDef.error, "error");
    EXPECT_EQ(ErrorDef.warning, "warning");
}

// Start-up reads the configuration beside the program: a faulty file ends the
// run with status 1 and the first faulty section's messages only.
TEST(ConfigStartup, FaultyConfigurationEndsTheRun)
{
    TempDir dir;
    // The program is copied so that a mivo.ini can be put beside it without touching the one next
    // to the built program.
    std::filesystem::copy_file(MIVO_BIN, dir.at("mivo"));
    std::filesystem::permissions(dir.at("mivo"), std::filesystem::perms::owner_all);
    dir.write("a.txt", "text\n");
    struct Case {
        std::string ini;
        int status;
        std::string err;
    } cases[] = {
        {"[KeyDefinition]\nFIND_FWD=F1\nDISP=F99\n[Environment]\nset tab=0\n", 1,
         "F1: forbidden key in \"" + dir.at("mivo.ini") + "\"\nF99: invalid key \"" + dir.at("mivo.ini") + "\"\n"},
        {"[Environment]\nset pad=x\n[MacroDefinition]\nx\n", 1,
         "\"pad=x\": invalid padding code in \"" + dir.at("mivo.ini") + "\"\n"},
        {"[MacroDefinition]\nok:w\nx\n", 1, "3: \"x\": invalid macro definition in \"" + dir.at("mivo.ini") + "\"\n"},
    };
    for (const Case &c : cases) {
        dir.write("mivo.ini", c.ini);
        // No .config exists in this directory, so the file beside the program is the one read.
        RunResult r = run_prog(dir.at("mivo"), {"a.txt"}, dir.path());
        EXPECT_EQ(r.status, c.status) << c.ini;
        EXPECT_EQ(r.err, c.err) << c.ini;
    }
}

}  // namespace

// The user's mivo.ini ($XDG_CONFIG_HOME/mivo/mivo.ini; run_prog points
// XDG_CONFIG_HOME at the run's .config) is read instead of the one beside the
// program whenever it exists, and every message names the file that was read.
TEST(ConfigStartup, TheUsersFileIsReadInsteadAndNamed)
{
    TempDir dir;
    std::filesystem::copy_file(MIVO_BIN, dir.at("mivo"));
    std::filesystem::permissions(dir.at("mivo"), std::filesystem::perms::owner_all);
    dir.write("a.txt", "text\n");
    std::string beside = dir.at("mivo.ini"), user = dir.at(".config/mivo/mivo.ini");
    // The directory is there in every case, so only the presence of the file itself decides which
    // configuration is read.
    std::filesystem::create_directories(dir.at(".config/mivo"));
    // With both files faulty only the user's fault is reported: the files are not merged. A
    // directory in the user's place still counts as existing, so the run fails instead of falling
    // back. With neither file, the message names the path beside the program.
    struct Case {
        const char *what;
        const char *beside;  // null: no file beside the program
        const char *user;    // null: no file of the user's; "/": a directory there
        std::string err;     // empty: the run reaches the editor
    } cases[] = {
        {"both faulty", "[Environment]\nset tab=0\n", "[Environment]\nset pad=x\n",
         "\"pad=x\": invalid padding code in \"" + user + "\"\n"},
        {"the user's sound", "[Environment]\nset tab=0\n", "[Environment]\nset tab=4\n", ""},
        {"no user's file", "[Environment]\nset tab=0\n", nullptr, "0: invalid tab length in \"" + beside + "\"\n"},
        {"a key of the user's", "", "[KeyDefinition]\nNOPE=F5\n", "NOPE: invalid key name in \"" + user + "\"\n"},
        {"a directory", "", "/", "\"" + user + "\": cannot open \n"},
        {"none at all", nullptr, nullptr, "\"" + beside + "\": not found \n"},
    };
    for (const Case &c : cases) {
        std::filesystem::remove_all(beside);
        // The case before may have left a directory here; remove_all takes both kinds and does not
        // mind a missing path.
        std::filesystem::remove_all(user);
        // A null pointer means no file, while an empty string writes an empty one, which is a
        // valid configuration.
        if (c.beside)
            dir.write("mivo.ini", c.beside);
        if (c.user && std::string(c.user) == "/")
            std::filesystem::create_directory(user);
        else if (c.user)
            dir.write(".config/mivo/mivo.ini", c.user);
        RunResult r = run_prog(dir.at("mivo"), {"a.txt"}, dir.path());
        // A run that reaches the editor has its own text on standard error, so an empty err cannot
        // be compared directly.
        if (c.err.empty()) {
            EXPECT_TRUE(reached_editor(r)) << c.what << ": " << r.err;
        } else {
            EXPECT_EQ(r.status, 1) << c.what;
            EXPECT_EQ(r.err, c.err) << c.what;
        }
    }
}

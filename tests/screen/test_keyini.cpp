// Reading [KeyDefinition]: key bindings, their checks and messages, the output
// capabilities, and the key layout written out in the shipped mivo.ini.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "files/config.h"
#include "host/term.h"
#include "host/termdev.h"
#include "screen/console.h"
#include "screen/keydef.h"
#include "screen/keyini.h"

namespace {

const std::string Path = "/etc/x/mivo.ini";

struct Outcome {
    int rc;
    std::string err;  // what was written to the standard error stream
};

// Reads the key definitions of ini as start-up does: into tables reset to their
// defaults with the default keys' bytes already resolved, then resolved again.
Outcome read_keys(const std::string &ini)
{
    reset_keytbl();
    set_keytbl_data();
    std::FILE *fp = std::tmpfile();
    EXPECT_NE(fp, nullptr);
    std::fwrite(ini.data(), 1, ini.size(), fp);
    ::testing::internal::CaptureStderr();
    int rc = set_keytbl(fp, Path);
    std::string err = ::testing::internal::GetCapturedStderr();
    std::fclose(fp);
    set_keytbl_data();
    return {rc, err};
}

const Key_func &func(const std::string &name)
{
    for (const Key_func &f : Intbl)
        if (name == f.name)
            return f;
    ADD_FAILURE() << "no function " << name;
    return Intbl[0];
}

std::string key_bytes(const std::string &name)
{
    const Key_func &f = func(name);
    return std::string(reinterpret_cast<const char *>(f.key.data()), f.keylen);
}

std::string bound_key(const std::string &name)
{
    const char *k = getKeyDataName(name.c_str());
    return k == nullptr ? "NONE" : k;
}

const Out_cap &cap(const std::string &name)
{
    for (const Out_cap &o : Outbl)
        if (name == o.name)
            return o;
    ADD_FAILURE() << "no capability " << name;
    return Outbl[0];
}

TEST(KeyDefinition, MessagesOfFaultyLines)
{
    const std::string q = "\"" + Path + "\"\n";
    struct Case {
        std::string lines;
        std::string err;
    } cases[] = {
        {"NOSUCH=F5\n", "NOSUCH: invalid key name in " + q},
        {"find_fwd=F5\n", "find_fwd: invalid key name in " + q},
        {"FIND_FWD=F9\nFIND_FWD=F10\n", "FIND_FWD: multiple key in " + q},
        {"FIND_FWD=F1\n", "F1: forbidden key in " + q},
        {"FIND_FWD=f2\n", "f2: forbidden key in " + q},
        {"FIND_FWD=home\n", "home: invalid key " + q},
        {"FIND_FWD=Ctrl-i\n", "Ctrl-i: invalid key " + q},
        {"FIND_FWD=F9\nCSR_POS=F9\n", "F9: multiple key in " + q},
        {"FIND_FWD=Ctrl-h\nDEL_CHAR=BS\n", "BS: multiple key in " + q},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789=F5\n", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123: invalid key name in " + q},
        {"OUTPUT:\nCLR_SCR=1B\n", "1B: key data not hex. code in " + q},
        {"OUTPUT:\nCLR_SCR=1b0\n", "1b0: key data not hex. code in " + q},
        // more digits than an int holds: refused, not summed past its range
        {"OUTPUT:\nCLR_SCR=0123456789abcdef0123\n", "0123456789abcdef0123: key data not hex. code in " + q},
        {"OUTPUT:\nCLR_SCR=1b\nCLR_SCR=1b\n", "CLR_SCR: multiple key in " + q},
        {"X=F5\nFIND_FWD=F1\nDISP=nokey\nOUTPUT:\nBELL=g\n",
         "X: invalid key name in " + q + "F1: forbidden key in " + q + "nokey: invalid key " + q +
             "g: key data not hex. code in " + q},
    };
    for (const Case &c : cases) {
        Outcome o = read_keys("[KeyDefinition]\n" + c.lines);
        EXPECT_EQ(o.rc, -1) << c.lines;
        EXPECT_EQ(o.err, c.err) << c.lines;
    }
}

TEST(KeyDefinition, LinesThatChangeNothing)
{
    const char *cases[] = {
        "command=F5\nHELP=F9\nCoMmAnD=F1\n",  // COMMAND and HELP keep F1 and F2
        "PASTE=\n",                           // no key: the default stays
        "PASTE\n",
        "  \t\n=F5\n",                        // no function name
        ";FIND_FWD=F1\n",
    };
    for (const char *c : cases) {
        Outcome o = read_keys(std::string("[KeyDefinition]\n") + c);
        EXPECT_EQ(o.rc, 0) << c;
        EXPECT_EQ(o.err, "") << c;
        EXPECT_EQ(bound_key("COMMAND"), "F1");
        EXPECT_EQ(bound_key("HELP"), "F2");
        EXPECT_EQ(bound_key("PASTE"), "Ctrl-v");
        EXPECT_EQ(bound_key("FIND_FWD"), "F5");
    }
}

TEST(KeyDefinition, UnknownOutputNameIsOnlyReported)
{
    Outcome o = read_keys("[KeyDefinition]\nOUTPUT:\nFOO=1b\n");
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(o.err, "FOO: invalid key in \"" + Path + "\"\n");
}

TEST(KeyDefinition, ReboundKeyTakesEffect)
{
    Outcome o = read_keys("[KeyDefinition]\n  FIND_FWD = Ctrl-e\nDEL_TOP=F5\n");
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(func("FIND_FWD").state, KEY_BOUND);
    EXPECT_EQ(bound_key("FIND_FWD"), "Ctrl-e");
    EXPECT_EQ(key_bytes("FIND_FWD"), "\x05");
    EXPECT_EQ(bound_key("DEL_TOP"), "F5");
    EXPECT_EQ(key_bytes("DEL_TOP"), "\xff\x74");
    EXPECT_EQ(func("DEL_TOP").code, 0xff03u);
}

TEST(KeyDefinition, KeyTakenFromItsDefaultOwner)
{
    Outcome o = read_keys("[KeyDefinition]\nFIND_FWD=F9\n");
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(key_bytes("FIND_FWD"), "\xff\x78");
    EXPECT_EQ(bound_key("CSR_POS"), "NONE");
    EXPECT_EQ(func("CSR_POS").keylen, 0u);
    // Giving the lost function a key of its own again is fine.
    o = read_keys("[KeyDefinition]\nFIND_FWD=F9\nCSR_POS=F5\n");
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(key_bytes("CSR_POS"), "\xff\x74");
}

// Keys typed on a terminal reach the functions mivo.ini gave them.
TEST(KeyDefinition, DecoderFollowsTheFile)
{
    Outcome o = read_keys("[KeyDefinition]\nFIND_FWD=Ctrl-e\nDEL_CHAR=F5\nCSR_POS=\n");
    ASSERT_EQ(o.rc, 0);
    std::vector<std::string> script = {term_keys("Ctrl-e"), term_keys("F5"), term_keys("F9"),
                                       term_keys("Ctrl-x") + "a"};
    term_set_device(std::make_unique<ScriptDevice>(script));
    ASSERT_EQ(term_begin(), 0);
    console_reset();
    EXPECT_EQ(getchr(0), FIND_FWD);
    EXPECT_EQ(getchr(0), DEL_CHAR);
    EXPECT_EQ(getchr(0), CSR_POS);  // a line without a key keeps the default
    EXPECT_EQ(getchr(0), 'a');      // Ctrl-x lost DEL_CHAR: no key any more
    term_set_device(nullptr);
    console_reset();
}

TEST(KeyDefinition, TwoFunctionsSwapTheirKeys)
{
    Outcome o = read_keys("[KeyDefinition]\nPREV_PAGE=PageUp\nNEXT_PAGE=PageDown\n");
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(key_bytes("PREV_PAGE"), "\xff\x21");
    EXPECT_EQ(key_bytes("NEXT_PAGE"), "\xff\x22");
}

TEST(KeyDefinition, BackspaceGivenToAnotherFunction)
{
    Outcome o = read_keys("[KeyDefinition]\nDEL_CHAR=BS\n");
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(key_bytes("DEL_CHAR"), "\x08");
    EXPECT_EQ(bound_key("BS"), "NONE");
    EXPECT_EQ(key_bytes("BS"), "\x08");  // kept, but DEL_CHAR comes first in the table
}

TEST(KeyDefinition, OnlyTheFirstSectionIsRead)
{
    Outcome o = read_keys("FIND_FWD=F1\n[KeyDefinition]\nFIND_FWD=F9\n[Environment]\nDISP=F1\n"
                          "[KeyDefinition]\nDISP=F1\n");
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(bound_key("FIND_FWD"), "F9");
    EXPECT_EQ(bound_key("DISP"), "F10");
}

TEST(KeyDefinition, OutputCapabilities)
{
    Outcome o = read_keys("[KeyDefinition]\nOUTPUT:\nCLR_SCR=1b '[2J'\nBELL = 7\n"
                          "SET_SCROL='0123456789ab'\nCSR_UP=1b '[A'\n");
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(o.err, "");
    const Out_cap &c = cap("CLR_SCR");
    EXPECT_EQ(c.state, KEY_BOUND);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(c.value.data())), "\x1b[2J");
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(cap("BELL").value.data())), "\x07");
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(cap("SET_SCROL").value.data())), "012345678");
    EXPECT_EQ(Set_scrol_flag, 1);
    // After OUTPUT: a line names a capability, even where a function has the name.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(cap("CSR_UP").value.data())), "\x1b[A");
    EXPECT_EQ(func("CSR_UP").state, KEY_DEFAULT);
}

// A key layout line of mivo.ini, ";FUNCTION=KEY" (commented) or "FUNCTION=KEY":
// the function name and the key, or an empty name when the line is none.
std::pair<std::string, std::string> layout_line(const std::string &line)
{
    std::size_t start = !line.empty() && line[0] == ';' ? 1 : 0;
    std::size_t eq = line.find('=');
    if (eq == std::string::npos || eq == start)
        return {};
    std::string name = line.substr(start, eq - start);
    for (char c : name)
        if (!(c >= 'A' && c <= 'Z') && c != '_')
            return {};
    std::string key = line.substr(eq + 1);
    if (key.find_first_of(" \t") != std::string::npos)
        return {};
    return {name, key};
}

// The default key layout written out (as comments) in the shipped mivo.ini.
std::vector<std::pair<std::string, std::string>> shipped_layout()
{
    std::ifstream f(std::string(MIVO_SOURCE_DIR) + "/mivo.ini");
    std::vector<std::pair<std::string, std::string>> out;
    std::string line;
    bool in_keys = false;
    while (std::getline(f, line)) {
        if (!line.empty() && line[0] == '[')
            in_keys = line.starts_with("[KeyDefinition]");
        auto def = layout_line(line);
        if (in_keys && line[0] == ';' && !def.first.empty())
            out.push_back(def);
    }
    return out;
}

TEST(ShippedConfig, WritesOutEveryDefaultKey)
{
    reset_keytbl();
    auto layout = shipped_layout();
    ASSERT_EQ(layout.size(), Intbl.size());
    for (std::size_t i = 0; i < layout.size(); i++) {
        EXPECT_EQ(layout[i].first, Intbl[i].name);
        EXPECT_EQ(layout[i].second, Intbl[i].keyname) << layout[i].first;
    }
}

TEST(ShippedConfig, GivesTheDefaultBindings)
{
    reset_keytbl();
    auto defaults = Intbl;
    std::ifstream f(std::string(MIVO_SOURCE_DIR) + "/mivo.ini");
    std::string ini((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(ini.empty());
    Outcome o = read_keys(ini);
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(o.err, "");
    for (std::size_t i = 0; i < Intbl.size(); i++) {
        EXPECT_EQ(Intbl[i].state, KEY_DEFAULT) << Intbl[i].name;
        EXPECT_STREQ(Intbl[i].keyname, defaults[i].keyname);
    }
    EXPECT_EQ(key_bytes("FIND_FWD"), "\xff\x74");
    EXPECT_EQ(key_bytes("PASTE"), "\x16");
}

// A user who removes the ';' of every layout line gets the same bindings, now
// set by the file.
TEST(ShippedConfig, UncommentedLayoutLoadsToo)
{
    std::ifstream f(std::string(MIVO_SOURCE_DIR) + "/mivo.ini");
    std::string ini;
    std::string line;
    while (std::getline(f, line)) {
        bool def = !line.empty() && line[0] == ';' && !layout_line(line).first.empty();
        ini += (def ? line.substr(1) : line) + "\n";
    }
    reset_keytbl();
    auto defaults = Intbl;
    Outcome o = read_keys(ini);
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(o.err, "");
    for (std::size_t i = 0; i < Intbl.size(); i++)
        EXPECT_STREQ(Intbl[i].keyname, defaults[i].keyname) << Intbl[i].name;
    EXPECT_EQ(func("FIND_FWD").state, KEY_BOUND);
    EXPECT_EQ(func("COMMAND").state, KEY_DEFAULT);
}

}  // namespace

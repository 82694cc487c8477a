// File names at the system boundary: Shift-JIS names go to the system in UTF-8 and
// come back as Shift-JIS; a part without a Shift-JIS form keeps its raw bytes both
// ways; a Shift-JIS terminal passes names unchanged.
#include "host/fname.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/charset.h"
#include "host/fs.h"
#include "support/sjis_samples.h"

namespace {

const std::string Nihon_sj = NI HON;            // the kanji "nihon" in Shift-JIS
const std::string Nihon_u8 = "\xe6\x97\xa5\xe6\x9c\xac";    // ... in UTF-8
const std::string Kana_sj = HK_A HK_I;                      // half-width katakana a i
const std::string Kana_u8 = "\xef\xbd\xb1\xef\xbd\xb2";

class Fname : public ::testing::Test {
protected:
    void SetUp() override
    {
        term_force_utf8(1);
        fname_reset();
    }
    void TearDown() override
    {
        term_force_utf8(-1);
        fname_reset();
    }
};

TEST_F(Fname, ConvertedBothWaysPartByPart)
{
    struct Case {
        std::string sjis, sys;
    } cases[] = {
        {"plain.txt", "plain.txt"},
        {Nihon_sj + ".txt", Nihon_u8 + ".txt"},
        {"/tmp/" + Nihon_sj + "/" + Kana_sj + "/a.txt", "/tmp/" + Nihon_u8 + "/" + Kana_u8 + "/a.txt"},
        {"\x95\x5c.txt", "\xe8\xa1\xa8.txt"},  // a trail byte that is a backslash
        {"\xfb\xfc\x8b\xb4.txt", "\xe9\xab\x99\xe6\xa9\x8b.txt"},  // 髙橋: Windows' extension kanji
    };
    for (const Case &c : cases) {
        EXPECT_EQ(sys_name(c.sjis), c.sys);
        EXPECT_EQ(sjis_name(c.sys), c.sjis);
    }
}

TEST_F(Fname, PartsWithoutAShiftJisFormKeepTheirBytes)
{
    const std::string raw_names[] = {
        "\xed\x95\x9c.txt",               // valid UTF-8 outside the tables (Hangul)
        Nihon_sj + ".txt",              // a Shift-JIS name on disk: no UTF-8
        "\xff\xfe",                      // no text at all
        "\xf0\x9f\x98\x80.txt",          // an emoji
    };
    for (const std::string &raw : raw_names) {
        std::string kept = sjis_name("dir/" + raw);
        EXPECT_EQ(kept, "dir/" + raw);
        EXPECT_EQ(sys_name(kept), "dir/" + raw) << "the same bytes go back to the system";
    }
    // A typed name without a UTF-8 form goes as it is.
    EXPECT_EQ(sys_name("\xa0x"), "\xa0x");
}

TEST_F(Fname, TailAddedToTheNameOnDisk)
{
    // A Shift-JIS name on disk is kept raw; with a tail added (the emergency save's
    // copy) it must still go out as those bytes, not be taken as text to convert.
    std::string kept = sjis_name("d/" + Nihon_sj + ".txt");
    EXPECT_EQ(sys_name(name_with_tail(kept, ".mivo-save")), "d/" + Nihon_sj + ".txt.mivo-save");
    // A converted name gets its tail in mivo's form and goes out in UTF-8.
    EXPECT_EQ(name_with_tail(Kana_sj + ".txt", ".1"), Kana_sj + ".txt.1");
    EXPECT_EQ(sys_name(name_with_tail(Kana_sj + ".txt", ".1")), Kana_u8 + ".txt.1");
}

TEST_F(Fname, ShiftJisTerminalPassesNamesUnchanged)
{
    term_force_utf8(0);
    EXPECT_EQ(sys_name(Nihon_sj), Nihon_sj);
    EXPECT_EQ(sjis_name(Nihon_u8), Nihon_u8);
}

TEST_F(Fname, FilesOnDiskUnderTheirUtf8Names)
{
    char tmpl[] = "/tmp/mivo-fname-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    std::ofstream(dir + "/" + Nihon_u8 + ".txt") << "x\n";
    std::ofstream(dir + "/\xed\x95\x9c.txt") << "y\n";
    std::filesystem::create_directory(dir + "/" + Kana_u8);
    std::string sdir = sjis_name(dir);
    EXPECT_EQ(path_kind(sdir + "/" + Nihon_sj + ".txt"), FS_FILE);
    EXPECT_EQ(path_kind(sdir + "/" + Kana_sj), FS_DIR);
    std::vector<Dir_entry> entries;
    ASSERT_EQ(read_dir(sdir, entries), 0);
    std::vector<std::string> names;
    for (const Dir_entry &e : entries)
        names.push_back(e.name + (e.kind == FS_DIR ? "/" : ""));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{Nihon_sj + ".txt", Kana_sj + "/", "\xed\x95\x9c.txt"}));
    // Each name read back opens the file it came from.
    for (const Dir_entry &e : entries) {
        if (e.kind == FS_DIR)
            continue;
        int kind = FS_NONE;
        std::FILE *f = open_text_file(sdir + "/" + e.name, kind);
        EXPECT_NE(f, nullptr) << e.name;
        if (f)
            std::fclose(f);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace

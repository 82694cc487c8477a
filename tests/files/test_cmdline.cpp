// The program's start-up as a user meets it: usage, option errors, file
// arguments, the configuration file and the exit statuses.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "files/startup.h"
#include "files_support.h"

namespace {

// The expected usage text in UTF-8, one entry for each output line without its line feed, which
// the tests add. Entry 0 is also the whole output of a run without arguments. The blank lines hold
// one or two spaces, and these are compared exactly.
const char *const kUsage[] = {
    "Usage: mivo [-T <tagfile>] {[-t <tablen>] [-R] [-r] [-<code>] <textfile>}...",
    " ",
    "Parameter:",
    "      -T: タグファイル<tagfile>よりタグの設定を行います。",
    "      -t: 以降、タブの長さを<tablen>にします。",
    "      -R: 以降、ファイルを読み込み専用とします。",
    "      -r: 次のファイルを読み込み専用とします。",
    " -<code>: 文字コード変換指定で、以下の指定文字コードをSJISコード",
    "          に変換して読み込みます。",
    "            -E … EUCコード",
    "            -J … JISコード",
    "            -U … Unicode",
    "  ",
    "   <textfile>: 編集するテキストファイル名",
    "       ASCIIコードファイルまたはS-JISコードファイルを指定します。",
    " ",
    "Version: 3.24",
};

class Cmdline : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so files a test adds or changes never reach
    // the next one. One file has CR LF line ends, the other LF.
    void SetUp() override
    {
        dir.write("a.txt", "a\r\nb\r\n");
        dir.write("b.txt", "x\n");
    }
    RunResult run(const std::vector<std::string> &args) { return run_prog(MIVO_BIN, args, dir.path()); }
    TempDir dir;
};

TEST_F(Cmdline, NoArgumentPrintsFirstUsageLineAndFails)
{
    RunResult r = run({});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, std::string(kUsage[0]) + "\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(Cmdline, UsageOptionPrintsWholeTextConverted)
{
    RunResult r = run({"-usage"});
    std::string want;
    for (const char *line : kUsage)
        want += std::string(line) + "\n";
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, want);
    EXPECT_EQ(r.err, "");
}

TEST_F(Cmdline, UsageUnderShiftJisLocaleIsPassedThrough)
{
    RunResult r = run_prog(MIVO_BIN, {"-usage"}, dir.path(), "ja_JP.SJIS");
    std::string want;
    // Compared with the program's own table, as kUsage holds UTF-8 and this locale must give the
    // Shift-JIS bytes unchanged. The check after it looks for the first two kana of the -T line,
    // 83 5E 83 4F, so a fall back to UTF-8 would fail.
    for (std::string_view line : Usage_text)
        want += std::string(line) + "\n";
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, want);
    EXPECT_NE(r.out.find("\x83^\x83O"), std::string::npos);  // Shift-JIS bytes, not UTF-8
}

TEST_F(Cmdline, UsageFollowedByFileIsAFileName)
{
    // The option counts only when it stands alone; with a file after it, it is looked up as a file
    // name and reported missing.
    RunResult r = run({"-usage", "a.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "\"-usage\": not found \n");
}

TEST_F(Cmdline, ExistingFileIsReadAndTheEditorStarts)
{
    RunResult r = run({"a.txt"});
    EXPECT_TRUE(reached_editor(r)) << r.err;
    // No shell is involved, so the quotes reach the program as part of the argument and it has to
    // strip them itself.
    RunResult q = run({"\"a.txt\""});  // surrounding quotes are removed
    EXPECT_TRUE(reached_editor(q)) << q.err;
}

TEST_F(Cmdline, EveryMissingFileIsReported)
{
    // The check goes on past the first missing file, and past the good one between, so both names
    // come out in argument order.
    RunResult r = run({"gone1.txt", "a.txt", "gone2.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "\"gone1.txt\": not found \n\"gone2.txt\": not found \n");
}

TEST_F(Cmdline, SingleNewFileOnlyWhenLast)
{
    RunResult r = run({"new.txt"});
    EXPECT_TRUE(reached_editor(r)) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.at("new.txt")));  // nothing written

    // The same name is refused once anything follows it, even an option that names no file.
    RunResult q = run({"new.txt", "-r"});
    EXPECT_EQ(q.status, 1);
    EXPECT_EQ(q.err, "\"new.txt\": not found \n");
}

TEST_F(Cmdline, NewFileDirectoryChecks)
{
    mkdir(dir.at("sub").c_str(), 0755);
    // In turn: a new name in a real directory, one in a missing directory, one below a plain file,
    // and a directory given as the file itself.
    struct Case {
        const char *arg;
        const char *err;
        int status;
    } cases[] = {
        {"sub/new.txt", "cannot use the terminal\n", 1},  // accepted: the editor starts
        {"nodir/new.txt", "\"nodir\": directory not found \n", 1},
        {"a.txt/new.txt", "\"a.txt\": no directory \n", 1},
        {"sub", "\"sub\": directory \n", 1},
    };
    for (const Case &c : cases) {
        RunResult r = run({c.arg});
        EXPECT_EQ(r.status, c.status) << c.arg;
        EXPECT_EQ(r.err, c.err) << c.arg;
    }
}

TEST_F(Cmdline, DirectoryAmongSeveralFilesIsRefused)
{
    mkdir(dir.at("sub").c_str(), 0755);
    RunResult r = run({"sub", "a.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "\"sub\": directory \n");
}

TEST_F(Cmdline, SameFileUnderAnotherSpelling)
{
    ASSERT_EQ(symlink("a.txt", dir.at("link.txt").c_str()), 0);
    mkdir(dir.at("sub").c_str(), 0755);
    // The second argument reaches a.txt by a dot, by its absolute path, through the parent of sub,
    // which must exist for that, and by a symbolic link. Files must therefore be compared by
    // identity, while the message repeats the spelling as given.
    const std::vector<std::string> seconds = {"./a.txt", dir.at("a.txt"), "sub/../a.txt", "link.txt"};
    for (const std::string &second : seconds) {
        RunResult r = run({"a.txt", second});
        EXPECT_EQ(r.status, 1) << second;
        EXPECT_EQ(r.err, "\"" + second + "\": same editting file \n") << second;
    }
}

TEST_F(Cmdline, NamesDifferingInCaseAreDifferentFiles)
{
    // This needs a file system that tells case apart; otherwise the write would replace a.txt and
    // both names would be one file.
    dir.write("A.txt", "other\n");
    RunResult r = run({"a.txt", "A.txt"});
    EXPECT_TRUE(reached_editor(r)) << r.err;
}

TEST_F(Cmdline, OptionErrors)
{
    // A length that is no number is read as 0, so x gives the same message as 0. Two -T options
    // pass and the third is refused before any tag file is missed, though none of them exists.
    // Options without a file are an error too.
    struct Case {
        std::vector<std::string> args;
        const char *err;
    } cases[] = {
        {{"-t", "0", "a.txt"}, "0: invalid tab length \n"},
        {{"-t", "17", "a.txt"}, "17: invalid tab length \n"},
        {{"-t", "x", "a.txt"}, "0: invalid tab length \n"},
        {{"a.txt", "-t"}, "missing tab length argument \n"},
        {{"-T", "t1", "-T", "t2", "-T", "t3", "a.txt"}, "too many tag files \n"},
        {{"a.txt", "-T"}, "missing tag file argument \n"},
        {{"-r"}, "no text file argument \n"},
        {{"-t", "4"}, "no text file argument \n"},
    };
    for (const Case &c : cases) {
        RunResult r = run(c.args);
        EXPECT_EQ(r.status, 1) << c.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(Cmdline, ValidOptionsAreAccepted)
{
    dir.write("tags", "main;a.txt;1\n");
    // 16 and 1 are the two ends of the accepted tab range. The closing -U has no file after it and
    // is still accepted.
    RunResult r = run({"-T", "tags", "-t", "16", "-R", "-E", "a.txt", "-t", "1", "-r", "b.txt", "-U"});
    EXPECT_TRUE(reached_editor(r)) << r.err;
}

TEST_F(Cmdline, FirstFileThatCannotBeReadFailsTheRun)
{
    // The literal is split because the hex escape would otherwise take the c and d as further
    // digits. The 0x1a byte is what makes the file no text.
    dir.write("bin.dat", std::string("ab\x1a" "cd\n", 6));
    RunResult r = run({"bin.dat", "a.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "\"bin.dat\": not a text file \n");

    // An empty file is edited as one empty line.
    dir.write("empty.txt", "");
    EXPECT_TRUE(reached_editor(run({"empty.txt"})));
}

TEST_F(Cmdline, MissingConfigurationIsReportedWithFullPath)
{
    std::string bin_dir = dir.at("bin");
    mkdir(bin_dir.c_str(), 0755);
    std::string bin = bin_dir + "/mivo";
    // The copy stands in a directory without a mivo.ini, and the run's .config does not exist
    // either, so no configuration can be found.
    std::filesystem::copy_file(MIVO_BIN, bin);
    std::filesystem::permissions(bin, std::filesystem::perms::owner_all);

    RunResult r = run_prog(bin, {"a.txt"}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "\"" + bin_dir + "/mivo.ini\": not found \n");

    // Command-line errors come first: the configuration is looked for only after.
    RunResult q = run_prog(bin, {"gone.txt", "a.txt"}, dir.path());
    // Only the missing text file is named, although the configuration is missing in this run as
    // well.
    EXPECT_EQ(q.err, "\"gone.txt\": not found \n");
}

}  // namespace

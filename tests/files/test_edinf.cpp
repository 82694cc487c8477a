// The file table: parsing into records, duplicates, dropping and list numbers,
// making a file current.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include <string>
#include <vector>

#include "files/edinf.h"
#include "files/startup.h"
#include "files_support.h"

namespace {

// The record table is shared by the whole process, so it is emptied before and after each test.
// The tests run inside the temporary directory, which lets short names such as "a" reach the four
// files made there.
class FileTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        free_edinf();
        for (const char *n : {"a", "b", "c", "d"})
            dir.write(n, "x\n");
        old_cwd = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
    }
    void TearDown() override
    {
        free_edinf();
        // The working directory is put back here because dir is destroyed only after TearDown, and
        // the process should not still be standing in it then.
        std::filesystem::current_path(old_cwd);
    }
    int parse(std::vector<std::string> args)
    {
        // The first entry takes the program name's place. The others point into args, so they are
        // valid only until parse returns.
        std::vector<const char *> argv{"mivo"};
        for (const std::string &a : args)
            argv.push_back(a.c_str());
        ::testing::internal::CaptureStderr();
        int rc = get_args(static_cast<int>(argv.size()), argv.data());
        err = ::testing::internal::GetCapturedStderr();
        return rc;
    }
    const Edinf_rec &rec(int i) { return *Edinf.at(static_cast<std::size_t>(i)); }
    TempDir dir;
    std::filesystem::path old_cwd;
    std::string err;
};

TEST_F(FileTable, ReadOnlyOptions)
{
    // -r marks just the next file, so b stays writable, while -R marks both files after it.
    ASSERT_EQ(parse({"-r", "a", "b", "-R", "c", "d"}), 0);
    ASSERT_EQ(File_cnt, 4);
    EXPECT_EQ(rec(0).read_only, 1);
    EXPECT_EQ(rec(1).read_only, 0);
    EXPECT_EQ(rec(2).read_only, 1);
    EXPECT_EQ(rec(3).read_only, 1);
}

TEST_F(FileTable, CodeAndTabOptionsReachTheRightFiles)
{
    // A code option serves one file: a takes JIS from -J, and b is back at Shift-JIS. Both c and d
    // have their own -t, so this does not show whether a tab length carries over.
    ASSERT_EQ(parse({"-E", "-J", "a", "b", "-t", "4", "-U", "c", "-t", "16", "d"}), 0);
    EXPECT_EQ(rec(0).code, CODE_JIS);  // the last code option before a file wins
    EXPECT_EQ(rec(1).code, CODE_SJIS);
    EXPECT_EQ(rec(2).code, CODE_UNICODE);
    EXPECT_EQ(rec(0).tab_len, 8);
    EXPECT_EQ(rec(1).tab_len, 8);
    EXPECT_EQ(rec(2).tab_len, 4);
    EXPECT_EQ(rec(3).tab_len, 16);
}

TEST_F(FileTable, RecordIsMadeAsDocumented)
{
    // One relative and one absolute name: only the relative one gets a full_path, built from the
    // working directory.
    ASSERT_EQ(parse({"a", dir.at("b")}), 0);
    const Edinf_rec &a = rec(0);
    EXPECT_STREQ(a.name, "a");
    EXPECT_EQ(a.is_full, 0);
    EXPECT_EQ(std::string(a.full_path), dir.at("a"));
    EXPECT_EQ(a.list_no, 0);
    EXPECT_EQ(a.line, 1);
    EXPECT_EQ(a.column, 0);
    EXPECT_EQ(a.pad, '\t');
    EXPECT_EQ(a.num_disp, 1);
    EXPECT_EQ(a.new_file, 0);
    EXPECT_EQ(a.log_name, nullptr);
    const Edinf_rec &b = rec(1);
    EXPECT_EQ(b.is_full, 1);
    EXPECT_EQ(b.full_path, nullptr);
    EXPECT_EQ(b.list_no, 1);
}

TEST_F(FileTable, NewFileOnlyAsTheSingleLastName)
{
    ASSERT_EQ(parse({"-r", "new.txt"}), 0);
    EXPECT_EQ(rec(0).new_file, 1);
    EXPECT_EQ(rec(0).read_only, 1);
    EXPECT_EQ(rec(0).eol, EOL_LF);
    // Without this the second parse would add to the record of the first.
    free_edinf();
    EXPECT_EQ(parse({"a", "new.txt"}), -1);
    EXPECT_EQ(err, "\"new.txt\": not found \n");
}

TEST_F(FileTable, DuplicatesAreFoundBySpellingOrInode)
{
    ASSERT_EQ(parse({"a", "b"}), 0);
    EXPECT_EQ(find_edinf("./a"), 0);
    EXPECT_EQ(find_edinf(dir.at("b")), 1);
    EXPECT_EQ(find_edinf("c"), -1);
    // A hard link shares the inode of a under another spelling, so only the inode can match it.
    ASSERT_EQ(link(dir.at("a").c_str(), dir.at("hard").c_str()), 0);
    EXPECT_EQ(find_edinf("hard"), 0);
    drop_edinf(0);
    EXPECT_EQ(find_edinf("a"), -1);  // a dropped record is no longer found
}

TEST_F(FileTable, DropRenumbersLiveRecords)
{
    ASSERT_EQ(parse({"a", "b", "c"}), 0);
    // A dropped record keeps its slot, so indexes stay stable while list numbers close up: c stays
    // at index 2 but goes from number 1 to 2 minus 1, and d later gets index 3, not the free slot
    // 1.
    drop_edinf(1);
    EXPECT_EQ(rec(1).state, ST_DROPPED);
    EXPECT_EQ(rec(1).list_no, -1);
    EXPECT_EQ(rec(0).list_no, 0);
    EXPECT_EQ(rec(2).list_no, 1);
    EXPECT_EQ(find_listno(1), 2);
    EXPECT_EQ(find_listno(2), -1);
    EXPECT_EQ(next_listno(), 1);
    EXPECT_EQ(add_edinf("d", CODE_SJIS, 0, 0), 3);
    EXPECT_EQ(rec(3).list_no, 2);
    drop_edinf(2);
    // The first drop moved d from number 2 to 1; a second renumbering would make it 0.
    drop_edinf(2);  // dropping twice changes nothing
    EXPECT_EQ(rec(3).list_no, 1);
    drop_edinf(0);
    drop_edinf(3);
    EXPECT_EQ(next_listno(), -1);
}

TEST_F(FileTable, TableHoldsAtMost999Records)
{
    // The names do not exist on disk, hence the 1 for a new file. Each add returns the index of
    // its record.
    for (int i = 0; i < EDINF_MAX; i++)
        ASSERT_EQ(add_edinf("f" + std::to_string(i), CODE_SJIS, 1, 0), i);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(add_edinf("one-more", CODE_SJIS, 1, 0), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "too many files \n");
    EXPECT_EQ(File_cnt, EDINF_MAX);
}

TEST_F(FileTable, SetEdinfAdjustsTheTextArea)
{
    ASSERT_EQ(parse({"a", "b"}), 0);
    // These values differ from those of record 0, so the checks below can tell which record was
    // made current.
    Edinf[1]->num_disp = 0;
    Edinf[1]->tab_len = 4;
    Edinf[1]->read_only = 1;
    EXPECT_EQ(set_edinf(2), -1);
    EXPECT_EQ(set_edinf(-1), -1);
    ASSERT_EQ(set_edinf(1), 0);
    EXPECT_STREQ(Ed_file, "b");
    EXPECT_EQ(Tab_len, 4);
    EXPECT_EQ(Write_inhibit, 1);
    EXPECT_EQ(Pad_data, '\t');
    EXPECT_EQ(Colm_size, 79);
    EXPECT_EQ(DATA_POS, 1);
    // Line numbers take 7 columns (79 against 72, start 1 against 8). Shifting by 7 on every call,
    // not just on a change, would make the width drift.
    ASSERT_EQ(set_edinf(1), 0);  // no change of Num_disp, no change of the area
    EXPECT_EQ(Colm_size, 79);
    ASSERT_EQ(set_edinf(0), 0);
    EXPECT_EQ(Colm_size, 72);
    EXPECT_EQ(DATA_POS, 8);
    EXPECT_EQ(Num_disp, 1);
    EXPECT_EQ(Tab_len, 8);
}

TEST_F(FileTable, PathRules)
{
    EXPECT_EQ(isFullPathname("/x"), 1);
    EXPECT_EQ(isFullPathname("x/y"), 0);
    EXPECT_EQ(isFullPathname(""), 0);
    EXPECT_EQ(dir_part("a/b/c.txt"), "a/b");
    EXPECT_EQ(dir_part("c.txt"), "");
    EXPECT_EQ(chk_dirpath("c.txt"), 1);
    EXPECT_EQ(chk_dirpath(dir.path() + "/x"), 1);
    EXPECT_EQ(chk_dirpath("nodir/x"), 0);
    // Here a is a regular file, not a directory, which gives -1; a missing directory gives 0.
    EXPECT_EQ(chk_dirpath("a/x"), -1);
}

}  // namespace

// The edit journal: changes survive switching away from a file and back, a whole
// write empties the journal and keeps later changes replayable, replay errors.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "command/marks.h"
#include "command/pastebuf.h"
#include "files/edinf.h"
#include "files/readtext.h"
#include "lists/names.h"
#include "store/mem.h"
#include "store/journal.h"
#include "store/linestore.h"
#include "store/lines.h"
#include "support/harness.h"

namespace {

using Lines = std::vector<std::string>;

class Journal : public ::testing::Test {
protected:
    std::string dir;

    void SetUp() override
    {
        char tmpl[] = "/tmp/mivo_journal_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        harness::fresh_state();
    }
    void TearDown() override
    {
        for (int n = 0; n < File_cnt; n++)
            cancelLog(&Edinf[n]->journal, n);
        free_edinf();
        buff_init(1);
        bf_init();
        std::system(("rm -rf '" + dir + "'").c_str());
    }

    // Makes a file of these bytes and a record for it; the file number.
    int add_file(const std::string &name, const std::string &bytes)
    {
        put(name, bytes);
        return add_edinf(dir + "/" + name, 0, 0, 0);
    }
    void put(const std::string &name, const std::string &bytes) const
    {
        std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
    }
    // Leaves the current file as the file loop does and reads file n; set_text's result.
    static int switch_to(int n)
    {
        if (Edit_no >= 0)
            Edinf[Edit_no]->modified = static_cast<std::uint8_t>(Modify_flag);
        Edit_no = n;
        set_edinf(n);
        return set_text(n, 0);
    }
    // The store's lines in order, and their ids.
    static Lines text(std::vector<std::int32_t> *ids = nullptr)
    {
        Lines out;
        std::array<char, LINE_SIZE> buf;
        for (std::int32_t id = bf_head; id >= 0;) {
            if (ids != nullptr)
                ids->push_back(id);
            std::int32_t len = -1;
            id = bf_seqget(0, id, buf, len);
            out.emplace_back(buf.data());
        }
        return out;
    }
    static std::int32_t id_of(int line) { return bf_getno(BF_FIRSTLINE, line - 1); }
    static int records(int n)
    {
        return static_cast<int>(log_records(Edinf[n]->journal).size());
    }
    // What the w command does for the whole file under its own name: the lines go to
    // disk (an empty last line is not written), the file counts as saved, the
    // journal is dropped and the store takes the ids of a fresh read.
    void write_whole(int n)
    {
        Lines lines = text();
        std::string bytes;
        for (std::size_t i = 0; i < lines.size(); i++) {
            if (i + 1 == lines.size() && lines[i].empty())
                break;
            bytes += lines[i];
            if (i + 1 < lines.size())
                bytes += '\n';
        }
        std::ofstream(Edinf[n]->name, std::ios::binary | std::ios::trunc) << bytes;
        struct stat st{};
        ASSERT_EQ(stat(Edinf[n]->name, &st), 0);
        Edinf[n]->mtime = static_cast<std::uint32_t>(st.st_mtime);
        Modify_flag = 0;
        cancelLog(Edinf[n]->log_name, n);
        log_rebase();
    }
};

TEST_F(Journal, AChangedLineComesBackAfterSwitching)
{
    int a = add_file("a.txt", "l1\nl2\nl3");
    int b = add_file("b.txt", "other");
    ASSERT_EQ(switch_to(a), 0);
    EXPECT_STREQ(Edinf[a]->log_name, "0.log");
    ASSERT_EQ(update_data(id_of(2), "changed"), 0);
    ASSERT_EQ(switch_to(b), 0);
    EXPECT_STREQ(Edinf[b]->log_name, "1.log");
    EXPECT_EQ(text(), Lines{"other"});
    EXPECT_EQ(Modify_flag, 0);
    ASSERT_EQ(switch_to(a), 0);
    EXPECT_EQ(text(), (Lines{"l1", "changed", "l3"}));
    EXPECT_EQ(Modify_flag, 1);
    EXPECT_EQ(records(a), 1);  // the replay wrote nothing
    EXPECT_STREQ(Edinf[a]->log_name, "0.log");
}

TEST_F(Journal, InsertsAndDeletesReplayInOrder)
{
    int a = add_file("a.txt", "l1\nl2\nl3\nl4\n");
    int b = add_file("b.txt", "other");
    ASSERT_EQ(switch_to(a), 0);
    ASSERT_EQ(text(), (Lines{"l1", "l2", "l3", "l4", ""}));
    ASSERT_GE(insert_data(id_of(1), "new", 2), 0);
    Total_lines++;
    ASSERT_EQ(delete_data(id_of(4), 4), 0);  // the old line 3
    Total_lines--;
    ASSERT_GE(insert_data(BF_FIRSTLINE, "", 1), 0);  // an empty line at the top
    Total_lines++;
    ASSERT_GE(insert_data(id_of(5), std::string("\t") + std::string(7, DISP_FILL) + "t", 6), 0);
    Total_lines++;
    Lines left = text();
    ASSERT_EQ(left, (Lines{"", "l1", "new", "l2", "l4", "\tt", ""}));
    int lines = Total_lines;

    ASSERT_EQ(switch_to(b), 0);
    ASSERT_EQ(switch_to(a), 0);
    EXPECT_EQ(text(), left);
    EXPECT_EQ(Total_lines, lines);
    // Back and forth again: the same journal replays onto the same fresh text.
    ASSERT_EQ(switch_to(b), 0);
    ASSERT_EQ(switch_to(a), 0);
    EXPECT_EQ(text(), left);
}

TEST_F(Journal, AnEmptyLineIsRecordedWithEmptyText)
{
    int a = add_file("a.txt", "l1\nl2");
    ASSERT_EQ(switch_to(a), 0);
    std::int32_t one = id_of(1);
    ASSERT_GE(insert_data(one, "", 2), 0);
    EXPECT_EQ(log_records(Edinf[a]->journal).at(0), "2 " + std::to_string(one) + " \n");
    ASSERT_EQ(update_data(id_of(3), ""), 0);
    ASSERT_EQ(switch_to(a), 0);
    EXPECT_EQ(text(), (Lines{"l1", "", ""}));
}

TEST_F(Journal, AfterAWholeWriteTheFileReadsWithoutReplay)
{
    int a = add_file("a.txt", "l1\nl2\nl3");
    int b = add_file("b.txt", "other");
    ASSERT_EQ(switch_to(a), 0);
    ASSERT_EQ(update_data(id_of(2), "saved"), 0);
    write_whole(a);
    EXPECT_EQ(records(a), 0);
    ASSERT_EQ(switch_to(b), 0);
    ASSERT_EQ(switch_to(a), 0);
    EXPECT_EQ(text(), (Lines{"l1", "saved", "l3"}));
    EXPECT_EQ(Modify_flag, 0);
    EXPECT_EQ(Edinf[a]->modified, 0);
}

TEST_F(Journal, ChangesAfterAWriteComeBackExactly)
{
    // Line 2 grows after the read, so a fresh read of the written file gives the
    // later lines other ids than the session had.
    int a = add_file("a.txt", "l1\nl2\nl3\nl4\nl5");
    int b = add_file("b.txt", "other");
    ASSERT_EQ(switch_to(a), 0);
    std::string longer(100, 'L');
    ASSERT_EQ(update_data(id_of(2), longer), 0);
    ASSERT_EQ(delete_data(id_of(1), 1), 0);
    Total_lines--;
    ASSERT_GE(insert_data(id_of(3), "ins", 4), 0);
    Total_lines++;
    // The page shows line 3 on top: its ids must follow the rebuild.
    std::int32_t shown = id_of(3);
    Linf.fill({-1, LINF_NOLINE, 0});
    Linf[0] = {shown, LINF_TOP | LINF_LAST, 0};
    Prev_no = id_of(2);
    Next_no = id_of(4);
    write_whole(a);

    std::vector<std::int32_t> after_write;
    Lines written = text(&after_write);
    EXPECT_EQ(written, (Lines{longer, "l3", "l4", "ins", "l5"}));
    EXPECT_EQ(Linf[0].id, id_of(3));
    EXPECT_EQ(Prev_no, id_of(2));
    EXPECT_EQ(Next_no, id_of(4));

    ASSERT_EQ(update_data(id_of(3), "again"), 0);
    ASSERT_EQ(delete_data(id_of(5), 5), 0);
    Total_lines--;
    ASSERT_GE(insert_data(id_of(1), "two", 2), 0);
    Total_lines++;
    Lines left = text();
    ASSERT_EQ(left, (Lines{longer, "two", "l3", "again", "ins"}));

    ASSERT_EQ(switch_to(b), 0);
    ASSERT_EQ(switch_to(a), 0);
    EXPECT_EQ(text(), left);
    EXPECT_EQ(Modify_flag, 1);

    // Without further changes a fresh read gives the ids the rebuild gave.
    write_whole(a);
    std::vector<std::int32_t> rebuilt, fresh;
    text(&rebuilt);
    ASSERT_EQ(switch_to(b), 0);
    ASSERT_EQ(switch_to(a), 0);
    text(&fresh);
    EXPECT_EQ(rebuilt, fresh);
    EXPECT_EQ(after_write.size(), written.size());
}

TEST_F(Journal, CancellingDropsRecordsAndMarksOnly)
{
    int a = add_file("a.txt", "l1\nl2\nl3");
    int b = add_file("b.txt", "other");
    ASSERT_EQ(switch_to(a), 0);
    ASSERT_EQ(update_data(id_of(1), "x"), 0);
    ASSERT_EQ(set_mark_id(Mark_info, a, 'a', 2), 0);
    ASSERT_EQ(set_mark_id(Mark_info, b, 'a', 1), 0);

    EXPECT_EQ(cancelLog(nullptr, a), 0);  // no key: a file never read is left alone
    EXPECT_EQ(records(a), 1);

    EXPECT_EQ(cancelLog(Edinf[a]->log_name, a), 0);
    EXPECT_EQ(records(a), 0);
    int line = 0;
    EXPECT_EQ(get_mark_id(Mark_info, a, 'a', line), -1);
    EXPECT_EQ(get_mark_id(Mark_info, b, 'a', line), 0);

    // Discarded: the file comes back as it is on disk; the record count goes on.
    Modify_flag = 0;
    ASSERT_EQ(switch_to(b), 0);
    ASSERT_EQ(switch_to(a), 0);
    EXPECT_EQ(text(), (Lines{"l1", "l2", "l3"}));
    ASSERT_EQ(update_data(id_of(1), "y"), 0);
    EXPECT_EQ(Edinf[a]->log_seq, 2);
}

// Everything the store's next allocations depend on, and the lines' ids.
struct StoreState {
    std::int32_t npage, nchunk, nfree, rover, hint, head, tail;
    std::vector<std::uint8_t> map;
    std::vector<std::int32_t> ids;
    bool operator==(const StoreState &) const = default;
};

StoreState store_state()
{
    StoreState s{bf_npage, bf_nchunk, bf_nfree, bf_rover, bf_hint, bf_head, bf_tail,
                 std::vector<std::uint8_t>(bf_map.begin(), bf_map.end()), {}};
    for (std::int32_t id = bf_head; id >= 0; id = bf_next[id])
        s.ids.push_back(id);
    return s;
}

// A whole write leaves the store exactly as a fresh read of the written file does,
// whether the lines already lay that way (a rewrite of the same size, lines cut
// from the end of a longer text) or had to move (a line grown into new chunks, a
// line inserted at the top).
TEST_F(Journal, AWholeWriteLeavesTheStoreAsAFreshReadDoes)
{
    std::string bytes;
    for (int i = 1; i <= 400; i++)
        bytes += std::to_string(i) + std::string(static_cast<std::size_t>(i % 70), 'x') + "\n";
    struct Case {
        const char *what;
        void (*change)(Journal &);
    };
    const Case cases[] = {
        {"same size", [](Journal &) { ASSERT_EQ(update_data(id_of(5), "5xxxxy"), 0); }},
        {"cut from the end",
         [](Journal &) {
             while (Total_lines > 30) {
                 ASSERT_EQ(delete_data(id_of(Total_lines), Total_lines), 0);
                 Total_lines--;
             }
         }},
        {"grown", [](Journal &) { ASSERT_EQ(update_data(id_of(3), std::string(200, 'g')), 0); }},
        {"inserted at the top",
         [](Journal &) {
             ASSERT_GE(insert_data(BF_FIRSTLINE, "top", 1), 0);
             Total_lines++;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        int a = add_file("a.txt", bytes);
        int b = add_file("b.txt", "other");
        ASSERT_EQ(switch_to(a), 0);
        c.change(*this);
        Lines changed = text();
        write_whole(a);
        StoreState rebased = store_state();
        ASSERT_EQ(bf_check(), 0);
        ASSERT_EQ(switch_to(b), 0);
        ASSERT_EQ(switch_to(a), 0);
        EXPECT_EQ(text(), changed);
        EXPECT_EQ(store_state(), rebased);
        TearDown();
        SetUp();
    }
}

TEST_F(Journal, AVanishedModifiedFileLosesItsJournal)
{
    int a = add_file("a.txt", "l1\nl2");
    int b = add_file("b.txt", "other");
    ASSERT_EQ(switch_to(a), 0);
    ASSERT_EQ(update_data(id_of(1), "x"), 0);
    ASSERT_EQ(set_mark_id(Mark_info, a, 'q', 1), 0);
    ASSERT_EQ(switch_to(b), 0);
    ASSERT_EQ(unlink((dir + "/a.txt").c_str()), 0);
    EXPECT_EQ(switch_to(a), -1);
    EXPECT_EQ(records(a), 0);
    int line = 0;
    EXPECT_EQ(get_mark_id(Mark_info, a, 'q', line), -1);
}

TEST_F(Journal, TooManyLinesFailTheRead)
{
    std::string bytes;
    for (int i = 0; i < 100000; i++)
        bytes += "x\n";
    bytes.pop_back();
    int a = add_file("big.txt", bytes);
    EXPECT_EQ(switch_to(a), -1);
}

// ---- Replay of hand-made journals ----

class Replay : public Journal {
protected:
    ::Journal list{};
    int a = -1;

    void SetUp() override
    {
        Journal::SetUp();
        a = add_file("a.txt", "l1\nl2\nl3");
        ASSERT_EQ(switch_to(a), 0);
        Log_resave = 1;
    }
    void TearDown() override
    {
        log_clear(list);
        Journal::TearDown();
    }
    void add(const std::string &value)
    {
        ASSERT_EQ(log_add(list, value), 0);
    }
};

TEST_F(Replay, AppliesEveryKindOfRecord)
{
    add("1 " + std::to_string(id_of(1)) + " one\n");
    add("3 " + std::to_string(id_of(3)) + " \n");
    add("2 -101 top\n");
    add("2 " + std::to_string(id_of(2)) + " a\nb\n");  // after l2; a line end inside the text
    EXPECT_EQ(resavelog("0.log", list), 0);
    EXPECT_EQ(text(), (Lines{"top", "one", "l2", "a\nb"}));
    EXPECT_EQ(Total_lines, 4);
}

TEST_F(Replay, ARecordWithoutLineEndEndsTheReplay)
{
    add("1 " + std::to_string(id_of(1)) + " one");
    add("1 " + std::to_string(id_of(2)) + " two\n");
    EXPECT_EQ(resavelog("0.log", list), 0);
    EXPECT_EQ(text(), (Lines{"l1", "l2", "l3"}));
}

TEST_F(Replay, BadRecordsFailTheReplay)
{
    const std::string bad[] = {
        "4 0 x\n",                       // unknown type
        "x 0 x\n",                       // no type
        "1\n",                           // no id
        "1 99999 x\n",                   // no such line
        "3 -5 \n",                       // an id that names no line
    };
    for (const std::string &value : bad) {
        log_clear(list);
        add(value);
        EXPECT_EQ(resavelog("0.log", list), -1) << value;
        EXPECT_EQ(text(), (Lines{"l1", "l2", "l3"})) << value;
    }
    EXPECT_EQ(resavelog(nullptr, list), -1);
}

TEST_F(Replay, AnIdInsideALongerLineIsNoLine)
{
    // Line 1 grows to two chunks; its second chunk is in use but names no line.
    ASSERT_EQ(update_data(id_of(1), std::string(40, 'x')), 0);
    std::int32_t inside = -1;
    for (std::int32_t c = 0; c < bf_nchunk && inside < 0; c++)
        if (((bf_map[c >> 3] >> (c & 7)) & 1) && c != id_of(1) && c != id_of(2) && c != id_of(3))
            inside = c;
    ASSERT_GE(inside, 0);
    add("1 " + std::to_string(inside) + " y\n");
    EXPECT_EQ(resavelog("0.log", list), -1);
    EXPECT_EQ(text(), (Lines{std::string(40, 'x'), "l2", "l3"}));
}

TEST_F(Replay, LineCountLimitsAreKept)
{
    add("3 " + std::to_string(id_of(1)) + " \n");
    Total_lines = 0;
    EXPECT_EQ(resavelog("0.log", list), -1);
    Total_lines = 99999;
    log_clear(list);
    add("2 -101 x\n");
    EXPECT_EQ(resavelog("0.log", list), -1);
    Total_lines = 100000;
    EXPECT_EQ(resavelog("0.log", list), -1);
    EXPECT_EQ(text(), (Lines{"l1", "l2", "l3"}));
}

}  // namespace

namespace {

// Records of every size up to the longest line's, many blocks' worth, come back
// whole and in order; a record too long for its length is refused.
TEST(JournalBlocks, RecordsOfEverySizeComeBackInOrder)
{
    ::Journal list{};
    std::vector<std::string> values;
    for (int i = 0; i < 3000; i++) {
        const std::size_t len = static_cast<std::size_t>((i * 37) % 1600);
        values.push_back("1 " + std::to_string(i) + " " + std::string(len, static_cast<char>('a' + i % 26)) + "\n");
        ASSERT_EQ(log_add(list, values.back()), 0);
    }
    ASSERT_EQ(list.count, 3000);
    std::vector<std::string_view> got = log_records(list);
    ASSERT_EQ(got.size(), values.size());
    for (std::size_t i = 0; i < values.size(); i++)
        ASSERT_EQ(got[i], values[i]) << i;
    EXPECT_EQ(log_add(list, std::string(70000, 'x')), -1);
    EXPECT_EQ(list.count, 3000);
    log_clear(list);
    EXPECT_EQ(list.head, nullptr);
    EXPECT_TRUE(log_records(list).empty());
}

}  // namespace

// Paste-buffer store: numbering, the shared read cursor, the record limit, the
// keyed tag buffer, filler bytes, block descriptions and the content state.
#include "command/pastebuf.h"
#include "store/linestore.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

// The store, its counters and its read cursor are global, so each test starts from a fresh
// buff_init and leaves an empty store behind.
class PasteBuf : public ::testing::Test {
protected:
    void SetUp() override { buff_init(0); }
    void TearDown() override
    {
        // The check must come before buff_init, which would wipe out any damage the test had done
        // to the store.
        EXPECT_EQ(buff_check(), 0);
        buff_init(1);
    }

    // Reads record n of buffer no (mode 2); "<none>" when missing.
    static std::string rec(int no, int n)
    {
        // Reading by number also moves the shared cursor, so this helper must not be used between
        // steps that depend on the cursor.
        std::string s;
        return get_buff(no, s, 2, n) == 0 ? s : "<none>";
    }

    // All records of buffer no, read as callers do: mode 0, then mode 1 until -2.
    static std::vector<std::string> all(int no)
    {
        std::vector<std::string> out;
        std::array<char, BUF_LINE_SIZE> line{};
        // Mode 0 starts at the first record and mode 1 takes the next. The line array has a fixed
        // size, so longer records would come back cut; use rec for those.
        for (int rc = get_buff(no, line, 0, 0); rc == 0; rc = get_buff(no, line, 1, 0))
            out.emplace_back(line.data());
        return out;
    }
};

using Recs = std::vector<std::string>;

TEST_F(PasteBuf, RecordsReadBackInOrderThenEnd)
{
    ASSERT_NE(put_buff(5, "first"), nullptr);
    ASSERT_NE(put_buff(5, "second"), nullptr);
    std::array<char, BUF_LINE_SIZE> line{};
    ASSERT_EQ(get_buff(5, line, 0, 0), 0);
    EXPECT_STREQ(line.data(), "first");
    ASSERT_EQ(get_buff(5, line, 1, 0), 0);
    EXPECT_STREQ(line.data(), "second");
    EXPECT_EQ(get_buff(5, line, 1, 0), -2);
    EXPECT_STREQ(line.data(), "second") << "a missing record leaves the destination alone";
    EXPECT_EQ(Buf_cnt[5], 2);
}

TEST_F(PasteBuf, SequenceNumbersArePerBuffer)
{
    put_buff(3, "a1");
    put_buff(4, "b1");
    put_buff(3, "a2");
    put_buff(4, "b2");
    put_buff(4, "b3");
    EXPECT_EQ(Buf_cnt[3], 2);
    EXPECT_EQ(Buf_cnt[4], 3);
    EXPECT_EQ(rec(3, 2), "a2");
    EXPECT_EQ(rec(4, 3), "b3");
    EXPECT_EQ(rec(3, 3), "<none>");
    // Records are numbered from 1, so 0 and negative numbers are simply missing records.
    EXPECT_EQ(rec(4, 0), "<none>");
    EXPECT_EQ(rec(4, -1), "<none>");
    EXPECT_EQ(all(3), (Recs{"a1", "a2"}));
    EXPECT_EQ(all(4), (Recs{"b1", "b2", "b3"}));
}

TEST_F(PasteBuf, ReadCursorIsSharedByAllBuffers)
{
    for (const char *t : {"a1", "a2", "a3"})
        put_buff(3, t);
    for (const char *t : {"b1", "b2", "b3"})
        put_buff(4, t);
    std::string s;
    // Mode -1 returns the cursor and reads nothing. The buffer number plays no part in it, as the
    // same call with buffer 0 shows further down.
    EXPECT_EQ(get_buff(3, s, -1, 0), 1) << "the cursor starts at the first record";
    ASSERT_EQ(get_buff(3, s, 0, 0), 0);
    EXPECT_EQ(get_buff(0, s, -1, 0), 2);
    // Reading a1 left the cursor at 2, so the next read in buffer 4 gives b2 and skips b1. A
    // caller that switches buffers must start again with mode 0 or mode 2.
    ASSERT_EQ(get_buff(4, s, 1, 0), 0);
    EXPECT_EQ(s, "b2") << "buffer 4 continues at buffer 3's cursor";
    ASSERT_EQ(get_buff(3, s, 2, 1), 0);
    EXPECT_EQ(get_buff(3, s, -1, 0), 2) << "mode 2 moves the cursor behind record n";
    ASSERT_EQ(get_buff(4, s, 7, 0), 0) << "any other mode reads at the cursor";
    EXPECT_EQ(s, "b2");
    // Record 3 is the last one, so the cursor now stands at 4. Neither the failed mode 1 read nor
    // the failed mode 2 read below may move it.
    ASSERT_EQ(get_buff(3, s, 2, 3), 0);
    EXPECT_EQ(get_buff(3, s, 1, 0), -2);
    EXPECT_EQ(get_buff(3, s, -1, 0), 4) << "a failed read leaves the cursor";
    EXPECT_EQ(get_buff(4, s, 2, 9), -2);
    EXPECT_EQ(get_buff(3, s, -1, 0), 4);
}

TEST_F(PasteBuf, DeleteDropsOneBufferAndRestartsItsNumbering)
{
    put_buff(28, "x1");
    put_buff(28, "x2");
    put_buff(29, "y1");
    EXPECT_EQ(del_buff(28), 0);
    EXPECT_EQ(Buf_cnt[28], 0);
    EXPECT_EQ(all(28), Recs{});
    EXPECT_EQ(all(29), Recs{"y1"});
    // Numbering starts again at 1 after a delete, so numbers remembered from before it no longer
    // point to the same records.
    put_buff(28, "new");
    EXPECT_EQ(Buf_cnt[28], 1);
    EXPECT_EQ(rec(28, 1), "new");
    EXPECT_EQ(del_buff(7), 0) << "dropping an empty buffer is harmless";
}

TEST_F(PasteBuf, EmptyBuffersAndEmptyRecords)
{
    std::array<char, BUF_LINE_SIZE> line{};
    // The marker byte tells two outcomes apart: a missing record leaves the "z" in place, while an
    // empty record overwrites it with a NUL.
    line[0] = 'z';
    EXPECT_EQ(get_buff(12, line, 0, 0), -2);
    EXPECT_EQ(line[0], 'z');
    ASSERT_NE(put_buff(12, ""), nullptr);
    EXPECT_EQ(Buf_cnt[12], 1);
    ASSERT_EQ(get_buff(12, line, 0, 0), 0);
    EXPECT_STREQ(line.data(), "") << "an empty line is a record of its own";
}

TEST_F(PasteBuf, FillerBytesAreLeftOut)
{
    // The byte 0x08 is a filler and is dropped wherever it stands: at the start, in the middle and
    // at the end. The double-byte character \x82\xa0 must come through whole.
    const char *p = put_buff(28, "\x08\x82\xa0x\x08y\x08");
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p, "\x82\xa0xy");
    EXPECT_EQ(rec(28, 1), "\x82\xa0xy");
    std::string longtext(7000, 'a');
    longtext[6500] = '\x08';
    put_buff(28, longtext);
    EXPECT_EQ(rec(28, 2), std::string(6999, 'a')) << "long texts lose their fillers too";
    // A text made only of fillers is still stored, as an empty record, and takes a number.
    put_buff(28, "\x08\x08");
    EXPECT_EQ(rec(28, 3), "");
}

TEST_F(PasteBuf, TextEndsAtNul)
{
    // The length is given explicitly, because a view built from the bare literal would end at the
    // NUL and never pass on the bytes behind it.
    put_buff(6, std::string_view("ab\0cd", 5));
    EXPECT_EQ(rec(6, 1), "ab");
}

TEST_F(PasteBuf, ReadIsCutToTheDestination)
{
    put_buff(6, "abcdefgh");
    // Four bytes hold three characters and the closing NUL. The cut is not reported: the return
    // value is 0, as for a full read.
    std::array<char, 4> small{};
    ASSERT_EQ(get_buff(6, small, 0, 0), 0);
    EXPECT_STREQ(small.data(), "abc");
    std::string longtext(3000, 'q');
    put_buff(6, longtext);
    std::string s;
    ASSERT_EQ(get_buff(6, s, 2, 2), 0);
    EXPECT_EQ(s, longtext) << "the string form reads records of any length";
}

TEST_F(PasteBuf, StoredCopyStaysValidWhileTheStoreGrows)
{
    const char *first = put_buff(9, "kept");
    ASSERT_NE(first, nullptr);
    // Enough records to make the store grow while the first pointer is still held. Callers may
    // keep what put_buff returns, so growth must not move stored text.
    for (int i = 0; i < 5000; i++)
        put_buff(9, "line " + std::to_string(i));
    EXPECT_STREQ(first, "kept");
}

TEST_F(PasteBuf, TagBufferReplacesRecordsOfTheSameKey)
{
    const char *p = put_buff(22, "abc;1");
    ASSERT_NE(p, nullptr);
    // In buffer 22 the text before the first semicolon is the key. A second "abc" overwrites the
    // record in place, so the count stays 1 and the old text is gone.
    p = put_buff(22, "abc;2");
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p, "abc;2");
    EXPECT_EQ(Buf_cnt[22], 1);
    EXPECT_EQ(all(22), Recs{"abc;2"});
    put_buff(22, "x;0");
    put_buff(5, "x;1");
    EXPECT_EQ(all(22), (Recs{"abc;2", "x;0"})) << "other buffers have no keys";
    EXPECT_EQ(all(5), Recs{"x;1"});
    put_buff(22, "abc;3");
    EXPECT_EQ(all(22), (Recs{"abc;3", "x;0"})) << "a replaced record keeps its number";
}

TEST_F(PasteBuf, TagKeysMatchExactlyAfterLeadingBlanks)
{
    put_buff(22, "abc;1;f");
    put_buff(22, "ab;2");
    put_buff(22, "abcd;3");
    // Leading blanks are skipped only when the key of the new text is taken, so this replaces
    // record 1, yet the blanks are stored with it. The literal is split so that "abc" is not read
    // as more hex digits.
    put_buff(22, " \t\x81\x40" "abc;4");  // blanks, TAB and the double-byte space are skipped
    put_buff(22, "x\x08y;5");             // the key is taken without the filler
    put_buff(22, "xy;6");
    EXPECT_EQ(all(22), (Recs{" \t\x81\x40" "abc;4", "ab;2", "abcd;3", "xy;6"}));
    // Stored records are compared by their actual beginning. Record 1 now starts with a blank, so
    // no match is found and this becomes record 5.
    put_buff(22, "abc;7");
    EXPECT_EQ(Buf_cnt[22], 5) << "the stored text with blanks no longer begins with abc;";
    EXPECT_EQ(rec(22, 5), "abc;7");
    put_buff(22, "\x81\x81;8");
    put_buff(22, "\x81\x81;9");
    EXPECT_EQ(rec(22, 6), "\x81\x81;9") << "a double-byte key that is no blank";
    // A long key must be compared in full. The second text replaces the first, which leaves 7
    // records and not 8.
    std::string longkey(100, 'k');
    put_buff(22, longkey + ";1");
    put_buff(22, longkey + ";2");
    EXPECT_EQ(Buf_cnt[22], 7);
    EXPECT_EQ(rec(22, 7), longkey + ";2");
}

TEST_F(PasteBuf, TagBufferRefusesTextsWithoutKey)
{
    struct Case {
        const char *text;
        const char *why;
    };
    // In each case no key is left once fillers and leading blanks are gone, or there is no
    // semicolon to end one. Such a text could never be found again by key, and it is refused
    // without touching the record already there.
    const Case cases[] = {
        {"abc", "no semicolon"},
        {"", "empty text"},
        {";x", "empty key"},
        {"  \t;x", "key of blanks"},
        {"\x81\x40;x", "key of a double-byte space"},
        {"\x08;x", "key of a filler"},
    };
    put_buff(22, "keep;1");
    for (const Case &c : cases) {
        Err_cd = 0;
        EXPECT_EQ(put_buff(22, c.text), nullptr) << c.why;
        EXPECT_EQ(Err_cd, -1) << c.why;
    }
    EXPECT_EQ(all(22), Recs{"keep;1"});
    EXPECT_NE(put_buff(5, "abc"), nullptr) << "other buffers take any text";
}

TEST_F(PasteBuf, TheWholeLineBuffersHoldTheLongestTextAtOnce)
{
    // A 99,999-line text yanked into the common buffer and a user buffer, and a
    // substitute over every line saving old versions in pairs for RETRIEVE.
    constexpr int LINES = 99999;
    for (int no : {BUF_COMMON, 20})
        for (int i = 1; i <= LINES; i++)
            ASSERT_NE(put_buff(no, "line " + std::to_string(i)), nullptr) << no << " " << i;
    // Each line saves two records, its range and then its old text, so this buffer alone holds
    // 199,998 and the whole store 399,996 before the last add.
    for (int i = 1; i <= LINES; i++) {
        ASSERT_NE(put_buff(BUF_LASTCHG, std::to_string(i) + "," + std::to_string(i)), nullptr) << i;
        ASSERT_NE(put_buff(BUF_LASTCHG, "old " + std::to_string(i)), nullptr) << i;
    }
    EXPECT_EQ(Buf_cnt[BUF_COMMON], LINES);
    EXPECT_EQ(Buf_cnt[20], LINES);
    EXPECT_EQ(Buf_cnt[BUF_LASTCHG], 2 * LINES);
    EXPECT_EQ(rec(BUF_COMMON, LINES), "line 99999");
    EXPECT_EQ(rec(BUF_LASTCHG, 2 * LINES), "old 99999");
    EXPECT_NE(put_buff(BUF_CMDHIST, "and the history still takes more"), nullptr);
}

// The limit lowered, so that the store fills quickly.
class PasteBufLimit : public PasteBuf {
protected:
    void SetUp() override
    {
        PasteBuf::SetUp();
        // Set after the base SetUp, so the store is already empty when the lower limit starts to
        // apply.
        Buf_record_limit = 65536;
    }
};

TEST_F(PasteBufLimit, RecordLimitCountsAllBuffers)
{
    // 65536 records in a mix of buffers, some of them in the tag buffer.
    int n = 0;
    // Every key is different, so each put adds a record. A repeated key would replace one, and the
    // count would fall behind n.
    for (; n < 1000; n++)
        ASSERT_NE(put_buff(22, "t" + std::to_string(n) + ";x"), nullptr);
    const int nos[] = {1, 20, 23, 25, 28, 29, 34};
    // The remaining 64,536 records go round the seven buffers. Buffer 1 comes first in the round
    // and ends up with 9,220 of them.
    for (int i = 0; n < Buf_record_limit; n++, i++)
        ASSERT_NE(put_buff(nos[i % 7], "r"), nullptr) << n;
    const auto counts = Buf_cnt;
    // The limit covers the whole store, so even buffer 5, which is empty, is refused. Buffer 22
    // fails as well because "one more" is a new key. The code is -5, unlike the -1 for an invalid
    // text or number.
    for (int no : {5, 28, 22}) {
        Err_cd = 0;
        EXPECT_EQ(put_buff(no, "one more;"), nullptr) << no;
        EXPECT_EQ(Err_cd, -5) << no;
    }
    EXPECT_EQ(Buf_cnt, counts) << "a failed add changes nothing";
    Err_cd = 0;
    EXPECT_NE(put_buff(22, "t7;new"), nullptr) << "a replacement needs no new record";
    EXPECT_EQ(Err_cd, 0);
    // Keys start at t0, so t7 is record 8, and it keeps that number after the replacement.
    EXPECT_EQ(rec(22, 8), "t7;new");
    EXPECT_EQ(buff_check(), 0);
    del_buff(1);
    // counts is a copy made before the delete, so it still holds the old size of buffer 1. Exactly
    // that many records fit again, and the next one fails.
    const int freed = counts[1];
    for (int i = 0; i < freed; i++)
        ASSERT_NE(put_buff(5, "again"), nullptr) << i;
    EXPECT_EQ(put_buff(5, "again"), nullptr);
    EXPECT_EQ(Err_cd, -5);
}

TEST_F(PasteBuf, LinesAreAddedByIdInStoredForm)
{
    bf_init();
    const int32_t tab = bf_setcmd("\tx = 1;");
    // A text of a single NUL byte comes back from the buffer as an empty record, not as a refusal.
    const int32_t empty = bf_setcmd(std::string_view("\0", 1));
    ASSERT_GE(tab, 0);
    ASSERT_GE(empty, 0);
    ASSERT_NE(put_buff2(28, tab), nullptr);
    ASSERT_NE(put_buff2(28, empty), nullptr);
    EXPECT_EQ(all(28), (Recs{"\tx = 1;", ""}));
    Err_cd = 0;
    EXPECT_EQ(put_buff2(28, 4000), nullptr) << "no such line";
    EXPECT_EQ(Err_cd, -1);
    EXPECT_EQ(Buf_cnt[28], 2);
    // Drops the two lines added here, so that later tests do not find them in the line store.
    bf_init();
}

TEST_F(PasteBuf, BlockDescription)
{
    EXPECT_EQ(set_buf_info(28, 7, 12, BLK_FROM_X), 0);
    EXPECT_EQ(get_buf_size(28), 12);
    EXPECT_EQ(get_buf_cmd(28), BLK_FROM_X);
    EXPECT_EQ(set_buf_info(28, 0, 30, BLK_FROM_REMOVE), 0);
    EXPECT_EQ(get_buf_size(28), 30);
    EXPECT_EQ(get_buf_cmd(28), BLK_FROM_REMOVE);
    // The call succeeds but changes nothing: the table below still expects 1568 and 0 for buffer
    // 5. Only buffer 28 keeps a description.
    EXPECT_EQ(set_buf_info(5, 3, 9, BLK_FROM_SCREEN), 0);
    struct Case {
        int no;
        int size;
        int cmd;
    };
    // Valid buffers other than 28 answer with the fixed size 1568 and command 0. Numbers outside 0
    // to 34 give size -1, but their command is 0 as well, so only the size shows that the number
    // was bad.
    const Case cases[] = {{0, 1568, 0}, {1, 1568, 0}, {5, 1568, 0}, {22, 1568, 0},
                          {29, 1568, 0}, {34, 1568, 0}, {-1, -1, 0}, {35, -1, 0}};
    for (const Case &c : cases) {
        EXPECT_EQ(get_buf_size(c.no), c.size) << c.no;
        EXPECT_EQ(get_buf_cmd(c.no), c.cmd) << c.no;
    }
    EXPECT_EQ(set_buf_info(-1, 0, 1, 4), -1);
    EXPECT_EQ(set_buf_info(35, 0, 1, 4), -1);
    EXPECT_EQ(get_buf_size(28), 30) << "refused numbers leave the common buffer alone";
}

TEST_F(PasteBuf, InitEmptiesStoreAndContentState)
{
    put_buff(28, "line");
    put_buff(22, "k;v");
    past_kind = PAST_BLOCK;
    past_flags = PAST_MULTI | PAST_EOL;
    set_buf_info(28, 4, 10, BLK_FROM_REMOVE);
    std::string s;
    // This read moves the cursor to 2. Without it, the cursor would already stand at 1 and the
    // check after buff_init would prove nothing.
    get_buff(28, s, 0, 0);
    EXPECT_EQ(buff_init(1), 0);
    EXPECT_EQ(past_kind, PAST_EMPTY);
    EXPECT_EQ(past_flags, 0);
    EXPECT_EQ(get_buf_size(28), 0);
    EXPECT_EQ(get_buf_cmd(28), 0);
    EXPECT_EQ(get_buff(28, s, -1, 0), 1);
    for (int no = 0; no < BUF_COUNT; no++)
        EXPECT_EQ(Buf_cnt[no], 0) << no;
    EXPECT_EQ(all(28), Recs{});
    // If the old key had survived, this put would try to replace a record that no longer exists
    // instead of adding a new one.
    put_buff(22, "k;w");
    EXPECT_EQ(all(22), Recs{"k;w"}) << "the tag keys went with the records";
}

TEST_F(PasteBuf, InvalidNumbersAreRefused)
{
    // These are the numbers just outside the valid range 0 to 34. get_buff answers -2, the same as
    // for a missing record, so a reader cannot tell a bad number from the end of a buffer.
    for (int no : {-1, 35}) {
        Err_cd = 0;
        EXPECT_EQ(put_buff(no, "x"), nullptr) << no;
        EXPECT_EQ(Err_cd, -1) << no;
        std::string s;
        EXPECT_EQ(get_buff(no, s, 0, 0), -2) << no;
        EXPECT_EQ(del_buff(no), -1) << no;
    }
}

TEST_F(PasteBuf, ResaveTextIsCutToItsRoom)
{
    resave_set_text("old line");
    EXPECT_STREQ(Resave.text.data(), "old line");
    // Longer text is cut to BUF_LINE_MAX characters and still ends with a NUL, since it is read
    // back as a C string.
    resave_set_text(std::string(5000, 'w'));
    EXPECT_EQ(std::string(Resave.text.data()), std::string(BUF_LINE_MAX, 'w'));
}

}  // namespace

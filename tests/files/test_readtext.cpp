// Reading files into the line store: line ends, the end marker, the text check,
// the length limits, new and vanished files, and the check-only mode.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "files/edinf.h"
#include "files/readtext.h"
#include "files_support.h"
#include "store/linestore.h"
#include "support/sjis_samples.h"

namespace {

// The lines of the store, in order.
std::vector<std::string> store_lines()
{
    std::vector<std::string> out;
    std::array<char, BF_LINEMAX + 1> buf{};
    for (int32_t id = bf_head; id != -1;) {
        int32_t len = 0;
        int32_t next = bf_seqget(0, id, buf, len);
        out.emplace_back(buf.data(), static_cast<std::size_t>(len));
        id = next;
    }
    return out;
}

const std::string kMarker(1, '\0');

class ReadText : public ::testing::Test {
protected:
    void SetUp() override { free_edinf(); }
    void TearDown() override
    {
        free_edinf();
        bf_init();
    }
    // Makes a record for the file and reads it; the messages go to err.
    int load(const std::string &path, int new_file = 0, int code = CODE_SJIS)
    {
        int n = add_edinf(path, code, new_file, 0);
        EXPECT_GE(n, 0);
        set_edinf(n);
        ::testing::internal::CaptureStderr();
        int rc = set_text(n, 0);
        err = ::testing::internal::GetCapturedStderr();
        return rc;
    }
    int load_bytes(const std::string &bytes) { return load(dir.write("f.txt", bytes)); }
    const Edinf_rec &rec() { return *Edinf.at(static_cast<std::size_t>(File_cnt - 1)); }
    TempDir dir;
    std::string err;
};

TEST_F(ReadText, LineEndsAndEndMarker)
{
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
        int eol;
    } cases[] = {
        {"a\r\nb\r\n", {"a", "b", kMarker}, EOL_CRLF},
        {"a\r\nb", {"a", "b"}, EOL_CRLF},
        {"a\nb\n", {"a", "b", kMarker}, EOL_LF},
        {"a\nb", {"a", "b"}, EOL_LF},
        {"a\rb\r", {"a", "b", kMarker}, EOL_CR},
        {"a\rb", {"a", "b"}, EOL_CR},
        {"a\r\n\r\nb\n", {"a", "", "b", kMarker}, EOL_CRLF},  // the first line end decides
        {"\n\n", {"", "", kMarker}, EOL_LF},
        // CRs in a row end empty lines (as a lone-CR file with empty lines is written).
        {"a\rb\r\rc\n", {"a", "b", "", "c", kMarker}, EOL_CR},
        {"\rx\n", {"", "x", kMarker}, EOL_CR},
        {"a\n\r\n" "b\n\r", {"a", "", "b", "", kMarker}, EOL_LF},
        {"only", {"only"}, EOL_NONE},
    };
    for (const Case &c : cases) {
        free_edinf();
        ASSERT_EQ(load_bytes(c.bytes), 0) << testing::PrintToString(c.bytes) << err;
        EXPECT_EQ(store_lines(), c.lines) << testing::PrintToString(c.bytes);
        EXPECT_EQ(Total_lines, static_cast<int>(c.lines.size()));
        EXPECT_EQ(rec().eol, c.eol) << testing::PrintToString(c.bytes);
        EXPECT_EQ(err, "");
    }
}

TEST_F(ReadText, MalformedLinesAreRefused)
{
    struct Case {
        std::string bytes;
        std::string err;
    } cases[] = {
        {"x\r\r\ny\n", "\"@\": illegal line found: \"x^M^M\"\n"},
        {"a\rb\r\r\r\nc\n", "\"@\": illegal line found: \"b^M^M^M\"\n"},
    };
    for (const Case &c : cases) {
        free_edinf();
        std::string path = dir.write("f.txt", c.bytes);
        EXPECT_EQ(load(path), -1) << testing::PrintToString(c.bytes);
        std::string want = c.err;
        want.replace(want.find('@'), 1, path);
        EXPECT_EQ(err, want);
        EXPECT_EQ(rec().modified, MOD_UNREADABLE);
    }
}

TEST_F(ReadText, SubByteBeforeAndAfterTheFirst1568Bytes)
{
    std::string early = "abc\x1a\n";
    std::string path = dir.write("early.txt", early);
    EXPECT_EQ(load(path), -1);
    EXPECT_EQ(err, "\"" + path + "\": not a text file \n");

    std::string filler;
    for (int i = 0; i < 20; i++)
        filler += std::string(99, 'x') + "\n";  // 2000 bytes of text first
    path = dir.write("late.txt", filler + "ab\x1a\n");
    EXPECT_EQ(load(path), -1);
    EXPECT_EQ(err, "\"" + path + "\": cannot edit \n");

    // The check-only mode says "not a text file" in both places.
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(chk_textfile(path, -1), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "\"" + path + "\": not a text file \n");
    EXPECT_EQ(chk_textfile(path, 3), 0);  // the bad line lies beyond the limit
}

TEST_F(ReadText, NulByteLateInTheFileIsRefusedNotCut)
{
    std::string filler;
    for (int i = 0; i < 20; i++)
        filler += std::string(99, 'x') + "\n";
    std::string path = dir.write("nul.txt", filler + std::string("ab\0cd\n", 6));
    EXPECT_EQ(load(path), -1);
    EXPECT_EQ(err, "\"" + path + "\": cannot edit \n");
    path = dir.write("nul2.txt", filler + std::string("\0cd\n", 4));
    EXPECT_EQ(load(path), -1);
    EXPECT_EQ(err, "\"" + path + "\": null line found! \n");
}

TEST_F(ReadText, LineLengthLimits)
{
    ASSERT_EQ(load_bytes(std::string(1565, 'x') + "\n"), 0) << err;
    EXPECT_EQ(store_lines().at(0).size(), 1565u);

    std::string path = dir.write("long.txt", "ok\n" + std::string(1566, 'x') + "\n");
    EXPECT_EQ(load(path), -1);
    EXPECT_EQ(err, "2: \"" + std::string(100, 'x') + "\": too long data of \"" + path + "\"\n");

    // 200 TABs are only 200 bytes but 1600 columns wide.
    path = dir.write("tabs.txt", std::string(200, '\t') + "\n");
    EXPECT_EQ(load(path), -1);
    EXPECT_NE(err.find(": too long data of \"" + path), std::string::npos) << err;

    // Longer than one chunk of the reader: still one line, reported once.
    path = dir.write("huge.txt", std::string(5000, 'y') + "\n");
    EXPECT_EQ(load(path), -1);
    EXPECT_EQ(err.rfind("1: \"", 0), 0u) << err;
}

TEST_F(ReadText, DoubleByteCharacterAtRowEndCountsItsMarker)
{
    // 1565 bytes each. With 72 columns a double-byte character at column 71 is
    // moved to the next row by a marker byte, which makes the line 1566 wide.
    const std::string kana = A_HIRA;
    std::string mid = std::string(70, 'x') + kana + std::string(1493, 'x');
    std::string edge = std::string(71, 'x') + kana + std::string(1492, 'x');
    ASSERT_EQ(load_bytes(mid + "\n"), 0) << err;
    free_edinf();
    EXPECT_EQ(load_bytes(edge + "\n"), -1);
    EXPECT_NE(err.find("too long data of"), std::string::npos) << err;
}

TEST_F(ReadText, EmptyNewAndVanishedFiles)
{
    // An empty file is one empty line (not a new file).
    EXPECT_EQ(load_bytes(""), 0);
    EXPECT_EQ(Total_lines, 1);
    EXPECT_EQ(store_lines(), std::vector<std::string>{""});
    EXPECT_EQ(rec().new_file, 0);
    EXPECT_EQ(err, "");
    EXPECT_EQ(read_text(dir.at("f.txt"), -1, 0, 5), 1);  // a text file for the file lists too

    ASSERT_EQ(load(dir.at("new.txt"), 1), 0);
    EXPECT_EQ(store_lines(), std::vector<std::string>{""});
    EXPECT_EQ(rec().eol, EOL_LF);

    // Named while it existed, gone when read: edited as one empty line.
    free_edinf();
    std::string path = dir.write("gone.txt", "a\n");
    int n = add_edinf(path, CODE_SJIS, 0, 0);
    std::remove(path.c_str());
    EXPECT_EQ(set_text(n, 0), 0);
    EXPECT_EQ(store_lines(), std::vector<std::string>{""});

    // With unsaved changes, a vanished file cannot be read.
    Edinf[static_cast<std::size_t>(n)]->modified = 1;
    EXPECT_EQ(set_text(n, 0), -1);
    EXPECT_EQ(Edinf[static_cast<std::size_t>(n)]->modified, MOD_UNREADABLE);
}

TEST_F(ReadText, ReadErrorIsReported)
{
    EXPECT_EQ(load("/proc/self/mem"), -1);  // opening works, reading fails
    EXPECT_EQ(err, "\"/proc/self/mem\": cannot edit \n");
    free_edinf();
    std::string sub = dir.at("sub");
    std::filesystem::create_directory(sub);
    EXPECT_EQ(load(sub), -1);
    EXPECT_EQ(err, "\"" + sub + "\": directory \n");
}

TEST_F(ReadText, CrFileLongerThanAReadChunkKeepsItsLines)
{
    std::string bytes;
    std::vector<std::string> want;
    for (int i = 0; i < 400; i++) {
        std::string l = "line " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 37), '-');
        bytes += l + "\r";
        want.push_back(l);
    }
    want.push_back(kMarker);
    ASSERT_EQ(load_bytes(bytes), 0) << err;
    EXPECT_EQ(store_lines(), want);
}

TEST_F(ReadText, FullStoreIsReported)
{
    // 4200 lines of 1000 bytes need more chunks than a store of 1024 pages has.
    bf_page_limit = 1024;
    std::string bytes;
    for (int i = 0; i < 4200; i++)
        bytes += std::string(1000, 'z') + "\n";
    std::string path = dir.write("big.txt", bytes);
    EXPECT_EQ(load(path), -1);
    EXPECT_EQ(err, "\"" + path + "\": too large file \n");
}

// The longest text there may be: 99,999 lines of 1,565 bytes (49 chunks each),
// generated here, read twice: every line back as written, the same ids each time.
TEST_F(ReadText, TheLongestTextOpensAndReadsAgainWithTheSameIds)
{
    constexpr int LINES = 99999;
    constexpr std::size_t LEN = 1565;
    auto line = [](int i) {
        std::string s = std::to_string(i) + ":";
        s.resize(LEN, static_cast<char>('a' + i % 26));
        s[LEN - 1] = static_cast<char>('A' + i % 26);
        return s;
    };
    const std::string path = dir.at("longest.txt");
    {
        std::FILE *f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        for (int i = 1; i <= LINES; i++) {
            std::string s = line(i) + (i < LINES ? "\r\n" : "");  // no end marker after the last
            ASSERT_EQ(std::fwrite(s.data(), 1, s.size(), f), s.size());
        }
        ASSERT_EQ(std::fclose(f), 0);
    }
    ASSERT_EQ(load(path), 0) << err;
    EXPECT_EQ(Total_lines, LINES);
    EXPECT_EQ(bf_npage, (LINES * 49 + 127) / 128);
    std::vector<int32_t> ids;
    for (int32_t id = bf_head; id != -1; id = bf_next[static_cast<std::size_t>(id)])
        ids.push_back(id);
    ASSERT_EQ(ids.size(), static_cast<std::size_t>(LINES));
    EXPECT_EQ(ids.back(), 49 * (LINES - 1));
    std::array<char, BF_LINEMAX + 1> buf{};
    for (int i : {1, 2, 50000, LINES}) {
        ASSERT_EQ(bf_getcmd(ids[static_cast<std::size_t>(i - 1)], buf), static_cast<int32_t>(LEN)) << i;
        EXPECT_EQ(std::string(buf.data(), LEN), line(i)) << i;
    }
    std::string why;
    EXPECT_EQ(bf_check(&why), 0) << why;

    ASSERT_EQ(set_text(File_cnt - 1, 0), 0);
    std::vector<int32_t> again;
    for (int32_t id = bf_head; id != -1; id = bf_next[static_cast<std::size_t>(id)])
        again.push_back(id);
    EXPECT_EQ(again, ids);
}

TEST_F(ReadText, QuotedNameIsReadWithoutQuotes)
{
    std::string path = dir.write("q.txt", "a\n");
    ASSERT_EQ(read_text("\"" + path + "\"", -1, 0, -1), 2);  // check-only: line and marker
}

TEST_F(ReadText, ModificationTimeCheck)
{
    std::string path = dir.write("m.txt", "a\n");
    ASSERT_EQ(load(path), 0);
    Edinf_rec *r = Edinf.at(0);
    EXPECT_NE(r->mtime, 0u);
    EXPECT_EQ(mtime_chk(path, 0), 0);
    r->mtime -= 5;  // as if the file changed on disk after it was read
    EXPECT_EQ(mtime_chk(path, 0), 0);  // without unsaved changes that does not matter
    r->modified = 1;
    EXPECT_EQ(mtime_chk(path, 0), -1);
    r->mtime += 5;
    EXPECT_EQ(mtime_chk(path, 0), 0);

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(mtime_chk(dir.at("none"), 0), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "\"" + dir.at("none") + "\": not found \n");
}

TEST_F(ReadText, CodedFilesAreConvertedLineByLine)
{
    struct Case {
        int code;
        std::string bytes;
    } cases[] = {
        {CODE_UNICODE, "a\xe3\x81\x82\n\xef\xbd\xb1" "b\n"},
        {CODE_EUC, "a\xa4\xa2\n\x8e\xb1" "b\n"},
        {CODE_JIS, "a\x1b$B$\"\x1b(B\n\x1b(I1\x1b(Bb\n"},
    };
    for (const Case &c : cases) {
        free_edinf();
        ASSERT_EQ(load(dir.write("c.txt", c.bytes), 0, c.code), 0) << c.code << err;
        EXPECT_EQ(store_lines(), (std::vector<std::string>{"a\x82\xa0", "\xb1" "b", kMarker})) << c.code;
    }

    // The byte-order mark has no Shift-JIS form.
    free_edinf();
    std::string path = dir.write("bom.txt", "ok\n\xef\xbb\xbfx\n");
    EXPECT_EQ(load(path, 0, CODE_UNICODE), -1);
    EXPECT_EQ(err, "2: \"??\": error code found \n");
}

// An EUC code that would be written back as another code is refused with its line,
// never read as another character; a UTF-8 file keeps the Unicode tables alone,
// which have no code for U+9AD9 (the terminal shows 0xFBFC so, files do not).
TEST_F(ReadText, CodesWithoutAFaithfulFormAreRefused)
{
    struct Case {
        int code;
        std::string bytes, err;
    } cases[] = {
        {CODE_EUC, "ok\nab\x81\x40\n", "2: \"ab\": error code found \n"},
        {CODE_EUC, "x\x8e\xe0\n", "1: \"x\": error code found \n"},
        {CODE_EUC, "\xa4\x41\n", "1: \"\": error code found \n"},
        {CODE_UNICODE, "a\n\xe9\xab\x99\n", "2: \"??\": error code found \n"},
    };
    for (const Case &c : cases) {
        free_edinf();
        EXPECT_EQ(load(dir.write("c.txt", c.bytes), 0, c.code), -1) << testing::PrintToString(c.bytes);
        EXPECT_EQ(err, c.err);
    }
}

TEST_F(ReadText, TextCheck)
{
    struct Case {
        std::string text;
        int pos;
    } cases[] = {
        {"", -1},
        {"plain\ttext\x0c\x1b", -1},
        {std::string("a\0b", 3), 1},
        {"ab\x07", 2},
        {"\x08", 0},
        {"x\x1a", 1},
        {"\x82\xa0\x1a", 2},
        {"\x81", -1},  // a lead byte at the end is accepted
        {"\xb1\xb2", -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(chk_text(c.text), c.pos) << testing::PrintToString(c.text);
}

}  // namespace

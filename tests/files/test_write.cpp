// The w command: files written back byte for byte with their own line ends, ranges,
// other files and appending, the refusals, the character codes, the record and
// journal after a write, and failed writes that leave the old file as it was.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "codes/eucjis.h"
#include "codes/unicode.h"
#include "command/interp.h"
#include "command/marks.h"
#include "command/pastebuf.h"
#include "files/edinf.h"
#include "files/readtext.h"
#include "files/safewrite.h"
#include "files/writetext.h"
#include "files_support.h"
#include "host/fs.h"
#include "lists/names.h"
#include "screen/message.h"
#include "store/journal.h"
#include "store/lines.h"
#include "store/linestore.h"
#include "support/harness.h"
#include "support/sjis_samples.h"

namespace {

using Lines = std::vector<std::string>;

// What one run of the w command gave: its result and what it showed.
struct Shown {
    int rc;
    std::string msg;
};

// The arguments of one w command; by default the whole file under its own name.
struct W {
    int first = 0, last = 0;
    bool lines = false;
    std::string name;
    bool append = false, bang = false;
    std::string code;
    W &range(int a, int b) { first = a, last = b, lines = true; return *this; }
    W &to(std::string n) { name = std::move(n); return *this; }
    W &add() { append = true; return *this; }
    W &force() { bang = true; return *this; }
    W &as(std::string c) { code = std::move(c); return *this; }
};

class Write : public ::testing::Test {
protected:
    TempDir dir;

    void SetUp() override { fresh(); }
    // The state a run starts with, no file record, and no screen shown.
    static void fresh()
    {
        harness::fresh_state();
        Linf.fill({-1, LINF_NOLINE, 0});
    }
    void TearDown() override
    {
        free_edinf();
        buff_init(1);
        bf_init();
    }

    // Makes a file of these bytes and a record for it; the file number.
    int add(const std::string &name, const std::string &bytes, int code = CODE_SJIS, int ro = 0)
    {
        dir.write(name, bytes);
        return add_edinf(dir.at(name), code, 0, ro);
    }
    // Leaves the current file as the file loop does and reads file n; set_text's result.
    static int switch_to(int n)
    {
        if (Edit_no >= 0)
            Edinf[Edit_no]->modified = static_cast<std::uint8_t>(Modify_flag);
        Edit_no = n;
        set_edinf(n);
        ::testing::internal::CaptureStderr();
        int rc = set_text(n, 0);
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(rc, 0) << err;
        return rc;
    }
    // Makes a file and edits it.
    int open(const std::string &name, const std::string &bytes, int code = CODE_SJIS)
    {
        int n = add(name, bytes, code);
        switch_to(n);
        return n;
    }
    static Shown w(const W &a)
    {
        ::testing::internal::CaptureStderr();
        int rc = write_cmd(a.first, a.last, a.lines, a.name, a.append, a.bang, a.code);
        return {rc, ::testing::internal::GetCapturedStderr()};
    }
    // A message as the stream shows it (the closing quote bytes as '"').
    static std::string shown(const std::string &text) { return stream_msg(text) + "\n"; }
    static Lines text()
    {
        Lines out;
        std::array<char, LINE_SIZE> buf{};
        for (std::int32_t id = bf_head; id >= 0;) {
            std::int32_t len = -1;
            id = bf_seqget(0, id, buf, len);
            out.emplace_back(buf.data());
        }
        return out;
    }
    static std::int32_t id_of(int line) { return bf_getno(BF_FIRSTLINE, line - 1); }
    static void insert_after(int line, const std::string &s)
    {
        ASSERT_GE(insert_data(line == 0 ? BF_FIRSTLINE : id_of(line), s, line + 1), 0);
        Total_lines++;
    }
    static void remove(int line)
    {
        ASSERT_EQ(delete_data(id_of(line), line), 0);
        Total_lines--;
    }
    static int records(int n)
    {
        return static_cast<int>(log_records(Edinf[n]->journal).size());
    }
    // The names in the scratch directory.
    std::set<std::string> names() const
    {
        std::set<std::string> out;
        DIR *d = opendir(dir.path().c_str());
        while (dirent *e = d != nullptr ? readdir(d) : nullptr)
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                out.insert(e->d_name);
        if (d != nullptr)
            closedir(d);
        return out;
    }
    static mode_t mode_of(const std::string &path)
    {
        struct stat st {};
        return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
};

// ---- Line ends ----

TEST_F(Write, FilesRoundTripByteForByte)
{
    const std::string cases[] = {
        "a\r\nb\r\n", "a\r\nb", "a\nb\n", "a\nb", "a\rb\r", "a\rb",
        "single", "single\n", "\n", "a\n\n", "a\n\nb\n", "a\r\n\r\nb\r\n",
        "\x82\xA0\x82\xA2\tx\r\n\x8A\xBF\x8E\x9A\r\n",
    };
    for (const std::string &bytes : cases) {
        int n = open("f.txt", bytes);
        Shown s = w(W());
        ASSERT_EQ(s.rc, 0) << s.msg;
        EXPECT_EQ(read_file(dir.at("f.txt")), bytes);
        // Every line counts, the end marker included.
        EXPECT_EQ(s.msg, shown(msgf("\"%s\" %d lines written", Edinf[n]->name, Total_lines)));
        EXPECT_EQ(Modify_flag, 0);
        EXPECT_EQ(Edinf[n]->mtime, static_cast<std::uint32_t>(file_mtime(dir.at("f.txt"))));
        fresh();
    }
    EXPECT_EQ(names(), std::set<std::string>{"f.txt"});  // no temporary file left
}

// Open descriptors of this process.
static int open_fds()
{
    int n = 0;
    for ([[maybe_unused]] const auto &e : std::filesystem::directory_iterator("/proc/self/fd"))
        n++;
    return n;
}

// A replacing write leaves only its directory's sync for later, one at a time: the
// next write or out_settle (run once the screen has gone out) does it.
TEST_F(Write, TheDirectorySyncIsLeftForAfterTheScreen)
{
    open("f.txt", "a\n");
    out_settle();
    const int before = open_fds();
    ASSERT_EQ(w(W()).rc, 0);
    EXPECT_EQ(open_fds(), before + 1);
    ASSERT_EQ(w(W()).rc, 0);
    EXPECT_EQ(open_fds(), before + 1);
    out_settle();
    EXPECT_EQ(open_fds(), before);
    EXPECT_EQ(read_file(dir.at("f.txt")), "a\n");
}

TEST_F(Write, ChangedFilesKeepTheirLineEnds)
{
    for (std::string eol : {"\r\n", "\n", "\r"}) {
        open("f.txt", "l1" + eol + "l2" + eol + "l3" + eol);
        ASSERT_EQ(update_data(id_of(2), "two"), 0);
        insert_after(1, "new");   // l1 new two l3 <end>
        remove(4);                // l3
        insert_after(0, "top");
        std::string expect = "top" + eol + "l1" + eol + "new" + eol + "two" + eol;
        // The end marker becomes an empty line.
        insert_after(Total_lines, "after the end");
        expect += eol + "after the end";
        ASSERT_EQ(w(W()).rc, 0);
        EXPECT_EQ(read_file(dir.at("f.txt")), expect);
        fresh();
    }
}

TEST_F(Write, EmptyLinesWrittenWithLoneCrsReadBack)
{
    struct Case {
        std::string bytes;    // the file read
        std::string written;  // the same text written with its first line end
    } cases[] = {
        {"l1\rl2\r", "l1\r\rl2\r"},          // an empty line typed into a lone-CR file
        {"@\r\xab\r\n\n", "@\r\xab\r\r"},  // found by fuzzing: a CR file with a LF-ended empty line
    };
    for (const Case &c : cases) {
        open("f.txt", c.bytes);
        if (c.bytes == "l1\rl2\r")
            insert_after(1, "");
        Lines before = text();
        ASSERT_EQ(w(W()).rc, 0);
        EXPECT_EQ(read_file(dir.at("f.txt")), c.written);
        fresh();
        open("f.txt", c.written);
        EXPECT_EQ(text(), before) << testing::PrintToString(c.bytes);
        fresh();
    }
}

TEST_F(Write, TheFirstLineEndMetIsUsedForEveryLine)
{
    open("f.txt", "a\r\nb\nc\rd");
    ASSERT_EQ(w(W()).rc, 0);
    EXPECT_EQ(read_file(dir.at("f.txt")), "a\r\nb\r\nc\r\nd");
}

// ---- New files ----

TEST_F(Write, ANewFileGetsLineFeedsAndCanBeWrittenAgain)
{
    int n = add_edinf(dir.at("new.txt"), CODE_SJIS, 1, 0);
    switch_to(n);
    ASSERT_EQ(update_data(id_of(1), "x"), 0);
    insert_after(1, "y");
    ASSERT_EQ(w(W()).rc, 0);
    EXPECT_EQ(read_file(dir.at("new.txt")), "x\ny");
    EXPECT_EQ(Edinf[n]->new_file, 0);
    EXPECT_EQ(mode_of(dir.at("new.txt")) & ~0777u, 0u);
    // Written once, the file is the user's own: no "file exists" the second time,
    // and a fresh read gives the written text rather than an empty new file.
    insert_after(2, "z");
    ASSERT_EQ(w(W()).rc, 0);
    EXPECT_EQ(read_file(dir.at("new.txt")), "x\ny\nz");
    switch_to(n);
    EXPECT_EQ(text(), (Lines{"x", "y", "z"}));
}

TEST_F(Write, ANewFileThatSomeoneMadeMeanwhileNeedsBang)
{
    int n = add_edinf(dir.at("new.txt"), CODE_SJIS, 1, 0);
    switch_to(n);
    ASSERT_EQ(update_data(id_of(1), "mine"), 0);
    dir.write("new.txt", "theirs");
    Shown s = w(W());
    EXPECT_EQ(s.rc, -1);
    EXPECT_EQ(s.msg, shown(msgf("\"%s\f: file exists ", dir.at("new.txt").c_str())));
    EXPECT_EQ(read_file(dir.at("new.txt")), "theirs");
    ASSERT_EQ(w(W().force()).rc, 0);
    EXPECT_EQ(read_file(dir.at("new.txt")), "mine");
}

TEST_F(Write, ANewFileWrittenWholeUnderAnotherNameTakesThatName)
{
    int n = add_edinf(dir.at("new.txt"), CODE_SJIS, 1, 0);
    switch_to(n);
    ASSERT_EQ(update_data(id_of(1), "text"), 0);
    ASSERT_EQ(w(W().to(dir.at("named.txt"))).rc, 0);
    EXPECT_EQ(read_file(dir.at("named.txt")), "text");
    EXPECT_STREQ(Edinf[n]->name, dir.at("named.txt").c_str());
    EXPECT_STREQ(Ed_file, Edinf[n]->name);
    EXPECT_EQ(Edinf[n]->new_file, 0);
    EXPECT_EQ(Modify_flag, 0);
    EXPECT_EQ(records(n), 0);
    EXPECT_EQ(find_edinf(dir.at("named.txt")), n);
    EXPECT_EQ(names(), std::set<std::string>{"named.txt"});
    // The own name is now the new one.
    insert_after(1, "more");
    ASSERT_EQ(w(W()).rc, 0);
    EXPECT_EQ(read_file(dir.at("named.txt")), "text\nmore");
}

// ---- Other files ----

TEST_F(Write, OtherFilesAreRefusedOverwrittenOrAppendedTo)
{
    int n = open("a.txt", "a1\na2\n");
    ASSERT_EQ(update_data(id_of(1), "changed"), 0);
    const std::string other = dir.at("other.txt");
    dir.write("other.txt", "old\n");

    Shown s = w(W().to(other));
    EXPECT_EQ(s.rc, -1);
    EXPECT_EQ(s.msg, shown(msgf("\"%s\f: file exists ", other.c_str())));
    EXPECT_EQ(read_file(other), "old\n");

    s = w(W().to(other).force());
    ASSERT_EQ(s.rc, 0);
    EXPECT_EQ(s.msg, shown(msgf("\"%s\" 3 lines written", other.c_str())));
    EXPECT_EQ(read_file(other), "changed\na2\n");

    s = w(W().to("\"" + other + "\"").add());  // quotes are removed
    ASSERT_EQ(s.rc, 0);
    EXPECT_EQ(s.msg, shown(msgf("\"%s\" 3 lines added", other.c_str())));
    EXPECT_EQ(read_file(other), "changed\na2\nchanged\na2\n");

    // The file being edited stays as it was, modified, with its journal.
    EXPECT_EQ(read_file(dir.at("a.txt")), "a1\na2\n");
    EXPECT_EQ(Modify_flag, 1);
    EXPECT_EQ(records(n), 1);
    EXPECT_STREQ(Edinf[n]->name, dir.at("a.txt").c_str());
    EXPECT_EQ(names(), (std::set<std::string>{"a.txt", "other.txt"}));
}

TEST_F(Write, RefusalsLeaveTheDiskAlone)
{
    int a = open("a.txt", "a\n");
    int b = add("b.txt", "b\n");
    ASSERT_EQ(symlink(dir.at("b.txt").c_str(), dir.at("to-b").c_str()), 0);
    mkdir(dir.at("sub").c_str(), 0755);
    const std::string longname = dir.at(std::string(260, 'n'));
    struct Case {
        W args;
        std::string msg;
    } cases[] = {
        {W().to(dir.at("sub")), msgf("\"%s\f: directory ", dir.at("sub").c_str())},
        {W().to(dir.path() + "/./b.txt").force(), msgf("\"%s/./b.txt\f: editing file ", dir.path().c_str())},
        {W().to(dir.at("to-b")).add(), msgf("\"%s\f: editing file ", dir.at("to-b").c_str())},
        {W().to(dir.at("none")).add(), msgf("\"%s\f: file not found ", dir.at("none").c_str())},
        {W().add(), "no file name "},
        {W().as("-X"), "\"-X\f: invalid parameter "},
        {W().as("-e"), "\"-e\f: invalid parameter "},
        {W().range(1, 1), "partial overwriting, use '... w!' "},
        {W().range(1, 9).force(), "9: line is invalid "},
        {W().range(0, 1).force(), "0: line is invalid "},
        {W().range(2, 1).force(), "1: line is invalid "},
        // Any name of the file being edited is its own name.
        {W().range(1, 1).to(dir.path() + "/./a.txt"), "partial overwriting, use '... w!' "},
        {W().to(dir.at("a.txt")).add(), msgf("\"%s\f: editing file ", dir.at("a.txt").c_str())},
        {W().to(longname), ""},  // too long: refused without a message
    };
    std::set<std::string> before = names();
    for (const Case &c : cases) {
        Shown s = w(c.args);
        EXPECT_EQ(s.rc, -1) << c.msg;
        EXPECT_EQ(s.msg, c.msg.empty() ? "" : shown(c.msg));
    }
    EXPECT_EQ(names(), before);
    EXPECT_EQ(read_file(dir.at("a.txt")), "a\n");
    EXPECT_EQ(read_file(dir.at("b.txt")), "b\n");
    (void)a;
    (void)b;

    Edinf[a]->state = ST_DROPPED;
    EXPECT_EQ(w(W()).msg, shown("cannot write "));
}

TEST_F(Write, ReadOnlyFilesAreRefused)
{
    int n = add("ro.txt", "x\n", CODE_SJIS, 1);
    switch_to(n);
    EXPECT_EQ(w(W()).msg, shown("reading only "));
    ASSERT_EQ(w(W().to(dir.at("copy.txt"))).rc, 0);  // a copy may be written
    EXPECT_EQ(read_file(dir.at("copy.txt")), "x\n");

    // A file without write permission bits counts as read-only even for root.
    int m = open("locked.txt", "y\n");
    ASSERT_EQ(chmod(dir.at("locked.txt").c_str(), 0444), 0);
    ASSERT_EQ(update_data(id_of(1), "z"), 0);
    Shown s = w(W());
    EXPECT_EQ(s.rc, -1);
    EXPECT_EQ(s.msg, shown(msgf("\"%s\f: reading only file ", dir.at("locked.txt").c_str())));
    s = w(W().to(dir.at("copy.txt")).force());
    ASSERT_EQ(s.rc, 0);
    ASSERT_EQ(chmod(dir.at("copy.txt").c_str(), 0400), 0);
    EXPECT_EQ(w(W().to(dir.at("copy.txt")).force()).rc, -1);
    EXPECT_EQ(read_file(dir.at("locked.txt")), "y\n");
    EXPECT_EQ(Modify_flag, 1);
    (void)m;
}

// ---- Ranges ----

TEST_F(Write, RangesGoToOtherFilesWithTheirLineEnds)
{
    open("f.txt", "1\r\n2\r\n3\r\n4\r\n5\r\n");
    ASSERT_EQ(w(W().range(2, 3).to(dir.at("mid.txt"))).rc, 0);
    EXPECT_EQ(read_file(dir.at("mid.txt")), "2\r\n3\r\n");
    Shown s = w(W().range(4, Total_lines).to(dir.at("end.txt")));
    ASSERT_EQ(s.rc, 0);
    EXPECT_EQ(read_file(dir.at("end.txt")), "4\r\n5\r\n");
    EXPECT_EQ(s.msg, shown(msgf("\"%s\" 3 lines written", dir.at("end.txt").c_str())));
}

TEST_F(Write, ARangeOverTheOwnFileKeepsTheRestOfTheText)
{
    int a = open("f.txt", "1\n2\n3\n4\n5\n");
    int b = add("b.txt", "b");
    ASSERT_EQ(update_data(id_of(3), std::string(80, 'x')), 0);
    Lines all = text();
    Shown s = w(W().range(2, 3).force());
    ASSERT_EQ(s.rc, 0) << s.msg;
    EXPECT_EQ(s.msg, shown(msgf("\"%s\" 2 lines written", Edinf[a]->name)));
    EXPECT_EQ(read_file(dir.at("f.txt")), "2\n" + std::string(80, 'x') + "\n");
    // The editor still holds every line; they differ from the disk, so the file
    // stays modified, and leaving it and coming back gives them back.
    EXPECT_EQ(text(), all);
    EXPECT_EQ(Modify_flag, 1);
    ASSERT_EQ(update_data(id_of(5), "five"), 0);
    all = text();
    switch_to(b);
    switch_to(a);
    EXPECT_EQ(text(), all);
    EXPECT_EQ(Modify_flag, 1);
    ASSERT_EQ(w(W()).rc, 0);
    EXPECT_EQ(read_file(dir.at("f.txt")), "1\n2\n" + std::string(80, 'x') + "\n4\nfive\n");
}

TEST_F(Write, ARangeThatIsTheWholeWrittenFileLeavesItUnmodified)
{
    int a = open("f.txt", "1\n2\n");
    int b = add("b.txt", "b");
    ASSERT_EQ(update_data(id_of(1), "one"), 0);
    // Lines 1 and 2 with their line ends are the whole file: the end marker is never written.
    ASSERT_EQ(w(W().range(1, 2).force()).rc, 0);
    EXPECT_EQ(read_file(dir.at("f.txt")), "one\n2\n");
    EXPECT_EQ(Modify_flag, 0);
    EXPECT_EQ(records(a), 0);
    switch_to(b);
    switch_to(a);
    EXPECT_EQ(text(), (Lines{"one", "2", ""}));
}

// ---- Journal ----

TEST_F(Write, ChangesAfterAWriteComeBackExactly)
{
    int a = open("a.txt", "l1\r\nl2\r\nl3\r\nl4\r\nl5");
    int b = add("b.txt", "other");
    // Line 2 grows, so a fresh read of the written file gives later lines other ids.
    ASSERT_EQ(update_data(id_of(2), std::string(100, 'L')), 0);
    remove(1);
    insert_after(3, "ins");
    ASSERT_EQ(w(W()).rc, 0);
    EXPECT_EQ(records(a), 0);
    EXPECT_EQ(Modify_flag, 0);
    ASSERT_EQ(update_data(id_of(3), "again"), 0);
    remove(5);
    insert_after(1, "two");
    Lines left = text();
    switch_to(b);
    switch_to(a);
    EXPECT_EQ(text(), left);
    EXPECT_EQ(Modify_flag, 1);
    EXPECT_EQ(read_file(dir.at("a.txt")), std::string(100, 'L') + "\r\nl3\r\nl4\r\nins\r\nl5");
}

// ---- Character codes ----

TEST_F(Write, FilesAreWrittenInTheirCode)
{
    const std::string sj = KAN JI NO_HIRA HK_A HK_I;
    std::string euc, jis, utf;
    ASSERT_EQ(sjtoeuc(sj, euc), 0);
    ASSERT_EQ(sjtojis(sj, jis), 0);
    ASSERT_EQ(sjtouni(sj, utf), 0);
    struct Case {
        int code;
        std::string bytes;
    } cases[] = {{CODE_EUC, euc}, {CODE_JIS, jis}, {CODE_UNICODE, utf}};
    for (const Case &c : cases) {
        std::string file = "a\r\n" + c.bytes + "\r\n";
        int n = open("f.txt", file, c.code);
        ASSERT_EQ(text()[1], sj);
        ASSERT_EQ(w(W()).rc, 0);
        EXPECT_EQ(read_file(dir.at("f.txt")), file) << c.code;
        ASSERT_EQ(w(W().to(dir.at("sj.txt"))).rc, 0);  // another file: Shift-JIS
        EXPECT_EQ(read_file(dir.at("sj.txt")), "a\r\n" + sj + "\r\n");
        ASSERT_EQ(w(W().to(dir.at("sj.txt")).force().as("-E")).rc, 0);
        EXPECT_EQ(read_file(dir.at("sj.txt")), "a\r\n" + euc + "\r\n");
        // Written as it is stored, the file is Shift-JIS from now on.
        ASSERT_EQ(w(W().as("-Nx")).rc, 0);
        EXPECT_EQ(read_file(dir.at("f.txt")), "a\r\n" + sj + "\r\n");
        EXPECT_EQ(Edinf[n]->code, CODE_SJIS);
        switch_to(n);
        EXPECT_EQ(text()[1], sj);
        fresh();
        unlink(dir.at("sj.txt").c_str());
    }
}

// The extension kanji are written to UTF-8 files with the Unicode tables, as before,
// whatever the terminal shows for them; EUC-JIS-2004 rows come back byte for byte.
TEST_F(Write, ExtensionKanjiAndJisX0213RowsKeepTheirFileForms)
{
    // 0xFBFC 0xFAB1 0xFA40 0xED40: the Shift_JIS-2004 characters of those codes.
    open("f.txt", "\xFB\xFC\xFA\xB1\xFA\x40\xED\x40\n");
    ASSERT_EQ(w(W().to(dir.at("u.txt")).as("-U")).rc, 0);
    EXPECT_EQ(read_file(dir.at("u.txt")), "騠郫豗硃\n");

    // EUC-JIS-2004: rows 9, 12, 15, 85, 87, 88 and 94 among JIS X 0208 kanji.
    const std::string euc = "\xA9\xA1\xB0\xA1\xAC\xA1\xAF\xA1\xF5\xA1\xF7\xA1\xF8\xA1\xFE\xFE\n";
    fresh();
    open("e.txt", euc, CODE_EUC);
    EXPECT_EQ(text()[0], "\x85\x40\x88\x9F\x86\x9F\x88\x40\xEB\x40\xEC\x40\xEC\x9F\xEF\xFC");
    ASSERT_EQ(update_data(id_of(1), text()[0]), 0);     // modified, so written
    ASSERT_EQ(w(W()).rc, 0);
    EXPECT_EQ(read_file(dir.at("e.txt")), euc);
}

TEST_F(Write, AConversionFailureWritesNothing)
{
    std::string bytes;
    for (int i = 1; i <= 6; i++)
        bytes += "line " + std::to_string(i) + "\n";
    bytes += "\x82\xA0\xFC\x4C\n";  // no EUC form for the second character
    int n = open("f.txt", bytes);
    dir.write("old.txt", "old\n");
    const std::string msg = shown("7: \"\xA4\xA2\v: error code found ");
    for (const char *target : {"new.txt", "old.txt"}) {
        Shown s = w(W().to(dir.at(target)).force().as("-E"));
        EXPECT_EQ(s.rc, -1);
        EXPECT_EQ(s.msg, msg);
    }
    Shown s = w(W().to(dir.at("old.txt")).add().as("-E"));
    EXPECT_EQ(s.msg, msg);
    EXPECT_EQ(read_file(dir.at("old.txt")), "old\n");
    EXPECT_EQ(names(), (std::set<std::string>{"f.txt", "old.txt"}));
    (void)n;
}

// Found by fuzzing: a JIS file whose text holds an ESC ( B (stray ESCs read as data,
// then "(B") was written with that sequence in it, so that it read back without it.
TEST_F(Write, TextThatWouldReadAsAJisEscapeIsNotWrittenInJis)
{
    open("j.txt", "\x1B\x1B\x1B\x1B(B(B\n", CODE_JIS);
    EXPECT_EQ(text()[0], "\x1B\x1B\x1B(B");
    Shown s = w(W().to(dir.at("new.txt")).force().as("-J"));
    EXPECT_EQ(s.rc, -1);
    EXPECT_NE(s.msg.find("1: \""), std::string::npos) << s.msg;
    EXPECT_NE(s.msg.find("error code found"), std::string::npos) << s.msg;
    EXPECT_EQ(names(), (std::set<std::string>{"j.txt"}));
}

// ---- What a replaced file keeps ----

TEST_F(Write, AReplacedFileKeepsItsPermissionsAndLinks)
{
    dir.write("real.txt", "r\n");
    ASSERT_EQ(symlink("real.txt", dir.at("link").c_str()), 0);
    ASSERT_EQ(chmod(dir.at("real.txt").c_str(), 0640), 0);
    int n = add_edinf(dir.at("link"), CODE_SJIS, 0, 0);
    switch_to(n);
    ASSERT_EQ(update_data(id_of(1), "new"), 0);
    ASSERT_EQ(w(W()).rc, 0);
    struct stat st {};
    ASSERT_EQ(lstat(dir.at("link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(read_file(dir.at("real.txt")), "new\n");
    EXPECT_EQ(mode_of(dir.at("real.txt")), 0640u);
    EXPECT_EQ(names(), (std::set<std::string>{"link", "real.txt"}));

    mode_t old = umask(027);
    ASSERT_EQ(w(W().to(dir.at("fresh.txt"))).rc, 0);
    umask(old);
    EXPECT_EQ(mode_of(dir.at("fresh.txt")), 0640u);
}

// ---- From the command line ----

TEST_F(Write, CommandLinesReachTheWriter)
{
    open("f.txt", "1\n2\n3\n4\n");
    std::string line;
    int blk = 0;
    Cmd_env env{Ed_file, line, 0, blk, 2};  // the cursor on line 2
    auto run = [&](const std::string &cmd) {
        ::testing::internal::CaptureStderr();
        int rc = cmd_run(cmd, env, 0);
        return Shown{rc, ::testing::internal::GetCapturedStderr()};
    };
    const std::string other = dir.at("other.txt");
    EXPECT_EQ(run("1,2w").msg, shown("partial overwriting, use '... w!' "));
    ASSERT_EQ(run("1,2w!").rc, 0);
    EXPECT_EQ(read_file(dir.at("f.txt")), "1\n2\n");
    ASSERT_EQ(run("w").rc, 0);
    EXPECT_EQ(read_file(dir.at("f.txt")), "1\n2\n3\n4\n");
    ASSERT_EQ(run("2w " + other).rc, 0);  // two lines from the cursor
    EXPECT_EQ(read_file(other), "2\n3\n");
    EXPECT_EQ(run("w " + other).msg, shown(msgf("\"%s\f: file exists ", other.c_str())));
    ASSERT_EQ(run("3,$w  >>  " + other + " ").rc, 0);
    EXPECT_EQ(read_file(other), "2\n3\n3\n4\n");
    EXPECT_EQ(run("w -e " + other).msg, shown("\"-e\f: invalid parameter "));
    EXPECT_EQ(run("w >>").msg, shown("no file name "));
    ASSERT_EQ(run("1,1w! -E \"" + other + "\"").rc, 0);
    EXPECT_EQ(read_file(other), "1\n");
    EXPECT_EQ(run("1,9w! " + other).msg, shown("9: line is invalid "));
    ASSERT_EQ(update_data(id_of(1), "one"), 0);
    ASSERT_EQ(run("wq").rc, 0);
    EXPECT_EQ(read_file(dir.at("f.txt")), "one\n2\n3\n4\n");
    EXPECT_EQ(Modify_flag, 0);
}

// ---- Failed writes ----

// Runs fn in a child process under the resource limit; its result (the exit
// status) and what it wrote to the standard error stream.
Shown in_child(int resource, rlim_t limit, const std::function<int()> &fn)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {-1, "pipe"};
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], 2);
        close(fds[1]);
        signal(SIGXFSZ, SIG_IGN);  // a write past the size limit then fails with EFBIG
        rlimit rl{limit, limit};
        if (setrlimit(resource, &rl) != 0)
            _exit(99);
        _exit(fn());
    }
    close(fds[1]);
    std::string err;
    std::array<char, 4096> buf{};
    for (ssize_t k; (k = read(fds[0], buf.data(), buf.size())) > 0;)
        err.append(buf.data(), static_cast<std::size_t>(k));
    close(fds[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, err};
}

TEST_F(Write, AFailedWriteKeepsTheOldFileAndTheChanges)
{
    std::string old;
    for (int i = 0; i < 3000; i++)
        old += "old line " + std::to_string(i) + "\n";
    int n = open("f.txt", old);
    dir.write("other.txt", "other\n");
    ASSERT_EQ(update_data(id_of(2), "changed"), 0);
    insert_after(3, std::string(1000, 'n'));
    const Lines left = text();
    const int recs = records(n);

    // The disk is full after a few bytes (the temporary file, or the appended end).
    const W tries[] = {W(), W().to(dir.at("other.txt")).force(), W().to(dir.at("other.txt")).add()};
    for (const W &a : tries) {
        Shown s = in_child(RLIMIT_FSIZE, 20, [&] {
            int rc = write_cmd(a.first, a.last, a.lines, a.name, a.append, a.bang, a.code);
            bool same = rc == -1 && Modify_flag == 1 && records(n) == recs && text() == left;
            return same ? 0 : 1;
        });
        EXPECT_EQ(s.rc, 0) << s.msg;
        EXPECT_EQ(s.msg, shown("writing error "));
    }
    // No file can be opened.
    Shown s = in_child(RLIMIT_NOFILE, 0, [&] { return write_cmd(0, 0, false, "", false, false, "") == -1 ? 0 : 1; });
    EXPECT_EQ(s.rc, 0);
    EXPECT_EQ(s.msg, shown(msgf("\"%s\f: cannot open ", Edinf[n]->name)));

    EXPECT_EQ(read_file(dir.at("f.txt")), old);
    EXPECT_EQ(read_file(dir.at("other.txt")), "other\n");
    EXPECT_EQ(names(), (std::set<std::string>{"f.txt", "other.txt"}));
    // The editor is untouched and can still write.
    EXPECT_EQ(Modify_flag, 1);
    ASSERT_EQ(w(W()).rc, 0);
    EXPECT_EQ(read_file(dir.at("f.txt")).substr(0, 30), "old line 0\nchanged\nold line 2\n");
}

// ---- What a replaced file keeps: owner, group, attributes, links ----

// The owner, group, mode and extended attributes (names and values) of a file.
struct Attrs {
    uid_t uid = 0;
    gid_t gid = 0;
    mode_t mode = 0;
    std::map<std::string, std::string> xattrs;
    bool operator==(const Attrs &) const = default;
};

std::ostream &operator<<(std::ostream &o, const Attrs &a)
{
    o << a.uid << ":" << a.gid << " " << std::oct << a.mode << std::dec;
    for (const auto &[k, v] : a.xattrs)
        o << " " << k << "(" << v.size() << ")";
    return o;
}

Attrs attrs_of(const std::string &path)
{
    Attrs a;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return a;
    a.uid = st.st_uid;
    a.gid = st.st_gid;
    a.mode = st.st_mode & 07777;
    std::array<char, 4096> names{};
    ssize_t n = listxattr(path.c_str(), names.data(), names.size());
    for (ssize_t i = 0; i < n;) {
        std::string name(names.data() + i);
        i += static_cast<ssize_t>(name.size()) + 1;
        std::array<char, 4096> v{};
        ssize_t k = getxattr(path.c_str(), name.c_str(), v.data(), v.size());
        a.xattrs[name] = std::string(v.data(), static_cast<std::size_t>(k > 0 ? k : 0));
    }
    return a;
}

// A POSIX ACL as the system keeps it: the owner rw, one more user r, the group
// and the mask `group`, others nothing.
std::string acl_with_user(uid_t user, std::uint16_t group)
{
    auto entry = [](std::uint16_t tag, std::uint16_t perm, std::uint32_t id) {
        std::string e(8, '\0');
        std::memcpy(e.data(), &tag, 2);
        std::memcpy(e.data() + 2, &perm, 2);
        std::memcpy(e.data() + 4, &id, 4);
        return e;
    };
    const std::uint32_t version = 2, none = 0xFFFFFFFF;
    std::string b(4, '\0');
    std::memcpy(b.data(), &version, 4);
    return b + entry(0x01, 6, none) + entry(0x02, 4, user) + entry(0x04, group, none) + entry(0x10, group, none) +
           entry(0x20, 0, none);
}

// Gives f another owner, group and mode, a user attribute and an ACL; "" or why not.
std::string dress(const std::string &f, mode_t mode)
{
    if (chown(f.c_str(), USER_A, GROUP_A) != 0 || chmod(f.c_str(), mode) != 0)
        return "chown or chmod failed";
    if (setxattr(f.c_str(), "user.note", "kept", 4, 0) != 0)
        return "the file system keeps no extended attributes";
    std::string acl = acl_with_user(USER_A + 2, static_cast<std::uint16_t>((mode >> 3) & 7));
    if (setxattr(f.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
        return "the file system keeps no ACLs";
    return {};
}

TEST_F(Write, ATargetWithMoreNamesKeepsThemAll)
{
    open("f.txt", "old\n");
    ASSERT_EQ(link(dir.at("f.txt").c_str(), dir.at("other name").c_str()), 0);
    ASSERT_EQ(update_data(id_of(1), "new"), 0);
    ASSERT_EQ(w(W()).rc, 0);
    EXPECT_EQ(read_file(dir.at("f.txt")), "new\n");
    EXPECT_EQ(read_file(dir.at("other name")), "new\n");
    EXPECT_EQ(same_file(dir.at("f.txt"), dir.at("other name")), 1);
    EXPECT_EQ(names(), (std::set<std::string>{"f.txt", "other name"}));  // no backup left
}

TEST_F(Write, RootKeepsAnotherUsersOwnerGroupAndAttributes)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root may give a file to another user";
    open("f.txt", "old\n");
    const std::string f = dir.at("f.txt");
    if (std::string why = dress(f, 0640); !why.empty())
        GTEST_SKIP() << why << " (" << dir.path() << ")";
    const Attrs before = attrs_of(f);
    ASSERT_EQ(before.xattrs.size(), 2u) << before;
    ASSERT_EQ(update_data(id_of(1), "new"), 0);
    ASSERT_EQ(w(W()).rc, 0);
    EXPECT_EQ(read_file(f), "new\n");
    EXPECT_EQ(attrs_of(f), before);
    EXPECT_EQ(names(), (std::set<std::string>{"f.txt"}));
}

TEST_F(Write, AGroupMemberSavesInPlaceKeepingOwnerGroupAndAttributes)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to make the owner and the group member";
    open("f.txt", "old\n");
    const std::string f = dir.at("f.txt");
    if (std::string why = dress(f, 0664); !why.empty())
        GTEST_SKIP() << why << " (" << dir.path() << ")";
    // The directory takes new files, so only the owner this user cannot give keeps the rename away.
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    const Attrs before = attrs_of(f);
    struct stat st0 {};
    ASSERT_EQ(stat(f.c_str(), &st0), 0);
    int rc = as_user(USER_B, GROUP_B, {GROUP_A}, [this] {
        if (update_data(id_of(1), "new") != 0)
            return 2;
        return w(W()).rc == 0 ? 0 : 1;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(read_file(f), "new\n");
    EXPECT_EQ(attrs_of(f), before);
    struct stat st1 {};
    ASSERT_EQ(stat(f.c_str(), &st1), 0);
    EXPECT_EQ(st1.st_ino, st0.st_ino);  // the same file, written in place
    EXPECT_EQ(names(), (std::set<std::string>{"f.txt"}));
}

TEST_F(Write, ADanglingLinkIsWrittenThroughToItsTarget)
{
    ASSERT_EQ(mkdir(dir.at("sub").c_str(), 0755), 0);
    ASSERT_EQ(symlink("sub/target.txt", dir.at("link").c_str()), 0);
    int n = add_edinf(dir.at("link"), CODE_SJIS, 1, 0);
    switch_to(n);
    ASSERT_EQ(update_data(id_of(1), "text"), 0);
    ASSERT_EQ(w(W()).rc, 0);
    struct stat st {};
    ASSERT_EQ(lstat(dir.at("link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(read_file(dir.at("sub/target.txt")), "text");

    // Another name that is a dangling link.
    ASSERT_EQ(symlink(dir.at("sub/other.txt").c_str(), dir.at("link2").c_str()), 0);
    ASSERT_EQ(w(W().to(dir.at("link2")).force()).rc, 0);
    ASSERT_EQ(lstat(dir.at("link2").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(read_file(dir.at("sub/other.txt")), "text");
}

TEST_F(Write, AFailedWriteInPlacePutsTheOldTextBack)
{
    int n = open("f.txt", "old\n");
    ASSERT_EQ(link(dir.at("f.txt").c_str(), dir.at("g.txt").c_str()), 0);
    ASSERT_EQ(update_data(id_of(1), std::string(100, 'n')), 0);
    // The backup of 4 bytes fits under the limit, the new text does not.
    Shown s = in_child(RLIMIT_FSIZE, 20, [&] { return write_cmd(0, 0, false, "", false, false, "") == -1 ? 0 : 1; });
    EXPECT_EQ(s.rc, 0);
    EXPECT_EQ(s.msg, shown("writing error "));
    EXPECT_EQ(read_file(dir.at("f.txt")), "old\n");
    EXPECT_EQ(read_file(dir.at("g.txt")), "old\n");
    EXPECT_EQ(names(), (std::set<std::string>{"f.txt", "g.txt"}));
    EXPECT_EQ(Modify_flag, 1);
    (void)n;
}

TEST_F(Write, AWritableFileInAReadOnlyDirectoryIsSavedInPlace)
{
    // Root may add files to any directory: the save is made by another user then.
    const bool root = geteuid() == 0;
    open("f.txt", "a\n");
    TempDir home;
    if (root) {
        ASSERT_EQ(chown(dir.at("f.txt").c_str(), USER_A, GROUP_A), 0);
        ASSERT_EQ(chown(home.path().c_str(), USER_A, GROUP_A), 0);
    }
    ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
    auto save = [&] {
        setenv("HOME", home.path().c_str(), 1);  // where the backup goes
        if (update_data(id_of(1), "b") != 0)
            return 2;
        return w(W()).rc == 0 && Modify_flag == 0 ? 0 : 1;
    };
    int rc = root ? as_user(USER_A, GROUP_A, {}, save) : save();
    chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(read_file(dir.at("f.txt")), "b\n");
    EXPECT_EQ(names(), (std::set<std::string>{"f.txt"}));
    EXPECT_TRUE(std::filesystem::is_empty(home.path()));  // the backup is gone after the save
}

}  // namespace

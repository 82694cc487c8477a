// The console layer against a scripted terminal: the screen image's three planes,
// what the terminal grid shows, scrolling by repaint, and the key decoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "files/edinf.h"
#include "files/startup.h"
#include "host/charset.h"
#include "host/keyseq.h"
#include "host/term.h"
#include "host/termdev.h"
#include "screen/console.h"
#include "screen/keydef.h"

namespace {

int Hook_calls[2];  // mode indicator redraws from scrolling and from redisp_scr

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override { start({}); }
    void TearDown() override
    {
        term_set_device(nullptr);
        term_force_utf8(-1);
    }
    void start(std::vector<std::string> script, int utf8 = 1)
    {
        auto d = std::make_unique<ScriptDevice>(std::move(script));
        dev = d.get();
        term_set_device(std::move(d));
        ASSERT_EQ(term_begin(), 0);
        term_force_utf8(utf8);
        reset_run_state();
        scrol_area();
        Hook_calls[0] = Hook_calls[1] = 0;
        Scr_mode_hook = [](int redisp) { ++Hook_calls[redisp ? 1 : 0]; };
        cls();
    }
    // Image characters of a console row (1-based) up to the first NUL.
    static std::string img_row(int row)
    {
        const auto &r = scr_image.chr.at(static_cast<std::size_t>(row - 1));
        return std::string(reinterpret_cast<const char *>(r.data()));
    }
    // Image characters of a console row, columns from..to (1-based, to at most 83).
    static std::string img_cells(int row, int from, int to)
    {
        const auto &r = scr_image.chr.at(static_cast<std::size_t>(row - 1));
        return std::string(reinterpret_cast<const char *>(r.data()) + from - 1, static_cast<std::size_t>(to - from + 1));
    }
    // A plane of a console row as digits, columns from..to (1-based).
    static std::string plane_row(const Scr_image::Plane &p, int row, int from, int to)
    {
        std::string s;
        for (int c = from; c <= to; ++c)
            s += static_cast<char>('0' + p.at(static_cast<std::size_t>(row - 1)).at(static_cast<std::size_t>(c - 1)));
        return s;
    }
    // What the terminal grid holds on a console row (NUL shown as blank).
    static std::string term_row(int row, int to = 80)
    {
        std::string s;
        for (int c = 1; c <= to; ++c) {
            int b = term_cell(row, c);
            s += b ? static_cast<char>(b) : ' ';
        }
        return s;
    }
    static std::string term_rev(int row, int to)
    {
        std::string s;
        for (int c = 1; c <= to; ++c) {
            int rev = 0;
            term_cell(row, c, &rev);
            s += rev ? '#' : '.';
        }
        return s;
    }

    ScriptDevice *dev = nullptr;
};

TEST_F(ConsoleTest, WritesAreRecordedWithClassesAndVideo)
{
    display(0, 2, "ab\xb1\x88\x9f");
    reverse();
    write_str("R\x88");  // a lead byte without its trail is a single byte
    reverse_reset();
    EXPECT_EQ(pre_x, 7);
    EXPECT_EQ(img_row(3).substr(7), "ab\xb1\x88\x9fR\x88");
    EXPECT_EQ(plane_row(scr_image.cls, 3, 8, 15), "00123000");
    EXPECT_EQ(plane_row(scr_image.atr, 3, 8, 15), "00000110");
    EXPECT_EQ(term_row(3, 15), "       ab\xb1\x88\x9fR\x88 ");
    EXPECT_EQ(term_rev(3, 15), "............##.");
    EXPECT_EQ(read_scrdata(0, 3, 2), 0x88);
    EXPECT_EQ(read_scrdata(1, 3, 2), 2);
    EXPECT_EQ(read_scrdata(1, 4, 2), 3);
    EXPECT_EQ(read_scrdata(1, 2, 2), 1);
    EXPECT_EQ(read_scrdata(0, -1, 2), -1);
    EXPECT_EQ(read_scrdata(0, 1, -1), -1);
    EXPECT_EQ(read_scrdata(0, 80, 2), -1);
    EXPECT_EQ(read_scrdata(0, 0, IMG_ROWS), -1);
}

TEST_F(ConsoleTest, WriteDropsAFinalLineEnd)
{
    display(0, 0, "abc\n\r");
    EXPECT_EQ(img_row(1).substr(7), "abc");
    EXPECT_EQ(pre_x, 3);
    display(0, 1, "x\r");
    EXPECT_EQ(img_row(2).substr(7), "x");
}

TEST_F(ConsoleTest, ImageKeepsTo82Columns)
{
    display(70, 0, "0123456789ABCDEF");  // columns 78 to 93
    EXPECT_EQ(img_cells(1, 78, 83), std::string("01234\0", 6));
    EXPECT_EQ(scr_image.x, 94);
    write_str("zz");  // the image cursor is past column 80: not recorded
    EXPECT_EQ(img_cells(1, 78, 83), std::string("01234\0", 6));
    // The console itself went on at the start of the next row.
    EXPECT_EQ(term_row(1).substr(77), "012");
    EXPECT_EQ(term_row(2, 15), "3456789ABCDEFzz");
    // Row 25 (the second message line) holds no text row.
    display(-7, 24, "note");
    EXPECT_EQ(term_row(25, 4), "note");
    for (int r = 1; r <= 24; ++r)
        EXPECT_EQ(img_row(r).find("note"), std::string::npos);
}

TEST_F(ConsoleTest, LineNumberFieldIsAlwaysNormalVideo)
{
    reverse();
    display_no(3, 42);
    write_str("x");
    EXPECT_EQ(img_row(4), "    42:x");
    EXPECT_EQ(plane_row(scr_image.atr, 4, 1, 8), "00000001");
    display_no(4, -1);
    EXPECT_EQ(img_row(5), "      : ");
    reverse_reset();
    DATA_POS = 1;
    display_no(6, 7);
    EXPECT_EQ(img_row(7), std::string(8, ' '));
}

TEST_F(ConsoleTest, ReverseTwiceChangesNothing)
{
    reverse();
    display(0, 0, "a");
    reverse();
    write_str("b");
    reverse_reset();
    reverse_reset();
    write_str("c");
    EXPECT_EQ(plane_row(scr_image.atr, 1, 8, 10), "110");
}

TEST_F(ConsoleTest, ClearingRowsAndTheScreen)
{
    display(0, 5, "abcdef");
    move_csr(2, 5);
    clrline(0);  // the console row only
    EXPECT_EQ(img_row(6).substr(7), "abcdef");
    EXPECT_EQ(term_row(6, 14), "       ab     ");
    move_csr(3, 5);
    line_clr();
    EXPECT_EQ(img_row(6).substr(7), "abc");
    reverse();
    display(0, 7, "rev");
    cls();
    for (int r = 1; r <= 24; ++r) {
        ASSERT_EQ(img_row(r), "        ");
        ASSERT_EQ(plane_row(scr_image.atr, r, 1, 82), std::string(82, '0'));
    }
    EXPECT_EQ(scr_image.x, 1);
    EXPECT_EQ(scr_image.y, 1);
    write_str("n");
    EXPECT_EQ(plane_row(scr_image.atr, 1, 1, 1), "0");  // normal video after cls
    // A repaint after cls shows blank rows without reverse cells.
    redisp_scr(0);
    EXPECT_EQ(term_rev(8, 80), std::string(80, '.'));
    EXPECT_EQ(term_row(8), std::string(80, ' '));
}

TEST_F(ConsoleTest, ClearCommandLineClearsBothMessageRows)
{
    display(-7, 23, "message");
    display(-7, 24, "second");
    clr_cmdLine();
    EXPECT_EQ(term_row(24, 10), std::string(10, ' '));
    EXPECT_EQ(term_row(25, 10), std::string(10, ' '));
    EXPECT_EQ(img_row(24), "");
}

// A text row as fill_rows writes it.
std::string numbered(int n);

// Fills the text rows with "r<n>" and a reverse marker on every third row.
void fill_rows()
{
    cls();
    for (int y = 0; y < Scr_size; ++y) {
        display_no(y, y + 1);
        if (y % 3 == 0)
            reverse();
        display(0, y, "r" + std::to_string(y + 1));
        reverse_reset();
    }
    display(-7, 23, "msg");
}

TEST_F(ConsoleTest, ScrollUpTheTextArea)
{
    fill_rows();
    scrol_up(1);
    EXPECT_EQ(Hook_calls[0], 1);
    for (int r = 1; r <= 22; ++r) {
        std::string want = numbered(r + 1);
        ASSERT_EQ(img_row(r), want);
        ASSERT_EQ(term_row(r, static_cast<int>(want.size())), want);
        ASSERT_EQ(term_rev(r, 8), r % 3 == 0 ? ".......#" : "........");
    }
    EXPECT_EQ(img_row(23), "        ");
    EXPECT_EQ(term_row(23), std::string(80, ' '));
    // The whole screen was cleared: the message line too, in the console only.
    EXPECT_EQ(term_row(24, 3), "   ");
    EXPECT_EQ(img_row(24), "msg     ");
}

// A text row as fill_rows writes it.
std::string numbered(int n)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%6d:r%d", n, n);
    return buf;
}

TEST_F(ConsoleTest, ScrollARegionUpAndDown)
{
    fill_rows();
    scrol_area_var(5, 10);
    scrol_up(2);
    EXPECT_EQ(Hook_calls[0], 0);
    const std::string blank(8, ' ');
    EXPECT_EQ(img_row(4), numbered(4));
    EXPECT_EQ(img_row(5), numbered(7));
    EXPECT_EQ(img_row(8), numbered(10));
    EXPECT_EQ(img_row(9), blank);
    EXPECT_EQ(img_row(10), blank);
    EXPECT_EQ(img_row(11), numbered(11));
    EXPECT_EQ(term_row(5, 9), numbered(7));
    EXPECT_EQ(term_row(8, 10), numbered(10));
    EXPECT_EQ(term_row(9), std::string(80, ' '));  // vacated, cleared
    EXPECT_EQ(term_row(10, 10), numbered(10));     // the last row is left to the caller
    EXPECT_EQ(term_row(11, 10), numbered(11));
    scrol_dwn(1);
    EXPECT_EQ(img_row(5), blank);
    EXPECT_EQ(img_row(6), numbered(7));
    EXPECT_EQ(img_row(10), blank);
    EXPECT_EQ(term_row(5), std::string(80, ' '));
    EXPECT_EQ(term_row(6, 9), numbered(7));
    EXPECT_EQ(term_row(9, 10), numbered(10));
    EXPECT_EQ(term_row(4, 9), numbered(4));
}

TEST_F(ConsoleTest, ScrollDownTheTextArea)
{
    fill_rows();
    scrol_dwn(2);
    EXPECT_EQ(Hook_calls[0], 1);
    EXPECT_EQ(img_row(1), std::string(8, ' '));
    EXPECT_EQ(img_row(2), std::string(8, ' '));
    EXPECT_EQ(img_row(3), numbered(1));
    EXPECT_EQ(img_row(23), numbered(21));
    EXPECT_EQ(term_row(3, 9), numbered(1));
    EXPECT_EQ(term_rev(3, 8), ".......#");
}

TEST_F(ConsoleTest, RedisplayRepaintsFromTheImage)
{
    fill_rows();
    term_clear_screen();  // the terminal lost its contents
    redisp_scr(1);
    EXPECT_EQ(Hook_calls[1], 1);
    EXPECT_EQ(term_row(1, 9), numbered(1));
    EXPECT_EQ(term_rev(4, 8), ".......#");
    // The redraw sends the whole screen again.
    std::size_t before = dev->output().size();
    term_flush();
    EXPECT_NE(dev->output().find("\x1b[2J", before), std::string::npos);
}

// ---- Keys ----

TEST_F(ConsoleTest, KeysBecomeFunctionCodes)
{
    std::vector<std::string> script = {
        term_key_seq(0x70), "\x1b[A", "\x1bOB", "\x1b[5~", "\x1b[6~", "\x1b[1~", "\x1b[4~", "\x1b[2~",
        "\x1b[3~", "\x1b[Z", std::string(1, '\0'), "\x03", "\x7f", "\x08", "\x06", "a", "\x1b", "\x1b[24~",
        "\x13", "\x0f"};
    start(script);
    std::vector<int> want = {COMMAND, CSR_UP, CSR_DOWN, NEXT_PAGE, PREV_PAGE, CSR_TOP, CSR_BOTOM, INSERT,
                             REMOVE, BAKTAB, INS_SP, COPY, BS, BS, FWD_WORD, 'a', 27, SCROLL_DWN,
                             SPACE, JOIN};
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(getchr(0), want[i]) << "key " << i;
}

TEST_F(ConsoleTest, TabAndEnterFollowTheRawFlagAndInsertMode)
{
    start({"\t", "\r", "\t", "\r", "\t", "\n"});
    EXPECT_EQ(getchr(0), TAB);
    EXPECT_EQ(getchr(0), CR);
    EXPECT_EQ(getchr(1), 9);
    EXPECT_EQ(getchr(1), 10);
    Ins_mode = 2;
    EXPECT_EQ(getchr(0), 9);
    EXPECT_EQ(getchr(0), 10);
}

TEST_F(ConsoleTest, CharactersArriveWhole)
{
    start({"\x88\x9f", "\xb1", "x"}, 0);
    EXPECT_EQ(getchr(0), 0x889F);
    EXPECT_EQ(getchr(0), 0xB1);
    EXPECT_EQ(getchr(0), 'x');
    start({"\xef\xbd\xb1", "\xf0\x9f\x98\x80", "y"}, 1);
    EXPECT_EQ(getchr(0), 0xB1);
    std::size_t before = dev->output().size();
    EXPECT_EQ(getchr(0), 'y');  // an emoji has no Shift-JIS form: the bell rings
    EXPECT_NE(dev->output().find('\a', before), std::string::npos);
}

TEST_F(ConsoleTest, UnboundExtendedKeyDoesNotDisturbTheNextKey)
{
    start({"\x1b[24~", "b", "\x1b[23~", "\x1b[1;5D"});
    Intbl[10].keyname = "";  // SCROLL_UP loses F11
    Intbl[11].keyname = "";  // SCROLL_DWN loses F12
    Intbl[10].keylen = Intbl[11].keylen = 0;
    EXPECT_EQ(getchr(0), 'b');
    EXPECT_EQ(getchr(0), CSR_LEFT);
}

TEST_F(ConsoleTest, TwoByteSequencesAndTheirStrayBytes)
{
    // NEXT_ERR bound to a two-byte sequence of control bytes.
    Intbl[24].key = {0x05, 0x19};
    Intbl[24].keylen = 2;
    start({"\x05\x19", "\x05z", "\x05\x06", "\x05\x1b[A"});
    Intbl[24].key = {0x05, 0x19};
    Intbl[24].keylen = 2;
    EXPECT_EQ(getchr(0), NEXT_ERR);
    EXPECT_EQ(getchr(0), 'z');        // the second byte is a key of its own
    EXPECT_EQ(getchr(0), FWD_WORD);   // and is looked up again
    EXPECT_EQ(getchr(0), CSR_UP);     // an extended key after the first byte
}

TEST_F(ConsoleTest, EveryKeyNameCanBeTypedAndReadsBack)
{
    // Each key of the name table, typed as a terminal sends it, decodes to the
    // function bound to it (with every key bound to the first function).
    std::vector<std::string> script;
    for (const Key_name &k : Keytbl2)
        script.push_back(term_keys(k.name));
    start(script);
    for (int i = 0; i < INTBL_SIZE; ++i) {
        Intbl[i].keyname = "";
        Intbl[i].keylen = 0;
    }
    for (std::size_t i = 0; i < Keytbl2.size(); ++i) {
        const Key_name &k = Keytbl2[i];
        Intbl[0].key = {};
        std::copy(k.key.begin(), k.key.begin() + k.len, Intbl[0].key.begin());
        Intbl[0].keylen = k.len;
        int raw = 1;  // TAB and CR: the bytes themselves
        int want = k.len == 1 && (k.key[0] == 9 || k.key[0] == 10) ? k.key[0] : CSR_UP;
        if (std::string(k.name) == "BACKTAB")
            want = CSR_UP;
        EXPECT_EQ(getchr(raw), want) << k.name;
    }
    EXPECT_EQ(term_keys("home"), "");
}

TEST_F(ConsoleTest, BacktabAndTabStayApart)
{
    EXPECT_STREQ(getKeyDataName("BAKTAB"), "BACKTAB");
    EXPECT_STREQ(getKeyDataName("CSR_TOP_L"), nullptr);
    EXPECT_STREQ(getKeyDataName("COMMAND"), "F1");
    EXPECT_STREQ(getKeyDataName("command"), nullptr);
    const Key_name *tab = find_keyname("TAB");
    const Key_name *backtab = find_keyname("BACKTAB");
    ASSERT_TRUE(tab && backtab);
    EXPECT_NE(tab->len, backtab->len);
}

TEST_F(ConsoleTest, DefaultBindingsResolveFromKeyNames)
{
    // Every default key name exists, and Ctrl-h and BS are one byte.
    for (const Key_func &f : Intbl) {
        if (f.keyname[0] == '\0') {
            EXPECT_EQ(f.keylen, 0u) << f.name;
            continue;
        }
        const Key_name *k = find_keyname(f.keyname);
        ASSERT_NE(k, nullptr) << f.keyname;
        EXPECT_EQ(f.keylen, k->len) << f.name;
        EXPECT_EQ(std::vector<unsigned char>(f.key.begin(), f.key.begin() + f.keylen),
                  std::vector<unsigned char>(k->key.begin(), k->key.begin() + k->len))
            << f.name;
    }
    EXPECT_EQ(find_keyname("Ctrl-h")->key[0], find_keyname("BS")->key[0]);
    EXPECT_EQ(find_keyname("Ctrl-i"), nullptr);
    EXPECT_EQ(find_keyname("home"), nullptr);
}

TEST_F(ConsoleTest, OneWritePerKeyRead)
{
    start({"a", "b", "c"});
    int w = dev->writes();
    display(0, 0, "first");
    clrline(1);
    display(0, 1, "more");
    EXPECT_EQ(getchr(0), 'a');
    EXPECT_EQ(dev->writes(), w + 1);
    scrol_up(1);
    display(0, 22, "bottom");
    bell();
    EXPECT_EQ(getchr(0), 'b');
    EXPECT_EQ(dev->writes(), w + 2);
    EXPECT_EQ(getchr(0), 'c');  // nothing changed: nothing written
    EXPECT_EQ(dev->writes(), w + 2);
}

TEST_F(ConsoleTest, BellFollowsTheSetting)
{
    EXPECT_EQ(bell(), 1);
    Bell = 0;
    EXPECT_EQ(bell(), 0);
    term_flush();
    EXPECT_EQ(std::count(dev->output().begin(), dev->output().end(), '\a'), 1);
}

}  // namespace

// EUC and JIS line conversions: the two EUC tables, round trips of sample lines made
// by another implementation, every JIS X 0208 character both ways, escape sequences,
// and each way a conversion can fail.
#include "codes/eucjis.h"

#include "codes/eucjis_samples.h"
#include "codes/sjis.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

const std::string ESC_KANJI = "\x1B$B";
const std::string ESC_KANA = "\x1B(I";
const std::string ESC_ASCII = "\x1B(B";

// Bytes of a code, most significant first, leading zero bytes left out.
std::string bytes(std::uint32_t code)
{
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8)
        if ((code >> shift) != 0 || shift == 0)
            s += char((code >> shift) & 0xFF);
    return s;
}

// Shift-JIS code of JIS X 0208 row and cell (1-94), counted out byte by byte.
std::uint32_t sjis_of(int row, int cell)
{
    unsigned lead = 0x81 + (row - 1) / 2;
    if (lead >= 0xA0)
        lead += 0x40;
    unsigned trail;
    if (row % 2 == 1)
        trail = 0x40 + (cell - 1) + (cell >= 64 ? 1 : 0);   // 0x7F is no trail byte
    else
        trail = 0x9F + (cell - 1);
    return lead << 8 | trail;
}

// The rows of JIS X 0208 that hold characters.
std::vector<int> kanji_rows()
{
    std::vector<int> rows;
    for (int r = 1; r <= 94; r++)
        if (r <= 8 || r == 13 || (r >= 16 && r <= 84) || (r >= 89 && r <= 92))
            rows.push_back(r);
    return rows;
}

struct Conv {
    int rc;
    std::string out;
};

Conv from_euc(std::string_view s) { Conv c; c.rc = euctosj(s, c.out); return c; }
Conv to_euc(std::string_view s) { Conv c; c.rc = sjtoeuc(s, c.out); return c; }
Conv from_jis(std::string_view s) { Conv c; c.rc = jistosj(s, c.out); return c; }
Conv to_jis(std::string_view s) { Conv c; c.rc = sjtojis(s, c.out); return c; }

} // namespace

TEST(EucTables, RunsAreSortedAndEndWithTheLastCode)
{
    ASSERT_EQ(euc2sj.size(), 126u);
    EXPECT_EQ(euc2sj.back().euc, 0);
    EXPECT_EQ(euc2sj.back().sjis, 0);
    for (std::size_t i = 1; i + 1 < euc2sj.size(); i++) {
        EXPECT_LT(euc2sj[i - 1].euc, euc2sj[i].euc) << i;
        EXPECT_LT(euc2sj[i - 1].sjis, euc2sj[i].sjis) << i;
    }
    EXPECT_EQ(euc2sj[0].euc, 0x8EA1);
    EXPECT_EQ(euc2sj[0].sjis, 0xA1);
    EXPECT_EQ(euc2sj[124].euc, 0xFCFE);
    EXPECT_EQ(euc2sj[124].sjis, 0xEEFC);
}

TEST(EucTables, IbmExtensionCodes)
{
    ASSERT_EQ(euc2sj_3.size(), 389u);
    EXPECT_EQ(euc2sj_3.back().euc, 0u);
    EXPECT_EQ(euc2sj_3.back().sjis, 0u);

    // Every valid Shift-JIS code 0xFA40-0xFC4B once, in order.
    std::uint32_t expect = 0xFA40;
    std::set<std::uint32_t> eucs;
    std::vector<std::uint32_t> spare;
    int two_byte = 0;
    for (std::size_t i = 0; i + 1 < euc2sj_3.size(); i++) {
        const Euc3Pair &p = euc2sj_3[i];
        while (!is_trail_byte(expect & 0xFF))
            expect++;
        ASSERT_EQ(p.sjis, expect) << i;
        expect++;
        EXPECT_TRUE(eucs.insert(p.euc).second) << std::hex << p.euc;
        if (p.euc < 0x10000) {
            two_byte++;
            continue;
        }
        EXPECT_EQ(p.euc >> 16, 0x8Fu);
        unsigned b1 = (p.euc >> 8) & 0xFF, b2 = p.euc & 0xFF;
        EXPECT_TRUE(b1 >= 0xA1 && b1 <= 0xFE && b2 >= 0xA1 && b2 <= 0xFE) << std::hex << p.euc;
        if (p.euc >= 0x8FF3F3)
            spare.push_back(p.euc);
    }
    EXPECT_EQ(expect - 1, 0xFC4Bu);
    EXPECT_EQ(two_byte, 2);
    // The characters outside JIS X 0208 and 0212 take 0x8FF3F3 onwards, in order.
    ASSERT_EQ(spare.size(), 106u);
    EXPECT_EQ(spare.front(), 0x8FF3F3u);
    EXPECT_EQ(spare[11], 0x8FF3FEu);
    EXPECT_EQ(spare[12], 0x8FF4A1u);
    EXPECT_EQ(spare.back(), 0x8FF4FEu);
    for (std::size_t i = 1; i < spare.size(); i++) {
        if (i != 12) {
            EXPECT_EQ(spare[i], spare[i - 1] + 1);
        }
    }
}

TEST(EucJisConv, SamplesBothWays)
{
    for (const EucJisSample &s : eucjis_samples) {
        SCOPED_TRACE(s.what);
        Conv c = to_euc(s.sjis);
        EXPECT_EQ(c.rc, 0);
        EXPECT_EQ(c.out, s.euc);
        c = from_euc(s.euc);
        EXPECT_EQ(c.rc, 0);
        EXPECT_EQ(c.out, s.sjis);
        c = to_jis(s.sjis);
        EXPECT_EQ(c.rc, 0);
        EXPECT_EQ(c.out, s.jis);
        c = from_jis(s.jis);
        EXPECT_EQ(c.rc, 0);
        EXPECT_EQ(c.out, s.sjis);
        // With its line feed, which stays last, after the return to ASCII.
        c = to_jis(std::string(s.sjis) + "\n");
        EXPECT_EQ(c.rc, 0);
        EXPECT_EQ(c.out, std::string(s.jis) + "\n");
    }
}

TEST(EucJisConv, EveryJisX0208CharacterBothWays)
{
    for (int row : kanji_rows()) {
        for (int cell = 1; cell <= 94; cell++) {
            SCOPED_TRACE(testing::Message() << "row " << row << " cell " << cell);
            std::string sj = bytes(sjis_of(row, cell));
            std::string euc = {char(row + 0xA0), char(cell + 0xA0)};
            std::string jis = {char(row + 0x20), char(cell + 0x20)};
            Conv c = to_euc(sj);
            ASSERT_EQ(c.rc, 0);
            ASSERT_EQ(c.out, euc);
            c = from_euc(euc);
            ASSERT_EQ(c.rc, 0);
            ASSERT_EQ(c.out, sj);
            c = to_jis(sj);
            ASSERT_EQ(c.out, ESC_KANJI + jis + ESC_ASCII);
            c = from_jis(ESC_KANJI + jis);
            ASSERT_EQ(c.rc, 0);
            ASSERT_EQ(c.out, sj);

            std::array<unsigned char, 2> b = {(unsigned char)sj[0], (unsigned char)sj[1]};
            sj2jis(b);
            ASSERT_EQ(b[0], row + 0x20);
            ASSERT_EQ(b[1], cell + 0x20);
        }
    }
}

TEST(EucJisConv, EveryHalfWidthKatakanaBothWays)
{
    for (int k = 0xA1; k <= 0xDF; k++) {
        std::string sj(1, char(k));
        std::string euc = {'\x8E', char(k)};
        std::string jis = ESC_KANA + char(k - 0x80) + ESC_ASCII;
        EXPECT_EQ(to_euc(sj).out, euc) << k;
        EXPECT_EQ(from_euc(euc).out, sj) << k;
        EXPECT_EQ(to_jis(sj).out, jis) << k;
        EXPECT_EQ(from_jis(jis).out, sj) << k;
    }
}

TEST(EucJisConv, IbmExtensionCodesBothWays)
{
    struct Case {
        std::uint32_t sjis, euc, back;     // back: the Shift-JIS code the EUC code reads as
    } cases[] = {
        {0xFA40, 0x8FF3F3, 0xFA40},        // small roman numeral one, outside JIS X 0212
        {0xFA55, 0x8FA2C3, 0xFA55},        // broken bar, in JIS X 0212
        {0xFA54, 0xA2CC, 0x81CA},          // not sign, in JIS X 0208
        {0xFA5B, 0xA2E8, 0x81E6},          // because, in JIS X 0208
        {0xFC4B, 0x8FF4FE, 0xFC4B},        // the last code
    };
    for (const Case &k : cases) {
        Conv c = to_euc(bytes(k.sjis));
        EXPECT_EQ(c.rc, 0) << std::hex << k.sjis;
        EXPECT_EQ(c.out, bytes(k.euc)) << std::hex << k.sjis;
        c = from_euc(bytes(k.euc));
        EXPECT_EQ(c.rc, 0) << std::hex << k.euc;
        EXPECT_EQ(c.out, bytes(k.back)) << std::hex << k.euc;
    }
    for (std::size_t i = 0; i + 1 < euc2sj_3.size(); i++) {
        const Euc3Pair &p = euc2sj_3[i];
        if (p.euc < 0x10000)
            continue;
        std::string line = "x" + bytes(p.sjis) + "y";
        Conv c = to_euc(line);
        ASSERT_EQ(c.rc, 0) << std::hex << p.sjis;
        ASSERT_EQ(c.out, "x" + bytes(p.euc) + "y");
        c = from_euc(c.out);
        ASSERT_EQ(c.rc, 0) << std::hex << p.euc;
        ASSERT_EQ(c.out, line);
    }
}

// Whatever valid Shift-JIS code is written as EUC reads back as itself; the rest fail.
TEST(EucJisConv, NoShiftJisCodeIsWrittenWrongly)
{
    int written = 0;
    for (unsigned lead = 0x80; lead <= 0xFF; lead++) {
        if (is_kana_byte(lead))
            continue;
        for (unsigned trail = 0; trail <= 0xFF; trail++) {
            std::string sj = {char(lead), char(trail)};
            Conv c = to_euc(sj);
            if (c.rc != 0) {
                EXPECT_EQ(c.rc, -1);
                EXPECT_EQ(c.out, "");
                continue;
            }
            written++;
            Conv back = from_euc(c.out);
            ASSERT_EQ(back.rc, 0) << std::hex << lead << trail;
            if ((lead << 8 | trail) != 0xFA54 && (lead << 8 | trail) != 0xFA5B) {
                ASSERT_EQ(back.out, sj) << std::hex << lead << " " << trail;
            }
        }
    }
    EXPECT_EQ(written, 94 * 94 + 388);    // all of plane 1 and the IBM extension codes
}

// The JIS X 0213 plane-1 rows that the runs leave out, as EUC-JIS-2004 files use
// them: every cell reads as Python's shift_jis_2004 code of the character that
// euc_jis_2004 reads there, and is written back as the same bytes, also the cells
// that hold no character.
TEST(EucJisConv, PlaneOneRowsOutsideTheRunsBothWays)
{
    std::set<unsigned> rows;
    for (const Euc2004Cell &k : euc2004_cells) {
        SCOPED_TRACE(testing::Message() << std::hex << k.euc);
        rows.insert(k.euc >> 8);
        std::string euc = bytes(k.euc);
        Conv c = from_euc("a" + euc + "\xB0\xA1");        // between ASCII and a listed kanji
        ASSERT_EQ(c.rc, 0);
        ASSERT_EQ(c.out.size(), 5u);
        if (k.sjis != 0) {
            ASSERT_EQ(c.out, "a" + bytes(k.sjis) + "\x88\x9F");
        }
        c = to_euc(c.out);
        ASSERT_EQ(c.rc, 0);
        ASSERT_EQ(c.out, "a" + euc + "\xB0\xA1");
    }
    EXPECT_EQ(rows, (std::set<unsigned>{0xA9, 0xAA, 0xAB, 0xAC, 0xAE, 0xAF, 0xF5, 0xF6, 0xF7, 0xF8, 0xFD, 0xFE}));
    EXPECT_EQ(std::size(euc2004_cells), 12 * 94u);
    // The codes the walk through the runs used to turn into others.
    EXPECT_EQ(from_euc("\xAC\xA1").out, "\x86\x9F");   // not 0xB0A1's kanji
    EXPECT_EQ(from_euc("\xF8\xA1").out, "\xEC\x9F");
    EXPECT_EQ(to_euc("\x87\x9F").out, "\xAE\xA1");     // row 14, which had no EUC form
}

// A code is read only when it is written back as itself: every two-byte and
// three-byte EUC code either reads as a Shift-JIS code that writes as the same
// bytes, or is refused with nothing converted.
TEST(EucJisConv, EveryCodeReadIsWrittenBackAsItself)
{
    int read = 0;
    auto check = [&read](const std::string &code) {
        Conv c = from_euc(code + "z");
        if (c.rc != 0) {
            ASSERT_EQ(c.rc, -1);
            ASSERT_EQ(c.out, "");
            return;
        }
        read++;
        ASSERT_EQ(c.out.back(), 'z');
        ASSERT_EQ(to_euc(c.out).out, code + "z");
    };
    for (unsigned c1 = 0x80; c1 <= 0xFF; c1++) {
        for (unsigned c2 = 0; c2 <= 0xFF; c2++) {
            SCOPED_TRACE(testing::Message() << std::hex << c1 << " " << c2);
            if (c1 != 0x8F)
                check(std::string{char(c1), char(c2)});
            else
                for (unsigned c3 = 0xA1; c3 <= 0xFE; c3++)
                    check(std::string{char(c1), char(c2), char(c3)});
        }
    }
    // All of plane 1, the half-width katakana and the IBM extension codes of three bytes.
    EXPECT_EQ(read, 94 * 94 + 63 + 386);
}

TEST(EucJisConv, EveryJisCodeReadIsWrittenBackAsItself)
{
    int pairs = 0, kana = 0;
    for (unsigned j1 = 0; j1 <= 0xFF; j1++) {
        for (unsigned j2 = 0; j2 <= 0xFF; j2++) {
            if (j1 == 0x0E || j1 == 0x1B)
                continue;  // the SO pair and an escape are no codes of their own
            SCOPED_TRACE(testing::Message() << std::hex << j1 << " " << j2);
            std::string jis = ESC_KANJI + std::string{char(j1), char(j2)} + ESC_ASCII;
            Conv c = from_jis(jis);
            if (c.rc != 0)
                continue;
            pairs++;
            ASSERT_EQ(to_jis(c.out).out, jis);
        }
        std::string jis = ESC_KANA + std::string{char(j1)} + ESC_ASCII;
        Conv c = from_jis(jis);
        if (c.rc == 0 && j1 != 0x1B) {
            kana++;
            EXPECT_EQ(to_jis(c.out).out, jis) << std::hex << j1;
        }
    }
    // JIS X 0208's 94 x 94 codes, and the 26 rows after them that the user-defined
    // and IBM extension codes 0xF040-0xFCFC are written as.
    EXPECT_EQ(pairs, 94 * 94 + 26 * 94);
    EXPECT_EQ(kana, 63);
    // Those rows read back too.
    for (std::string sj : {"\xF0\x40", "\xFB\xFC", "\xFC\x4B", "\xFC\xFC"}) {
        Conv c = from_jis(to_jis(sj).out);
        EXPECT_EQ(c.rc, 0);
        EXPECT_EQ(c.out, sj);
    }
}

TEST(EucJisConv, ShiftJisToJisModes)
{
    struct Case {
        const char *what;
        std::string sj, jis;
    } cases[] = {
        {"ASCII only is copied", "abc 123", "abc 123"},
        {"ASCII, kanji, kana", "a\x82\xA0\xB1", "a" + ESC_KANJI + "$\"" + ESC_KANA + "1" + ESC_ASCII},
        {"one escape for a run", "\x82\xA0\x82\xA2", ESC_KANJI + "$\"$$" + ESC_ASCII},
        {"kana to kanji directly", "\xB1\x82\xA0", ESC_KANA + "1" + ESC_KANJI + "$\"" + ESC_ASCII},
        {"lead byte without trail is copied", "\x82 a", "\x82 a"},
        {"lead byte at the end is copied", "\x82\xA0\x82", ESC_KANJI + "$\"" + ESC_ASCII + "\x82"},
        {"trail byte 0x7F is no trail", "\x82\x7F", "\x82\x7F"},
        {"line feed after the return to ASCII", "\xB1\n", ESC_KANA + "1" + ESC_ASCII + "\n"},
        {"line feed alone", "\n", "\n"},
        {"an ESC that starts no JIS sequence is copied", "\x1B[m\x1B(\x1B", "\x1B[m\x1B(\x1B"},
    };
    for (const Case &k : cases) {
        Conv c = to_jis(k.sj);
        EXPECT_EQ(c.rc, 0) << k.what;
        EXPECT_EQ(c.out, k.jis) << k.what;
    }
}

TEST(EucJisConv, JisEscapeSequences)
{
    struct Case {
        const char *what;
        std::string jis, sj;
    } cases[] = {
        {"escape at the start and the end", ESC_KANJI + "$\"" + ESC_ASCII, "\x82\xA0"},
        {"ends in two-byte mode", "a" + ESC_KANJI + "$\"", "a\x82\xA0"},
        {"ends in katakana mode", ESC_KANA + "12", "\xB1\xB2"},
        {"escapes between runs", "x" + ESC_KANJI + "4A" + ESC_KANA + "1" + ESC_ASCII + "y", "x\x8A\xBF\xB1y"},
        {"repeated escape", ESC_KANJI + ESC_KANJI + "$\"" + ESC_ASCII + ESC_ASCII, "\x82\xA0"},
        {"escape sequence alone", ESC_ASCII, ""},
        {"unknown escape is data", "a\x1B(Zb", "a\x1B(Zb"},
        {"escape at the line end is data", "a\x1B", "a\x1B"},
        {"cut escape is data", "a\x1B$", "a\x1B$"},
        {"unknown escape in two-byte mode", ESC_KANJI + "\x1B(Z", "\x1B" + bytes(sjis_of(8, 58))},
        {"SO pair in two-byte mode", ESC_KANJI + "\x0E\xB1", "\xB1 "},
    };
    for (const Case &k : cases) {
        Conv c = from_jis(k.jis);
        EXPECT_EQ(c.rc, 0) << k.what;
        EXPECT_EQ(c.out, k.sj) << k.what;
    }
    // Each line starts in ASCII mode, whatever the line before ended in.
    EXPECT_EQ(from_jis(ESC_KANJI + "$\"").out, "\x82\xA0");
    EXPECT_EQ(from_jis("$\"").out, "$\"");
    EXPECT_EQ(from_jis(ESC_KANA + "1").out, "\xB1");
    EXPECT_EQ(from_jis("1").out, "1");
}

TEST(EucJisConv, Failures)
{
    struct Case {
        const char *what;
        Conv (*conv)(std::string_view);
        std::string in, done;               // done: what is converted before the failure
    } cases[] = {
        {"EUC three-byte code not in the table", from_euc, "a\x8F\xA2\xAF" "b", "a"},
        {"EUC three-byte code cut by the end", from_euc, "a\x8F\xA2", "a"},
        {"EUC 0x8F at the end", from_euc, "\xA4\xA2\x8F", "\x82\xA0"},
        {"EUC two-byte code cut by the end", from_euc, "ab\xA4", "ab"},
        {"EUC SS2 at the end", from_euc, "\x8E", ""},
        {"user-defined area", to_euc, "a\xF0\x40", "a"},
        {"last user-defined code", to_euc, "\xF9\xFC", ""},
        {"past the IBM extension codes", to_euc, "\x82\xA0\xFC\x4C", "\xA4\xA2"},
        {"lead byte 0xFD", to_euc, "\xFD\x40", ""},
        {"lead byte at the end", to_euc, "ab\x81", "ab"},
        {"lone byte 0x80", to_euc, "\x80", ""},
        {"lone byte 0xA0", to_euc, "x\xA0", "x"},
        {"trail byte 0x7F", to_euc, "\x81\x7F", ""},
        {"trail byte 0xFD", to_euc, "\x81\xFD", ""},
        {"plane 2 of Shift_JIS-2004", to_euc, "\xB1\xF0\x9F", "\x8E\xB1"},
        {"EUC code below the katakana", from_euc, "a\x81\x40", "a"},
        {"EUC SS2 beyond the katakana", from_euc, "\xB0\xA1\x8E\xE0", "\x88\x9F"},
        {"EUC second byte below 0xA1", from_euc, "\xA4\x41", ""},
        {"EUC first byte 0xFF", from_euc, "\xFF\xA1", ""},
        {"EUC-JIS-2004 plane 2", from_euc, "\x8F\xA1\xA1", ""},
        {"JIS ESC $ @", from_jis, "a\x1B$@$\"", "a"},
        {"JIS ESC $ D", from_jis, "\x1B$D", ""},
        {"JIS ESC ( J", from_jis, ESC_KANJI + "$\"\x1B(Jb", "\x82\xA0"},
        {"JIS pair cut by the end", from_jis, ESC_KANJI + "$\"$", "\x82\xA0"},
        {"JIS pair cut by an escape", from_jis, ESC_KANJI + "$" + ESC_ASCII + "b", ""},
        // Found by fuzzing: pairs and katakana outside the JIS codes read as other bytes
        // (0x25 0xE7 as 0x83 0x07), which were written back differently and then refused.
        {"JIS pair with a second byte above 0x7E", from_jis, ESC_KANJI + "$\"%\xE7", "\x82\xA0"},
        {"JIS pair with a first byte 0x99", from_jis, ESC_KANJI + "\x99!", ""},
        {"JIS pair with a blank", from_jis, "a" + ESC_KANJI + " $", "a"},
        {"JIS pair with a control byte", from_jis, ESC_KANJI + "$\t", ""},
        {"JIS katakana 0x60", from_jis, ESC_KANA + "1`", "\xB1"},
        {"JIS katakana byte above 0x7F", from_jis, ESC_KANA + "\xB1", ""},
        {"JIS katakana blank", from_jis, ESC_KANA + " ", ""},
        // Found by fuzzing: an ESC in the text that starts a JIS escape sequence was
        // written as that sequence, so the file read back without it (ESC ( B c as c).
        {"ESC ( B in the text", to_jis, "a\x1B(Bc", "a"},
        {"ESC $ B in the text", to_jis, "\x1B$B", ""},
        {"ESC ( I after an ESC of data", to_jis, "x\x1B\x1B(I", "x\x1B"},
        {"ESC ( J in the text", to_jis, "\x1B(J", ""},
    };
    for (const Case &k : cases) {
        Conv c = k.conv(k.in);
        EXPECT_EQ(c.rc, -1) << k.what;
        EXPECT_EQ(c.out, k.done) << k.what;
    }
}

// Key decoding from the raw bytes that terminals send.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/keyseq.h"

namespace {

// Decodes a whole burst as the reader does: bytes that may still be followed wait,
// then the burst is taken as complete. Returns the keys as "kind:value" strings.
std::vector<std::string> keys_of(std::string in, bool utf8 = true)
{
    std::vector<std::string> out;
    while (!in.empty()) {
        KeyDecode d = decode_term_key(in, true, utf8);
        if (d.used == 0)
            d = decode_term_key(in, false, utf8);
        EXPECT_GT(d.used, 0);
        if (d.used <= 0)
            break;
        in.erase(0, static_cast<std::size_t>(d.used));
        if (d.kind != KEY_NONE)
            out.push_back(std::to_string(d.kind) + ":" + std::to_string(d.value));
    }
    return out;
}

std::string vk(unsigned v) { return std::to_string(KEY_VK) + ":" + std::to_string(v); }
std::string byte(unsigned v) { return std::to_string(KEY_BYTE) + ":" + std::to_string(v); }

struct SeqCase {
    const char *bytes;
    unsigned vk;
};

// Every named key in the forms of xterm, VT220, the Linux console, rxvt, tmux and screen.
const SeqCase Named_keys[] = {
    {"\x1b[A", 0x26}, {"\x1bOA", 0x26}, {"\x1b[1;5A", 0x26}, {"\x1b[1;2A", 0x26},
    {"\x1b[B", 0x28}, {"\x1bOB", 0x28}, {"\x1b[1;3B", 0x28},
    {"\x1b[C", 0x27}, {"\x1bOC", 0x27}, {"\x1b[1;6C", 0x27},
    {"\x1b[D", 0x25}, {"\x1bOD", 0x25}, {"\x1b[1;2D", 0x25},
    {"\x1b[H", 0x24}, {"\x1bOH", 0x24}, {"\x1b[1~", 0x24}, {"\x1b[7~", 0x24}, {"\x1b[1;5H", 0x24},
    {"\x1b[F", 0x23}, {"\x1bOF", 0x23}, {"\x1b[4~", 0x23}, {"\x1b[8~", 0x23}, {"\x1b[1;2F", 0x23},
    {"\x1b[2~", 0x2D}, {"\x1b[3~", 0x2E}, {"\x1b[5~", 0x21}, {"\x1b[6~", 0x22},
    {"\x1b[3;5~", 0x2E}, {"\x1b[5;2~", 0x21}, {"\x1b[3$", 0x2E}, {"\x1b[6^", 0x22},
    {"\x1bOP", 0x70}, {"\x1bOQ", 0x71}, {"\x1bOR", 0x72}, {"\x1bOS", 0x73},
    {"\x1b[11~", 0x70}, {"\x1b[12~", 0x71}, {"\x1b[13~", 0x72}, {"\x1b[14~", 0x73},
    {"\x1b[[A", 0x70}, {"\x1b[[B", 0x71}, {"\x1b[[C", 0x72}, {"\x1b[[D", 0x73}, {"\x1b[[E", 0x74},
    {"\x1b[1;2P", 0x70}, {"\x1b[1;5Q", 0x71}, {"\x1b[1;3R", 0x72}, {"\x1b[1;2S", 0x73},
    {"\x1b[15~", 0x74}, {"\x1b[17~", 0x75}, {"\x1b[18~", 0x76}, {"\x1b[19~", 0x77},
    {"\x1b[20~", 0x78}, {"\x1b[21~", 0x79}, {"\x1b[23~", 0x7A}, {"\x1b[24~", 0x7B},
    {"\x1b[15;2~", 0x74}, {"\x1b[24;5~", 0x7B}, {"\x1b[11^", 0x70},
    {"\x1b[Z", VK_BACKTAB},
};

TEST(KeySeq, EveryNamedKeyInEveryForm)
{
    for (const SeqCase &c : Named_keys) {
        for (bool utf8 : {true, false}) {
            std::vector<std::string> k = keys_of(c.bytes, utf8);
            ASSERT_EQ(k.size(), 1u) << "sequence " << c.bytes + 1;
            EXPECT_EQ(k[0], vk(c.vk)) << "sequence " << c.bytes + 1;
        }
    }
}

TEST(KeySeq, SequenceIsOneKeyEvenFollowedByMore)
{
    // Keys typed fast arrive in one read; each sequence ends at its final byte.
    EXPECT_EQ(keys_of("\x1b[Ax\x1bOP\x1b[3~"), (std::vector<std::string>{vk(0x26), byte('x'), vk(0x70), vk(0x2E)}));
}

TEST(KeySeq, TermKeySeqRoundTrips)
{
    for (unsigned v : {0x26u, 0x28u, 0x27u, 0x25u, 0x24u, 0x23u, 0x2Du, 0x2Eu, 0x21u, 0x22u, 0x70u, 0x74u, 0x7Bu,
                       static_cast<unsigned>(VK_BACKTAB)}) {
        std::string s = term_key_seq(static_cast<int>(v));
        ASSERT_FALSE(s.empty());
        EXPECT_EQ(keys_of(s), std::vector<std::string>{vk(v)});
    }
    EXPECT_EQ(term_key_seq(0x41), "");
}

TEST(KeySeq, PlainBytes)
{
    EXPECT_EQ(keys_of(std::string(1, '\0')), std::vector<std::string>{vk(VK_CTRL_SPACE)});
    EXPECT_EQ(keys_of("\x7f"), std::vector<std::string>{byte(8)});  // Backspace as DEL
    EXPECT_EQ(keys_of("\x08"), std::vector<std::string>{byte(8)});  // Backspace as BS
    EXPECT_EQ(keys_of("\r"), std::vector<std::string>{byte(13)});   // Enter; the key decoder makes it LF
    EXPECT_EQ(keys_of("\x03\x13\x11\x1a\x16"),
              (std::vector<std::string>{byte(3), byte(0x13), byte(0x11), byte(0x1a), byte(0x16)}));
    EXPECT_EQ(keys_of("\t a~"), (std::vector<std::string>{byte(9), byte(' '), byte('a'), byte('~')}));
}

TEST(KeySeq, EscapeAloneWaitsBrieflyThenIsEscape)
{
    KeyDecode d = decode_term_key("\x1b", true, true);
    EXPECT_EQ(d.used, 0);
    EXPECT_EQ(d.wait, WAIT_SHORT);
    d = decode_term_key("\x1b", false, true);
    EXPECT_EQ(d.used, 1);
    EXPECT_EQ(d.kind, KEY_BYTE);
    EXPECT_EQ(d.value, 27u);
    // The start of a sequence also waits only briefly.
    for (const char *part : {"\x1b[", "\x1bO", "\x1b[1;", "\x1b[2", "\x1b[["}) {
        d = decode_term_key(part, true, true);
        EXPECT_EQ(d.used, 0) << part + 1;
        EXPECT_EQ(d.wait, WAIT_SHORT) << part + 1;
    }
}

TEST(KeySeq, EscapeThenKeyIsTwoKeys)
{
    // Alt-x: Escape, then x.
    EXPECT_EQ(keys_of("\x1bx"), (std::vector<std::string>{byte(27), byte('x')}));
    EXPECT_EQ(keys_of("\x1b\x1b"), (std::vector<std::string>{byte(27), byte(27)}));
    EXPECT_EQ(keys_of("\x1b\x1b[A"), (std::vector<std::string>{byte(27), vk(0x26)}));
}

TEST(KeySeq, UnknownSequencesAreDroppedWhole)
{
    EXPECT_EQ(keys_of("\x1b[99~a"), std::vector<std::string>{byte('a')});
    EXPECT_EQ(keys_of("\x1b[200~b"), std::vector<std::string>{byte('b')});
    EXPECT_EQ(keys_of("\x1bOMc"), std::vector<std::string>{byte('c')});
    EXPECT_EQ(keys_of("\x1b[?1;2cd"), std::vector<std::string>{byte('d')});
    EXPECT_EQ(keys_of("\x1b[1 qe"), std::vector<std::string>{byte('e')});
    EXPECT_EQ(keys_of("\x1b[[Zf"), std::vector<std::string>{byte('f')});
    // A sequence cut off by a control byte: the part before it goes, the byte stays.
    EXPECT_EQ(keys_of("\x1b[12\x03"), std::vector<std::string>{byte(3)});
    // A sequence that never ends within the wait is dropped.
    EXPECT_EQ(keys_of("\x1b[1;5"), std::vector<std::string>{});
    // An endless parameter string does not swallow the input for ever.
    EXPECT_EQ(keys_of("\x1b[" + std::string(100, '1') + "~g").back(), byte('g'));
}

TEST(KeySeq, ShiftJisBytesPassThrough)
{
    // A lead byte waits for its trail without a time limit.
    KeyDecode d = decode_term_key("\x88", true, false);
    EXPECT_EQ(d.used, 0);
    EXPECT_EQ(d.wait, WAIT_LONG);
    EXPECT_EQ(keys_of("\x88\x9f", false), std::vector<std::string>{std::to_string(KEY_PAIR) + ":" + std::to_string(0x889F)});
    EXPECT_EQ(keys_of("\x82\xa0\xe0\x40", false),
              (std::vector<std::string>{std::to_string(KEY_PAIR) + ":" + std::to_string(0x82A0),
                                        std::to_string(KEY_PAIR) + ":" + std::to_string(0xE040)}));
    // Half-width katakana is one byte.
    EXPECT_EQ(keys_of("\xb1\xdf", false), (std::vector<std::string>{byte(0xB1), byte(0xDF)}));
    // A lead byte before a byte that cannot be a trail is dropped; the byte stays.
    EXPECT_EQ(keys_of("\x88\x1b[A", false), std::vector<std::string>{vk(0x26)});
    EXPECT_EQ(keys_of("\x88\t", false), std::vector<std::string>{byte(9)});
    EXPECT_EQ(keys_of("\x88 ", false), std::vector<std::string>{byte(' ')});
    // Bytes that are no characters are dropped.
    EXPECT_EQ(keys_of("\x80\xa0\xfd\xfe\xffz", false), std::vector<std::string>{byte('z')});
}

TEST(KeySeq, Utf8CharactersDecode)
{
    std::string ucs = std::to_string(KEY_UCS) + ":";
    EXPECT_EQ(keys_of("\xe3\x81\x82"), std::vector<std::string>{ucs + std::to_string(0x3042)});     // hiragana a
    EXPECT_EQ(keys_of("\xe6\xbc\xa2"), std::vector<std::string>{ucs + std::to_string(0x6F22)});     // a kanji
    EXPECT_EQ(keys_of("\xef\xbd\xb1"), std::vector<std::string>{ucs + std::to_string(0xFF71)});     // half-width a
    EXPECT_EQ(keys_of("\xce\xb1"), std::vector<std::string>{ucs + std::to_string(0x03B1)});         // alpha
    EXPECT_EQ(keys_of("\xf0\x9f\x98\x80"), std::vector<std::string>{ucs + std::to_string(0x1F600)}); // emoji
    // Incomplete characters wait for their remaining bytes.
    KeyDecode d = decode_term_key("\xe3\x81", true, true);
    EXPECT_EQ(d.used, 0);
    EXPECT_EQ(d.wait, WAIT_LONG);
    // Malformed input is dropped without eating what follows.
    EXPECT_EQ(keys_of("\xe3\x81" "a"), std::vector<std::string>{byte('a')});
    EXPECT_EQ(keys_of("\x80\xbf\xc0\xaf\xf8q"), std::vector<std::string>{byte('q')});
    EXPECT_EQ(keys_of("\xed\xa0\x80r"), std::vector<std::string>{byte('r')});  // a surrogate
    EXPECT_EQ(keys_of("\xe0\x80\xafs"), std::vector<std::string>{byte('s')});  // overlong
}

}  // namespace

// Terminal key decoding: escape sequences of xterm, VT220, the Linux console,
// rxvt, tmux and screen, Shift-JIS and UTF-8 characters, and plain bytes.
#include "host/keyseq.h"

#include <array>
#include <cstdint>

#include "codes/sjis.h"

namespace {

// One accepted sequence, in normalised form: the introducer '[' (CSI) or 'O'
// (SS3), the parameter left after dropping a modifier, and the final byte.
struct KeySeq {
    std::string_view seq;
    std::uint8_t vk;
};

// Sequences first in each key's group are the ones term_key_seq gives.
constexpr std::array<KeySeq, 54> Seqtbl{{
    {"[A", VK_UP}, {"OA", VK_UP}, {"[a", VK_UP}, {"Oa", VK_UP},
    {"[B", VK_DOWN}, {"OB", VK_DOWN}, {"[b", VK_DOWN}, {"Ob", VK_DOWN},
    {"[C", VK_RIGHT}, {"OC", VK_RIGHT}, {"[c", VK_RIGHT}, {"Oc", VK_RIGHT},
    {"[D", VK_LEFT}, {"OD", VK_LEFT}, {"[d", VK_LEFT}, {"Od", VK_LEFT},
    {"[H", VK_HOME}, {"OH", VK_HOME}, {"[1~", VK_HOME}, {"[7~", VK_HOME},
    {"[F", VK_END}, {"OF", VK_END}, {"[4~", VK_END}, {"[8~", VK_END},
    {"[2~", VK_INSERT}, {"[3~", VK_DELETE}, {"[5~", VK_PAGEUP}, {"[6~", VK_PAGEDOWN},
    {"OP", VK_F1}, {"[11~", VK_F1}, {"[[A", VK_F1}, {"[P", VK_F1},
    {"OQ", VK_F2}, {"[12~", VK_F2}, {"[[B", VK_F2}, {"[Q", VK_F2},
    {"OR", VK_F3}, {"[13~", VK_F3}, {"[[C", VK_F3}, {"[R", VK_F3},
    {"OS", VK_F4}, {"[14~", VK_F4}, {"[[D", VK_F4}, {"[S", VK_F4},
    {"[15~", VK_F5}, {"[[E", VK_F5},
    {"[17~", VK_F6}, {"[18~", VK_F7}, {"[19~", VK_F8}, {"[20~", VK_F9}, {"[21~", VK_F10},
    {"[23~", VK_F11}, {"[24~", VK_F12},
    {"[Z", VK_BACKTAB},
}};

// Longest escape sequence looked at; a longer one is dropped.
constexpr std::size_t SEQ_MAX = 32;

KeyDecode done(int used, int kind, unsigned value)
{
    KeyDecode r;
    r.used = used;
    r.kind = kind;
    r.value = value;
    return r;
}

KeyDecode need(int wait)
{
    KeyDecode r;
    r.wait = wait;
    return r;
}

// Drops the modifier of "1;m X" and "n;m ~" and maps rxvt's modified finals to
// '~', so that modified keys match their plain forms.
std::string normalise(char intro, std::string_view param, char final)
{
    std::string p(param);
    std::size_t semi = p.find(';');
    if (semi != std::string::npos)
        p.erase(semi);
    if (intro == 'O')
        p.clear();  // SS3 with a modifier digit (old xterm): same key
    if (final == '$' || final == '^' || final == '@')
        final = '~';
    if (p == "1" && final != '~')
        p.clear();
    std::string s(1, intro);
    s += p;
    s += final;
    return s;
}

// A complete escape sequence of n bytes, normalised to key: its key, or dropped
// when unknown.
KeyDecode lookup(std::string_view key, std::size_t n)
{
    for (const KeySeq &k : Seqtbl)
        if (k.seq == key)
            return done(static_cast<int>(n), KEY_VK, k.vk);
    return done(static_cast<int>(n), KEY_NONE, 0);
}

// ESC at the front of in: a lone Escape, Escape before another key, or a sequence.
KeyDecode decode_escape(std::string_view in, bool more)
{
    if (in.size() == 1)
        return more ? need(WAIT_SHORT) : done(1, KEY_BYTE, KEY_ESC);
    char intro = in[1];
    if (intro != '[' && intro != 'O')
        return done(1, KEY_BYTE, KEY_ESC);  // Alt-x: Escape, then x on its own
    std::size_t i = 2;
    if (intro == '[' && i < in.size() && in[i] == '[') {  // CSI [ X: one more byte
        if (i + 1 < in.size())  // the Linux console's F1-F5
            return lookup(in.substr(1, 3), i + 2);
        return more ? need(WAIT_SHORT) : done(static_cast<int>(in.size()), KEY_NONE, 0);
    }
    std::size_t pstart = i;
    while (i < in.size() && i < SEQ_MAX) {
        auto c = static_cast<unsigned char>(in[i]);
        if (c >= 0x30 && c <= 0x3F) {  // parameter bytes
            ++i;
            continue;
        }
        if (c == '$' || (c >= 0x40 && c <= 0x7E))  // final byte ('$': rxvt shift)
            return lookup(normalise(intro, in.substr(pstart, i - pstart), in[i]), i + 1);
        if (c >= 0x20 && c <= 0x2F) {  // intermediate bytes belong to no key
            ++i;
            continue;
        }
        return done(static_cast<int>(i), KEY_NONE, 0);  // broken off: drop what came
    }
    if (i >= SEQ_MAX)
        return done(static_cast<int>(i), KEY_NONE, 0);
    return more ? need(WAIT_SHORT) : done(static_cast<int>(in.size()), KEY_NONE, 0);
}

// A UTF-8 character at the front of in.
KeyDecode decode_utf8(std::string_view in, bool more)
{
    auto c = static_cast<unsigned char>(in[0]);
    int len = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 0;
    if (c >= 0xF5 || len == 0)
        return done(1, KEY_NONE, 0);  // not a lead byte of UTF-8
    unsigned u = c & (0x7F >> len);
    for (int k = 1; k < len; ++k) {
        if (static_cast<std::size_t>(k) >= in.size())
            return more ? need(WAIT_LONG) : done(k, KEY_NONE, 0);
        auto t = static_cast<unsigned char>(in[k]);
        if ((t & 0xC0) != 0x80)
            return done(k, KEY_NONE, 0);  // cut short: the next byte starts afresh
        u = u << 6 | (t & 0x3F);
    }
    static constexpr std::array<unsigned, 5> least{0, 0, 0x80, 0x800, 0x10000};
    if (u < least.at(len) || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF))
        return done(len, KEY_NONE, 0);
    return done(len, KEY_UCS, u);
}

// A Shift-JIS byte of 0x80 or above at the front of in.
KeyDecode decode_sjis(std::string_view in, bool more)
{
    auto c = static_cast<unsigned char>(in[0]);
    if (is_kana_byte(c))
        return done(1, KEY_BYTE, c);  // half-width katakana
    if (!is_lead_byte(c))
        return done(1, KEY_NONE, 0);  // 0x80, 0xA0, 0xFD-0xFF are no characters
    if (in.size() < 2)
        return more ? need(WAIT_LONG) : done(1, KEY_NONE, 0);
    auto t = static_cast<unsigned char>(in[1]);
    if (!is_trail_byte(t))
        return done(1, KEY_NONE, 0);  // the lead is dropped, the next byte decoded afresh
    return done(2, KEY_PAIR, static_cast<unsigned>(c) << 8 | t);
}

}  // namespace

KeyDecode decode_term_key(std::string_view in, bool more, bool utf8)
{
    auto c = static_cast<unsigned char>(in[0]);
    if (c == KEY_ESC)
        return decode_escape(in, more);
    if (c == 0)
        return done(1, KEY_VK, VK_CTRL_SPACE);
    if (c == KEY_DEL)
        return done(1, KEY_BYTE, KEY_BS);  // the Backspace key of most terminals
    if (c < 0x80)
        return done(1, KEY_BYTE, c);
    return utf8 ? decode_utf8(in, more) : decode_sjis(in, more);
}

std::string term_key_seq(int vk)
{
    for (const KeySeq &k : Seqtbl) {
        if (k.vk != vk || vk == 0)
            continue;
        std::string s(1, static_cast<char>(KEY_ESC));
        s += k.seq;
        return s;
    }
    return {};
}

// Conversion between Shift-JIS and Unicode in UTF-8: whole lines for files kept in
// UTF-8, single characters for the terminal (host/charset.h puts Windows' forms of
// the extension kanji over them there). Two fixed tables of code pairs, one
// sorted by code point and one by Shift-JIS code, are searched by bisection.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// One pair: a Shift-JIS code (a single byte below 0x80 or 0xA1-0xDF, else
// lead * 256 + trail) and a Unicode code point.
struct UniPair {
    std::uint32_t sjis;
    std::uint32_t code;
};

// One UTF-8 character read from text: its code point and length. A character that
// is not well formed has ok false and length 1; a stray continuation byte is read
// as a character of its own whose code point is the byte.
struct Utf8Char {
    std::uint32_t code;
    int len;
    bool ok;
};

// The result of unicode2sjis when a character has no Shift-JIS form.
inline constexpr unsigned NO_SJIS = 0xFFFF;

// Unicode to Shift-JIS pairs, one per code point, sorted by code point.
extern const std::span<const UniPair> unicodeTbl;
// Shift-JIS to Unicode pairs sorted by code; the byte 0x5C has two (never looked up).
extern const std::span<const UniPair> unicodeTbl2;
// Bytes taken (unicode2sjis) or given (sjis2unicode) by the last single-character call.
extern int unicode_len;

// Index of the pair of code point `code` in unicodeTbl, or -1.
int uni_search(std::uint32_t code);
// Index of a pair of Shift-JIS code `sjis` in unicodeTbl2, or -1.
int sj_search(std::uint32_t sjis);
// Index of the pair with key `key` in a table sorted by Shift-JIS code (by_sjis) or
// by code point, by bisection; -1 when there is none.
int pair_search(std::span<const UniPair> tbl, std::uint32_t key, bool by_sjis);
// The UTF-8 character at the start of s (not empty).
Utf8Char utf8_char(std::string_view s);
// Appends the UTF-8 bytes of a code point.
void put_utf8(std::string &out, std::uint32_t code);
// UTF-8 line to Shift-JIS into out; -1 at a character without a pair, out then ends in "??".
int unitosj(std::string_view line, std::string &out);
// Shift-JIS line to UTF-8 into out; -1 at a code without a pair, out holds what came before.
int sjtouni(std::string_view line, std::string &out);
// Shift-JIS code of the UTF-8 character at the start of s, or NO_SJIS; its length in unicode_len.
unsigned unicode2sjis(std::string_view s);
// UTF-8 bytes of the Shift-JIS character at the start of s, empty when it has none.
std::string sjis2unicode(std::string_view s);

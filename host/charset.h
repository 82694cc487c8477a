// Character set of the terminal: UTF-8 (Shift-JIS text is converted for display and
// typed characters back) or Shift-JIS (bytes pass through), decided from the locale.
// Also makes text safe for the standard output and error streams.
//
// The terminal shows text as the Windows console did, through code page 932: the
// codes 0xED40-0xEEFC and 0xFA40-0xFC4B (the IBM extension kanji and their NEC
// selection) take code page 932's characters from cp932Tbl2 (0xFBFC is U+9AD9);
// every other code, and the two cells 0xEEED and 0xEEEE that the code page leaves
// empty, take those of the Unicode tables (codes/unicode.h). Typing follows: a
// character of those ranges gives the code Windows gives it (cp932Tbl), any other
// the Unicode tables' code, unless that code now shows another character. Text read
// or written as UTF-8 files keeps the Unicode tables alone.
//
// File names and clipboard text cross the system boundary with the same mapping,
// through sjis_to_locale and locale_to_sjis.
#pragma once
#include "codes/unicode.h"

#include <span>
#include <string>
#include <string_view>

// Typed characters to the codes Windows gives them in 0xED40-0xEEFC and
// 0xFA40-0xFC4B, one pair per code point, sorted by code point.
extern const std::span<const UniPair> cp932Tbl;
// The codes of 0xED40-0xEEFC and 0xFA40-0xFC4B that code page 932 defines, with its
// code points, sorted by Shift-JIS code.
extern const std::span<const UniPair> cp932Tbl2;

// True when the terminal takes UTF-8; decided once from LC_CTYPE's codeset.
bool term_is_utf8();
// Forces the decision for tests: 1 UTF-8, 0 Shift-JIS, -1 decide from the locale again.
void term_force_utf8(int mode);
// True for the codeset names of Shift-JIS (SHIFT_JIS, SJIS, CP932, WINDOWS-31J, ...).
bool codeset_is_sjis(std::string_view codeset);
// Shift-JIS text in the terminal's character set for a stream: characters without a
// form become '?' per byte, 0x0B and 0x0C a double quote, other control bytes
// except \n and \t caret notation (^[).
std::string term_text(std::string_view sjis);
// Key code of one typed UTF-8 character: a byte, lead * 256 + trail, or -1 for none.
int term_key(std::string_view utf8);
// UTF-8 the terminal shows for the Shift-JIS character at the start of s (a byte
// below 0x80, a half-width katakana or a double-byte character); empty for none.
std::string term_utf8(std::string_view s);

// The terminal's conversion of a whole string for the system: file names for open,
// stat, rename, exec; the same mapping as the screen. Shift-JIS text into the
// locale's codeset: UTF-8, or the bytes unchanged with a Shift-JIS locale. 0, or -1
// when a character has no form there (out then holds the text before it).
int sjis_to_locale(std::string_view sjis, std::string &out);
// Text from the system (argv, readdir, the clipboard) into Shift-JIS, as typing
// converts it. 0, or -1 when the text is not well-formed UTF-8 or a character has no
// Shift-JIS form (out then holds the text before it). Some characters have a second
// form that comes in but does not go out again (U+301C gives 0x8160, which goes out
// as U+FF5E; U+00A5 gives 0x5C): a caller that must hand the system the same bytes
// back (a file name) checks that sjis_to_locale gives the original. With geta set
// (the clipboard), a character without a form or a broken byte becomes the geta
// mark 0x81AC instead, and the result is 0.
int locale_to_sjis(std::string_view text, std::string &out, bool geta = false);

// Shift-JIS character model: how a byte string is cut into one- and two-byte
// characters, what counts as a word character, the names of control bytes, and the
// small Shift-JIS-aware string routines (byte search, name collation, lower-casing).
#pragma once
#include <array>
#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>

// The full-width space 0x81 0x40, NUL-terminated; skipped like a blank by the parameter scanner.
extern const char k_sp[3];
// Names of the control bytes 0x00-0x1F, shown when the cursor rests on one.
extern const std::array<const char *, 32> cod_mean;

// ---- Byte classes (each bound inclusive) ----

// True for a lead byte of a double-byte character: 0x81-0x9F or 0xE0-0xFC.
constexpr bool is_lead_byte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
// True for a trail byte of a double-byte character: 0x40-0x7E or 0x80-0xFC.
constexpr bool is_trail_byte(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }
// True for a half-width katakana byte: 0xA1-0xDF.
constexpr bool is_kana_byte(unsigned char c) { return c >= 0xA1 && c <= 0xDF; }
// True for a control byte 0x00-0x1F.
constexpr bool is_ctrl_byte(unsigned char c) { return c < 0x20; }
// Strict rule: a double-byte character starts at s[i] (lead byte followed by a trail byte).
constexpr bool is_dbl_char(std::string_view s, std::size_t i)
{
    return i + 1 < s.size() && is_lead_byte(static_cast<unsigned char>(s[i])) &&
           is_trail_byte(static_cast<unsigned char>(s[i + 1]));
}
// Strict rule on a NUL-terminated string: a double-byte character starts at p.
constexpr bool is_dbl_char(const char *p)
{
    return is_lead_byte(static_cast<unsigned char>(p[0])) && is_trail_byte(static_cast<unsigned char>(p[1]));
}
// Lenient rule: a lead byte at s[i] followed by any byte other than NUL.
constexpr bool is_dbl_lenient(std::string_view s, std::size_t i)
{
    return i + 1 < s.size() && is_lead_byte(static_cast<unsigned char>(s[i])) && s[i + 1] != '\0';
}

// ---- Character position and stepping (strict rule) ----

// 1 if a double-byte character starts at p, -1 if p is its second byte, else 0 (also p < 0 or past the end).
int is_Kanji(std::string_view s, int p);
// 1 if a character starts at p (the end of the string counts), 0 on a second byte, -1 past the end or p < 0.
int is_char_top(std::string_view s, int p);
// Fills flag (n bytes) with 0 single, 1 first, 2 second byte, then a 0; -1 when cut short or n < 3.
int set_kflag(std::string_view s, char *flag, int n);
// Start of the character before p in the string at top with byte-class array flag; null at the start.
const char *getBack(const char *top, const char *flag, const char *p);

// ---- Word model (strict rule; 0x08 is a word character) ----

// 1 if the character starting s is a word character, else 0.
int is_word_char(std::string_view s);
// p itself when a word character starts there, else the index of the next one; -1 when none follows.
int word_sta_pos(std::string_view s, int p);
// p itself on a non-word character, else the start of the run's last word character; -1 when p lies outside 0..size.
int word_end_pos(std::string_view s, int p);
// After one leading 0x08: 1 half-width katakana, 2 double-byte, 0 ASCII letter/digit/'_'/0x08, else 1.
int issep2(std::string_view s);

// ---- String utilities ----

// First index of byte c, stepping over double-byte characters (lenient rule); -1 if none.
int Strchr(std::string_view s, int c);
// Last index of byte c, stepping over double-byte characters (lenient rule); -1 if none.
int Strrchr(std::string_view s, int c);
// First delim at or after from, stepping over characters and '\'-escapes (strict rule); npos if none.
std::size_t delim_pos(std::string_view s, std::size_t from, char delim);
// Length of the longest start of s of at most max bytes that ends on a character boundary.
std::size_t whole_chars(std::string_view s, std::size_t max);

// Three-way name comparison (-1, 0, 1) of at most n bytes (n < 0: no limit); ASCII
// case-insensitive, '\' lowest, then ASCII < half-width katakana < double-byte.
int StrnCmp(std::string_view a, std::string_view b, int n);
// StrnCmp with no limit.
int StrCmp(std::string_view a, std::string_view b);
// StrCmp where the separator s before each string's trailing run of letters/digits compares as 0x01.
int StrCmp2(std::string_view a, std::string_view b, int s);
// StrnCmp where the last '.' of each string compares as 0x01 (file names sort by stem first).
int StrnCmpFile(std::string_view a, std::string_view b, int n);
// StrnCmpFile with no limit.
int StrCmpFile(std::string_view a, std::string_view b);
// StrCmpFile under the name the file-list code uses.
int fileCmp(std::string_view a, std::string_view b);

// Lower-cases ASCII A-Z in place, leaving double-byte characters alone; returns s.
std::string &to_lower(std::string &s);

// Copies n bytes from src to dst (overlap-safe); nothing when n is below 1.
void bcopy(void *dst, const void *src, long n);
// Byte-pointer form, so that bcopy(dst, src, n) never resolves to the C library's bcopy(src, dst, n).
template <class D, class S, std::integral N>
    requires(sizeof(D) == 1 && sizeof(S) == 1)
inline void bcopy(D *dst, const S *src, N n)
{
    bcopy(static_cast<void *>(dst), static_cast<const void *>(src), static_cast<long>(n));
}
// Copies n bytes from src to dst starting from the last, to move a range up over itself.
void bakmov(const void *src, void *dst, long n);

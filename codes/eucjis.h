// Conversion of whole lines between Shift-JIS and the EUC and JIS (ISO-2022-JP)
// codes, for files kept on disk in those codes. EUC goes through two fixed tables of
// code runs and IBM extension codes; the JIS X 0213 plane-1 rows that the runs leave
// out (EUC-JIS-2004 files use them) go by the row/cell arithmetic both ways. An EUC
// code is read only when it is written back as itself, so that saving never turns a
// character into another. JIS is pure arithmetic plus escape sequences, over the
// JIS codes only, for the same reason.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// One run of consecutive codes: the EUC code at its start and the Shift-JIS code it maps onto.
struct EucPair {
    std::uint16_t euc;
    std::uint16_t sjis;
};

// One IBM extension character: its EUC code (three bytes, or two) and its Shift-JIS code.
struct Euc3Pair {
    std::uint32_t euc;
    std::uint32_t sjis;
};

// EUC to Shift-JIS runs, sorted by both columns, ended by a pair of zeros.
extern const std::span<const EucPair> euc2sj;
// The Shift-JIS codes 0xFA40-0xFC4B with their EUC codes, in Shift-JIS order, ended by zeros.
extern const std::span<const Euc3Pair> euc2sj_3;

// EUC line to Shift-JIS into out; -1 at a code that would not be written back as itself
// (an unknown three-byte code, a byte outside the code ranges) or one cut by the line end.
int euctosj(std::string_view line, std::string &out);
// Shift-JIS line to EUC into out; -1 at a code with no EUC form, out holds what came before.
int sjtoeuc(std::string_view line, std::string &out);
// JIS line to Shift-JIS into out (each line starts in ASCII); -1 at a refused escape, a cut pair or a non-JIS code.
int jistosj(std::string_view line, std::string &out);
// Shift-JIS line to JIS into out, starting and ending in ASCII; a final LF stays last; -1 at an
// ESC that starts a JIS escape sequence (it cannot be written as text), out holds what came before.
int sjtojis(std::string_view line, std::string &out);
// One Shift-JIS character (lead, trail) to its JIS row-cell bytes, in place.
void sj2jis(std::array<unsigned char, 2> &c);

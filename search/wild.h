// Wildcard patterns: '*' and '?' compiled into a short byte string, matched forwards
// over a whole subject (names, file patterns, wrapped search patterns) or backwards for
// the rightmost start before a position; plus a plain finder for literal strings.
// Matching is by bytes, but a pattern segment is only ever placed where a character
// begins, so a match never starts on the second byte of a double-byte character.
#pragma once
#include <string_view>

// Compiled-pattern byte for any one byte (from '?').
inline constexpr char WILD_ONE = 0x01;
// Compiled-pattern byte for any run of bytes, possibly empty (from '*').
inline constexpr char WILD_ANY = 0x02;

// The first '*' or '?' in s, or null when s is no pattern.
const char *srch_wild(std::string_view s);
// Compiles a name pattern in place ('?' -> 0x01, a run of '*' -> one 0x02); 1 when a literal byte remains, else 0.
int conv_search_str(char *s);
// Matches the whole subject; returns the first byte a non-wildcard consumed and sets *end to the last byte matched, or null.
const char *match(std::string_view pat, std::string_view subj, const char **end);
// Backward search with a wrapped pattern: start of the rightmost match beginning before pos, or null.
const char *match_b(std::string_view pat, std::string_view line, int pos);
// First occurrence of lit in line (starting on a character), *end set to its last byte; null when none.
const char *match_fix(std::string_view lit, std::string_view line, const char **end);

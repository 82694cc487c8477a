// Regular expressions for search and substitute: a pattern is checked and compiled into
// a byte code, then matched by backtracking over Shift-JIS characters of a line, forwards
// (leftmost match at or after an offset) or backwards (nearest match before an offset).
//
// Byte code: 1 ^, 2 $, 3 <, 4 >, 5 ., 6 *, 7 +, 8 ?, 9 tab (in a list: the range
// operator), 11 list start (then '^' when negated), 12 list end, 14 group start, 15 group
// end, 16-23 \w \W \d \D \s \S \x \X, 13 followed by a byte: that byte literally (for a
// literal byte that would read as a code, e.g. a tab inside a list); any other byte is
// itself, a double-byte character its two bytes.
//
// Empty matches: every match consumes at least one byte. A match that would consume
// nothing (anchors alone, x*, a lone $) is not a match at that position: the matcher
// backtracks to a longer alternative or the search moves on to the next start. So the
// reported end is never before the start and callers that go on after the end always
// advance. A search stays within about (pattern elements x line length) steps: the
// failure of an element at a position is remembered, since it does not depend on the
// path taken to get there (the syntax has no backreferences).
#pragma once
#include <string>
#include <string_view>

// Regular-expression mode of search and substitute patterns: 0 off (wildcards), 1 on.
extern int Regexp;
// Asked every REG_ASK_STARTS start positions while a line is matched (a backward
// match of a heavy pattern may try every start); true gives the match up, finding
// nothing. Null: never asked. The search engine uses it to stop at Ctrl-C.
extern bool (*Reg_stop)();
// Puts back the matcher settings a run starts with (plain strings, no stop hook).
void regex_reset();
// Start positions tried between two questions to Reg_stop.
inline constexpr unsigned REG_ASK_STARTS = 16;

// Compiles pat (up to delim or its end) into the shared code buffer; the code, or null when the pattern is illegal.
const char *regchk(int mode, std::string_view pat, int delim);
// Leftmost match starting at or after offset: its start, *end its last byte; null when none.
const char *regcomp(std::string_view code, std::string_view line, int offset, const char **end);
// Match starting nearest before offset (offset past the end: the end): its start, *end its last byte; null when none.
const char *regcomp_bak(std::string_view code, std::string_view line, int offset, const char **end);
// The longest byte string every match of the code contains (top-level literals not made optional); empty when none.
std::string regex_must(std::string_view code);

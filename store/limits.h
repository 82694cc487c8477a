// The limits of a text that every module shares: how long a line may be in its two
// forms, how many lines a text may have, and how long a file name may be. Modules
// that name a limit in their own words define that name from the one here.
#pragma once

// A stored line (file form) is shorter than this many bytes.
constexpr int TEXT_LINE_MAX = 1568;
// The longest stored line, in bytes; so also the last column a command may name.
constexpr int TEXT_LINE_LONGEST = TEXT_LINE_MAX - 1;
// The display form of a line stays shorter than this many bytes.
constexpr int DISP_LINE_MAX = 1566;
// Lines a text may have.
constexpr int TEXT_LINES_MAX = 99999;

// Longest file name to write to, in bytes (a path of 260 bytes with its NUL).
constexpr int FILE_NAME_MAX = 259;
// Longest part of a name that is copied into double quotes.
constexpr int QUOTE_NAME_MAX = 267;
// Longest part of a quoted name that is kept when the quotes are removed.
constexpr int UNQUOTE_NAME_MAX = 269;

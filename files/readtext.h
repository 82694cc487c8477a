// Reading text files into the line store: the text check, the line reader that
// splits a file at any line end, and the loading of a file of the file table.
#pragma once
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

// Result of the plain reader when the user declined to read a changed file again
// (or a modified file has vanished).
constexpr int READ_DECLINED = -7;

// Loads file n into the line store and sets Total_lines; 0, or -1 after a message.
int set_text(int n, int announce);
// Reads file n from disk into the line store again and replays its journal,
// asking nothing (the emergency save); 0, or -1 after a message.
int reload_text(int n);
// The plain reader: reads the file name (file n, or -1 for a check that touches
// neither the store nor the table) with at most limit lines (-1: no limit); returns
// the number of lines, -1 after a message, or READ_DECLINED.
int read_text(std::string_view name, int n, int announce, int limit);
// Text check of a whole file for the file lists; 0 when at least one line was read
// without error, else -1.
int chk_textfile(std::string_view name, int limit);
// Reads the next line of fp (reset: a new file begins) without its line end, whose
// kind (EOL_...) goes to eol; none at the end of the file or on an error, which
// leaves its message in msg (n < 0: check-only wording).
std::optional<std::string_view> fgets2(int reset, std::FILE *fp, std::string_view name, int n,
                                       int &eol, std::string &msg);
// Position of the first byte that text may not hold (NUL, BEL, BS, SUB), or -1.
int chk_text(std::string_view buf);
// 0 when file n may be read; -1 when it changed on disk while it has unsaved
// changes, or after "not found" when it cannot be looked up.
int mtime_chk(std::string_view name, int n);

// Error and information messages. Before the screen is open they go to the
// standard error stream, one line each, in the terminal's character set.
#pragma once
#include <string>
#include <string_view>

// Shows an error message (Shift-JIS text); returns 1, or 0 when switched off.
int errmsg(std::string_view text);
// Shows an information message at a column (-1: the column used last); 0 for an empty text.
int message(int column, std::string_view text);
// Formats a message as printf does (the program's message formats).
std::string msgf(const char *format, ...) __attribute__((format(printf, 1, 2)));
// The text as a stream shows it: closing quote bytes 0x0C/0x0B as '"', other
// control bytes in caret form, Shift-JIS converted for the terminal.
std::string stream_msg(std::string_view text);

// Column expressions (<, >.., $-2, /pattern/2 ...) evaluated on the display form of a
// line, the word-motion positions built on them, the decoding of string parameters,
// conversions between columns and byte offsets, and quoting of file names with blanks.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "store/limits.h"

// Largest step count of a "+n" or "-n" term.
constexpr int COLM_STEP_MAX = TEXT_LINE_LONGEST;

// Evaluates expr on the display-form line from byte offset start; *end gets the offset
// in expr where the expression stopped. The byte offset reached, or -1 (only "no word "
// and "unmatched " are reported here).
int colm_ana(std::string_view line, std::string_view expr, int start, std::size_t *end);
// 0 when expr starts with a column expression that can be typed (*end: where it stops), else -1.
int colm_ana_chk(std::string_view expr, std::size_t *end);

// Start of the next word after pos in the cursor's display-form line; -1 when none follows in it.
int fwd_word_pos(std::string_view line, int pos);
// Start of the first word of a following line; -1 when it has none.
int fwd_word_first(std::string_view line);
// Start of the word before pos (or of the word pos is inside) in the cursor's line; -1 when none.
int bak_word_pos(std::string_view line, int pos);
// Start of the last word of a preceding line; -1 when it has none.
int bak_word_last(std::string_view line);

// Decodes src up to delim (never its first character) into dst, at most limit characters;
// unesc drops backslashes (not before '*' or '?'), hex decodes \xHH. The byte after the
// delimiter (with delim 0: the end of src), or null when src ended or the limit came first.
const char *set_string(int unesc, int hex, int delim, const char *src, std::string &dst, int limit);

// Byte offset of 0-based column col in the display-form line; at a double-byte
// character its first byte (end 1) or second byte (end 0).
int ret_data_pos(int end, int col, std::string_view line);
// Offset in the stored line of display offset off: the bytes before it that are not fillers.
int ret_data_pos2(int off, std::string_view line);
// Column reached after n bytes of the display-form line (0x08 fillers not counted).
int ret_colm_pos(int n, std::string_view line);

// Removes every double quote from name; with quote 1 and a blank in it, encloses it in quotes. 0.
int rest_file(std::string &name, int quote);
// name itself when it starts with a double quote or has no blank, else a quoted copy (kept until the next call).
const char *add_quat(const char *name);
// name without its enclosing double quotes (a copy kept until the next call), or name itself.
const char *rm_quat(const char *name);
// rm_quat with its own result buffer, so that two names can be unquoted at once.
const char *rm_quat2(const char *name);

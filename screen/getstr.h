// Line input on the message line: the one-line editor behind every prompt (command
// line, search pattern, file names, answers). It edits Shift-JIS text in place with
// TABs expanded to their stops, scrolls sideways, and gives back the keys callers want.
#pragma once
#include <span>
#include <string>
#include <string_view>

#include "store/limits.h"

// Result of getstr when the input was cancelled (Escape or the end key).
constexpr int INPUT_CANCELLED = -6;
// Largest buffer size getstr accepts.
constexpr int INPUT_SIZE_MAX = TEXT_LINE_MAX;

// Text before the cursor when the last input was cancelled with Escape (file form).
extern std::string Esc_buff;
// 1 while Esc_buff holds a cancelled text, 0 once an input was accepted.
extern int Esc_buff_flg;
// Forgets a kept prompt text.
void getstr_reset();

// Edits the NUL-terminated text in buf on the message line from console column
// `column`; size bounds the text (it grows to size - 2 bytes); mode 2 hands back
// PREV_PAGE, NEXT_PAGE, CSR_UP and CSR_DOWN; endkey (> 0) cancels like Escape.
// Returns 0 on Enter (TABs reduced), -6 when cancelled (buf empty), -1 when the
// start text does not fit, or the code of a key handed back (buf in edit form).
int getstr(std::span<char> buf, int column, int size, int mode, int endkey);

// Bytes of the edit-form character at index i: 2 for a double-byte character,
// 1 plus the fill bytes for a TAB, else 1 (also at or past the end).
int input_char_len(std::string_view text, int i);
// Redraws the view of the edit-form text after it moved right: from offset,
// clipped to width; an offset on a second byte shows a blank in its place.
void l_shift_disp(std::string_view text, int column, int width, int offset);
// Redraws the view of the edit-form text after it moved left: from offset, clipped.
void r_shift_disp(std::string_view text, int column, int width, int offset);
// Draws the view text (starting at the view offset) from view position `position`
// to the end of the view, then clears the rest of the row.
void disp_input_tail(std::string_view view, int column, int width, int position);

// Page drawing: text rows filled from the line store through the display form,
// long lines wrapped onto continuation rows, the screen-line table rebuilt as the
// page is drawn, and the status line of a file just opened.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// 0: the next display_page fills Linf without drawing (it sets this back to 1).
extern int Display_page_flg;
// 0 while a page is being drawn, 1 otherwise; -1 is left as it is.
extern int Write_flag;
// Note added once to the next status line (set by a tag jump, e.g. "; tag's line not found ").
extern std::string Tag_note;
// Text of the error-list entry the next status line shows instead of the line count.
extern std::string Entry_text;
// A note on an emergency-saved copy of the file, added to the status line once.
extern std::string Save_note;

// Draws the text from line id at screen row `row` down to the last text row and
// rebuilds Linf from that row on; 0.
int display_page(std::int32_t id, int row);
// Redraws the lines first to last in place when first is on the screen, else
// moves the view to first; 0.
int display_page_limit(int first, int last);
// Draws a line in display form from data column x of row `row`, wrapping onto the
// following rows; number -1 writes no number, -2 neither a number nor the trailing clear.
void display_line(int number, int x, int row, std::string_view text);
// As display_line, but only the wrapped segments from to to - 1, the first of them at row `row`.
void display_line1(int number, int x, int row, std::string_view text, int from, int to);
// Draws row seg of a display-form line at text row `row` with its number field
// (the number on the line's first row), its bytes rev_from to rev_to (inclusive)
// in reverse video, and clears the rest of the row.
void display_seg(int number, int row, std::string_view text, int seg, int rev_from, int rev_to);
// Prepares the screen for a file just opened: the view at line, the cursor at the
// data column, and with show set the status on the message line; 0.
int scr_init(std::string_view name, int line, int column, int show);
// Draws the page again from its top line over whatever covers the text rows (a
// list, new settings); the cursor stays on its character; 0.
int redraw_text();
// Puts the drawing state back as at the start of a run (for tests).
void render_reset();

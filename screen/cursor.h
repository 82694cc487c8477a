// Cursor movement and scrolling of the screen editor: the movement and page keys,
// the scrolling of lines into view, gotoline (which every jump to a line uses),
// the column fix that keeps the cursor off half characters, and the position report.
#pragma once
#include <cstdint>
#include <string_view>

// The cursor column kept across a run of vertical movements.
extern int Rem_colm;
// Forgets the remembered column.
void cursor_reset();

// Shows line `number` with the cursor on column 0 of its first row: mode 1 always
// redraws around it, other modes may scroll; draw 0 rebuilds Linf without drawing.
// Returns 0.
int gotoline(int number, int mode, int draw);
// Draws the page again as it stands (the same top line and top row), after the
// screen was used for something else; 0.
int redraw_page();
// Moves the cursor n columns right, wrapping to the line's next row; 0.
int csr_fwd(int n);
// Moves the cursor n columns left, wrapping to the line's previous row; 0.
int csr_back(int n);
// Takes the cursor off the second byte of a double-byte character (left for
// direction -1 or 0, right for 1) and off a filler byte 8 (left for -1, else to the
// next row) of the display-form line; -1 after "program error" on bad coordinates.
int csr_adjust(std::string_view line, int direction);
// Loads the cursor's line and puts the cursor on a valid column of it (after a
// command or RETRIEVE changed the text under it); 0, or -1 as csr_adjust.
int csr_settle();
// Brings the line before the screen (or the hidden rows of a partly shown top line) into view; -1 when none.
int scroll_in_prev();
// Brings the line after the screen (or the hidden rows of a partly shown bottom line) into view; -1 when none.
int scroll_in_next();
// Scrolls in the hidden rows of a partly shown top line; the rows scrolled.
int scroll_top_rest();
// Scrolls in the hidden rows of a partly shown bottom line; the rows scrolled.
int scroll_btm_rest();

// Carries out a cursor, page or position key; 0, or -1 after the bell when it cannot be done.
int csr_key(int key);
// Whether the key is a movement that keeps the remembered column (CSR_UP, CSR_DOWN, CSR_TOP_L, CSR_BTM_L).
bool is_vertical_key(int key);
// Whether csr_key carries out the key.
bool is_cursor_key(int key);
// Number of the line shown on text row `row`.
int row_line_no(int row);
// Number of the cursor's line.
int csr_line_no();
// The cursor's byte position in the display form of its line.
int csr_position();
// Shows the cursor's column and data column on the message line.
int csr_pos_disp();

// The screen and keyboard of the terminal as the console layer uses them: a grid
// of Shift-JIS cells that the operations change, sent to the terminal as ECMA-48
// in one write before each key read (only what changed), and key events. The
// character set is the one term_is_utf8 chooses.
#pragma once
#include <string>
#include <string_view>

#include "host/keyseq.h"

// Rows and columns of the grid kept for the terminal (1-based coordinates).
constexpr int TERM_ROWS = 64;
constexpr int TERM_COLS = 80;
// Milliseconds to wait after ESC for the rest of an escape sequence.
constexpr int ESC_TIMEOUT_MS = 25;

// One key press as the terminal gave it.
struct TermKey {
    int kind = KEY_NONE;  // KEY_BYTE, KEY_PAIR, KEY_VK; KEY_UCS: a typed character without a Shift-JIS form
    unsigned value = 0;   // as KeyDecode's value
};

// Opens the terminal device for full-screen editing with a blank screen; 0 or -1.
int term_begin();
// Sends what is pending and puts the terminal back as it was.
void term_end();
// The screen the editor lays out: text_rows text rows, the message line below them
// and the second message line below that, cols columns (at most TERM_COLS). A
// terminal with fewer rows or columns shows a window of it (see term.cpp's View).
void term_set_layout(int text_rows, int cols);
// Forgets what the terminal shows, its scroll region included: the next flush
// clears it and sends the whole screen, at the size the terminal has then (after
// a resize, or when the terminal is taken back after a suspend).
void term_redraw();

// Moves the cursor to console row and column (1-based).
void term_move(int row, int col);
// Writes Shift-JIS bytes at the cursor in the current video; the cursor moves on,
// to the next row after the last column.
void term_put(std::string_view bytes);
// Clears from the cursor to the end of its row.
void term_clear_eol();
// Clears the whole screen; the cursor stays.
void term_clear_screen();
// Switches reverse video on (1) or off (0) for what is written next.
void term_reverse(int on);
// Sounds the bell with the next output.
void term_bell();
// Tells that rows top..bottom were moved up by n rows (down for negative n), so
// that the terminal may scroll instead of redrawing them.
void term_scrolled(int top, int bottom, int n);
// Forgets what the terminal shows: the next output redraws the whole screen.
void term_invalidate();
// Sends every change since the last flush in one write; 0, or -1 on a failed write.
int term_flush();
// Work the user need not wait for, run after the screen went out and before the next
// key is read (set when editing begins); null for none.
extern void (*After_flush)();
// The cursor of the grid.
void term_cursor(int &row, int &col);
// Where the terminal shows the cursor after the last flush (1-based), 0 and 0
// when its cell is out of view.
void term_shown_cursor(int &row, int &col);
// The byte and attribute of a grid cell (for tests); 0 outside the grid.
int term_cell(int row, int col, int *reverse = nullptr);

// Sends pending output, then waits for the next key press; 0, or -1 when the
// input has ended or failed.
int term_read_key(TermKey &key);
// Sets how long keys typed ahead may hold back the screen (100 ms).
void term_set_typeahead_limit(int ms);
// 1 when a Ctrl-C byte is waiting in the input (it is taken out); never waits.
int term_ctrl_c_pending();

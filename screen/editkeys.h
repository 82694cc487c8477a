// In-line editing of the screen editor: typing in overwrite and insert mode, BS,
// Enter and NEW_LINE, the deletion keys, JOIN, SPACE, INS_SP, BOTOM_ADD with its
// fresh row, PASTE (which also takes the system clipboard) and RETRIEVE. They work
// on the edit line, the cursor's line in display form, which is kept laid out as
// the store would expand it; the text store is reached through the edit
// primitives or the line and column commands in their screen modes. The first
// change of a freshly loaded edit line fills the last-change record with its old
// text, so that RETRIEVE can put it back.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Value the screen editor adds to Resave.cmd after a JOIN (the joined line's old
// text is kept for RETRIEVE).
constexpr std::uint32_t RS_JOINED = 1u << 30;
// Resave.del_saved of an area removal: the common buffer holds the area as a block.
constexpr int DEL_AREA = 2;
// Longest clipboard text kept as it is for the fingerprint; longer ones are summed.
constexpr std::size_t CLIP_PRINT_MAX = 511;

// Types a character at the cursor: a printable byte, a half-width katakana, a
// Shift-JIS pair (lead * 256 + trail), and in insert mode also TAB (9). 0, or -1
// after a message.
int type_char(int key);
// Enter in insert mode: cuts the line at the cursor, the rest (after the indent
// when Indent is set) becoming the next line; 0, or -1 after a message.
int split_line();
// BS: takes back the last character typed; 0, or -1 after the bell.
int back_space();
// Carries out NEW_LINE, DEL_LINE, DEL_BOTOM, DEL_TOP, DEL_CHAR, DEL_WORD,
// BOTOM_ADD, JOIN, SPACE, INS_SP, PASTE and RETRIEVE; 0, or -1 after the bell or a message.
int edit_fn_key(int key);
// Gives up the fresh row below the cursor's line (BOTOM_ADD, or typing that ended
// on a row boundary): the cursor goes back to the line's last character.
void fresh_row_end();
// Fills the last-change record from the edit line as it was loaded, unless that was
// done since it was loaded.
void touch_line();
// Reads the clipboard into buffer no when its text changed since it was last seen
// (mode 0); mode 1 only takes note of what it holds now (started in the background
// at start-up, so that an old clipboard is not pasted). 1 when the buffer was
// filled, 0 when not, -1 after "cannot save ".
int clip_import(int mode, int no);
// The clipboard fingerprint of a text: the text itself when it is short, else its
// length and checksum.
std::string clip_fingerprint(std::string_view text);
// The common buffer was refilled: a last-change record that would put the
// buffer's old text back is given up.
void common_buffer_changed();
// Puts this module's state back as at the start of a run.
void editkeys_reset();

// ---- Display-form text helpers (shared with the area selection) ----

// Lays the display form out anew as the store would expand its file form; false
// (d unchanged) when the result would reach the display-form limit.
bool relayout(std::string &d);
// File-form bytes that display bytes [0, p) of d stand for.
int file_off(std::string_view d, int p);
// Display position of file-form byte f of d (after a marker before it); d's length past its end.
int disp_pos(std::string_view d, int f);
// Start and end (exclusive) of the character at display position p: a whole TAB
// cell, both bytes of a double-byte character, else one byte.
void char_span(std::string_view d, int p, int &s, int &e);
// Removes display bytes [s, e) of d; a TAB cell cut by either end leaves its
// remaining columns as blanks. Not laid out anew.
void cut_range(std::string &d, int s, int e);
// The bytes [s, e) of d as file form, a TAB cell cut by either end as blanks.
std::string piece_text(std::string_view d, int s, int e);
// Redraws the edit line after a change at display position from, and when its row
// count changed (old_rows: rows it had on the screen) the rows below it as well.
void edit_redraw(int old_rows, int from);
// Puts the cursor on display position p of the edit line (a fresh row below a line
// that ends on a row boundary when p lies just past it).
void place_csr(int p);
// Screen row of the edit line's first row (negative when it starts above the screen).
int edit_row0();

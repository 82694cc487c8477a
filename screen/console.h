// The console layer of the full-screen editor: the screen operations (cursor,
// writing, clearing, video, bell, scroll regions repainted from the screen image)
// and the key reader that turns key presses into the editor's key codes.
#pragma once
#include <array>
#include <string>
#include <string_view>

// Console rows used by the editor.
constexpr int LINES = 24;
// Console columns used by the editor.
constexpr int COLS = 80;
// Rows and columns kept in the screen image (each row ends with a NUL): the largest
// screen set width= lays out, 40 text rows and the two message lines.
constexpr int IMG_ROWS = 42;
constexpr int IMG_COLS = 82;

// Number of text rows (the message line is the row below them).
extern int Scr_size;
// The scroll region, 1-based console rows, inclusive.
extern int Scrol_top;
extern int Scrol_botom;
// Data column and row last set by an absolute move; writes advance pre_x.
extern int pre_x;
extern int pre_y;
// Insert mode of the edit loop: 0 overwrite, 1 temporary insert, 2 continuous insert.
extern int Ins_mode;
// 1 when the bell may sound.
extern int Bell;
// Draws the mode indicator after a full-area clear; arg 0 from scrolling, 1 from
// redisp_scr with a non-zero argument. Set by the message-line module.
extern void (*Scr_mode_hook)(int redisp);

// What the console shows, as this layer recorded it; rows and columns are
// 0-based indexes of the 1-based console rows and columns.
struct Scr_image {
    using Plane = std::array<std::array<unsigned char, IMG_COLS + 1>, IMG_ROWS>;
    Plane chr{};   // the byte written; NUL where nothing was written
    Plane cls{};   // 0 single byte or nothing, 1 half-width katakana, 2 lead byte, 3 its trail
    Plane atr{};   // reverse state when the cell was written (0 or 1)
    int x = 1;     // image cursor: console column
    int y = 1;     // image cursor: console row
    int rec = 1;   // 1 while writes and clears are recorded
};
// The screen image.
extern Scr_image scr_image;

// Cursor to data column x of row y.
void move_csr(int x, int y);
// Cursor n columns right of pre_x on row pre_y.
void move_csr_right(int n);
// Cursor n columns left of pre_x on row pre_y.
void move_csr_left(int n);
// pre_x = pre_y = 0 and the image cursor to column 1, row 1; the console cursor stays.
void reset_csrpos();
// Writes the bytes at the cursor in the current video (a final CR, and an LF
// before it, are dropped); pre_x advances by the bytes written.
void write_str(std::string_view s);
// move_csr (x, y), then write_str (s).
void display(int x, int y, std::string_view s);
// Writes the line-number field of row y ("%6d:", or six blanks and ':' for n < 0)
// in normal video; nothing while DATA_POS is 1.
void display_no(int y, int n);
// Clears from the cursor to the end of the row; flag 1 also clears the image.
void clrline(int flag);
// clrline (1).
void line_clr();
// Clears the screen and the image; normal video; cursor to column 1, row 1.
void cls();
// Switches reverse video on (nothing when already on).
void reverse();
// Switches reverse video off (nothing when already off).
void reverse_reset();
// Sounds the bell when Bell is on; 1 if it sounded, else 0.
int bell();
// Clears console row y (0-based text row) from the line-number field on.
void clear_row(int y);
// Clears the message line and the second message line.
void clr_cmdLine();
// Tells the terminal the size of the screen drawn here: Scr_size text rows, the
// two message lines, the columns that Colm_size needs (after set_tty, and after
// the set command changed Scr_size or Colm_size).
void set_screen_layout();
// Scroll region = the text rows.
void scrol_area();
// Scroll region = the whole screen.
void scrol_all();
// Scroll region = rows top to bottom.
void scrol_area_var(int top, int bottom);
// Moves the contents of the scroll region up by n rows.
void scrol_up(int n);
// Moves the contents of the scroll region down by n rows.
void scrol_dwn(int n);
// Repaints the scroll region from the image; mode_line non-zero also redraws
// the mode indicator when the region is the text area.
void redisp_scr(int mode_line);
// Character (plane 0) or class (other planes) of the image under data column x
// of row y; -1 for negative x or y or outside the image.
int read_scrdata(int plane, int x, int y);

// Waits for one key press: its virtual-key code and character (0 for keys
// without one); 1, or 0 when the terminal cannot be read.
int readConsole(int &vk, int &ch);
// One byte: the character of the next key press, or 0 followed on the next call
// by the key's virtual-key code. Ends the run (status 1) when input is lost.
int get_raw_key();
// The next key code: a character, a Shift-JIS pair (lead * 256 + trail), 27, or
// a function code of Intbl; raw 1 keeps TAB and Enter as 9 and 10.
int getchr(int raw);
// The key code decoder behind getchr.
int decode_key(int raw);
// The bytes a terminal sends for a key of the key name table ("F1", "Ctrl-a",
// "BACKTAB", ...), for scripted input; "" for an unknown name.
std::string term_keys(const char *keyname);
// Puts back the console a run starts with: full-screen sizes, overwrite mode, the
// bell on, no pending key codes, an empty screen image.
void console_reset();

// Column and block commands: x deletes a range of characters on lines and keeps the
// pieces as a block in the common buffer; i inserts a string at a column; u replaces
// a range by a string; f fills a range with a repeated string; I and O insert or
// overwrite with the rows of the block; the block paste puts a block into the text,
// breaking and joining lines (p while the common buffer holds a block, and the PASTE
// key). They work on display forms and write lines back with update_data. The old
// versions of the lines they change go to the last-change buffer (paste buffer 29,
// a "id,number" record and the stored text per line) or, for one line, into Resave,
// so that RETRIEVE can put them back (lastchg_restore).
#pragma once
#include <string>
#include <string_view>

#include "command/cmd_defs.h"
#include "command/linecmd.h"

// Results of set_colmarea besides 0.
constexpr int AREA_INVALID = -1;  // no valid range on this line
constexpr int AREA_BEYOND = -5;   // the range lies beyond the end of the line, or a column expression failed

// The range of characters that Cmd's pair sel (0: slots 0 and 1, 1: slots 2 and 3,
// counted from the column of csr) names in the display-form line, the cursor at byte
// csr: start and end (inclusive; end may lie beyond the line for a range given by
// columns) and first, the start before the x command's blank rule. 0, AREA_INVALID
// (after "number or position error" where the range contradicts itself) or AREA_BEYOND.
int set_colmarea(std::string_view line, int csr, int sel, int &start, int &end, int &first);
// Turns the TAB and TAB-fill bytes that the range start..end touches into spaces, a
// TAB cell cut by the range keeping its other columns as spaces; 0.
int tabsp_to_sp(std::string &line, int start, int end);
// Bytes from start to end that are not 0x08 fillers; 0 when start is at or beyond the end of the line.
int get_cutlen(std::string_view line, int start, int end);
// pos, moved by step (+1 or -1) when a 0x08 filler stands there.
int upd_pos(int pos, std::string_view line, int step);
// Puts the cursor on display position pos of the cursor's line, scrolling when that row lies off the screen.
void set_csr(int pos);
// Pads the display-form line with blanks up to pos as the screen editor pads: with the
// pad character TAB, blanks to the next tab stop, whole TAB cells, then blanks.
void pad_line(std::string &line, int pos);

// Block paste of buffer no (0: the common buffer; 1 to 20) into line `line` at display
// position pos, breaking and joining lines where the block holds line breaks (the
// common buffer's block flags say where); mode LC_TYPED, LC_SCREEN (the PASTE key: as
// typed, without the success message) or LC_RETRIEVE (puts back an area removal
// exactly: the rows joined in with a line break between rows only; Resave untouched).
// Typed and screen modes note in Resave: cmd RS_BLKPASTE, line1 and colm where the
// pasted text starts, line2 and line3 its last line and the display position of its
// last byte there (line3 is the length of line2 when the line break after the last
// row was pasted too), id and id2 the ids of line1 and line2, del_saved 1 when line1
// is an old line the first row was joined into (its old display form in text), 0 when
// line1..line2 are new lines.
// Returns the display-form bytes the first row occupies, or -1 after a message.
int blk_paste(int line, int pos, int no, int mode);
// Inserts text (file form) at display position pos of line `line` as the i command does
// for one line (padding, runs of blanks, TAB cells), redrawing the line with the cursor
// on it at pos; mode as above (only LC_TYPED notes the line in Resave). 0 or -1.
int col_insert(int line, int pos, std::string_view text, int mode);
// RETRIEVE of a block paste (command field RS_BLKPASTE): removes the lines it added and
// gives the line it joined into its old text (Resave.text), redrawing from there, and
// empties Resave's command field; 0, or -1 (the bell) when Resave holds no block paste.
int blkpaste_restore();
// RETRIEVE of a change recorded in the last-change buffer (command field RS_LASTCHG):
// puts back every recorded line, redraws from the first changed line, empties the
// buffer; 0, or -1 (the bell) when the buffer holds nothing.
int lastchg_restore();

// ---- Handlers of the command table: the filled Cmd in, the command's result out ----

// x: [<chars>]x [<lines>].
int x_cmd(Cmd_env &env);
// i: [<colm>]i [<lines>] /<str>/.
int i_cmd(Cmd_env &env);
// u: [<chars>]u /<str>/.
int u_cmd(Cmd_env &env);
// f: [<chars>]f [<lines>] /<str>/.
int f_cmd(Cmd_env &env);
// I: [<colm>]I [<chars>].
int I_cmd(Cmd_env &env);
// O: [<colm>]O [<chars>].
int O_cmd(Cmd_env &env);
// p while the common buffer holds a block: target line in slot 0, buffer number in slot 2, <colm> in slot 3.
int pblk_cmd(Cmd_env &env);

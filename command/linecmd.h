// Line commands: delete (d), yank (y), paste whole lines (p), copy (c), move (m),
// replace a line by others (o) and read lines of a file (r). Each changes the text
// only through the edit primitives and notes what it did in Resave for RETRIEVE.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "command/cmd_defs.h"
#include "store/limits.h"

// Modes of the line commands.
constexpr int LC_TYPED = 0;     // as typed: checks, messages, Resave, screen placement
constexpr int LC_INNER = 1;     // called by another command: the bare change, no Resave, no screen
constexpr int LC_SCREEN = 2;    // the screen editor's use: as typed, without the success message
constexpr int LC_RETRIEVE = 3;  // RETRIEVE's undo: driven by Resave, which it leaves alone

// Command field values of Resave that the line commands write.
constexpr std::uint32_t RS_INSERTED = 1u << 1;   // lines line1..line2 were inserted (c, p, r)
constexpr std::uint32_t RS_DELETED = 1u << 7;    // lines were deleted into the common buffer (d)
constexpr std::uint32_t RS_MOVED = 1u << 9;      // lines were moved (m)
constexpr std::uint32_t RS_REPLACED = 1u << 10;  // one line was replaced; its old text is in Resave (o)
// Command field values of Resave that the column and block commands write.
constexpr std::uint32_t RS_LASTCHG = 1u << 11;   // lines were changed; their old texts are in the last-change buffer
constexpr std::uint32_t RS_BLKPASTE = 1u << 16;  // a block was pasted (colcmd.h tells the fields)

// Most lines a text may hold.
constexpr int LINES_MAX = TEXT_LINES_MAX;

// d: deletes lines first..last into the common buffer; 0, or -1 after a message.
int del_lines(int first, int last, int mode);
// y: copies lines first..last into buffer no (0: the common buffer), appending when
// append is set; the number of lines, or -1 after a message.
int yank_lines(int first, int last, int no, int append, int mode);
// The buffer argument of y ("[>>][no]"): the buffer number and append flag; -1 after a message.
int yank_target(std::string_view arg, int &append);
// p: inserts the lines of buffer no (0: the common buffer) before line target;
// the number of lines, or -1 after a message. Mode 3 restores what Resave says was deleted.
int paste_lines(int target, int no, int mode);
// c: inserts a copy of lines first..last before line target; 0, or -1 after a message.
int copy_lines(int first, int last, int target, int mode);
// m: moves lines first..last before line target (mode 3: undoes the move Resave notes); 0 or -1.
int move_lines(int first, int last, int target, int mode);
// o: replaces line target by a copy of lines first..last, the first of them in display form
// into cur (when not empty); its id, or -1 after a message. Mode 3 puts Resave's old text back.
std::int32_t replace_line(int first, int last, int target, int mode, std::span<char> cur);
// r: inserts lines from..to of the file name (code: "", "-E", "-J" or "-U") before line at; 0 or -1.
int read_lines(int at, int from, int to, std::string_view code, std::string_view name, int mode);

// Inserts the display-form text after line `after` (-101: at the top) as line n,
// keeping Total_lines equal to the lines stored also when the journal failed; the
// new id, or -1 (message shown).
std::int32_t ins_line(std::int32_t after, std::string_view text, int n);

// ---- Handlers of the command table: the filled Cmd in, the command's result out ----

// d: [<lines>]d.
int d_cmd(Cmd_env &env);
// y: [<lines>]y [[>>]<no>].
int y_cmd(Cmd_env &env);
// p with whole lines: target line in slot 0, buffer number in slot 2 (as dispatch leaves them).
int p_cmd(Cmd_env &env);
// c: [<lines>]c [<line>].
int c_cmd(Cmd_env &env);
// m: [<lines>]m [<line>].
int m_cmd(Cmd_env &env);
// o: [<lines>]o [<line>]; the first new line becomes env.line.
int o_cmd(Cmd_env &env);
// r: [<line>]r [-<code>] [<lines>] <file>.
int r_cmd(Cmd_env &env);

// The buffer display: the records of a paste buffer shown on the whole screen page
// by page under a column ruler, each with its record number in the line-number
// field (the b command: the common buffer, a user's buffer, the common buffer's
// block, the tag list; and the lines of the current difference of a listing).
#pragma once
#include <string_view>

#include "command/cmd_defs.h"

// The prompt of the display.
inline constexpr char BDISP_PROMPT[] = "page (p/n/q): ";
// Pages remembered for going back.
constexpr int BDISP_PAGES_MAX = 255;
// Cmd's string that asks for the lines of the current difference (set by the edit loop, never typed).
inline constexpr char BDISP_DIFF[] = "\x01";

// Shows buffer no (a store number) page by page; block 1 shows only the block part of
// each record, read behind blk_colm blanks. leave_key (DISP for the difference lines,
// 0 for none) leaves like q. 0 after the text page was drawn again, or -1 after
// "buffer is empty " or "no block data ".
int buff_display(int no, int block, int blk_colm, int leave_key);
// b [{-b | -t | <n>}]: the buffer Cmd's string names (BDISP_DIFF: the difference lines),
// with env's block column; 0, or -1 after a message.
int b_cmd(Cmd_env &env);

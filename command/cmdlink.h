// The handlers of the command table for the line commands (d, y, p, c, m, o, r)
// and for writing (w, wq): each takes the filled Cmd and calls the module that
// does the work; the line commands place the screen view themselves.
#pragma once
#include "command/cmd_defs.h"

// d: deletes Cmd's lines into the common buffer; 0, or -1 after a message.
int d_cmd(Cmd_env &env);
// y: copies Cmd's lines into the buffer Cmd's string names; 0, or -1 after a message.
int y_cmd(Cmd_env &env);
// p: puts the lines of buffer slot 2 before line slot 0; 0, or -1 after a message.
int p_cmd(Cmd_env &env);
// c: copies Cmd's lines before line slot 2; 0, or -1 after a message.
int c_cmd(Cmd_env &env);
// m: moves Cmd's lines before line slot 2; 0, or -1 after a message.
int m_cmd(Cmd_env &env);
// o: replaces line slot 2 by Cmd's lines; 0, or -1 after a message.
int o_cmd(Cmd_env &env);
// r: reads lines slot 2..slot 3 of the file in Cmd's string before line slot 0; 0, or -1.
int r_cmd(Cmd_env &env);
// w and wq: writes Cmd's lines (all when none were typed) to the file in Cmd's string
// or to the file itself; the edit loop does the quit of wq. 0, or -1 after a message.
int w_cmd(Cmd_env &env);

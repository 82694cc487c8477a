// The command interpreter: recognises a command line through the command table,
// tests its parameters, fills Cmd with values and defaults and runs the command's
// handler. Also the mark command =, the return command ba and the DO re-run.
#pragma once
#include <cstdint>
#include <string_view>

#include "command/cmd_defs.h"

// Where ba returns to: file -1 when nothing is remembered.
struct Back_rec {
    int file;     // file number
    int line;     // line number in that file
    int pending;  // line to start at when returning into another file, -1 for none
};

// The return memory of ba.
extern Back_rec Back_mem;
// Forgets the return memory of ba.
void interp_reset();

// Runs a line accepted from the command prompt: it becomes Cmd's last line and is run.
int cmd_line(std::string_view typed, Cmd_env &env);
// Runs Cmd's last line again (the DO key); -1 after "no DO command " when there is none.
int cmd_redo(Cmd_env &env);
// Runs the command line text (rerun 1: a repeat, no macro expansion); the command's
// result, 0 for an empty line, -1 after a message (Cmd's last line is then emptied unless rerun).
int cmd_run(std::string_view text, Cmd_env &env, int rerun);
// The mark command =: marks the cursor line with the letter in Cmd's string; 0, or -1 after a message.
int mark_cmd(Cmd_env &env);
// q and Q: nothing to do here, the edit loop ends the file or the run; returns 0.
int quit_pass(Cmd_env &env);
// Recognises and tests the text (no set or open), fills Cmd with values and defaults;
// 1 and the command's row when it is ready to run, 0 for an empty line, -1 after a message.
int cmd_parse(std::string_view text, const Cmd_env &env, const Cmd_row *&row);
// Remembers the current command for DO: Do_cmd (of the message line) = Cmd's flags with CMD_BANG.
void remember_do();
// Records the position a jump leaves, for ba (pending: the line for a return into another file, or -1).
void set_back(int file, int line, int pending);

// The commands set (change a setting for the rest of the run), open (hand a file
// to the application the desktop associates with it) and chc (convert the whole
// text from EUC, JIS or UTF-8 to Shift-JIS in place, undoable with RETRIEVE).
#pragma once
#include <string_view>

#include "command/cmd_defs.h"

// set: the setting in rest (after "set"); 0, or -1 after a message.
int set_cmd(std::string_view rest, Cmd_env &env);
// open [file]: rest after "open"; without a name the current file. 0, or -1 after a message.
int open_cmd(std::string_view rest, Cmd_env &env);
// chc [-E | -J | -U] (option in Cmd's string); 0, or -1 after a message.
int chc_cmd(Cmd_env &env);

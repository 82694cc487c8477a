// Macros: named command lines with up to nine parameters $1 to $9, defined in the
// configuration file or with the M command and kept in paste buffer 23 for the whole
// run as records "/name/command". A command line whose first word names a macro is
// replaced by the macro's command before the interpreter looks at it.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "command/cmd_defs.h"

// Longest macro name.
constexpr int MACRO_NAME_MAX = 20;
// Most bytes of a definition's command that are kept.
constexpr int MACRO_CMD_MAX = 3136;
// Most bytes of a macro's command that an expansion copies.
constexpr int MACRO_EXPAND_MAX = 256;
// A line this long or longer is not split into words.
constexpr int MACRO_LINE_MAX = 260;
// Words of a macro call: the name and nine parameters.
constexpr int MACRO_WORDS = 10;

// Defines (name:command) or shows (name) a macro; cfg 1 when the text comes from the
// configuration file (no showing), msg 1 to report refusals. 0 when defined or
// shown, -1 after an error ("invalid macro name " is reported even with msg 0).
int macdef_cmd(int cfg, int msg, std::string_view text);
// Expands line when its first word names a macro: 0 and the expansion in out; -2
// when it names none; -1 when the line is too long to split (MACRO_LINE_MAX or more).
int set_macdata(std::string_view line, std::string &out);
// 1 when a macro of that name exists, else 0.
int check_macdata(std::string_view name);
// Shows the definition of the macro; 0, or -1 after "macro not defined ".
int print_macdata(std::string_view name);
// Splits text into at most n words at spaces and TABs (words cleared first); 0, or
// -1 when the text is MACRO_LINE_MAX bytes or longer.
int set_parmlist(std::string_view text, std::vector<std::string> &words, int n);
// M: defines or shows the macro of Cmd's string; 0, or -1 after a message.
int macro_cmd(Cmd_env &env);

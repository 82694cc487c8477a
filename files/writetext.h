// Writing the text of the current file, or a range of its lines, to the file
// itself, to another file or to the end of one: in the file's character code and
// with its own line ends; an existing file is replaced whole or not at all.
#pragma once
#include <sys/types.h>

#include <string>
#include <string_view>

#include "command/cmd_defs.h"
#include "files/edinf_defs.h"

// Writes lines first..last (given by the user when lines is set; else the whole
// file) of the current file to name (empty: its own name; may be quoted), appending
// with append (">>"), forcing with bang ("!"), in the code of the option text code
// ("-E", "-J", "-U", "-N" or empty). 0, or -1 after a message.
int write_cmd(int first, int last, bool lines, std::string_view name, bool append, bool bang,
              std::string_view code);
// Writes the whole text as w writes file r (with its line ends), in the code given
// (CODE_SJIS ... CODE_UNICODE), to path, a file that must not exist yet, made with
// mode; 0, or -1 with msg telling why ("" for a failed write) and no file left.
int write_copy(const Edinf_rec &r, std::string_view path, int code, mode_t mode, std::string &msg);
// Splits the text after the command: an option ("-" and a letter) into code when
// code is empty, then an optional ">>" (the append flag) and the name, without
// surrounding blanks.
void split_write_text(std::string_view text, std::string &code, std::string &name, bool &append);
// The handler of w and wq: runs write_cmd on the parameters in Cmd; 0, or -1 after a message.
int write_handler(Cmd_env &env);

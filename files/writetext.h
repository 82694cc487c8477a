// Writing the text of the current file, or a range of its lines, to the file
// itself, to another file or to the end of one: in the file's character code and
// with its own line ends; an existing file is replaced whole or not at all.
#pragma once
#include <string>
#include <string_view>

// Writes lines first..last (given by the user when lines is set; else the whole
// file) of the current file to name (empty: its own name; may be quoted), appending
// with append (">>"), forcing with bang ("!"), in the code of the option text code
// ("-E", "-J", "-U", "-N" or empty). 0, or -1 after a message.
int write_cmd(int first, int last, bool lines, std::string_view name, bool append, bool bang,
              std::string_view code);
// Splits the file text of the command (blanks, an optional ">>" and blanks, the
// name) into the name, without trailing blanks, and the append flag.
void split_write_target(std::string_view text, std::string &name, bool &append);

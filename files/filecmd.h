// Moving between the files of a run: the n command (next, chosen, new, re-read
// or discarding), q and Q, the list of the files being edited (l) and the list of
// the text files of a directory to pick one from (L). Each answers the number of
// the file to edit next; the edit loop then ends and the file loop reads that file
// (its unsaved changes come back from its journal).
#pragma once
#include <string_view>

#include "command/cmd_defs.h"
#include "lists/name_defs.h"

// Results of q and Q.
constexpr int QUIT_END = 0;     // no other file is left: the run ends
constexpr int QUIT_OTHER = 1;   // go on with another file (q: the next, Q: a modified one)
constexpr int QUIT_REFUSED = -1;

// Files that failed the text check; L never offers them again.
extern Name_info ErrFile_lst;

// The n command (flag 0 typed, 1 called by q, Q, l, L: no code option) on the text
// in Cmd's string, with the cursor on line csr_lno at display position csr_pos.
// The number of the file to edit next, or -1 after a message.
int n_cmd(int flag, int csr_lno, int csr_pos);
// Goes to file name at line and column (the jump of tags and lists): a file of the
// table (compared by full path), else one added for it when it exists, left as n
// leaves it. Edit_no when name is the current file (nothing changes: the caller
// moves within it); another file's number with the n bit added to Cmd's flags and
// the target's start position set (the edit loop then switches to it); -1 after a
// message. csr_lno and csr_pos: the cursor, kept for the file left.
int open_file_at(std::string_view name, int line, int column, int csr_lno, int csr_pos);
// q: QUIT_END, QUIT_OTHER, or QUIT_REFUSED after "this is modified ".
int q_cmd(bool bang);
// Q: QUIT_END, QUIT_OTHER (a modified file is left and the user keeps it), or QUIT_REFUSED.
int Q_cmd(bool bang);
// l: shows the files of the run page by page and takes the answer; 0 when the list
// is left, else the file chosen (Cmd's flags then get the n bit).
int l_cmd(int csr_lno, int csr_pos);
// L [dir [/pat/]] (text in Cmd's string): the text files of a directory to pick
// from; 0 when left, -1 after a message, else the file chosen (with the n bit).
int L_cmd(int csr_lno, int csr_pos);
// Fills list with the names of the files (no directories) of the directory of spec
// whose lower-case name matches the wildcard pattern ("*": all), in file-name order;
// their number, -1 when the directory cannot be read.
int get_FileList1(std::string_view spec, Name_info *list, std::string_view pattern);
// The command table's handler of n (and new): n_cmd typed, at the cursor of env.
int n_handler(Cmd_env &env);
// The command table's handler of l: l_cmd at the cursor of env.
int l_handler(Cmd_env &env);
// The command table's handler of L: L_cmd at the cursor of env.
int L_handler(Cmd_env &env);
// Forgets the remembered directory listing and ErrFile_lst (start and end of a run).
void filecmd_reset();

// The file table: one record per file of the run, the state of the file being
// edited, and the operations on the table (add, find, drop, renumber).
#pragma once
#include <array>
#include <string>
#include <string_view>

#include "files/edinf_defs.h"

// The file table; slot i holds the record of file number i.
extern std::array<Edinf_rec *, EDINF_SIZE> Edinf;
// Number of slots in use.
extern int File_cnt;
// Number of the file being edited, -1 before the first.
extern int Edit_no;
// Number of the file edited before the current one, -1 for none.
extern int Edit_prev;
// Name of the file being edited (the record's name).
extern const char *Ed_file;
// Number of lines of the file in the line store.
extern int Total_lines;
// Tab length in force.
extern int Tab_len;
// Tab length given to records made from now on.
extern int Tab_len0;
// 1 when line numbers are shown.
extern int Num_disp;
// Screen column (1-based) where text begins: 8 with line numbers, 1 without.
extern int DATA_POS;
// Text columns per screen row: 72 with line numbers, 79 without.
extern int Colm_size;
// 1 when the current file is read-only.
extern int Write_inhibit;
// 1 when the current file is modified.
extern int Modify_flag;
// Pad character in force.
extern int Pad_data;
// Path of the configuration file.
extern std::string Keyfil;

// Puts the current file's state and the layout back to their start values (free_edinf empties the table).
void edinf_reset();
// The record of file n; null when n is not a file number in use or its slot is empty.
Edinf_rec *edinf_at(int n);
// Makes file n current; -1 (nothing changed) when n is not a valid file number.
int set_edinf(int n);
// 1 when the name is an absolute path, else 0.
int isFullPathname(std::string_view name);
// Adds a record for name with the given code, new-file and read-only flags and the
// current defaults; returns its number, or -1 after "too many files ".
int add_edinf(std::string_view name, int code, int new_file, int read_only);
// Number of the live record naming the same file as name, or -1.
int find_edinf(std::string_view name);
// Drops file n (kept in its slot, skipped from now on) and renumbers the list.
void drop_edinf(int n);
// list_no of the last live record, or -1 when there is none.
int next_listno();
// First file number whose list_no is k, or -1.
int find_listno(int k);
// The name without one pair of surrounding double quotes ("name" -> name).
std::string_view unquoted(std::string_view name);
// The code an option of n, w and chc names by its first two characters: CODE_EUC
// ("-E"), CODE_JIS ("-J"), CODE_UNICODE ("-U"), CODE_ASIS ("-N"); -1 for any other.
int code_option(std::string_view opt);
// Directory part of a path: the text before the last '/', or "".
std::string dir_part(std::string_view path);
// Directory check of a new file's path: 1 when the directory part is empty or a
// directory, 0 when it does not exist, -1 when it is not a directory.
int chk_dirpath(std::string_view path);
// Frees every record and empties the table (end of the run).
void free_edinf();

// Tag files and jumps: the tag list read from one or two tag files (-T), the g
// command (a line and column, or /pat/ for the tag whose name matches), the search
// for a tag's name near the line it was recorded at, tags added with ADD_TAG and
// written back to the first tag file at the end of the run. A tag file line is
// "name;file;line"; file names use '/' and are converted for the system where a
// file is opened, like every other file name.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "command/cmd_defs.h"
#include "lists/names.h"

// Bits of Taginf_set_flag.
constexpr std::uint32_t TAGINF_LOADED = 0x1;      // the first tag file was read
constexpr std::uint32_t TAGINF_REPLACED = 0x1000; // a tag of the same name was replaced while reading
constexpr std::uint32_t TAGINF_MERGED = 0x2000;   // a second tag file was merged

// Longest line of a tag file taken (line end not counted).
constexpr int TAG_LINE_MAX = 517;
// A tag name is shorter than this many bytes (as read, and after blanks are normalised).
constexpr int TAG_NAME_MAX = 64;
// Largest line number of a tag.
constexpr int TAG_LNO_MAX = 999999;
// Reading a tag file stops after this many errors.
constexpr int TAG_ERROR_MAX = 10000;

// The tags: name, value = file name (owned), data2 = line, data3 = sequence number.
extern Name_info Tag_info;
// TAGINF_* bits: what reading the tag files of the command line did.
extern std::uint32_t Taginf_set_flag;
// The tag name the next file shown looks for near its start line ("" when no jump is pending).
extern std::string Tag_pending;

// Reads a tag file into the list: mode 1 the first file (the list is emptied first),
// 0 a second one merged into it. 0, 1 when tags of the same name were replaced, -1
// after the messages (errors are summarised on the standard error stream; with only
// warnings the user is asked to go on).
int set_taginfo(int mode, std::string_view file);
// The reading of set_taginfo on the text of a tag file, without the summary or the
// question; errors and warnings are counted into the two numbers. 0, or -1 when the
// reading stopped (not a text file, no memory).
int read_taginfo(int mode, std::string_view file, std::string_view text, int &errors, int &warnings);
// Appends a tag with the next sequence number (the list takes a copy of file); 0 or -1.
int add_tag(std::string_view name, std::string_view file, int line);
// The file and line of the tag name; 0, or -1 when there is no such tag.
int get_tag(std::string_view name, std::string &file, int &line);
// The next tag (first 1: from the start) whose sequence number is above min_seq, as
// a tag file line without its line end; null after the last (the text lasts until the next call).
const char *get_tagdata(int first, int min_seq);
// Deletes the tag name; a tag read from the first file marks the file as needing a
// rewrite. 0, or -1 when there is no such tag.
int del_tag(std::string_view name);
// 0 when no tag has the name; else mode 0: 1; mode 1: -1 when it has the same file and line, else 1.
int check_same_tag(int mode, std::string_view name, std::string_view file, int line);
// Blanks (space, TAB, BEL, the full-width space) dropped at both ends of name and each
// inner run made one space, into out; 0, or -1 when the name holds ';'.
int edit_space(std::string_view name, std::string &out);
// 0 when name may stand as a file name in a tag file (optionally in double quotes), else -1.
int filepath_chk(std::string_view name);
// Empties the tag list and resets the counters and flags.
void del_taginfo();
// Appends the tags added in this run to the file (a line end first when its last line
// had none); 0, or -1 after a message.
int apend_tagInf(std::string_view file, int noeol);
// Rewrites the file with every tag (sorted by file and line after a merge); 0, or -1 after a message.
int replace_tagInf(std::string_view file, int noeol);
// At the end of the run, when tags were added and file (the first tag file) is named:
// asks whether to save them and does what the answer says; 0, or -1 after a message.
int tag_save_end(std::string_view file);
// ADD_TAG's registration: the selected text (fillers removed) as a tag for the current
// file and line lno; 0 after the message, or -1 after a message.
int tag_register(std::string_view text, int lno);
// The line at or nearest to line (below before above) whose text holds name as a tag:
// the line number and, in column, the display column of the name; -1 when none.
int tag_line_search(std::string_view name, int line, int &column);
// Runs a pending tag search for a file being opened at line: line and column move to
// the tag when it is found; else the status line gets a note. Clears the pending name.
void tag_pending_find(int &line, int &column);
// The g command: a line (slot 0) and column (slot 2), or the /pattern/ in Cmd's string
// for a tag jump. 0 when the cursor moved in this file, the number of another file to
// edit (Cmd's flags then hold the n bit), or -1 after a message.
int g_cmd(Cmd_env &env);
// Puts the module back to its start state (start of a run, tests).
void tags_reset();

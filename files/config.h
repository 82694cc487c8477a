// The configuration file mivo.ini: its line reader and the readers of the
// [Environment], [ErrorDefinition] and [MacroDefinition] sections, with the
// settings they fill. [KeyDefinition] is read by the key tables (screen/keydef.h).
#pragma once
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// Longest configuration line looked at (longer lines are cut).
constexpr std::size_t INI_LINE_MAX = 511;
// A line of [ErrorDefinition] or [MacroDefinition] this long or longer, its line feed counted, is refused.
constexpr std::size_t INI_DATA_MAX = 510;

// The stored error definition that error listings are matched with.
struct ErrorDef_rec {
    std::string format;   // FORMAT=, at most 255 bytes
    std::string error;    // Error= keyword, at most 31 bytes
    std::string warning;  // Warning= keyword, at most 31 bytes
    int option = 0;       // 1: only errors are listed (set per listing)
};

// The error definition from [ErrorDefinition].
extern ErrorDef_rec ErrorDef;
// Automatic indentation of a new line in insert mode: 1 on, 0 off.
extern int Indent;
// The REMOVE-DO string that DO puts in place of a selected area.
extern std::string Do_str;
// 1 once a REMOVE-DO string was set.
extern int Do_str_set;
// The character that must follow a tag name in its line, 0 for none.
extern int Tag_term;

// Reads the next line of fp into line, without its line feed (nor a carriage
// return before it), cut to INI_LINE_MAX bytes; returns the bytes taken from the
// file, line feed counted, or 0 at the end of the file.
std::size_t ini_getline(std::FILE *fp, std::string &line);
// The section readers take the file's path, which every message of theirs names
// (the user's file and the one beside the program have the same base name).
// Reads [Environment]; 0, or -1 after the message of the first faulty setting.
int set_environment(std::FILE *fp, std::string_view path);
// Clears ErrorDef and reads [ErrorDefinition] into it; 0, or -1 after a message
// for every faulty line.
int set_error_form(std::FILE *fp, std::string_view path);
// Reads [MacroDefinition] into the macro store (paste buffer 23); 0, or -1 after a message for every
// refused definition.
int set_macro_data(std::FILE *fp, std::string_view path);
// Reads the sections of the configuration file at path, open as fp, in this order:
// [KeyDefinition], [Environment], [ErrorDefinition], [MacroDefinition]; the first
// reader that fails stops the sequence. 0, or -1 after its messages.
int read_config_sections(std::FILE *fp, std::string_view path);
// Reads a tab length as atoi does, kept within int, into n; true when it is 1 to 16.
bool parse_tab_len(std::string_view s, int &n);
// The tag terminator a "tagterm=" setting names (the rest after blanks): the
// character, 0 for none, or -1 when it may not end a tag name.
int tagterm_char(std::string_view rest);
// The REMOVE-DO string of a "do=" setting (from its opening '/'): 0 with the
// decoded string in out, or -1 when the text fails the string test.
int do_string(std::string_view text, std::string &out);
// Puts every setting of this module back to its default (before reading again).
void reset_config();

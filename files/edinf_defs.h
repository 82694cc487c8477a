// The file record and the limits shared by every module that reads or changes
// the file table (start-up, reading, writing, switching files, journal, marks).
#pragma once
#include <cstdint>

#include "store/journal_defs.h"

// Slots of the file table; no more than EDINF_MAX records are ever made.
constexpr int EDINF_SIZE = 1000;
constexpr int EDINF_MAX = 999;

// A stored line is shorter than this many bytes.
constexpr int TEXT_LINE_MAX = 1568;
// The display form of a line stays shorter than this many bytes.
constexpr int DISP_LINE_MAX = 1566;

// Record states.
constexpr std::uint8_t ST_NEW = 0;        // never shown
constexpr std::uint8_t ST_SHOWN = 1;      // shown by the edit loop
constexpr std::uint8_t ST_DROPPED = 255;  // given up; skipped everywhere

// Value of the record's modified field after a failed read.
constexpr std::uint8_t MOD_UNREADABLE = 255;

// Character codes of a file on disk.
constexpr int CODE_SJIS = 0;
constexpr int CODE_EUC = 1;
constexpr int CODE_JIS = 2;
constexpr int CODE_UNICODE = 3;
// The code option "-N" of w: written as stored, without conversion.
constexpr int CODE_ASIS = 4;

// Line ends; a file is written back with the first one met when it was read.
constexpr std::uint8_t EOL_NONE = 0;  // not known yet: written as LF
constexpr std::uint8_t EOL_CRLF = 1;
constexpr std::uint8_t EOL_LF = 2;
constexpr std::uint8_t EOL_CR = 3;

// One file of the run. Made zero-filled; owns name, full_path and the journal.
struct Edinf_rec {
    char *name;              // the name as given (without surrounding quotes)
    char *full_path;         // absolute path, only when name is not absolute
    std::int32_t is_full;    // 1 when name is absolute
    std::int32_t list_no;    // position among the live records; -1 once dropped
    char *log_name;          // journal name; null until first read
    std::int32_t log_seq;    // journal records ever written
    std::uint8_t state;      // ST_NEW, ST_SHOWN or ST_DROPPED
    std::uint8_t modified;   // saved Modify_flag; MOD_UNREADABLE after a failed read
    std::int32_t code;       // CODE_SJIS, CODE_EUC, CODE_JIS or CODE_UNICODE
    std::int8_t tab_len;     // tab length 1 to 16
    std::uint8_t num_disp;   // 1 = line numbers shown
    std::uint8_t new_file;   // 1 = did not exist when named
    std::uint8_t read_only;  // 1 = may not be written under its own name
    std::uint8_t pad;        // pad character beyond the end of a line
    std::uint32_t mtime;     // modification time when last read or written; 0 = unknown
    std::int32_t line;       // line to show first when next edited
    std::int16_t column;     // cursor column in the display form to restore
    Journal journal;         // the edit journal's records
    std::uint8_t eol;        // line end the file was read with (EOL_...)
};

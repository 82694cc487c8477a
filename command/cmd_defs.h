// The parameter record of a command line and the bits that name parameter kinds
// and commands; shared by the syntax tests, the interpreter and every command.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "store/limits.h"

// ---- Parameter kinds (form bits) ----
constexpr std::uint32_t K_LINE = 1u << 29;    // n . $ +n -n %c
constexpr std::uint32_t K_LINES = 1u << 28;   // n m:n m,n
constexpr std::uint32_t K_COLM = 1u << 27;    // a column 1..COLM_MAX or a column expression
constexpr std::uint32_t K_CHARS = 1u << 26;   // n m:n m,n over columns
constexpr std::uint32_t K_NO = 1u << 25;      // a paste-buffer number
constexpr std::uint32_t K_MARK = 1u << 24;    // a mark letter a..z
constexpr std::uint32_t K_PAT = 1u << 23;     // /pattern/
constexpr std::uint32_t K_STR = 1u << 22;     // /string/
constexpr std::uint32_t K_FILE = 1u << 21;    // a path (or a directory), maybe quoted
constexpr std::uint32_t K_APPEND = 1u << 20;  // ">>" allowed before <no> or <file>
constexpr std::uint32_t K_OPT = 1u << 18;     // -E -J -U -N -e -b -t ...
constexpr std::uint32_t K_SUBST = 1u << 17;   // /pat1/[pat2/]str/[n|?]
constexpr std::uint32_t K_MACDEF = 1u << 16;  // name[:command]
constexpr std::uint32_t K_FNO = 1u << 15;     // a file number 1..999

// The kinds that put values into slots.
constexpr std::uint32_t K_SLOTS = K_LINE | K_LINES | K_COLM | K_CHARS | K_NO;

// ---- Slot tags (how a value came about) ----
constexpr std::uint32_t TAG_EMPTY = 1u << 31;  // slot not filled
constexpr std::uint32_t TAG_DEFAULT = 0;       // filled by a default
constexpr std::uint32_t TAG_REL = K_LINE;      // +n, -n or a marked line
constexpr std::uint32_t TAG_DOT = K_COLM;      // "." for a column position

// ---- Command bits ----
constexpr std::uint32_t CMD_g = 1u << 0;
constexpr std::uint32_t CMD_d = 1u << 1;
constexpr std::uint32_t CMD_x = 1u << 2;
constexpr std::uint32_t CMD_r = 1u << 3;
constexpr std::uint32_t CMD_w = 1u << 4;
constexpr std::uint32_t CMD_chc = 1u << 5;
constexpr std::uint32_t CMD_c = 1u << 6;
constexpr std::uint32_t CMD_p = 1u << 7;
constexpr std::uint32_t CMD_y = 1u << 8;
constexpr std::uint32_t CMD_m = 1u << 9;
constexpr std::uint32_t CMD_o = 1u << 10;
constexpr std::uint32_t CMD_s = 1u << 11;
constexpr std::uint32_t CMD_n = 1u << 12;
constexpr std::uint32_t CMD_err = 1u << 13;
constexpr std::uint32_t CMD_dif = 1u << 14;
constexpr std::uint32_t CMD_l = 1u << 15;
constexpr std::uint32_t CMD_i = 1u << 17;
constexpr std::uint32_t CMD_I = 1u << 18;
constexpr std::uint32_t CMD_b = 1u << 20;
constexpr std::uint32_t CMD_mark = 1u << 21;  // =
constexpr std::uint32_t CMD_u = 1u << 22;
constexpr std::uint32_t CMD_L = 1u << 23;
constexpr std::uint32_t CMD_f = 1u << 25;
constexpr std::uint32_t CMD_O = 1u << 26;
constexpr std::uint32_t CMD_M = 1u << 27;
constexpr std::uint32_t CMD_q = 1u << 28;
constexpr std::uint32_t CMD_Q = 1u << 29;
constexpr std::uint32_t CMD_BANG = 1u << 31;  // "!" after the command

// Internal one-byte names of the word commands, put in place of the words.
constexpr char KEY_err = 0x01;
constexpr char KEY_dif = 0x02;
constexpr char KEY_chc = 0x03;
constexpr char KEY_wq = 0x04;

// Largest column a command may name.
constexpr int COLM_MAX = TEXT_LINE_LONGEST;
// "$" for the file lines of r: all of them.
constexpr int R_ALL_LINES = TEXT_LINES_MAX;

// Sizes of the text fields of Cmd.
constexpr int CMD_CODE_SIZE = 14;
constexpr int CMD_STR_SIZE = 256;
constexpr int CMD_LAST_SIZE = 260;

// The parameters of the command being run; overwritten by every command line.
struct Cmd_rec {
    std::int32_t count;                     // slots filled: highest filled slot + 1
    std::array<std::int32_t, 4> value;      // line numbers, counts, 1-based columns, buffer numbers
    std::array<std::uint32_t, 4> tag;       // TAG_* or the form bits of the slot's kind
    std::array<const char *, 4> expr;       // column expression of the slot (in the command line), or null
    std::int32_t sep1;                      // between slots 0 and 1: 0 none, 1 ":", 2 ","
    std::int32_t sep2;                      // the same between slots 2 and 3
    std::uint32_t flags;                    // command bits, CMD_BANG for "!"
    std::int32_t fill_pos;                  // where the last fill of u started (read by f)
    std::array<char, CMD_CODE_SIZE> code;   // code option of n, w, r ("-E"), or empty
    std::array<char, CMD_STR_SIZE> string;  // free text or /string/ of the command
    std::array<char, CMD_LAST_SIZE> last;   // the command line run last (for DO)
};

// What a command needs from the edit loop besides Cmd.
struct Cmd_env {
    std::string_view fname;  // name of the current file (open without a name)
    std::string &line;       // cursor line in display form; o puts its new line here
    int csr_pos;             // cursor byte position in the display form of the line
    int &blk_colm;           // column where the last block selection began
    int csr_lno;             // number of the cursor line
};

// A command's handler: runs the command on the filled Cmd; its result, -1 after a message.
using Cmd_handler = int (*)(Cmd_env &env);

// One row of the command table.
struct Cmd_row {
    char key;             // the command character (or KEY_* for a word command)
    std::string_view word;  // the command word as typed
    std::uint32_t bits;   // command bits
    std::uint32_t prefix; // kinds before the command
    std::uint32_t suffix; // kinds after the command
    int words;            // most words allowed after the command
    bool bang;            // "!" allowed
    Cmd_handler handler;  // null: not available in this build
};

// A command word read before the table (set, open): its handler gets the text after the word.
using Word_handler = int (*)(std::string_view rest, Cmd_env &env);

// One row of the table of command words.
struct Word_row {
    std::string_view word;  // the word
    bool alone;             // the word may end the line (else a blank or TAB must follow)
    Word_handler handler;   // null: not available in this build
};

// Key functions and key names: the function table Intbl that the key decoder
// searches (default bindings, then those of mivo.ini), the key name table
// Keytbl2 that gives each key name its byte sequence, and the output table Outbl.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "host/keyseq.h"

// Function codes that getchr delivers for the key functions.
constexpr int CSR_UP = 0x4100;
constexpr int CSR_DOWN = 0x4200;
constexpr int CSR_RIGHT = 0x4300;
constexpr int CSR_LEFT = 0x4400;
constexpr int CSR_TOP_L = 0x4101;
constexpr int CSR_BTM_L = 0x4201;
constexpr int CSR_TOP_C = 0x4301;
constexpr int CSR_BTM_C = 0x4401;
constexpr int PREV_PAGE = 0x3a7e;
constexpr int NEXT_PAGE = 0x3b7e;
constexpr int SCROLL_UP = 0x13;
constexpr int SCROLL_DWN = 0x15;
constexpr int INSERT = 0x367e;
constexpr int REMOVE = 0x377e;
constexpr int COMMAND = 0x397e;
constexpr int HELP = 0x3238;
constexpr int DO = 0x3239;
constexpr int FIND_BRA = 0x337e;
constexpr int FIND_FWD = 0x317e;
constexpr int FIND_BAK = 0x327e;
constexpr int NEXT_FIND = 0x347e;
constexpr int PREV_FIND = 0x357e;
constexpr int CSR_POS = 0x07;
constexpr int DISP = 0x0c;
constexpr int NEXT_ERR = 0x3d7e;
constexpr int PREV_ERR = 0x3c7e;
constexpr int FWD_WORD = 0xff01;
constexpr int BAK_WORD = 0xff02;
constexpr int DEL_TOP = 0xff03;
constexpr int ADD_WORD = 0xff04;
constexpr int CSR_TOP = 0x14;
constexpr int CSR_BOTOM = 0x02;
constexpr int NEW_LINE = 0x0e;
constexpr int DEL_LINE = 0x04;
constexpr int DEL_BOTOM = 0x16;
constexpr int BOTOM_ADD = 0x01;
constexpr int DEL_CHAR = 0x18;
constexpr int DEL_WORD = 0x17;
constexpr int COPY = 0x03;
constexpr int PASTE = 0x10;
constexpr int RETRIEVE = 0x12;
constexpr int JOIN = 0x1f;
constexpr int SPACE = 0x00;
constexpr int ADD_TAG = 0x3e8e;
constexpr int INS_SP = 0x11;
constexpr int BS = 0x08;
constexpr int TAB = 0x05;
constexpr int CR = 0x06;
constexpr int BAKTAB = 0xff05;

// The marker byte before a virtual-key code in a key's byte sequence.
constexpr unsigned char KEY_MARK = 0xFF;
// Longest key byte sequence the decoder can match.
constexpr int KEY_SEQ_MAX = 10;

// State of an Intbl entry.
constexpr std::uint16_t KEY_DEFAULT = 0;  // default binding
constexpr std::uint16_t KEY_BOUND = 2;    // bound by the configuration file

// One key function.
struct Key_func {
    std::uint16_t state;                 // KEY_DEFAULT or KEY_BOUND
    const char *name;                    // function name, as written in mivo.ini
    std::uint32_t keylen;                // bytes in key; 0 = no key
    std::uint32_t code;                  // function code delivered by getchr
    const char *keyname;                 // name of the bound key in Keytbl2; "" = none
    std::array<unsigned char, 12> key;   // the key's byte sequence
};

// One key name.
struct Key_name {
    const char *name;                    // key name, as written in mivo.ini
    std::uint32_t len;                   // bytes in key
    std::array<unsigned char, KEY_SEQ_MAX> key;
};

// One output capability (read from mivo.ini, not used for output).
struct Out_cap {
    std::uint16_t state;                 // KEY_DEFAULT or KEY_BOUND once defined
    const char *name;                    // capability name
    int num;                             // 1 to 17
    std::array<unsigned char, 10> value; // up to 9 bytes and a NUL
};

// Number of key functions.
constexpr int INTBL_SIZE = 49;
// Number of key names.
constexpr int KEYTBL2_SIZE = 50;
// Number of output capabilities.
constexpr int OUTBL_SIZE = 17;

// The key functions in decoding order, with their bindings.
extern std::array<Key_func, INTBL_SIZE> Intbl;
// The key names and their byte sequences.
extern const std::array<Key_name, KEYTBL2_SIZE> Keytbl2;
// The output capabilities.
extern std::array<Out_cap, OUTBL_SIZE> Outbl;
// 1 when mivo.ini defined SET_SCROL.
extern int Set_scrol_flag;

// Fills in the key bytes of every function from its key name.
void set_keytbl_data();
// The key name bound to the named function (exact name), or nullptr when none.
const char *getKeyDataName(const char *func);
// The Keytbl2 entry of a key name (exact name), or nullptr.
const Key_name *find_keyname(const char *name);
// Puts Intbl back to the default bindings (before mivo.ini is read).
void reset_keytbl();

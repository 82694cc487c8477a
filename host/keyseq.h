// Terminal key decoding: turns the bytes a terminal sends for a key press into
// one key event (a character byte, a Shift-JIS pair, a typed Unicode character or
// the console's virtual-key code of a special key). A pure function over a queue.
#pragma once
#include <string>
#include <string_view>

// What the bytes at the front of the queue turned out to be.
enum KeyKind {
    KEY_NONE = 0,  // dropped: an unknown sequence or a stray byte
    KEY_BYTE,      // value is one character byte (control bytes, ASCII, kana, 27 for Escape)
    KEY_PAIR,      // value is a Shift-JIS double-byte character, lead * 256 + trail
    KEY_UCS,       // value is a Unicode code point typed in UTF-8 (not yet Shift-JIS)
    KEY_VK,        // value is the virtual-key code of a key without a character
};

// How long the reader should wait for the rest of an unfinished key.
enum KeyWait {
    WAIT_SHORT = 1,  // an escape sequence may follow: wait the Escape timeout only
    WAIT_LONG = 2,   // a character is incomplete: wait for its remaining bytes
};

// Virtual-key code that the decoder gives Shift-Tab (CSI Z), so that it stays
// apart from the TAB byte.
constexpr int VK_BACKTAB = 0x09;
// Virtual-key code of Ctrl-Space, which terminals send as NUL.
constexpr int VK_CTRL_SPACE = 0x20;

// The result of one decoding step.
struct KeyDecode {
    int used = 0;      // bytes taken from the front; 0 while more bytes are needed
    int wait = 0;      // with used 0: WAIT_SHORT or WAIT_LONG
    int kind = KEY_NONE;
    unsigned value = 0;
};

// Decodes the key at the front of in. more says whether further bytes may still
// arrive (false once the wait for them has run out). utf8 selects UTF-8 input
// (else Shift-JIS bytes pass through). in must not be empty.
KeyDecode decode_term_key(std::string_view in, bool more, bool utf8);
// The first sequence that the decoder accepts for a virtual-key code (with ESC),
// or "" when none; for scripted input.
std::string term_key_seq(int vk);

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

// Key codes of the control keys, as the decoder and the key tables give them.
constexpr int KEY_BS = 0x08;   // Backspace and Ctrl-h
constexpr int KEY_TAB = 0x09;  // TAB and Ctrl-i
constexpr int KEY_LF = 0x0A;   // Enter (the console takes the CR that terminals send as this)
constexpr int KEY_CR = 0x0D;   // what terminals send for Enter
constexpr int KEY_ESC = 0x1B;  // Escape
constexpr int KEY_DEL = 0x7F;  // what most terminals send for the Backspace key

// Virtual-key codes of the keys without a character (the console's codes).
constexpr int VK_PAGEUP = 0x21;
constexpr int VK_PAGEDOWN = 0x22;
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_INSERT = 0x2D;
constexpr int VK_DELETE = 0x2E;
constexpr int VK_F1 = 0x70;
constexpr int VK_F2 = 0x71;
constexpr int VK_F3 = 0x72;
constexpr int VK_F4 = 0x73;
constexpr int VK_F5 = 0x74;
constexpr int VK_F6 = 0x75;
constexpr int VK_F7 = 0x76;
constexpr int VK_F8 = 0x77;
constexpr int VK_F9 = 0x78;
constexpr int VK_F10 = 0x79;
constexpr int VK_F11 = 0x7A;
constexpr int VK_F12 = 0x7B;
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

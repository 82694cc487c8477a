// The key tables and their default bindings.
#include "screen/keydef.h"

#include <cstring>

namespace {

// A function entry with its default key (bytes come from set_keytbl_data).
constexpr Key_func F(const char *name, std::uint32_t code, const char *keyname)
{
    // The length 0 and empty bytes mean the entry has a key name but no key sequence yet, so it
    // matches real input only after the name has been looked up.
    return Key_func{KEY_DEFAULT, name, 0, code, keyname, {}};
}

// An entry that carries its key byte from the start.
constexpr Key_func F1(const char *name, std::uint32_t code, const char *keyname, unsigned char b)
{
    return Key_func{KEY_DEFAULT, name, 1, code, keyname, {b}};
}

// A key that arrives as a single byte, such as Ctrl-a as 0x01.
constexpr Key_name K(const char *name, unsigned char b)
{
    return Key_name{name, 1, {b}};
}

// A two-byte key: KEY_MARK first, then the code, so that a virtual-key code can't be taken for a
// plain character with the same value.
constexpr Key_name X(const char *name, unsigned char vk)
{
    return Key_name{name, 2, {KEY_MARK, vk}};
}

// The unchanging master copy, which both the reset and the fallback for keyless functions read.
// Key names must be spelled exactly as in Keytbl2, and "" leaves a function without a key. Keep
// the number of entries equal to INTBL_SIZE: std::array accepts a shorter list without an error
// and would leave blank entries at the end.
constexpr std::array<Key_func, INTBL_SIZE> Default_intbl{{
    F("CSR_UP", CSR_UP, "CSR_UP"), F("CSR_DOWN", CSR_DOWN, "CSR_DOWN"),
    F("CSR_RIGHT", CSR_RIGHT, "CSR_RIGHT"), F("CSR_LEFT", CSR_LEFT, "CSR_LEFT"),
    F("CSR_TOP_L", CSR_TOP_L, ""), F("CSR_BTM_L", CSR_BTM_L, ""),
    F("CSR_TOP_C", CSR_TOP_C, ""), F("CSR_BTM_C", CSR_BTM_C, ""),
    F("PREV_PAGE", PREV_PAGE, "PageDown"), F("NEXT_PAGE", NEXT_PAGE, "PageUp"),
    F("SCROLL_UP", SCROLL_UP, "F11"), F("SCROLL_DWN", SCROLL_DWN, "F12"),
    F("INSERT", INSERT, "Insert"), F("REMOVE", REMOVE, "Delete"),
    F("COMMAND", COMMAND, "F1"), F("HELP", HELP, "F2"), F("DO", DO, "F3"),
    F("FIND_BRA", FIND_BRA, "F4"), F("FIND_FWD", FIND_FWD, "F5"), F("FIND_BAK", FIND_BAK, "F6"),
    F("NEXT_FIND", NEXT_FIND, "F7"), F("PREV_FIND", PREV_FIND, "F8"),
    F("CSR_POS", CSR_POS, "F9"), F("DISP", DISP, "F10"),
    F("NEXT_ERR", NEXT_ERR, ""), F("PREV_ERR", PREV_ERR, ""),
    F("FWD_WORD", FWD_WORD, "Ctrl-f"), F("BAK_WORD", BAK_WORD, "Ctrl-g"),
    F("DEL_TOP", DEL_TOP, ""), F("ADD_WORD", ADD_WORD, ""),
    F("CSR_TOP", CSR_TOP, "Home"), F("CSR_BOTOM", CSR_BOTOM, "End"),
    F("NEW_LINE", NEW_LINE, "Ctrl-n"), F("DEL_LINE", DEL_LINE, "Ctrl-d"),
    F("DEL_BOTOM", DEL_BOTOM, "Ctrl-b"), F("BOTOM_ADD", BOTOM_ADD, "Ctrl-a"),
    F("DEL_CHAR", DEL_CHAR, "Ctrl-x"), F("DEL_WORD", DEL_WORD, "Ctrl-w"),
    F("COPY", COPY, "Ctrl-c"), F("PASTE", PASTE, "Ctrl-v"), F("RETRIEVE", RETRIEVE, "Ctrl-r"),
    F("JOIN", JOIN, "Ctrl-o"), F("SPACE", SPACE, "Ctrl-s"), F("ADD_TAG", ADD_TAG, "Ctrl-t"),
    F("INS_SP", INS_SP, "Ctrl-SP"),
    F1("BS", BS, "BS", KEY_BS), F1("TAB", TAB, "TAB", KEY_TAB), F1("CR", CR, "CR", KEY_LF),
    F("BAKTAB", BAKTAB, "BACKTAB"),
}};

}  // namespace

// The working table, whose bindings may change. Its order must stay that of Default_intbl, because
// set_keytbl_data pairs the two by index.
std::array<Key_func, INTBL_SIZE> Intbl = Default_intbl;

// Non-character keys are the marker and the console's virtual-key code. Shift-Tab
// has a code of its own (marker and the TAB key's code) so that BACKTAB differs
// from TAB.
const std::array<Key_name, KEYTBL2_SIZE> Keytbl2{{
    X("CSR_UP", VK_UP), X("CSR_DOWN", VK_DOWN), X("CSR_RIGHT", VK_RIGHT), X("CSR_LEFT", VK_LEFT),
    X("F1", VK_F1), X("F2", VK_F2), X("F3", VK_F3), X("F4", VK_F4), X("F5", VK_F5), X("F6", VK_F6),
    X("F7", VK_F7), X("F8", VK_F8), X("F9", VK_F9), X("F10", VK_F10), X("F11", VK_F11), X("F12", VK_F12),
    X("Insert", VK_INSERT), X("Delete", VK_DELETE), X("Home", VK_HOME), X("End", VK_END),
    X("PageUp", VK_PAGEUP), X("PageDown", VK_PAGEDOWN),
    K("Ctrl-a", 0x01), K("Ctrl-b", 0x02), K("Ctrl-c", 0x03), K("Ctrl-d", 0x04),
    K("Ctrl-e", 0x05), K("Ctrl-f", 0x06), K("Ctrl-g", 0x07), K("Ctrl-h", 0x08),
    K("Ctrl-k", 0x0B), K("Ctrl-l", 0x0C), K("Ctrl-n", 0x0E), K("Ctrl-o", 0x0F),
    K("Ctrl-p", 0x10), K("Ctrl-q", 0x11), K("Ctrl-r", 0x12), K("Ctrl-s", 0x13),
    K("Ctrl-t", 0x14), K("Ctrl-u", 0x15), K("Ctrl-v", 0x16), K("Ctrl-w", 0x17),
    K("Ctrl-x", 0x18), K("Ctrl-y", 0x19), K("Ctrl-z", 0x1A),
    X("Ctrl-SP", VK_CTRL_SPACE), K("BS", KEY_BS), K("TAB", KEY_TAB), K("CR", KEY_LF), X("BACKTAB", VK_BACKTAB),
}};

std::array<Out_cap, OUTBL_SIZE> Outbl{{
    {KEY_DEFAULT, "MOVE_CSR", 1, {}}, {KEY_DEFAULT, "CSR_UP", 2, {}},
    {KEY_DEFAULT, "CSR_DOWN", 3, {}}, {KEY_DEFAULT, "CSR_RIGHT", 4, {}},
    {KEY_DEFAULT, "CSR_LEFT", 5, {}}, {KEY_DEFAULT, "BRINK", 6, {}},
    {KEY_DEFAULT, "RES_BRINK", 7, {}}, {KEY_DEFAULT, "REVERSE", 8, {}},
    {KEY_DEFAULT, "RES_REVERSE", 9, {}}, {KEY_DEFAULT, "CLR_SCR", 10, {}},
    {KEY_DEFAULT, "CLR_LINE", 11, {}}, {KEY_DEFAULT, "SET_SCROL", 12, {}},
    {KEY_DEFAULT, "SCROLL_DOWN", 13, {}}, {KEY_DEFAULT, "SCROLL_UP", 14, {}},
    {KEY_DEFAULT, "BELL", 15, {}}, {KEY_DEFAULT, "INS_LINE", 16, {}},
    {KEY_DEFAULT, "DEL_LINE", 17, {}},
}};

int Set_scrol_flag = 0;

// Turns the key names in Intbl into the bytes to compare with input. Run it again after a key name
// changes or after reset_keytbl, since neither updates the bytes.
void set_keytbl_data()
{
    for (std::size_t i = 0; i < Intbl.size(); i++) {
        Key_func &f = Intbl[i];
        // With the defaults CSR_TOP_L comes here and ends with length 0, while BS with its name
        // emptied would get KEY_BS and length 1 back.
        if (f.keyname == nullptr || f.keyname[0] == '\0') {
            // A function without a key keeps only the bytes it starts with (BS, TAB,
            // CR), never those of a default key that another function took.
            f.key = Default_intbl[i].key;
            f.keylen = Default_intbl[i].keylen;
            continue;
        }
        // A name that Keytbl2 doesn't have leaves the entry's present bytes and length as they
        // are.
        const Key_name *k = find_keyname(f.keyname);
        if (k == nullptr)
            continue;
        // Cleared first because the new key may be shorter: going from F1 to Ctrl-a, the old
        // second byte would otherwise stay behind 0x01.
        f.key = {};
        std::memcpy(f.key.data(), k->key.data(), k->len);
        f.keylen = k->len;
    }
}

// Gives the key name bound to a function, such as "F2" for HELP by default, or null both for an
// unknown function and for one without a key. The result points at the entry's own name, not a
// copy.
const char *getKeyDataName(const char *func)
{
    for (const Key_func &f : Intbl)
        if (std::strcmp(f.name, func) == 0)
            return f.keyname[0] != '\0' ? f.keyname : nullptr;
    return nullptr;
}

// The match is exact and case-sensitive, so "ctrl-a" isn't found. The pointer refers to a constant
// table and stays valid for the whole run.
const Key_name *find_keyname(const char *name)
{
    for (const Key_name &k : Keytbl2)
        if (std::strcmp(k.name, name) == 0)
            return &k;
    return nullptr;
}

// Afterwards only BS, TAB and CR have key bytes; the other functions have length 0 until
// set_keytbl_data runs.
void reset_keytbl()
{
    Intbl = Default_intbl;
    // Outbl has no master copy, so just the two changeable fields are put back; names and numbers
    // are left alone.
    for (Out_cap &o : Outbl) {
        o.state = KEY_DEFAULT;
        o.value = {};
    }
    Set_scrol_flag = 0;
}

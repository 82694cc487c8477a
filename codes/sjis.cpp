// Shift-JIS character model: character positions, the byte-class array, the word
// model, byte search, name collation and the small copy routines.
#include "codes/sjis.h"

#include <cstring>

// Cuts byte strings into one- and two-byte characters and builds position tests, word scans, byte
// search and name comparison on that cut. A trail byte can equal an ASCII letter, a backslash or
// even a lead byte, so one byte alone does not tell its role; scans run forward from a character
// start, and a start index passed in must be one. Stepping back instead relies on the class array
// that set_kflag has to fill first. The word scans share word_at, and the comparisons share
// collate, differing in the byte they mark and the limit they pass. No state is kept between
// calls.
const char k_sp[3] = "\x81\x40";

const std::array<const char *, 32> cod_mean = {
    "NULL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",
    "VT",   "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
    "SYN",  "STB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "VS",  "US",
};

static unsigned char byte_at(std::string_view s, std::size_t i);
static bool is_alnum_ascii(unsigned char c);
static bool word_at(std::string_view s, std::size_t i);
static int fill_kflag(std::string_view s, unsigned char *flag, int n);
static long back_index(const unsigned char *flag, long k);
static long sep_before_tail(std::string_view s, int sep);
static long last_dot(std::string_view s);
static int collate(std::string_view a, long mark_a, std::string_view b, long mark_b, int n);

// ---- Character position and stepping ----

int is_Kanji(std::string_view s, int p)
{
    // Tested before the cast, which would turn a negative p into a huge index.
    if (p < 0)
        return 0;
    const auto up = static_cast<std::size_t>(p);
    std::size_t i = 0;
    while (i < up) {
        if (i >= s.size())
            return 0;
        if (is_dbl_char(s, i)) {
            // The character at i covers i and i + 1, so p is its second byte: for 0x83 0x5C and p
            // = 1 this holds at i = 0, and 0x5C is not taken for a backslash.
            if (i + 1 == up)
                return -1;
            i += 2;
        } else {
            ++i;
        }
    }
    return is_dbl_char(s, i) ? 1 : 0;
}

int is_char_top(std::string_view s, int p)
{
    if (p < 0)
        return -1;
    const auto up = static_cast<std::size_t>(p);
    std::size_t i = 0;
    while (i < up) {
        if (i >= s.size())
            return -1;
        if (is_dbl_char(s, i)) {
            if (i + 1 == up)
                return 0;
            i += 2;
        } else {
            ++i;
        }
    }
    // The walk landed exactly on p. With p equal to the size it also ends here, so the end of the
    // string counts as a character start.
    return 1;
}

int set_kflag(std::string_view s, char *flag, int n)
{
    return fill_kflag(s, reinterpret_cast<unsigned char *>(flag), n);
}

const char *getBack(const char *top, const char *flag, const char *p)
{
    if (top == nullptr || flag == nullptr || p == nullptr || p <= top)
        return nullptr;
    // Looks only at the class byte before p, so the cost does not grow with the string; flag must
    // describe the string at top as it is now.
    const long r = back_index(reinterpret_cast<const unsigned char *>(flag), p - top);
    return r < 0 ? nullptr : top + r;
}

// ---- Word model ----

int is_word_char(std::string_view s)
{
    return word_at(s, 0) ? 1 : 0;
}

int word_sta_pos(std::string_view s, int p)
{
    if (p < 0)
        return -1;
    for (auto i = static_cast<std::size_t>(p); i < s.size(); i += is_dbl_char(s, i) ? 2 : 1) {
        if (word_at(s, i))
            return static_cast<int>(i);
    }
    return -1;
}

int word_end_pos(std::string_view s, int p)
{
    if (p < 0 || static_cast<std::size_t>(p) > s.size())
        return -1;
    auto i = static_cast<std::size_t>(p);
    std::size_t last = i;
    // last trails i by one character, so a two-byte final character gives the index of its lead
    // byte. For "ab c" and p = 0 the result is 1; at the end of the string word_at is false and p
    // comes back.
    while (word_at(s, i)) {
        last = i;
        i += is_dbl_char(s, i) ? 2 : 1;
    }
    return static_cast<int>(last);
}

int issep2(std::string_view s)
{
    const std::size_t i = (!s.empty() && s[0] == '\x08') ? 1 : 0;
    if (i >= s.size())
        return 1;
    const unsigned char c = byte_at(s, i);
    if (is_kana_byte(c))
        return 1;
    if (is_dbl_char(s, i))
        return 2;
    return (is_alnum_ascii(c) || c == 0x08) ? 0 : 1;
}

// ---- Byte search ----

int Strchr(std::string_view s, int c)
{
    const auto b = static_cast<unsigned char>(c);
    // Stepping by characters keeps a trail byte from matching: in 0x83 0x5C 0x5C a search for the
    // backslash gives 2, not 1.
    for (std::size_t i = 0; i < s.size(); i += is_dbl_lenient(s, i) ? 2 : 1) {
        if (byte_at(s, i) == b)
            return static_cast<int>(i);
    }
    return -1;
}

int Strrchr(std::string_view s, int c)
{
    const auto b = static_cast<unsigned char>(c);
    int found = -1;
    for (std::size_t i = 0; i < s.size(); i += is_dbl_lenient(s, i) ? 2 : 1) {
        if (byte_at(s, i) == b)
            found = static_cast<int>(i);
    }
    return found;
}

std::size_t delim_pos(std::string_view s, std::size_t from, char delim)
{
    for (std::size_t i = from; i < s.size();) {
        // Tested before the escape, so a backslash passed as delim is found rather than skipped.
        if (s[i] == delim)
            return i;
        // An escape covers the whole next character: 3 bytes when that is double-byte, else 2. A
        // backslash that ends the string has nothing to escape and counts as a single byte.
        if (s[i] == '\\' && i + 1 < s.size())
            i += is_dbl_char(s, i + 1) ? 3 : 2;
        else
            i += is_dbl_char(s, i) ? 2 : 1;
    }
    return std::string_view::npos;
}

std::size_t whole_chars(std::string_view s, std::size_t max)
{
    std::size_t n = 0;
    while (n < s.size()) {
        const std::size_t w = is_dbl_char(s, n) ? 2 : 1;
        // A character that would cross max is left out whole: "a" followed by 0x82 0xA0 with max 2
        // gives 1.
        if (n + w > max)
            break;
        n += w;
    }
    return n;
}

// ---- Collation ----

int StrnCmp(std::string_view a, std::string_view b, int n)
{
    return collate(a, -1, b, -1, n);
}

int StrCmp(std::string_view a, std::string_view b)
{
    return collate(a, -1, b, -1, -1);
}

int StrCmp2(std::string_view a, std::string_view b, int s)
{
    return collate(a, sep_before_tail(a, s), b, sep_before_tail(b, s), -1);
}

int StrnCmpFile(std::string_view a, std::string_view b, int n)
{
    // Marking the last dot puts a stem before its longer forms: "a.txt" sorts before "a-b.txt",
    // though '-' (0x2D) is below '.' (0x2E).
    return collate(a, last_dot(a), b, last_dot(b), n);
}

int StrCmpFile(std::string_view a, std::string_view b)
{
    return StrnCmpFile(a, b, -1);
}

int fileCmp(std::string_view a, std::string_view b)
{
    return StrnCmpFile(a, b, -1);
}

// ---- Lower-casing and copying ----

std::string &to_lower(std::string &s)
{
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 'A' && c <= 'Z')
            s[i] = static_cast<char>(c + ('a' - 'A'));
        // Skips the second byte of a pair, which may lie in 0x41-0x5A; folding it would change
        // 0x83 0x41 into another character. The test takes in every non-kana byte from 0x80 up, a
        // wider set than is_lead_byte.
        i += (c >= 0x80 && !is_kana_byte(c) && i + 1 < s.size() && s[i + 1] != '\0') ? 2 : 1;
    }
    return s;
}

void bcopy(void *dst, const void *src, long n)
{
    // A negative n would become a huge size in the cast, and memmove may not be given null
    // pointers.
    if (n > 0 && dst != nullptr && src != nullptr)
        std::memmove(dst, src, static_cast<std::size_t>(n));
}

void bakmov(const void *src, void *dst, long n)
{
    // memmove copies from the last byte whenever the destination lies above the source.
    if (n > 0 && dst != nullptr && src != nullptr)
        std::memmove(dst, src, static_cast<std::size_t>(n));
}

// ---- Helpers ----

static unsigned char byte_at(std::string_view s, std::size_t i)
{
    return static_cast<unsigned char>(s[i]);
}

static bool is_alnum_ascii(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// Word character test for the character at s[i]; the tests run in this order on purpose.
static bool word_at(std::string_view s, std::size_t i)
{
    if (i >= s.size())
        return false;
    const unsigned char c = byte_at(s, i);
    if (is_alnum_ascii(c))
        return true;
    if (is_kana_byte(c))
        return false;
    if (c == 0x08)
        return true;
    if (!is_dbl_char(s, i))
        return false;
    const unsigned code = (static_cast<unsigned>(c) << 8) | byte_at(s, i + 1);
    // Of the codes with lead byte 0x81 just this one is a word character, so the full-width space
    // 0x8140 ends a word.
    if (c == 0x81)
        return code == 0x815B; // the long-vowel mark belongs to the word
    const bool symbol = (code >= 0x849F && code <= 0x84BE)    // box drawing
                        || (code >= 0x8740 && code <= 0x8753) // circled numbers
                        || (code >= 0x875F && code <= 0x879C) // unit and other symbols
                        || (code >= 0xEEF9 && code <= 0xEEFC) || (code >= 0xFA54 && code <= 0xFA5B);
    return !symbol;
}

// The budget of n-2 bytes leaves room for a last double-byte character and the 0.
static int fill_kflag(std::string_view s, unsigned char *flag, int n)
{
    // With n = 3 the budget is 1: a double-byte character still fits, filling flag[0] and flag[1]
    // and taking the budget to -1, and the closing 0 goes to flag[2], the last byte allowed.
    long budget = static_cast<long>(n) - 2;
    if (flag == nullptr || budget < 1)
        return -1;
    std::size_t i = 0;
    while (i < s.size() && budget > 0) {
        if (is_dbl_char(s, i)) {
            flag[i] = 1;
            flag[i + 1] = 2;
            i += 2;
            budget -= 2;
        } else {
            flag[i] = 0;
            ++i;
            --budget;
        }
    }
    flag[i] = 0;
    // Even when the text was cut short, the array is valid and closed with a 0 for the part that
    // was covered.
    return i < s.size() ? -1 : 0;
}

// Index of the character before index k (k > 0) by the byte-class array.
static long back_index(const unsigned char *flag, long k)
{
    return flag[k - 1] == 2 ? k - 2 : k - 1;
}

// Index of the separator that precedes the trailing run of ASCII letters and digits, or -1.
static long sep_before_tail(std::string_view s, int sep)
{
    std::size_t i = s.size();
    while (i > 0) {
        const unsigned char c = byte_at(s, i - 1);
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            break;
        --i;
    }
    // For "img-12" and '-' the scan stops at i = 4 and the result is 3. In "img-12.b" the tail is
    // just "b", preceded by a dot, so the result is -1 and no byte gets marked.
    if (i > 0 && byte_at(s, i - 1) == static_cast<unsigned char>(sep))
        return static_cast<long>(i - 1);
    return -1;
}

static long last_dot(std::string_view s)
{
    return Strrchr(s, '.');
}

static unsigned char fold(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// The byte at i, with the marked position reading as 0x01.
static unsigned char coll_byte(std::string_view s, long mark, std::size_t i)
{
    return static_cast<long>(i) == mark ? 0x01 : byte_at(s, i);
}

// One collation step on bytes x and y that are not both the same lead byte; 0 when equal.
static int coll_step(unsigned char x, unsigned char y)
{
    if (x < 0x80) {
        if (y >= 0x80)
            return -1;
        const unsigned char lx = fold(x), ly = fold(y);
        if (lx == ly)
            return 0;
        // Equal bytes have already returned, so just one side can be a backslash here. It ranks
        // below every other ASCII byte, including the 0x01 that stands for a marked position.
        if (x == '\\')
            return -1;
        if (y == '\\')
            return 1;
        return lx < ly ? -1 : 1;
    }
    const bool kx = is_kana_byte(x), ky = is_kana_byte(y);
    // x is 0x80 or above here. Kana goes before a double-byte lead but after ASCII; when only y is
    // kana, x is the non-kana high byte and sorts after it.
    if (kx != ky)
        return kx ? (y >= 0x80 ? -1 : 1) : 1;
    if (x != y)
        return x < y ? -1 : 1;
    return 0;
}

// Walks a and b together; n < 0 means no limit. See the header for the order.
static int collate(std::string_view a, long mark_a, std::string_view b, long mark_b, int n)
{
    const bool limited = n >= 0;
    long left = n;
    std::size_t i = 0;
    while ((!limited || left > 0) && i < a.size() && i < b.size()) {
        unsigned char x = coll_byte(a, mark_a, i), y = coll_byte(b, mark_b, i);
        if (const int r = coll_step(x, y); r != 0)
            return r;
        if (x >= 0x80 && !is_kana_byte(x)) {
            // Equal lead bytes: the second bytes compare raw, never case-folded.
            ++i;
            // The limit counts bytes and may split a pair: 0x82 0xA0 and 0x82 0xA2 are equal for n
            // = 1.
            if (limited && --left == 0)
                return 0;
            if (i >= a.size() || i >= b.size())
                break;
            x = coll_byte(a, mark_a, i);
            y = coll_byte(b, mark_b, i);
            if (x != y)
                return x < y ? -1 : 1;
        }
        ++i;
        if (limited)
            --left;
    }
    // A used-up limit must be checked before the lengths: "abc" and "abcd" are equal for n = 3,
    // while for n = 4 the shorter one sorts first.
    if (limited && left <= 0)
        return 0;
    if (i < a.size())
        return 1;
    return i < b.size() ? -1 : 0;
}

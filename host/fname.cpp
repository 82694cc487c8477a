// File-name conversion between mivo's Shift-JIS names and the system's bytes.
#include "host/fname.h"

#include <set>

#include "codes/sjis.h"
#include "codes/unicode.h"
#include "host/charset.h"

// Path parts read from the system that have no Shift-JIS form: their raw bytes
// stand for themselves inside mivo and go back to the system unchanged.
static std::set<std::string, std::less<>> Raw_parts;

static bool all_ascii(std::string_view s);
static bool part_to_utf8(std::string_view sjis, std::string &out);
static bool part_to_sjis(std::string_view utf8, std::string &out);
template <class F>
static std::string per_part(std::string_view path, F convert);

std::string sys_name(std::string_view name)
{
    if (!term_is_utf8())
        return std::string(name);
    return per_part(name, [](std::string_view part, std::string &out) {
        std::string u;
        if (Raw_parts.find(part) == Raw_parts.end() && part_to_utf8(part, u))
            out += u;
        else
            out += part;  // a raw part, or one without a UTF-8 form
    });
}

std::string sjis_name(std::string_view sys)
{
    if (!term_is_utf8())
        return std::string(sys);
    return per_part(sys, [](std::string_view part, std::string &out) {
        std::string s, back;
        // Taken only when the way back gives exactly these bytes again.
        if (part_to_sjis(part, s) && part_to_utf8(s, back) && back == part) {
            out += s;
            return;
        }
        Raw_parts.emplace(part);
        out += part;
    });
}

std::FILE *fopen_name(std::string_view name, const char *mode)
{
    return std::fopen(sys_name(name).c_str(), mode);
}

void fname_reset()
{
    Raw_parts.clear();
}

// ---- Helpers ----

// True when every byte is ASCII (such a part is the same in both codesets).
static bool all_ascii(std::string_view s)
{
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// A Shift-JIS part in UTF-8 as the terminal shows it; false when a byte is no
// character or a character has no Unicode form. ASCII stays as it is.
static bool part_to_utf8(std::string_view sjis, std::string &out)
{
    out.clear();
    for (std::size_t i = 0; i < sjis.size();) {
        auto b = static_cast<unsigned char>(sjis[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            i++;
            continue;
        }
        std::size_t len = is_dbl_char(sjis, i) ? 2 : is_kana_byte(b) ? 1 : 0;
        if (len == 0)
            return false;
        std::string u = sjis2unicode(sjis.substr(i, len));
        if (u.empty())
            return false;
        out += u;
        i += len;
    }
    return true;
}

// A UTF-8 part in Shift-JIS; false when it is no UTF-8 or a character has no
// Shift-JIS form. ASCII stays as it is.
static bool part_to_sjis(std::string_view utf8, std::string &out)
{
    out.clear();
    for (std::size_t i = 0; i < utf8.size();) {
        auto b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            i++;
            continue;
        }
        unsigned code = unicode2sjis(utf8.substr(i));
        if (code == NO_SJIS || unicode_len <= 0)
            return false;
        if (code > 0xFF)
            out += static_cast<char>(code >> 8);
        out += static_cast<char>(code & 0xFF);
        i += static_cast<std::size_t>(unicode_len);
    }
    return true;
}

// The path with each part between '/' given to convert(part, out); the slashes
// stay where they are, and an all-ASCII part is taken as it is.
template <class F>
static std::string per_part(std::string_view path, F convert)
{
    if (all_ascii(path))
        return std::string(path);
    std::string out;
    std::size_t start = 0;
    for (;;) {
        std::size_t slash = path.find('/', start);
        std::string_view part = path.substr(start, slash == std::string_view::npos ? slash : slash - start);
        if (all_ascii(part))
            out += part;
        else
            convert(part, out);
        if (slash == std::string_view::npos)
            break;
        out += '/';
        start = slash + 1;
    }
    return out;
}

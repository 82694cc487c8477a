// File-name conversion between mivo's Shift-JIS names and the system's bytes, on
// top of the terminal's whole-string conversion (host/charset.h).
#include "host/fname.h"

#include <set>

#include "host/charset.h"

// Path parts read from the system that have no Shift-JIS form: their raw bytes
// stand for themselves inside mivo and go back to the system unchanged.
static std::set<std::string, std::less<>> Raw_parts;

static bool all_ascii(std::string_view s);
template <class F>
static std::string per_part(std::string_view path, F convert);

std::string sys_name(std::string_view name)
{
    if (!term_is_utf8())
        return std::string(name);
    return per_part(name, [](std::string_view part, std::string &out) {
        std::string u;
        if (Raw_parts.find(part) == Raw_parts.end() && sjis_to_locale(part, u) == 0)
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
        if (locale_to_sjis(part, s) == 0 && sjis_to_locale(s, back) == 0 && back == part) {
            out += s;
            return;
        }
        Raw_parts.emplace(part);
        out += part;
    });
}

std::string name_with_tail(std::string_view name, std::string_view tail)
{
    // Joined on the system's side and brought back, so that a raw last part stays
    // raw (and is remembered with its tail) instead of being converted on the way out.
    return sjis_name(sys_name(name) + std::string(tail));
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

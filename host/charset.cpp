// Character set of the terminal and the conversions for it.
#include "host/charset.h"

#include "codes/sjis.h"
#include "codes/unicode.h"

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <langinfo.h>

// Decision forced by a test (0 or 1), or -1.
static int Forced_utf8 = -1;
// Decision taken from the locale (0 or 1), or -1 before the first question.
static int Locale_utf8 = -1;

static std::string locale_codeset();
static void put_control(std::string &out, unsigned char b);

bool term_is_utf8()
{
    if (Forced_utf8 >= 0)
        return Forced_utf8 == 1;
    if (Locale_utf8 < 0)
        Locale_utf8 = codeset_is_sjis(locale_codeset()) ? 0 : 1;
    return Locale_utf8 == 1;
}

void term_force_utf8(int mode)
{
    Forced_utf8 = mode < 0 ? -1 : (mode ? 1 : 0);
    Locale_utf8 = -1;
}

bool codeset_is_sjis(std::string_view codeset)
{
    std::string name;                       // upper case, without '-' and '_'
    for (char c : codeset)
        if (c != '-' && c != '_')
            name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (std::string_view sjis : {"SHIFTJIS", "SJIS", "CP932", "WINDOWS31J", "SHIFTJISX0213"})
        if (name == sjis)
            return true;
    return false;
}

std::string term_text(std::string_view sjis)
{
    const bool utf8 = term_is_utf8();
    std::string out;
    std::size_t i = 0;
    while (i < sjis.size()) {
        auto b = static_cast<unsigned char>(sjis[i]);
        if (is_ctrl_byte(b) || b == 0x7F) {
            put_control(out, b);
            i++;
            continue;
        }
        if (b < 0x80) {
            out += static_cast<char>(b);
            i++;
            continue;
        }
        std::size_t len = is_dbl_char(sjis, i) ? 2 : 1;
        std::string_view ch = sjis.substr(i, len);
        if (!utf8) {
            if (len == 2 || is_kana_byte(b))
                out += ch;
            else
                out += '?';                 // a byte that is no character
        } else {
            std::string u = sjis2unicode(ch);
            if (u.empty())
                out.append(len, '?');
            else
                out += u;
        }
        i += len;
    }
    return out;
}

int term_key(std::string_view utf8)
{
    unsigned code = unicode2sjis(utf8);
    return code == NO_SJIS ? -1 : static_cast<int>(code);
}

std::string term_to_sjis(std::string_view text)
{
    if (!term_is_utf8())
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        int code = term_key(text.substr(i));
        std::size_t n = unicode_len > 0 ? static_cast<std::size_t>(unicode_len) : 1;
        if (code < 0)
            out += "\x81\xac";
        else if (code > 0xFF)
            out += {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
        else
            out += static_cast<char>(code);
        i += n;
    }
    return out;
}

// The codeset of the locale the environment names for LC_CTYPE. The program's own
// locale is left as it was. A locale that is not installed here is judged by the
// codeset part of its name (ja_JP.SJIS), so a Shift-JIS terminal is still seen.
static std::string locale_codeset()
{
    const char *cur = std::setlocale(LC_CTYPE, nullptr);
    std::string saved = cur ? cur : "C";
    std::string codeset;
    if (std::setlocale(LC_CTYPE, "") != nullptr) {
        codeset = nl_langinfo(CODESET);
        std::setlocale(LC_CTYPE, saved.c_str());
        return codeset;
    }
    for (const char *var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char *v = std::getenv(var);
        if (v == nullptr || *v == '\0')
            continue;
        std::string_view name(v);
        std::size_t dot = name.find('.');
        if (dot != std::string_view::npos)
            codeset = name.substr(dot + 1, name.find('@', dot) - dot - 1);
        break;
    }
    return codeset;
}

// A control byte made visible: the closing quote bytes of messages as '"',
// the rest as ^ and a letter; line feed and TAB stay.
static void put_control(std::string &out, unsigned char b)
{
    if (b == '\n' || b == '\t') {
        out += static_cast<char>(b);
    } else if (b == 0x0B || b == 0x0C) {
        out += '"';
    } else {
        out += '^';
        out += static_cast<char>(b == 0x7F ? '?' : b + 0x40);
    }
}

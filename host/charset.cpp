// Character set of the terminal and the conversions for it.
#include "host/charset.h"

#include "codes/sjis.h"
#include "codes/unicode.h"

#include <algorithm>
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
            std::string u = term_utf8(ch);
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
    if (utf8.empty())
        return -1;
    Utf8Char c = utf8_char(utf8);
    if (!c.ok || (c.len == 1 && c.code >= 0x80))
        return -1;                          // not well formed, or a stray byte
    if (c.code < 0x80)
        return static_cast<int>(c.code);
    int k = pair_search(cp932Tbl, c.code, false);
    if (k >= 0)
        return static_cast<int>(cp932Tbl[static_cast<std::size_t>(k)].sjis);
    k = uni_search(c.code);
    if (k < 0)
        return -1;
    std::uint32_t sjis = unicodeTbl[static_cast<std::size_t>(k)].sjis;
    if (pair_search(cp932Tbl2, sjis, true) >= 0)
        return -1;                          // that code shows another character here
    return static_cast<int>(sjis);
}

std::string term_utf8(std::string_view s)
{
    if (s.size() >= 2 && static_cast<unsigned char>(s[0]) >= 0xED) {
        std::uint32_t code = static_cast<unsigned char>(s[0]) << 8 | static_cast<unsigned char>(s[1]);
        int k = pair_search(cp932Tbl2, code, true);
        if (k >= 0) {
            std::string out;
            put_utf8(out, cp932Tbl2[static_cast<std::size_t>(k)].code);
            return out;
        }
    }
    return sjis2unicode(s);
}

int sjis_to_locale(std::string_view sjis, std::string &out)
{
    out.clear();
    if (!term_is_utf8()) {
        out = sjis;
        return 0;
    }
    std::size_t i = 0;
    while (i < sjis.size()) {
        auto b = static_cast<unsigned char>(sjis[i]);
        std::size_t len = is_dbl_char(sjis, i) ? 2 : 1;
        if (len == 1 && b >= 0x80 && !is_kana_byte(b))
            return -1;                      // a byte that is no character
        std::string u = term_utf8(sjis.substr(i, len));
        if (u.empty())
            return -1;
        out += u;
        i += len;
    }
    return 0;
}

int locale_to_sjis(std::string_view text, std::string &out, bool geta)
{
    out.clear();
    if (!term_is_utf8()) {
        out = text;
        return 0;
    }
    std::size_t i = 0;
    while (i < text.size()) {
        auto len = static_cast<std::size_t>(std::max(utf8_char(text.substr(i)).len, 1));
        int code = term_key(text.substr(i, len));
        if (code < 0 && geta)
            code = 0x81AC;
        if (code < 0)
            return -1;
        if (code > 0xFF)
            out += static_cast<char>(code >> 8);
        out += static_cast<char>(code & 0xFF);
        i += len;
    }
    return 0;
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

// Reading the [KeyDefinition] section of mivo.ini into the key tables: key
// bindings of the functions, and after "OUTPUT:" the output capabilities.
#include "screen/keyini.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "files/config.h"
#include "screen/keydef.h"
#include "screen/message.h"

// Longest name or value token of a key definition line.
static constexpr std::size_t KEY_TOKEN_MAX = 255;
// Bytes an output capability holds (a NUL follows them).
static constexpr std::size_t OUT_VALUE_MAX = 9;

static bool is_token_end(char c);
static std::string_view next_token(std::string_view s, std::size_t &pos);
static bool same_text_nocase(std::string_view a, std::string_view b);
static bool same_key(const Key_name *a, const Key_name *b);
static Key_func *find_func(std::string_view name);
static int key_line(std::string_view line, std::string_view path);
static void bind_key(Key_func &f, const Key_name *k);
static int out_line(std::string_view line, std::string_view path);
static int out_value(std::string_view tok, std::string &value, std::string_view path);

int set_keytbl(std::FILE *fp, std::string_view path)
{
    std::rewind(fp);
    bool in_section = false;
    bool output = false;
    int rc = 0;
    std::string line;
    while (ini_getline(fp, line) > 0) {
        if (!line.empty() && line[0] == ';')
            continue;
        if (!in_section) {
            in_section = line.starts_with("[KeyDefinition]");
            continue;
        }
        if (!line.empty() && line[0] == '[')
            break;
        if (line.starts_with("OUTPUT:")) {
            output = true;
            continue;
        }
        if ((output ? out_line(line, path) : key_line(line, path)) != 0)
            rc = -1;  // every line is still read, so that every fault is shown
    }
    return rc;
}

// A token ends at '=', a blank, a line feed or the end of the line.
static bool is_token_end(char c)
{
    return c == '=' || c == ' ' || c == '\t' || c == '\n';
}

// The next token of s from pos on: leading spaces, TABs and 0x07 are skipped, and
// the token runs to is_token_end, at most KEY_TOKEN_MAX bytes. pos moves past it.
static std::string_view next_token(std::string_view s, std::size_t &pos)
{
    while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t' || s[pos] == 0x07))
        pos++;
    std::size_t start = pos;
    while (pos < s.size() && !is_token_end(s[pos]) && pos - start < KEY_TOKEN_MAX)
        pos++;
    return s.substr(start, pos - start);
}

// ASCII comparison without regard to case.
static bool same_text_nocase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); i++) {
        char x = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 32) : a[i];
        char y = b[i] >= 'a' && b[i] <= 'z' ? static_cast<char>(b[i] - 32) : b[i];
        if (x != y)
            return false;
    }
    return true;
}

// True when two key names send the same bytes (Ctrl-h and BS are one key).
static bool same_key(const Key_name *a, const Key_name *b)
{
    if (a == nullptr || b == nullptr || a->len != b->len)
        return false;
    for (std::uint32_t i = 0; i < a->len; i++)
        if (a->key.at(i) != b->key.at(i))
            return false;
    return true;
}

// The function of that exact name, or nullptr.
static Key_func *find_func(std::string_view name)
{
    for (Key_func &f : Intbl)
        if (name == f.name)
            return &f;
    return nullptr;
}

// A key definition line "FUNCTION=KEY"; 0, or -1 after a message.
static int key_line(std::string_view line, std::string_view path)
{
    std::size_t pos = 0;
    std::string name(next_token(line, pos));
    if (name.empty())
        return 0;
    // COMMAND and HELP keep F1 and F2, so that the editor can always be used.
    if (same_text_nocase(name, "COMMAND") || same_text_nocase(name, "HELP"))
        return 0;
    std::string p(path);
    Key_func *f = find_func(name);
    if (f == nullptr) {
        errmsg(msgf("%.30s: invalid key name in \"%s\f", name.c_str(), p.c_str()));
        return -1;
    }
    if (f->state == KEY_BOUND) {
        errmsg(msgf("%.30s: multiple key in \"%s\f", name.c_str(), p.c_str()));
        return -1;
    }
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return 0;
    pos = eq + 1;
    std::string key(next_token(line, pos));
    if (key.empty())
        return 0;  // the function keeps its default key
    if (same_text_nocase(key, "F1") || same_text_nocase(key, "F2")) {
        errmsg(msgf("%.30s: forbidden key in \"%s\f", key.c_str(), p.c_str()));
        return -1;
    }
    const Key_name *k = find_keyname(key.c_str());
    if (k == nullptr) {
        errmsg(msgf("%.30s: invalid key \"%s\f", key.c_str(), p.c_str()));
        return -1;
    }
    for (const Key_func &g : Intbl) {
        if (g.state == KEY_BOUND && same_key(find_keyname(g.keyname), k)) {
            errmsg(msgf("%.30s: multiple key in \"%s\f", key.c_str(), p.c_str()));
            return -1;
        }
    }
    bind_key(*f, k);
    return 0;
}

// Binds key k to f; the first other function that has k by default loses it, so
// that no key triggers two functions.
static void bind_key(Key_func &f, const Key_name *k)
{
    f.keyname = k->name;
    f.state = KEY_BOUND;
    for (Key_func &g : Intbl) {
        if (&g != &f && g.state != KEY_BOUND && same_key(find_keyname(g.keyname), k)) {
            g.keyname = "";
            break;
        }
    }
}

// An output capability line "NAME=value..."; 0 (also for an unknown name, which is
// only reported), or -1 after a message.
static int out_line(std::string_view line, std::string_view path)
{
    std::size_t pos = 0;
    std::string name(next_token(line, pos));
    if (name.empty())
        return 0;
    Out_cap *o = nullptr;
    for (Out_cap &c : Outbl)
        if (name == c.name)
            o = &c;
    if (o == nullptr) {
        errmsg(msgf("%.30s: invalid key in \"%s\f", name.c_str(), std::string(path).c_str()));
        return 0;
    }
    if (name == "SET_SCROL")
        Set_scrol_flag = 1;
    if (o->state == KEY_BOUND) {
        errmsg(msgf("%.30s: multiple key in \"%s\f", name.c_str(), std::string(path).c_str()));
        return -1;
    }
    std::string value;
    std::size_t eq = line.find('=');
    pos = eq == std::string_view::npos ? line.size() : eq + 1;
    while (value.size() < OUT_VALUE_MAX) {
        std::string_view tok = next_token(line, pos);
        if (tok.empty())
            break;
        if (out_value(tok, value, path) != 0)
            return -1;
    }
    o->value = {};
    for (std::size_t i = 0; i < value.size() && i < OUT_VALUE_MAX; i++)
        o->value.at(i) = static_cast<unsigned char>(value[i]);
    o->state = KEY_BOUND;
    return 0;
}

// Adds the bytes of one value token: 'text' gives its characters, one or two
// lower-case hexadecimal digits give one byte. 0, or -1 after a message.
static int out_value(std::string_view tok, std::string &value, std::string_view path)
{
    if (tok[0] == '\'') {
        std::size_t end = tok.find('\'', 1);
        std::string_view text = tok.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1);
        value += text.substr(0, OUT_VALUE_MAX - value.size());
        return 0;
    }
    int b = 0;
    bool ok = tok.size() <= 2;
    for (std::size_t i = 0; ok && i < tok.size(); i++) {
        char c = tok[i];
        if (c >= '0' && c <= '9')
            b = b * 16 + (c - '0');
        else if (c >= 'a' && c <= 'f')
            b = b * 16 + (c - 'a' + 10);
        else
            ok = false;
    }
    if (!ok) {
        errmsg(msgf("%.30s: key data not hex. code in \"%s\f", std::string(tok).c_str(), std::string(path).c_str()));
        return -1;
    }
    value += static_cast<char>(b);
    return 0;
}

// The configuration file: line reader, sections, and the readers of
// [Environment], [ErrorDefinition] and [MacroDefinition].
#include "files/config.h"

#include <climits>
#include <cstdlib>

#include "codes/sjis.h"
#include "command/macro.h"
#include "files/edinf.h"
#include "files/readtext.h"
#include "screen/keydef.h"
#include "screen/keyini.h"
#include "screen/message.h"
#include "search/regex.h"

// --- settings read here ---
ErrorDef_rec ErrorDef;
int Indent = 0;
std::string Do_str;
int Do_str_set = 0;
int Tag_term = 0;

// Longest REMOVE-DO string, in characters.
static constexpr int DO_STR_LIMIT = 260;

static bool is_blank(char c);
static bool is_ascii_digit(char c);
static bool is_hex_digit(char c);
static std::string_view skip_blanks(std::string_view s);
static bool starts_with(std::string_view s, std::string_view prefix);
template <class Fn>
static void each_section_line(std::FILE *fp, std::string_view header, Fn fn);
static int env_setting(std::string_view s, std::string_view path);
static int env_tab(std::string_view num, std::string_view path);
static int env_pad(std::string_view s, std::string_view path);
static int env_tagterm(std::string_view rest, std::string_view path);
static int env_do(std::string_view text, std::string_view path);
static int str_test(std::string_view t);
static int hex_test(std::string_view t, std::size_t &i);
static int hex_byte(std::string_view t, std::size_t i);
static std::string decode_do(std::string_view t);
static int data_line_check(std::size_t raw, const std::string &line, int lineno, std::string_view path);
static int error_form_line(std::string_view s, const std::string &line, std::string_view path);

std::size_t ini_getline(std::FILE *fp, std::string &line)
{
    line.clear();
    std::size_t raw = 0;
    bool cut = false;
    int c;
    while ((c = std::getc(fp)) != EOF) {
        raw++;
        if (c == '\n')
            break;
        if (line.size() <= INI_LINE_MAX)  // one byte more, to tell a CR line end
            line += static_cast<char>(c);
        else
            cut = true;
    }
    if (!cut && !line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.size() > INI_LINE_MAX)
        line.resize(INI_LINE_MAX);
    return raw;
}

int set_environment(std::FILE *fp, std::string_view path)
{
    int rc = 0;
    each_section_line(fp, "[Environment]", [&](const std::string &line, std::size_t, int) {
        std::string_view s = skip_blanks(line);
        if (starts_with(s, "set") && env_setting(skip_blanks(s.substr(3)), path) != 0)
            rc = -1;
        return rc == 0;  // the first error ends the reading
    });
    return rc;
}

int set_error_form(std::FILE *fp, std::string_view path)
{
    ErrorDef = ErrorDef_rec{};
    int rc = 0;
    each_section_line(fp, "[ErrorDefinition]", [&](const std::string &line, std::size_t raw, int lineno) {
        if (data_line_check(raw, line, lineno, path) != 0) {
            rc = -1;
            return true;
        }
        if (error_form_line(skip_blanks(line), line, path) != 0) {
            rc = -1;
            return false;  // an over-long format ends the reading
        }
        return true;
    });
    return rc;
}

int set_macro_data(std::FILE *fp, std::string_view path)
{
    int rc = 0;
    int refused = 0;
    each_section_line(fp, "[MacroDefinition]", [&](const std::string &line, std::size_t raw, int lineno) {
        if (data_line_check(raw, line, lineno, path) != 0) {
            rc = -1;
            return true;
        }
        std::string_view text = skip_blanks(line);
        if (text.empty() || macdef_cmd(1, 0, text) == 0)
            return true;  // a blank line defines nothing
        if (refused++ == 0)
            errmsg(msgf("%d: \"%.120s\f: invalid macro definition in \"%.*s\f", lineno, line.c_str(),
                        static_cast<int>(path.size()), path.data()));
        else
            errmsg(msgf("%d: \"%.120s\f: invalid macro definition ...", lineno, line.c_str()));
        rc = -1;
        return true;
    });
    return rc;
}

int read_config_sections(std::FILE *fp, std::string_view path)
{
    if (set_keytbl(fp, path) != 0 || set_environment(fp, path) != 0 || set_error_form(fp, path) != 0 ||
        set_macro_data(fp, path) != 0)
        return -1;
    return 0;
}

void reset_config()
{
    Indent = 0;
    Tag_term = 0;
    Do_str.clear();
    Do_str_set = 0;
    ErrorDef = ErrorDef_rec{};
}

// Blanks of the configuration file: space, TAB and the byte 0x07.
static bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == 0x07;
}

static bool is_ascii_digit(char c)
{
    return c >= '0' && c <= '9';
}

static bool is_hex_digit(char c)
{
    return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

static std::string_view skip_blanks(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size() && is_blank(s[i]))
        i++;
    return s.substr(i);
}

static bool starts_with(std::string_view s, std::string_view prefix)
{
    return s.substr(0, prefix.size()) == prefix;
}

// Rewinds fp, finds the first line that begins with header and calls
// fn(line, raw, lineno) for each line of the section after it, comments left out,
// until fn returns false. raw: the bytes the line took in the file; lineno: its
// number counted from the start of the file.
template <class Fn>
static void each_section_line(std::FILE *fp, std::string_view header, Fn fn)
{
    std::rewind(fp);
    int lineno = 0;
    std::string line;
    std::size_t raw;
    bool in_section = false;
    while ((raw = ini_getline(fp, line)) > 0) {
        lineno++;
        if (!in_section) {
            in_section = starts_with(line, header);
            continue;
        }
        if (!line.empty() && line[0] == '[')
            return;
        if (!line.empty() && line[0] == ';')
            continue;
        if (!fn(line, raw, lineno))
            return;
    }
}

// One "set" line of [Environment], s being the text after "set" and blanks; 0, or -1 after a message.
static int env_setting(std::string_view s, std::string_view path)
{
    if (starts_with(s, "reg")) {
        Regexp = 1;
    } else if (starts_with(s, "ind")) {
        Indent = 1;
    } else if (starts_with(s, "tab=")) {
        return env_tab(s.substr(4), path);
    } else if (starts_with(s, "pad=")) {
        return env_pad(s, path);
    } else if (starts_with(s, "tagterm=")) {
        return env_tagterm(skip_blanks(s.substr(8)), path);
    } else if (starts_with(s, "do=")) {
        return env_do(skip_blanks(s.substr(3)), path);
    }
    return 0;
}

bool parse_tab_len(std::string_view s, int &n)
{
    std::string text(s);
    long v = std::strtol(text.c_str(), nullptr, 10);
    n = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
    return n >= 1 && n <= 16;
}

// "tab=": a decimal number from 1 to 16 becomes the tab length.
static int env_tab(std::string_view num, std::string_view path)
{
    int n = 0;
    if (!parse_tab_len(num, n)) {
        errmsg(msgf("%d: invalid tab length in \"%.*s\f", n, static_cast<int>(path.size()), path.data()));
        return -1;
    }
    Tab_len = Tab_len0 = n;
    return 0;
}

// "pad=": a space or a TAB right after '=' becomes the pad character; s starts at "pad=".
static int env_pad(std::string_view s, std::string_view path)
{
    char c = s.size() > 4 ? s[4] : '\0';
    if (c != ' ' && c != '\t') {
        std::string text(s);
        errmsg(msgf("\"%.30s\f: invalid padding code in \"%.*s\f", text.c_str(), static_cast<int>(path.size()),
                    path.data()));
        return -1;
    }
    Pad_data = c;
    return 0;
}

// "tagterm=": nothing resets the tag terminator; else an ASCII separator character sets it.
static int env_tagterm(std::string_view rest, std::string_view path)
{
    int c = tagterm_char(rest);
    if (c < 0) {
        std::string text(rest);
        errmsg(msgf("%s: invalid tag terminal in \"%.*s\f", text.c_str(), static_cast<int>(path.size()), path.data()));
        return -1;
    }
    Tag_term = c;
    return 0;
}

int tagterm_char(std::string_view rest)
{
    if (rest.empty())
        return 0;
    unsigned char c = static_cast<unsigned char>(rest[0]);
    return c >= 0x80 || issep2(rest) != 1 ? -1 : c;
}

int do_string(std::string_view text, std::string &out)
{
    if (str_test(text) != 0)
        return -1;
    out = decode_do(text);
    return 0;
}

// "do=": a string between slashes becomes the REMOVE-DO string.
static int env_do(std::string_view text, std::string_view path)
{
    if (do_string(text, Do_str) != 0) {
        std::string t(text);
        errmsg(msgf("\"%.120s\": invalid 'do' string format in \"%.*s\"", t.c_str(), static_cast<int>(path.size()),
                    path.data()));
        return -1;
    }
    Do_str_set = 1;
    return 0;
}

// The string test: '/', characters up to the closing '/', a double-byte character
// whole, "\x" a valid hexadecimal escape, any other backslash taking the next
// character literally. 0 when the text passes, else -1.
static int str_test(std::string_view t)
{
    if (t.empty() || t[0] != '/')
        return -1;
    std::size_t i = 1;
    while (i < t.size()) {
        if (t[i] == '/')
            return 0;
        if (is_dbl_char(t, i)) {
            i += 2;
        } else if (t[i] == '\\' && i + 1 < t.size() && t[i + 1] == 'x') {
            i += 2;
            if (hex_test(t, i) != 0)
                return -1;
        } else if (t[i] == '\\') {
            if (i + 1 >= t.size())
                return -1;
            i += is_dbl_char(t, i + 1) ? 3 : 2;
        } else {
            i++;
        }
    }
    return -1;
}

// The hexadecimal escape after "\x" at t[i]: a byte, or a lead byte and a trail
// byte, that text may hold. Moves i past the digits; 0 when valid, else -1.
static int hex_test(std::string_view t, std::size_t &i)
{
    int b = hex_byte(t, i);
    if (b < 0)
        return -1;
    i += 2;
    int last = b;
    if (is_lead_byte(static_cast<unsigned char>(b))) {
        last = hex_byte(t, i);
        if (last < 0 || !is_trail_byte(static_cast<unsigned char>(last)))
            return -1;
        i += 2;
    } else if (b >= 0x80 && !is_kana_byte(static_cast<unsigned char>(b))) {
        return -1;
    }
    switch (last) {
    case 0x00:
    case 0x07:
    case 0x08:
    case 0x0A:
    case 0x0D:
    case 0x1A:
        return -1;
    default:
        return 0;
    }
}

// The byte written by the two hexadecimal digits at t[i], or -1.
static int hex_byte(std::string_view t, std::size_t i)
{
    if (i + 1 >= t.size() || !is_hex_digit(t[i]) || !is_hex_digit(t[i + 1]))
        return -1;
    return static_cast<int>(std::strtol(std::string(t.substr(i, 2)).c_str(), nullptr, 16));
}

// Decodes a string that passed str_test: the text between the slashes with its
// hexadecimal escapes turned into bytes, at most DO_STR_LIMIT characters.
static std::string decode_do(std::string_view t)
{
    std::string out;
    std::size_t i = 1;
    for (int n = 0; n < DO_STR_LIMIT && i < t.size() && t[i] != '/'; n++) {
        if (is_dbl_char(t, i)) {
            out += t.substr(i, 2);
            i += 2;
        } else if (t[i] == '\\' && i + 1 < t.size() && t[i + 1] == 'x') {
            int b = hex_byte(t, i + 2);
            out += static_cast<char>(b);
            i += 4;
            if (is_lead_byte(static_cast<unsigned char>(b))) {
                out += static_cast<char>(hex_byte(t, i));
                i += 2;
            }
        } else if (t[i] == '\\') {
            std::size_t len = is_dbl_char(t, i + 1) ? 3 : 2;
            out += t.substr(i, len);  // the escape is kept for the command that uses it
            i += len;
        } else {
            out += t[i++];
        }
    }
    return out;
}

// Checks a line of [ErrorDefinition] or [MacroDefinition] for length and text
// bytes; 0, or -1 after a message.
static int data_line_check(std::size_t raw, const std::string &line, int lineno, std::string_view path)
{
    int b = static_cast<int>(path.size());
    if (raw >= INI_DATA_MAX) {
        errmsg(msgf("%d: \"%.100s\f: too long data of \"%.*s\f", lineno, line.c_str(), b, path.data()));
        return -1;
    }
    int pos = chk_text(line);
    if (pos >= 0) {
        errmsg(msgf("%d: x'%02x': not a text code in \"%.*s\f", lineno,
                    static_cast<unsigned char>(line.at(static_cast<std::size_t>(pos))), b, path.data()));
        return -1;
    }
    return 0;
}

// One line of [ErrorDefinition], s after its leading blanks; 0, or -1 after the
// message for a format that is too long.
static int error_form_line(std::string_view s, const std::string &line, std::string_view path)
{
    if (starts_with(s, "FORMAT=")) {
        std::string_view f = skip_blanks(s.substr(7));
        if (f.size() >= 256) {
            errmsg(msgf("\"%.100s\f: too long error format in \"%.*s\f", line.c_str(),
                        static_cast<int>(path.size()), path.data()));
            return -1;
        }
        ErrorDef.format = f;
    } else if (starts_with(s, "Error=")) {
        ErrorDef.error = skip_blanks(s.substr(6)).substr(0, 31);
    } else if (starts_with(s, "Warning=")) {
        ErrorDef.warning = skip_blanks(s.substr(8)).substr(0, 31);
    }
    return 0;
}

// Macros: definitions kept as records "/name/command" of paste buffer 23, looked up
// by name in the order they were defined, and expanded with their parameters.
#include "command/macro.h"

#include <string>

#include "codes/sjis.h"
#include "command/params.h"
#include "command/pastebuf.h"
#include "screen/message.h"

// Turns a definition such as "name:command" into a stored record, and a command line that starts
// with a macro's name into the command to run. macdef_cmd checks and stores a definition, or
// prints one when given a bare name. set_macdata splits a line into words, looks up the first and
// puts the others into the command found. Nothing is cached here: defining, printing and expanding
// all go through find_macro, which reads the paste buffer afresh, so a macro must be stored before
// a line can use it.
static bool name_char(char c);
static int find_macro(std::string_view name, std::string &command);
static std::string cut_whole(std::string_view s, std::size_t max);
static std::string expand(std::string_view command, const std::vector<std::string> &words);

// With "sv : w $1" the name is "sv", q lands on the ':' and the record stored is "/sv/w $1". The
// result is 0, or -1 when the text is refused.
int macdef_cmd(int cfg, int msg, std::string_view text)
{
    int n = static_cast<int>(text.size());
    int p = skip_blank(text, 0);
    if (p >= n) {
        if (msg)
            errmsg("no macro name ");
        return -1;
    }
    int e = p;
    while (e < n && name_char(text[e]))
        e++;
    std::string name(text.substr(static_cast<std::size_t>(p), static_cast<std::size_t>(e - p)));
    int q = e < n && (text[e] == ' ' || text[e] == '\t') ? skip_blank(text, e) : e;
    auto invalid = [&] {
        if (msg) {
            std::string t(text.substr(static_cast<std::size_t>(p)));
            errmsg(msgf("\"%.120s\f: invalid macro definition ", t.c_str()));
        }
        return -1;
    };
    bool define = q < n && text[q] == ':';
    // Only a ':' may follow the name. A bare name is a request to print, which cfg rules out, so
    // the print branch below runs only with cfg 0.
    if ((q < n && !define) || (cfg && !define))
        return invalid();
    if (name == "err" || name == "dif" || static_cast<int>(name.size()) > MACRO_NAME_MAX) {
        errmsg(msgf("\"%.120s\f: invalid macro name ", name.c_str()));
        return -1;
    }
    // An empty name gets this far; the size test comes first and keeps name[0] from being read.
    if (name.size() < 2 || !is_alpha(name[0]))
        return invalid();
    if (!define)
        return print_macdata(name);
    std::string_view command = text.substr(static_cast<std::size_t>(skip_blank(text, q + 1)));
    if (command.empty())
        return invalid();
    // A second definition is refused, not put in place of the first.
    if (check_macdata(name)) {
        if (msg)
            errmsg(msgf("\"%.120s\f: already defined macro name ", name.c_str()));
        return -1;
    }
    // name_char admits no '/', so the second slash of a record always ends the name, and the
    // command may hold slashes of its own.
    if (put_buff(BUF_MACRO, "/" + name + "/" + cut_whole(command, MACRO_CMD_MAX)) == nullptr) {
        if (msg)
            errmsg("macro data buffer overflowed ");
        return -1;
    }
    if (msg)
        message(1, msgf("\"%.120s\f: macro defined ", name.c_str()));
    return 0;
}

int macro_cmd(Cmd_env &)
{
    return macdef_cmd(0, 1, Cmd.string.data());
}

// Gives 0 with the expansion in out, -1 after a message, or -2 without one when the line is blank
// or its first word names no macro. The caller's out changes only on success.
int set_macdata(std::string_view line, std::string &out)
{
    std::vector<std::string> words;
    if (set_parmlist(line, words, MACRO_WORDS) < 0) {
        errmsg("too long command line ");
        return -1;
    }
    std::string command;
    if (words.empty() || find_macro(words[0], command) < 0)
        return -2;
    std::string x = expand(cut_whole(command, MACRO_EXPAND_MAX), words);
    if (x.size() >= static_cast<std::size_t>(CMD_LAST_SIZE)) {
        // A cut expansion could run a different command (a shorter file name): refused.
        errmsg(msgf("\"%.120s\f: too long macro expansion ", x.c_str()));
        return -1;
    }
    out = std::move(x);
    return 0;
}

int check_macdata(std::string_view name)
{
    std::string command;
    return find_macro(name, command) == 0 ? 1 : 0;
}

int print_macdata(std::string_view name)
{
    std::string command;
    // A string_view need not end in a null byte, which "%s" relies on, hence the copy.
    std::string nm(name);
    if (find_macro(name, command) < 0) {
        errmsg(msgf("\"%s\f: macro not defined ", nm.c_str()));
        return -1;
    }
    message(1, msgf("\"%.64s\": %.256s", nm.c_str(), command.c_str()));
    return 0;
}

// Words end at blanks or tabs only, with no quoting. Once n words are taken the rest is dropped
// without an error: "sv a b" with n = 2 gives "sv" and "a". A line that is too long gives -1 and
// leaves words empty.
int set_parmlist(std::string_view text, std::vector<std::string> &words, int n)
{
    words.clear();
    if (text.size() >= static_cast<std::size_t>(MACRO_LINE_MAX))
        return -1;
    std::size_t i = 0;
    while (static_cast<int>(words.size()) < n) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            i++;
        if (i >= text.size())
            break;
        std::size_t e = i;
        while (e < text.size() && text[e] != ' ' && text[e] != '\t')
            e++;
        words.emplace_back(text.substr(i, e - i));
        i = e;
    }
    return 0;
}

// ---- Helpers ----

// A byte of a macro name: an ASCII letter, a digit or '_'.
static bool name_char(char c)
{
    return is_alpha(c) || is_digit(c) || c == '_';
}

// The command of the macro called name into command; 0, or -1 when there is none.
static int find_macro(std::string_view name, std::string &command)
{
    std::string rec;
    for (int rc = get_buff(BUF_MACRO, rec, 0, 0); rc == 0; rc = get_buff(BUF_MACRO, rec, 1, 0)) {
        std::size_t close = rec.find('/', 1);
        // A record without a second slash, an empty one included, is passed over and the search
        // goes on.
        if (close == std::string::npos)
            continue;
        if (std::string_view(rec).substr(1, close - 1) == name) {
            command = rec.substr(close + 1);
            return 0;
        }
    }
    return -1;
}

// The first bytes of s, at most max, without cutting a double-byte character.
static std::string cut_whole(std::string_view s, std::size_t max)
{
    return std::string(s.substr(0, whole_chars(s, max)));
}

// The command with "$1" to "$9" replaced by the parameter words (nothing for a
// word not given); any other "$" stays.
static std::string expand(std::string_view command, const std::vector<std::string> &words)
{
    std::string out;
    for (std::size_t i = 0; i < command.size();) {
        // Both bytes are copied together, so i always stands at the start of a character.
        if (is_dbl_char(command, i)) {
            out.append(command.substr(i, 2));
            i += 2;
        } else if (command[i] == '$' && i + 1 < command.size() && command[i + 1] >= '1' && command[i + 1] <= '9') {
            // words[0] is the macro's own name, so "$1" is words[1]: "w $2 $1" with the words sv,
            // a, b gives "w b a". One digit counts, so "$10" is "$1" followed by "0". Inserted
            // words go straight to out and are not searched for "$" again.
            auto k = static_cast<std::size_t>(command[i + 1] - '0');
            if (k < words.size())
                out += words[k];
            i += 2;
        } else {
            out += command[i++];
        }
    }
    return out;
}

// The substitute command [<lines>]s /pat1/[pat2/]str/[n|?]: replaces the matches of
// a pattern in a range of lines (with pat2, the matches of pat2 in the lines where
// pat1 occurs), at most n per line or asking before each one. Changed lines go
// through update_data; their old texts go to paste buffer 29 as pairs of records
// ("id,line", then the old text) so that RETRIEVE can undo the whole command.
#pragma once
#include <string>
#include <string_view>

#include "command/cmd_defs.h"
#include "store/limits.h"

// The count that asks before each replacement ('?').
constexpr int SUBST_ASK = 0;
// The count when none is given: every match of a line.
constexpr int SUBST_ALL = TEXT_LINES_MAX;
// Longest replacement text built for one match.
constexpr int SUBST_BUILT_MAX = DISP_LINE_MAX;
// A changed line this long or longer is not stored ("program error").
constexpr int SUBST_LINE_MAX = TEXT_LINE_MAX;
// Longest pattern taken from the parameter text, in characters.
constexpr int SUBST_PAT_LIMIT = 2079;

// The parameters of one substitute command.
struct Subst_req {
    std::string pat1;       // the pattern looked for (decoded as the pattern mode says)
    bool has_pat2 = false;  // pat2 given: only lines holding pat1 are touched, pat2 is replaced
    std::string pat2;       // the pattern replaced in those lines
    std::string str;        // the replacement string (its \x escapes decoded)
    int count = SUBST_ALL;  // replacements per line, or SUBST_ASK
};

// Takes apart the parameter text "/pat1/[pat2/]str/[n|?]"; 0, or -1 after "illegal parameter ".
int subst_parse(std::string_view text, Subst_req &req);
// The text that replaces one match: "\%" stands for the matched text, "\\" for one
// backslash, every other character for itself; cut to SUBST_BUILT_MAX bytes, and a
// "\%" that would bring it to SUBST_LINE_MAX bytes ends it there.
std::string subst_build(std::string_view str, std::string_view matched);
// Substitutes in lines first to last as req says and brings the screen up to date;
// 0, -1 after a message (lines changed before a stop stay changed and recorded), or
// -2 after "unmatch " when nothing matched.
int substitute(int first, int last, const Subst_req &req);
// s: the range in Cmd's slots 0 and 1, the parameter text in Cmd's string.
int s_cmd(Cmd_env &env);

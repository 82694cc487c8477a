// The search engine: pattern compiling and the line matcher in its three modes, the
// display-column conversion, the search history and the search request.
#include "search/engine.h"

#include <cctype>
#include <cstdlib>
#include <cstddef>
#include <vector>

#include "codes/sjis.h"
#include "command/colexpr.h"
#include "command/history.h"
#include "command/pastebuf.h"
#include "files/edinf.h"
#include "files/fatal.h"
#include "screen/console.h"
#include "screen/keydef.h"
#include "screen/message.h"
#include "search/regex.h"
#include "search/wild.h"
#include "store/lines.h"

// Turns a typed search request into shared search state and matches the compiled pattern against
// single lines. find_request runs the prompt loop, takes recalled texts from the history through
// findstr_mng and hands the accepted text to set_find_req, which fills the Find_ variables and
// Dir_flag. A caller then compiles Find_str with set_serstr and passes the result to strcheck
// together with the mode set_serstr reported, since the mode decides how the pattern bytes are
// read. Matches are byte offsets in the stored line; rtnpos and redpos convert between those and
// display columns.
int Dir_flag = 0;
std::string Find_str;
int Find_set = 0;
int Find_line1 = 1;
int Find_line2 = FIND_LINE_MAX;
std::string Find_colm;
int Find_all = FIND_ALL_OFF;
int Find_all_file = -1;
int Find_all_line = 0;
int Find_all_colm = 0;

static int Hist_cur = 0;  // current entry of the search history (1-based), 0 for none

void engine_reset()
{
    Dir_flag = 0;
    Find_str.clear();
    Find_set = 0;
    Find_line1 = 1;
    Find_line2 = FIND_LINE_MAX;
    Find_colm.clear();
    Find_all = FIND_ALL_OFF;
    Find_all_file = -1;
    Find_all_line = Find_all_colm = 0;
    // The history entries themselves stay. With no current entry, reading it through findstr_mng
    // op 3 fails with a bell.
    Hist_cur = 0;
}

namespace {
constexpr std::size_t npos = std::string_view::npos;

// Bytes of the character at line[i] (strict rule).
std::size_t clen(std::string_view line, std::size_t i)
{
    return is_dbl_char(line, i) ? 2 : 1;
}
} // namespace

static const char *plain_fwd(std::string_view pat, std::string_view line, int pos, const char **end);
static const char *plain_bak(std::string_view pat, std::string_view line, int pos, const char **end);
static std::size_t char_top_from(std::string_view line, int pos);
static int read_range(const char *&p, int &line1, int &line2);
static int colm_request_ok(std::string_view c);
static int live_files();

StopOnInterrupt::StopOnInterrupt()
{
    Reg_stop = [] { return poll_interrupt() != 0; };
}

StopOnInterrupt::~StopOnInterrupt()
{
    // Clears the hook instead of restoring an earlier one, so these objects must not be nested.
    Reg_stop = nullptr;
}

const char *set_serstr(int flag, std::string_view text, std::string &buf, int &mode, int delim)
{
    if (Regexp) {
        const char *code = regchk(0, text, delim);
        if (code == nullptr)
            return nullptr;
        // The code is copied into the caller's buf, so the returned pointer holds only while buf
        // lives unchanged.
        buf.assign(code);
        mode = SRCH_REGEX;
        return buf.c_str();
    }
    // The first byte stays free for the wrapping 0x02 of an unanchored wildcard pattern.
    buf.assign(1, WILD_ANY);
    mode = SRCH_PLAIN;
    for (std::size_t i = 0; i < text.size() && text[i] != '\0' && (delim == 0 || text[i] != delim);) {
        // Double-byte characters are copied whole, because a Shift-JIS trail byte can equal a
        // backslash and would otherwise be taken as an escape.
        if (is_dbl_char(text, i)) {
            buf.append(text.substr(i, 2));
            i += 2;
            continue;
        }
        const char c = text[i];
        const auto next = static_cast<unsigned char>(i + 1 < text.size() ? text[i + 1] : '\0');
        // An escaped byte is stored literally and leaves the mode alone, so \* searches for a
        // star, and an escaped delim does not end the pattern. A backslash at the end or before a
        // double-byte character stands for itself.
        if (c == '\\' && next != '\0' && !is_lead_byte(next)) {
            buf += static_cast<char>(next);
            i += 2;
            continue;
        }
        if (c == '*' || c == '?') {
            buf += c == '*' ? WILD_ANY : WILD_ONE;
            mode = SRCH_WILD;
        } else {
            buf += c;
        }
        ++i;
    }
    // For a*b with flag 0 the buffer is WILD_ANY, a, WILD_ANY, b, WILD_ANY and is returned whole.
    // With flag 1, and for plain text, the result starts at the second byte, which leaves out the
    // leading WILD_ANY.
    if (mode == SRCH_WILD && flag == 0) {
        buf += WILD_ANY;
        return buf.c_str();
    }
    return buf.c_str() + 1;
}

const char *strcheck(int mode, int dir, std::string_view pat, std::string_view line, int pos, const char **end)
{
    const int len = static_cast<int>(line.size());
    if (mode == SRCH_PLAIN)
        return dir == 0 ? plain_fwd(pat, line, pos, end) : plain_bak(pat, line, pos, end);
    if (mode == SRCH_WILD) {
        // The backward wildcard search does not set *end, so callers must not read it after this
        // mode.
        if (dir != 0)
            return match_b(pat, line, pos < 0 ? len : pos);
        const std::size_t from = char_top_from(line, pos);
        // With no character left to test there is no match, so an empty line fails here whatever
        // the pattern.
        if (from >= line.size())
            return nullptr;
        return match(pat, line.substr(from), end);
    }
    if (dir == 0)
        return regcomp(pat, line, pos < 0 ? 0 : pos, end);
    return regcomp_bak(pat, line, pos < 0 ? len : pos, end);
}

int rtnpos(std::string_view line, int off)
{
    // Both sizes are used as divisors below, so values under 1 are raised to 1.
    const int cs = Colm_size > 0 ? Colm_size : 1;
    const int tl = Tab_len > 0 ? Tab_len : 1;
    int p = 0;
    std::size_t i = 0;
    const std::size_t stop = off < 0 ? 0 : static_cast<std::size_t>(off);
    while (i < stop && i < line.size() && line[i] != '\0') {
        if (is_dbl_char(line, i)) {
            // With Edit_kskip a double-byte character may not start in the last column of a row.
            // With 80 columns, one due at column 79 starts at 80 and a marker takes column 79.
            if (Edit_kskip && p % cs == cs - 1)
                ++p;
            if (i + 1 == stop) // an offset on a trail byte: the column after the first byte
                return p + 1;
            p += 2;
            i += 2;
        } else if (line[i] == '\t') {
            // A tab runs to the next multiple of the tab length: with length 8, a tab at column 2
            // ends at column 8.
            p += tl - p % tl;
            ++i;
        } else {
            ++p;
            ++i;
        }
    }
    // A double-byte character pushed to the next row starts after its marker.
    if (i == stop && Edit_kskip && p % cs == cs - 1 && is_dbl_char(line, i))
        ++p;
    // An offset past the end of the text adds one column for each byte beyond it.
    return p + static_cast<int>(stop - i);
}

int redpos(std::string_view line, int col)
{
    // With col 8 and six filler bytes among the first eight columns, the stored offset is 2.
    int fill = 0;
    for (int i = 0; i < col && i < static_cast<int>(line.size()); ++i)
        if (line[i] == DISP_FILL || line[i] == DISP_MARK)
            ++fill;
    return col - fill;
}

int findstr_mng(int op, std::string &text)
{
    const int count = Buf_cnt.at(BUF_SERHIST);
    int to = Hist_cur;
    switch (op) {
    case 0:
        if (hist_add(BUF_SERHIST, text) < 0)
            return -1;
        // The count is read again because hist_add may have changed it since the top of the
        // function.
        Hist_cur = Buf_cnt.at(BUF_SERHIST);
        return 0;
    case 4:
        Hist_cur = count;
        return 0;
    case 1:
        ++to;
        break;
    case 2:
        --to;
        break;
    default:
        break;
    }
    // The position moves only after a successful read. With three entries and the third current,
    // op 1 tries 4, rings the bell and stays on 3.
    if (to < 1 || to > count || get_buff(BUF_SERHIST, text, 2, to) != 0) {
        bell();
        return -1;
    }
    Hist_cur = to;
    return 0;
}

int set_find_req(std::string_view req, int dir)
{
    const std::string text(req.substr(0, req.find('\0')));
    std::string pat;
    const char *p = set_string(Regexp ? 0 : 1, 0, '/', text.c_str(), pat, FIND_REQ_MAX);
    int line1 = 1, line2 = FIND_LINE_MAX, all = 0;
    std::string colm;
    if (p != nullptr) { // without a '/' the whole text is the pattern
        while (*p != '\0' && *p != ' ') {
            if (*p == 'A') {
                all = 1;
                ++p;
            } else if (read_range(p, line1, line2) < 0) {
                bell();
                return -1;
            }
        }
        while (*p == ' ')
            ++p;
        colm = p;
        if (!colm.empty() && !colm_request_ok(colm)) {
            bell();
            return -1;
        }
    }
    // The state is written only after every check has passed, so a rejected request leaves the
    // previous search usable. The A option has no effect unless more than one file is live.
    Find_str = pat;
    Find_set = 1;
    Find_line1 = line1;
    Find_line2 = line2;
    Find_colm = colm;
    Find_all = all && live_files() > 1 ? FIND_ALL_ARMED : FIND_ALL_OFF;
    Dir_flag = dir;
    return 0;
}

int find_req_text(std::string &text, std::string_view recalled)
{
    if (text.empty())
        return findstr_mng(3, text);
    // A recalled entry accepted unchanged is already current, so it is not added again.
    if (text != recalled)
        return findstr_mng(0, text);
    return 0;
}

const char *find_prompt(int dir)
{
    return dir == 0 ? "search(>): " : "search(<): ";
}

int find_request(int dir, const Find_getstr &input)
{
    std::string buf, recalled;
    bool browsed = false;
    for (;;) {
        const int rc = input(dir, buf);
        if (rc == FIND_FWD || rc == FIND_BAK) {
            dir = rc == FIND_FWD ? 0 : 1;
        } else if (rc == CSR_UP || rc == CSR_DOWN) {
            std::string t;
            // The first key Up shows the current entry, and later ones step back from it. Down
            // steps forward from the start. If the step fails, the typed text stays in buf.
            if (findstr_mng(rc == CSR_DOWN ? 1 : browsed ? 2 : 3, t) == 0)
                buf = recalled = t;
            browsed = true;
        } else if (rc == PREV_PAGE || rc == NEXT_PAGE) {
            continue;
        } else if (rc != 0) {
            // Any other key that ends the input counts as a cancel, while negative results pass
            // through unchanged.
            return rc < 0 ? rc : -6;
        } else if (find_req_text(buf, recalled) < 0) {
            return -1;
        } else if (set_find_req(buf, dir) == 0) {
            // When the request is rejected the loop prompts again with buf intact so it can be
            // corrected. The text has entered the history by then, before its options were
            // checked.
            return 0;
        }
    }
}

int find_colm_pos(std::string_view line, int col)
{
    if (Find_colm.empty())
        return col;
    int r;
    if (Find_colm[0] == ':') {
        // An expression is evaluated relative to the match column, while a plain number is a
        // 1-based column of the line. Either one failing keeps the match column.
        r = colm_ana(line, std::string_view(Find_colm).substr(1), col, nullptr);
    } else {
        const int n = std::atoi(Find_colm.c_str());
        r = n >= 1 && n <= COLM_STEP_MAX ? ret_data_pos(1, n - 1, line) : -1;
    }
    return r < 0 ? col : r;
}

// FIND_ILLEGAL stays silent here because compile_find and find_all_files have already shown their
// own message. FIND_CURLINE is negative too but means success, so callers must sort it out first.
void find_report(int rc)
{
    if (rc == FIND_NOTFOUND)
        errmsg(Find_str.empty() ? std::string("not found ") : msgf("\"%s\f: not found ", Find_str.c_str()));
    else if (rc == FIND_INTR)
        errmsg("Interrupt");
    else if (rc < 0 && rc != FIND_ILLEGAL)
        bell();
}

// The first character start at or after pos (0 for SRCH_NOPOS); line.size() when none.
static std::size_t char_top_from(std::string_view line, int pos)
{
    const std::size_t from = pos < 0 ? 0 : static_cast<std::size_t>(pos);
    // Walks from the start of the line because a byte alone does not tell a lead from a trail
    // byte. A pos on a trail byte moves on to the next character: with a double-byte character at
    // 0 and 1, pos 1 gives 2.
    std::size_t i = 0;
    while (i < from && i < line.size())
        i += clen(line, i);
    return i < line.size() ? i : line.size();
}

// Plain forward search: the first match at or after pos that starts on a character.
static const char *plain_fwd(std::string_view pat, std::string_view line, int pos, const char **end)
{
    return match_fix(pat, line.substr(char_top_from(line, pos)), end);
}

// Plain backward search: the match nearest before pos (SRCH_NOPOS: the end) that starts on a character.
static const char *plain_bak(std::string_view pat, std::string_view line, int pos, const char **end)
{
    // The plain byte search rejects most lines before the costlier character flags are built. An
    // empty pattern never matches backwards.
    if (pat.empty() || line.rfind(pat) == npos)
        return nullptr;
    // Kept between calls to reuse its memory, and refilled for each line because the flags belong
    // to one line only.
    static std::vector<char> kflag;
    kflag.assign(line.size() + 3, 0);
    set_kflag(line, kflag.data(), static_cast<int>(kflag.size()));
    const std::size_t lim = pos < 0 || static_cast<std::size_t>(pos) > line.size() ? line.size()
                                                                                   : static_cast<std::size_t>(pos);
    // The match must start before pos but may run past it. For "ab" in "abab" from pos 2, offset 1
    // is tried first, then 0 matches.
    for (const char *p = getBack(line.data(), kflag.data(), line.data() + lim); p != nullptr;
         p = getBack(line.data(), kflag.data(), p)) {
        const auto at = static_cast<std::size_t>(p - line.data());
        if (at + pat.size() <= line.size() && line.compare(at, pat.size(), pat) == 0) {
            if (end != nullptr)
                *end = p + pat.size() - 1;
            return p;
        }
    }
    return nullptr;
}

// Reads a line range m or m,n at p; -1 when it is no range or m is below 1 or above n.
static int read_range(const char *&p, int &line1, int &line2)
{
    if (!std::isdigit(static_cast<unsigned char>(*p)))
        return -1;
    long m = 0, n = FIND_LINE_MAX;
    // Digits are dropped once the value reaches 1000000, so a long number cannot overflow. Without
    // a second number the range runs to FIND_LINE_MAX.
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p)
        m = m < 1000000 ? m * 10 + (*p - '0') : m;
    if (*p == ',') {
        ++p;
        if (!std::isdigit(static_cast<unsigned char>(*p)))
            return -1;
        for (n = 0; std::isdigit(static_cast<unsigned char>(*p)); ++p)
            n = n < 1000000 ? n * 10 + (*p - '0') : n;
    }
    if (m < 1 || m > n)
        return -1;
    line1 = static_cast<int>(m);
    line2 = static_cast<int>(n < 1000000 ? n : 1000000);
    return 0;
}

// True for a column request: ":" and a column expression, or a column number 1 to COLM_STEP_MAX,
// followed by nothing but blanks.
static int colm_request_ok(std::string_view c)
{
    std::size_t end = 0;
    // Reads the first byte unchecked, so the caller must not pass an empty request.
    if (c[0] == ':') {
        if (colm_ana_chk(c.substr(1), &end) != 0)
            return 0;
        // colm_ana_chk counted from after the colon, so one is added to make end an index into c.
        end += 1;
    } else {
        long n = 0;
        for (; end < c.size() && std::isdigit(static_cast<unsigned char>(c[end])); ++end)
            n = n < 100000 ? n * 10 + (c[end] - '0') : n;
        if (end == 0 || n < 1 || n > COLM_STEP_MAX)
            return 0;
    }
    return c.find_first_not_of(' ', end) == std::string_view::npos;
}

// Number of files of the run that have not been dropped.
static int live_files()
{
    int n = 0;
    for (int i = 0; i < File_cnt; ++i)
        if (Edinf.at(static_cast<std::size_t>(i)) != nullptr && Edinf.at(static_cast<std::size_t>(i))->state != ST_DROPPED)
            ++n;
    return n;
}

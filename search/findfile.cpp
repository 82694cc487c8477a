// The search keys' work on the line store: the search in the current file from the
// cursor within the line range, the walk over all files, and the bracket match.
#include "search/findfile.h"

#include <array>
#include <cstddef>
#include <vector>

#include "codes/sjis.h"
#include "files/edinf.h"
#include "files/fatal.h"
#include "screen/console.h"
#include "screen/keydef.h"
#include "screen/message.h"
#include "search/engine.h"
#include "search/regex.h"
#include "search/wild.h"
#include "store/linestore.h"
#include "store/lines.h"

namespace {
// A stored line read from the line store, NUL-terminated.
using LineBuf = std::array<char, BF_LINEMAX + 1>;

// A pattern compiled for one search, with a byte string that every match contains
// (empty when none is known), so that most lines are passed over at memory-search speed.
struct Compiled {
    std::string buf;
    const char *pat = nullptr;
    int mode = 0;
    std::string must;
};
} // namespace

static int compile_find(Compiled &c);
static std::string wild_literal(std::string_view pat);
static int search_cur_line(Find_kind kind, const Compiled &c, std::string_view cur, int col);
static int walk_lines(const Compiled &c, int32_t id, int no, int &found_col, int32_t &found_id);
static bool interrupted();
static std::string_view stored_text(const LineBuf &buf, int32_t len);
static int bra_partner(char c, char &partner);
static int bra_scan(std::string_view s, int from, int dir, char open, char close, int &depth);

int find_in_file(Find_kind kind, std::string_view cur, int32_t cur_id, int cur_no, int col, int &found_col,
                 int32_t &found_id)
{
    if (kind == FIND_KEY_NEXT || kind == FIND_KEY_PREV)
        Dir_flag = kind == FIND_KEY_NEXT ? 0 : 1;
    Compiled c;
    if (compile_find(c) < 0)
        return FIND_ILLEGAL;
    if (cur_no >= Find_line1 && cur_no <= Find_line2) {
        const int at = search_cur_line(kind, c, cur, col);
        if (at >= 0) {
            found_col = at;
            found_id = cur_id;
            return FIND_CURLINE;
        }
    }
    int no = Dir_flag == 0 ? cur_no + 1 : cur_no - 1;
    int32_t id = bf_getno(cur_id, Dir_flag == 0 ? 1 : -1);
    if (no < Find_line1 || no > Find_line2) {
        no = Dir_flag == 0 ? Find_line1 : Find_line2;
        id = no <= Total_lines ? bf_getno(BF_FIRSTLINE, no - 1) : -1;
    }
    return walk_lines(c, id, no, found_col, found_id);
}

int find_in_whole_file(int &found_col, int32_t &found_id)
{
    Compiled c;
    if (compile_find(c) < 0)
        return FIND_ILLEGAL;
    const int last = Total_lines < Find_line2 ? Total_lines : Find_line2;
    const int no = Dir_flag == 0 ? Find_line1 : last;
    const int32_t id = no >= 1 && no <= Total_lines ? bf_getno(BF_FIRSTLINE, no - 1) : -1;
    return walk_lines(c, id, no, found_col, found_id);
}

int find_next_file(int n, int dir)
{
    if (File_cnt <= 0)
        return -1;
    for (int k = 1; k < File_cnt; ++k) {
        const int f = ((dir == 0 ? n + k : n - k) % File_cnt + File_cnt) % File_cnt;
        const Edinf_rec *r = Edinf.at(static_cast<std::size_t>(f));
        if (r != nullptr && r->state != ST_DROPPED)
            return f;
    }
    return -1;
}

int find_all_files(const Find_loader &load, int cur_no, int col, int &found_col, int32_t &found_id)
{
    const int start = Edit_no;
    Find_all = FIND_ALL_RUNNING;
    Find_all_file = start;
    Find_all_line = cur_no;
    Find_all_colm = col;
    int rc = FIND_NOTFOUND;
    for (int f = find_next_file(start, Dir_flag); f >= 0 && f != start; f = find_next_file(f, Dir_flag)) {
        if (interrupted()) {
            rc = FIND_INTR;
            break;
        }
        if (load(f) < 0) {
            const Edinf_rec *r = Edinf.at(static_cast<std::size_t>(f));
            errmsg(msgf("\"%s\f: cannot read ", r != nullptr && r->name != nullptr ? r->name : ""));
            rc = FIND_ILLEGAL;
            break;
        }
        rc = find_in_whole_file(found_col, found_id);
        if (rc > 0) {
            message(1, msgf("\"%s\"", Ed_file != nullptr ? Ed_file : ""));
            return rc;
        }
        if (rc != FIND_NOTFOUND)
            break;
    }
    Find_all = FIND_ALL_ARMED;
    // After a failed load the store may no longer hold the starting file.
    if (Edit_no != start || rc == FIND_ILLEGAL)
        load(start);
    return rc;
}

int find_key(int key, std::string_view cur, int32_t cur_id, int cur_no, int col, const Find_getstr &input,
             const Find_loader &load, Find_pos &out)
{
    out = Find_pos{};
    Find_kind kind = FIND_KEY_REQ;
    if (key == FIND_FWD || key == FIND_BAK) {
        const int rc = find_request(key == FIND_FWD ? 0 : 1, input);
        if (rc < 0)
            return rc;
    } else if (!Find_set) {
        bell();
        return -1;
    } else {
        kind = key == NEXT_FIND ? FIND_KEY_NEXT : FIND_KEY_PREV;
    }
    int rc = find_in_file(kind, cur, cur_id, cur_no, col, out.col, out.id);
    if (rc == FIND_NOTFOUND && Find_all != FIND_ALL_OFF) {
        int loads = 0;
        const Find_loader counted = [&](int n) {
            ++loads;
            return load(n);
        };
        rc = find_all_files(counted, cur_no, col, out.col, out.id);
        out.reloaded = loads > 0 ? 1 : 0;
    }
    if (rc < 0 && rc != FIND_CURLINE) {
        if (out.reloaded) {
            out.line = Find_all_line;
            out.col = Find_all_colm;
            out.id = bf_getno(BF_FIRSTLINE, Find_all_line - 1);
        }
        find_report(rc);
        return rc;
    }
    out.line = rc == FIND_CURLINE ? 0 : rc;
    if (Find_colm.empty())
        return 0;
    if (out.line == 0) {
        out.col = find_colm_pos(cur, out.col);
    } else {
        std::array<char, DISP_SIZE> line{};
        if (get_data1(out.id, line) >= 0)
            out.col = find_colm_pos(line.data(), out.col);
    }
    return 0;
}

int find_bra_key(std::string_view cur, int32_t cur_id, int cur_no, int col, Find_pos &out)
{
    out = Find_pos{};
    const int rc = find_bra(cur, cur_id, cur_no, col, out.col);
    if (rc < 0 && rc != FIND_CURLINE) {
        find_bra_report(rc);
        return rc;
    }
    out.line = rc == FIND_CURLINE ? 0 : rc;
    out.id = out.line == 0 ? cur_id : bf_getno(BF_FIRSTLINE, rc - 1);
    return 0;
}

int find_bra(std::string_view cur, int32_t cur_id, int cur_no, int col, int &found_col)
{
    if (col < 0 || col >= static_cast<int>(cur.size()) || is_Kanji(cur, col) != 0)
        return FIND_NOBRA;
    char partner = 0;
    const char open = cur[static_cast<std::size_t>(col)];
    const int dir = bra_partner(open, partner);
    if (dir < 0)
        return FIND_NOBRA;
    int depth = 1;
    int at = bra_scan(cur, col, dir, open, partner, depth);
    if (at >= 0) {
        found_col = at;
        return FIND_CURLINE;
    }
    LineBuf buf{};
    int32_t id = bf_getno(cur_id, dir == 0 ? 1 : -1);
    for (int no = cur_no + (dir == 0 ? 1 : -1); id >= 0; no += dir == 0 ? 1 : -1) {
        if (interrupted())
            return FIND_INTR;
        int32_t len = 0;
        const int32_t next = bf_seqget(dir, id, buf, len);
        const std::string_view s = stored_text(buf, len);
        at = bra_scan(s, dir == 0 ? -1 : static_cast<int>(s.size()), dir, open, partner, depth);
        if (at >= 0) {
            found_col = rtnpos(s, at);
            return no;
        }
        id = next;
    }
    return FIND_ILLEGAL;
}

void find_bra_report(int rc)
{
    if (rc == FIND_ILLEGAL)
        errmsg("unmatch ");
    else if (rc == FIND_INTR)
        errmsg("Interrupt");
    else if (rc < 0)
        bell();
}

// Compiles the last request's pattern; -1 after "illegal pattern ".
static int compile_find(Compiled &c)
{
    c.pat = set_serstr(0, Find_str, c.buf, c.mode, 0);
    if (c.pat != nullptr) {
        c.must = c.mode == SRCH_PLAIN ? std::string(c.pat)
                 : c.mode == SRCH_WILD ? wild_literal(c.pat)
                                       : regex_must(c.pat);
        return 0;
    }
    errmsg(msgf("\"%s\f: illegal pattern ", Find_str.c_str()));
    return -1;
}

// Searches the cursor's line (display form cur) from display column col as kind says;
// the display column of the match, or -1.
static int search_cur_line(Find_kind kind, const Compiled &c, std::string_view cur, int col)
{
    std::array<char, BF_LINEMAX + 2> sbuf{};
    red_data(cur, sbuf);
    const std::string_view stored(sbuf.data());
    int pos = SRCH_NOPOS;
    if (col >= static_cast<int>(cur.size())) {
        if (Dir_flag == 0)
            return -1; // beyond the end: a forward search goes on with the next line
    } else {
        pos = redpos(cur, col < 0 ? 0 : col);
        if (kind == FIND_KEY_NEXT && pos < static_cast<int>(stored.size()))
            pos += is_dbl_char(stored, static_cast<std::size_t>(pos)) ? 2 : 1;
    }
    const char *m = strcheck(c.mode, Dir_flag, c.pat, stored, pos, nullptr);
    return m == nullptr ? -1 : rtnpos(stored, static_cast<int>(m - stored.data()));
}

// Walks the lines from id (line number no) in direction Dir_flag within the range and
// searches each whole; the line number found, FIND_NOTFOUND or FIND_INTR.
static int walk_lines(const Compiled &c, int32_t id, int no, int &found_col, int32_t &found_id)
{
    static LineBuf buf{};
    const std::string_view pat(c.pat);
    StopOnInterrupt stop;
    while (id >= 0 && no >= Find_line1 && no <= Find_line2) {
        if (interrupted())
            return FIND_INTR;
        int32_t len = 0;
        const int32_t next = bf_seqget(Dir_flag, id, buf, len);
        const std::string_view s = stored_text(buf, len);
        if (!s.empty() && s.find(c.must) != std::string_view::npos) {
            const char *m = strcheck(c.mode, Dir_flag, pat, s, SRCH_NOPOS, nullptr);
            if (m != nullptr) {
                found_col = rtnpos(s, static_cast<int>(m - s.data()));
                found_id = id;
                return no;
            }
        }
        id = next;
        no += Dir_flag == 0 ? 1 : -1;
    }
    return FIND_NOTFOUND;
}

// True once the interrupt flag is set, a Ctrl-C typed meanwhile taken as the
// interrupt (the terminal looked at every few hundredths of a second).
static bool interrupted()
{
    return poll_interrupt() != 0;
}

// The text of a stored line read into buf (an empty line is stored as one NUL byte).
static std::string_view stored_text(const LineBuf &buf, int32_t len)
{
    if (len <= 0 || (len == 1 && buf[0] == '\0'))
        return {};
    return std::string_view(buf.data(), static_cast<std::size_t>(len));
}

// The partner of bracket c and the direction to look for it (0 forward, 1 backward); -1 for no bracket.
static int bra_partner(char c, char &partner)
{
    static constexpr std::array<std::array<char, 2>, 3> pairs{{{'(', ')'}, {'[', ']'}, {'{', '}'}}};
    for (const auto &p : pairs) {
        if (c == p[0] || c == p[1]) {
            partner = c == p[0] ? p[1] : p[0];
            return c == p[0] ? 0 : 1;
        }
    }
    return -1;
}

// Scans s from the character after (dir 0) or before (dir 1) offset from, counting
// open brackets up and close ones down; the offset where depth reaches 0, or -1.
static int bra_scan(std::string_view s, int from, int dir, char open, char close, int &depth)
{
    if (dir == 0) {
        std::size_t i = from < 0 ? 0 : static_cast<std::size_t>(from);
        if (from >= 0)
            i += is_dbl_char(s, i) ? 2 : 1;
        for (; i < s.size(); i += is_dbl_char(s, i) ? 2 : 1) {
            depth += s[i] == open ? 1 : s[i] == close ? -1 : 0;
            if (depth == 0)
                return static_cast<int>(i);
        }
        return -1;
    }
    std::vector<char> kf(s.size() + 3, 0);
    set_kflag(s, kf.data(), static_cast<int>(kf.size()));
    for (const char *p = getBack(s.data(), kf.data(), s.data() + from); p != nullptr;
         p = getBack(s.data(), kf.data(), p)) {
        depth += *p == open ? 1 : *p == close ? -1 : 0;
        if (depth == 0)
            return static_cast<int>(p - s.data());
    }
    return -1;
}

// The longest run of literal bytes of a wildcard pattern (between 0x02 and 0x01 bytes).
static std::string wild_literal(std::string_view pat)
{
    std::string best;
    std::size_t from = 0;
    for (std::size_t i = 0; i <= pat.size(); ++i) {
        if (i == pat.size() || pat[i] == WILD_ANY || pat[i] == WILD_ONE) {
            if (i - from > best.size())
                best = pat.substr(from, i - from);
            from = i + 1;
        }
    }
    return best;
}

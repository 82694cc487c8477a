// Tag files and jumps: reading and checking tag files, the tag list, the g command,
// the nearby search for a tag's line, ADD_TAG's registration and the save at the end.
#include "lists/tags.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "codes/sjis.h"
#include "command/colexpr.h"
#include "command/interp.h"
#include "command/params.h"
#include "files/config.h"
#include "files/edinf.h"
#include "files/filecmd.h"
#include "files/readtext.h"
#include "files/safewrite.h"
#include "host/fs.h"
#include "screen/console.h"
#include "screen/cursor.h"
#include "screen/getstr.h"
#include "screen/keydef.h"
#include "screen/message.h"
#include "screen/render.h"
#include "search/engine.h"
#include "search/regex.h"
#include "store/linestore.h"
#include "store/lines.h"
#include "store/mem.h"

// ---- Globals ----

Name_info Tag_info{};             // the tag list
std::uint32_t Taginf_set_flag = 0; // what reading the tag files did
std::string Tag_pending;          // tag name looked for when the next file opens

// The state of the list besides its records.
struct Tag_state {
    int seq = 0;           // sequence numbers given so far (the last one given)
    int file_cnt = 0;      // sequence numbers up to this one came from the first tag file
    bool deleted = false;  // a tag of the first tag file was deleted
    int added = 0;         // tags added with ADD_TAG in this run
    int noeol = 0;         // the first tag file's last line has no line end
    std::string eol = "\n";  // the line end of the first tag file (CR LF when it was read so)
};
static Tag_state St;

static int parse_line(int mode, std::string_view file, std::string_view line, int no, int &errors,
                      int &warnings);
static int tag_number(std::string_view s);
static bool is_tag_blank(std::string_view s, std::size_t i, std::size_t &len);
static int write_tags(std::string_view file, int how, int min_seq, int noeol);
static int ask_save(std::string_view file);
static int accept_at(std::string_view text, std::string_view name);
static int jump_line(const Cmd_env &env);
static int jump_tag(const Cmd_env &env);
static int pick_tag(std::string_view pat_text, std::string &name);
static int go_tag_here(const std::string &name, int line, int csr_lno);
static int go_to(int line, int pos);
static std::string line_text(int line);

// ---- Reading a tag file ----

int set_taginfo(int mode, std::string_view file)
{
    std::string name(file);
    int kind = FS_NONE;
    std::FILE *fp = open_text_file(name, kind);
    if (fp == nullptr) {
        errmsg(msgf(kind == FS_SPECIAL ? "\"%s\f: not a text file " : "\"%s\f: cannot open ", name.c_str()));
        return -1;
    }
    std::string text;
    std::array<char, 65536> buf;
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), fp)) > 0)
        text.append(buf.data(), n);
    bool failed = std::ferror(fp) != 0;
    std::fclose(fp);
    if (failed) {
        errmsg(msgf("\"%s\f: cannot open ", name.c_str()));
        return -1;
    }
    int errors = 0, warnings = 0;
    int rc = read_taginfo(mode, name, text, errors, warnings);
    if (errors > 0) {
        errmsg(msgf(errors == 1 ? " %d error within \"%s\"" : " %d errors within \"%s\"", errors, name.c_str()));
        return -1;
    }
    if (rc < 0)
        return -1;
    if (warnings > 0) {
        errmsg(msgf(warnings == 1 ? " %d warning error within \"%s\", OK?  " : " %d warning errors within \"%s\", OK? ",
                    warnings, name.c_str()));
        std::array<char, 256> answer;
        if (std::fgets(answer.data(), answer.size(), stdin) == nullptr)
            std::clearerr(stdin);
        return 1;
    }
    return 0;
}

int read_taginfo(int mode, std::string_view file, std::string_view text, int &errors, int &warnings)
{
    if (mode == 1)
        del_taginfo();
    std::size_t p = 0;
    int no = 0;
    int eol_kind = 0;  // 0 none met yet, 1 LF, 2 CR LF
    int noeol = 0;
    bool first = true;
    while (p < text.size() && errors < TAG_ERROR_MAX) {
        std::size_t lf = text.find('\n', p);
        std::size_t end = lf == std::string_view::npos ? text.size() : lf;
        std::string_view line = text.substr(p, end - p);
        bool cr = !line.empty() && line.back() == '\r';
        if (cr && lf != std::string_view::npos)
            line.remove_suffix(1);
        if (eol_kind == 0 && lf != std::string_view::npos)
            eol_kind = cr ? 2 : 1;
        noeol = lf == std::string_view::npos ? 1 : 0;
        p = lf == std::string_view::npos ? text.size() : lf + 1;
        ++no;
        if (line.empty())
            continue;
        if (chk_text(line) >= 0) {
            errmsg(msgf("\"%s\f: not a text file ", std::string(file).c_str()));
            return -1;
        }
        if (static_cast<int>(line.size()) > TAG_LINE_MAX) {
            errmsg(msgf("\"%.100s\": too long data of \"%s\f", std::string(line).c_str(), std::string(file).c_str()));
            ++errors;
            continue;
        }
        int rc = parse_line(first ? 1 : 0, file, line, no, errors, warnings);
        if (rc == -2)
            return -1;
        if (rc == 0)
            first = false;
    }
    if (mode == 1) {
        St.file_cnt = St.seq;
        St.noeol = noeol;
        St.eol = eol_kind == 2 ? "\r\n" : "\n";
    }
    return 0;
}

// One line of a tag file (first: the first tag appended by this reading); 0 when a
// tag was added, 1 when the line was refused (counted), -2 when the reading stops.
static int parse_line(int first, std::string_view file, std::string_view line, int no, int &errors,
                      int &warnings)
{
    std::string shown(line);
    auto refuse = [&](const char *fmt) {
        errmsg(msgf(fmt, no, shown.c_str()));
        ++errors;
        return 1;
    };
    std::size_t s1 = line.find(';');
    if (s1 == std::string_view::npos)
        return refuse("%4d: \"%s\f: illegal tag format ");
    if (s1 >= TAG_NAME_MAX)
        return refuse("%4d: \"%s\f: too long tag name ");
    std::size_t s2 = line.find(';', s1 + 1);
    if (s2 == std::string_view::npos)
        return refuse("%4d: \"%s\f: illegal tag format ");
    std::string name;
    edit_space(line.substr(0, s1), name);
    if (name.empty())
        return refuse("%4d: \"%s\f: illegal tag format ");
    std::string_view fname = line.substr(s1 + 1, s2 - s1 - 1);
    if (filepath_chk(fname) < 0)
        return refuse("%4d: \"%s\f: illegal file name ");
    int lno = tag_number(line.substr(s2 + 1));
    if (lno < 0)
        return refuse("%4d: \"%s\f: invalid line number ");
    if (ser_name(&Tag_info, name) != nullptr) {
        del_name2(&Tag_info, name);
        errmsg(msgf(warnings == 0 ? " %d: \"%s\f: same tag name, so replaced " : " %d: \"%s\f: same tag name ... ", no,
                    name.c_str()));
        ++warnings;
    }
    std::string path(rm_quat2(std::string(fname).c_str()));
    char *value = setstr(path);
    if (add_list3(&Tag_info, name, value, lno, St.seq + 1, first) < 0) {
        freeMem(value);
        errmsg("buffer overflowed ");
        return -2;
    }
    ++St.seq;
    (void)file;
    return 0;
}

// The line number of a tag line: digits with blanks around them, 1 to 999999; -1 otherwise.
static int tag_number(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    std::size_t start = i;
    long v = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && v <= TAG_LNO_MAX)
        v = v * 10 + (s[i++] - '0');
    if (i == start)
        return -1;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    if (i < s.size() || v < 1 || v > TAG_LNO_MAX)
        return -1;
    return static_cast<int>(v);
}

// ---- The tag list ----

int add_tag(std::string_view name, std::string_view file, int line)
{
    char *value = setstr(file);
    if (add_list3(&Tag_info, name, value, line, St.seq + 1, 1) < 0) {
        freeMem(value);
        return -1;
    }
    ++St.seq;
    return 0;
}

int get_tag(std::string_view name, std::string &file, int &line)
{
    const Name_info *r = ser_name(&Tag_info, name);
    if (r == nullptr)
        return -1;
    file = r->value != nullptr ? r->value : "";
    line = r->data2;
    return 0;
}

const char *get_tagdata(int first, int min_seq)
{
    static const Name_info *pos = nullptr;
    static std::string out;
    if (first)
        pos = &Tag_info;
    for (; pos != nullptr; pos = pos->next) {
        if (pos->name == nullptr || pos->data3 <= min_seq)
            continue;
        out = msgf("%s%c%s%c%d", pos->name, ';', pos->value != nullptr ? pos->value : "", ';', pos->data2);
        pos = pos->next;
        return out.c_str();
    }
    return nullptr;
}

int del_tag(std::string_view name)
{
    if (del_name2(&Tag_info, name) < 0)
        return -1;
    if (sdata2_of_del_name(&Tag_info) <= St.file_cnt)
        St.deleted = true;
    return 0;
}

int check_same_tag(int mode, std::string_view name, std::string_view file, int line)
{
    const Name_info *r = ser_name(&Tag_info, name);
    if (r == nullptr)
        return 0;
    if (mode == 1 && r->data2 == line && StrCmp(r->value != nullptr ? r->value : "", file) == 0)
        return -1;
    return 1;
}

int edit_space(std::string_view name, std::string &out)
{
    out.clear();
    bool gap = false;
    for (std::size_t i = 0; i < name.size();) {
        std::size_t len = 1;
        if (is_tag_blank(name, i, len)) {
            gap = !out.empty();
            i += len;
            continue;
        }
        if (gap)
            out += ' ';
        gap = false;
        len = is_dbl_lenient(name, i) ? 2 : 1;
        out.append(name.substr(i, len));
        i += len;
    }
    return name.find(';') == std::string_view::npos ? 0 : -1;  // ';' is never the second byte of a character
}

// Whether a blank of a tag name (space, TAB, BEL, the full-width space) starts at i; len its bytes.
static bool is_tag_blank(std::string_view s, std::size_t i, std::size_t &len)
{
    len = 1;
    if (s[i] == ' ' || s[i] == '\t' || s[i] == '\a')
        return true;
    if (i + 1 < s.size() && s[i] == k_sp[0] && s[i + 1] == k_sp[1]) {
        len = 2;
        return true;
    }
    return false;
}

int filepath_chk(std::string_view name)
{
    std::size_t n = name.size();
    std::size_t i = 0;
    if (n > 0 && name[0] == '"') {
        if (n < 2 || name[n - 1] != '"')
            return -1;
        i = 1;
        --n;
    }
    if (i >= n || name[n - 1] == '/')
        return -1;  // no name, or a directory
    for (; i < n; ++i) {
        if (is_dbl_lenient(name.substr(0, n), i)) {
            ++i;
            continue;
        }
        auto c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || std::strchr(":<>*?|\"", c) != nullptr)
            return -1;
    }
    return 0;
}

void del_taginfo()
{
    del_allname2(&Tag_info);
    name_init(&Tag_info);
    St = Tag_state{};
}

void tags_reset()
{
    del_taginfo();
    Taginf_set_flag = 0;
    Tag_pending.clear();
}

// ---- Saving the tags ----

int apend_tagInf(std::string_view file, int noeol)
{
    return write_tags(file, OUT_APPEND, St.file_cnt, noeol);
}

int replace_tagInf(std::string_view file, int noeol)
{
    if ((Taginf_set_flag & TAGINF_MERGED) != 0) {
        int keep = name_sort_mode;
        name_sort_mode = 2;
        name_sort(&Tag_info);
        name_sort_mode = keep;
    }
    return write_tags(file, OUT_REPLACE, -1, noeol);
}

// Writes the tags above min_seq to the file (how: OUT_APPEND or OUT_REPLACE); 0, or -1 after a message.
static int write_tags(std::string_view file, int how, int min_seq, int noeol)
{
    std::string name(file);
    Output o;
    if (out_open(o, name, how) < 0) {
        errmsg(msgf("\"%s\f: cannot open ", name.c_str()));
        return -1;
    }
    int rc = how == OUT_APPEND && noeol ? out_put(o, St.eol) : 0;
    for (const char *t = get_tagdata(1, min_seq); rc == 0 && t != nullptr; t = get_tagdata(0, min_seq))
        rc = out_put(o, std::string(t) + St.eol);
    if (rc < 0 || out_commit(o) < 0) {
        out_abort(o);
        errmsg(msgf("\"%s\f: cannot write ", name.c_str()));
        return -1;
    }
    if (how == OUT_APPEND) {
        St.noeol = 0;
        St.file_cnt = St.seq;
    }
    return 0;
}

int tag_save_end(std::string_view file)
{
    if (St.added == 0 || file.empty())
        return 0;
    int answer = ask_save(file);
    if (answer == 'y' && (Taginf_set_flag & TAGINF_MERGED) == 0)
        return apend_tagInf(file, St.noeol);
    if (answer == 'y' || answer == 'r')
        return replace_tagInf(file, St.noeol);
    return 0;
}

// Asks the save question on the message line until it gets an answer; 'y', 'r' or 'n'.
static int ask_save(std::string_view file)
{
    std::string name(file);
    bool merged = (Taginf_set_flag & TAGINF_MERGED) != 0;
    bool offer_r = !merged && St.deleted;
    const char *fmt = merged    ? "marge tag data to \"%s\f ? (y/[n]) "
                      : offer_r ? "add new tags to \"%s\f ? (y/r[eplace]/[n]) "
                                : "add new tags to \"%s\f ? (y/[n]) ";
    for (;;) {
        clr_errmsg();
        message(1, msgf(fmt, name.c_str()));
        std::array<char, 260> buf{};
        int rc = getstr(buf, 10, 256, 2, COMMAND);
        if (rc != 0 && rc != INPUT_CANCELLED)
            continue;  // a key handed back: ask again
        std::string_view a(buf.data());
        int p = skip_blank(a, 0);
        char c = p < static_cast<int>(a.size()) ? static_cast<char>(a[static_cast<std::size_t>(p)] | 0x20) : 'n';
        if (rc == INPUT_CANCELLED || c == 'n' || c == 'y' || (offer_r && c == 'r')) {
            clr_errmsg();
            return rc == INPUT_CANCELLED ? 'n' : c;
        }
    }
}

// ---- ADD_TAG ----

int tag_register(std::string_view text, int lno)
{
    if (text.size() >= 65) {
        errmsg("too long tag name ");
        return -1;
    }
    std::string name;
    int rc = edit_space(text, name);
    if (name.size() > TAG_NAME_MAX) {
        errmsg("too long tag name ");
        return -1;
    }
    if (rc < 0 || name.empty()) {
        errmsg(msgf("\"%.120s\f: invalid tag name ", std::string(text).c_str()));
        return -1;
    }
    std::string file = Ed_file != nullptr ? Ed_file : "";
    int same = check_same_tag(1, name, file, lno);
    if (same < 0) {
        errmsg(msgf("\"%s\f: same tag data ", name.c_str()));
        return -1;
    }
    if (same > 0)
        del_tag(name);
    if (add_tag(name, file, lno) < 0) {
        errmsg("invalid tag name ");
        return -1;
    }
    ++St.added;
    message(1, same > 0 ? msgf("\"%s\f: same tag name, so replaced ", name.c_str())
                        : msgf("add tag name \"%s\f", name.c_str()));
    return 0;
}

// ---- The nearby search ----

int tag_line_search(std::string_view name, int line, int &column)
{
    if (Total_lines < 1 || name.empty())
        return -1;
    int l = std::clamp(line, 1, Total_lines);
    std::int32_t below = bf_getno(BF_FIRSTLINE, l - 1);
    std::int32_t above = below;
    std::array<char, LINE_SIZE> buf;
    auto try_line = [&](std::int32_t id, int no) {
        std::int32_t len = id < 0 ? -1 : bf_getcmd(id, buf);
        if (len < 0)
            return -1;
        std::string_view text(buf.data(), static_cast<std::size_t>(len));
        int at = accept_at(text, name);
        if (at < 0)
            return -1;
        column = rtnpos(text, at);
        return no;
    };
    if (try_line(below, l) > 0)
        return l;
    for (int d = 1; l + d <= Total_lines || l - d >= 1; ++d) {
        if (l + d <= Total_lines) {
            below = bf_getno(below, 1);
            if (try_line(below, l + d) > 0)
                return l + d;
        }
        if (l - d >= 1) {
            above = bf_getno(above, -1);
            if (try_line(above, l - d) > 0)
                return l - d;
        }
    }
    return -1;
}

// The offset of the first occurrence of name in the stored line when it stands there
// as a tag (a word of its own, followed by the tag terminator when one is set); -1 otherwise.
static int accept_at(std::string_view text, std::string_view name)
{
    std::size_t at = std::string_view::npos;
    bool prev_word = false;  // the character before the candidate is an ASCII word character
    for (std::size_t i = 0; i + name.size() <= text.size();) {
        if (text.compare(i, name.size(), name) == 0) {
            at = i;
            break;
        }
        std::size_t len = is_dbl_lenient(text, i) ? 2 : 1;
        prev_word = len == 1 && issep2(text.substr(i, 1)) == 0;
        i += len;
    }
    if (at == std::string_view::npos || prev_word)
        return -1;
    std::size_t end = at + name.size();
    if (end < text.size() && issep2(text.substr(end)) == 0)
        return -1;
    if (Tag_term != 0) {
        while (end < text.size() && (text[end] == ' ' || text[end] == '\t' || text[end] == '\a'))
            ++end;
        if (end >= text.size() || static_cast<unsigned char>(text[end]) != Tag_term)
            return -1;
    }
    return static_cast<int>(at);
}

void tag_pending_find(int &line, int &column)
{
    if (Tag_pending.empty())
        return;
    std::string name = std::move(Tag_pending);
    Tag_pending.clear();
    int col = 0;
    int found = tag_line_search(name, line, col);
    if (found < 0) {
        Tag_note = "; tag's line not found ";
        return;
    }
    line = found;
    column = col;
}

// ---- The g command ----

int g_cmd(Cmd_env &env)
{
    return Cmd.string[0] != '\0' ? jump_tag(env) : jump_line(env);
}

// g with a line and a column: the cursor goes there; 0, or -1 after a message.
static int jump_line(const Cmd_env &env)
{
    if (chk_lines(4) < 0)
        return -1;
    int line = Cmd.tag[0] == TAG_EMPTY ? env.csr_lno : Cmd.value[0];
    line = std::clamp(line, 1, std::max(Total_lines, 1));
    int pos = 0;
    if (Cmd.tag[2] != TAG_EMPTY) {
        std::string text = line == env.csr_lno ? env.line : line_text(line);
        if (Cmd.expr[2] != nullptr) {
            std::size_t end = 0;
            pos = colm_ana(text, Cmd.expr[2], line == env.csr_lno ? env.csr_pos : 0, &end);
            if (pos < 0)
                return -1;
        } else {
            pos = ret_data_pos(1, Cmd.value[2] - 1, text);
        }
        // Past the end of the line the cursor stays on the line's last row.
        pos = std::min(pos, get_lines(static_cast<int>(text.size())) * Colm_size - 1);
    }
    set_back(Edit_no, env.csr_lno, -1);
    return go_to(line, pos);
}

// g with /pattern/: the tag whose name the pattern matches; see g_cmd.
static int jump_tag(const Cmd_env &env)
{
    if (Tag_info.name == nullptr && Tag_info.next == nullptr) {
        errmsg("no tag data ");
        return -1;
    }
    std::string name;
    if (pick_tag(Cmd.string.data(), name) < 0)
        return -1;
    std::string file;
    int line = 0;
    get_tag(name, file, line);
    std::string path = isFullPathname(file) ? file : full_path(file);
    const int from = Edit_no;
    int k = open_file_at(path, line, 0, env.csr_lno, env.csr_pos);
    if (k < 0)
        return -1;
    if (k == from)
        return go_tag_here(name, line, env.csr_lno);
    // The edit loop switches to file k; the name is looked for near the line when it opens.
    Tag_pending = name;
    set_back(from, env.csr_lno, env.csr_lno);
    return k;
}

// The name of the tag the /pattern/ text picks (shortest matching name, the first of
// equally short ones); 0, or -1 after a message.
static int pick_tag(std::string_view pat_text, std::string &name)
{
    std::string pat;
    std::string text(pat_text.substr(pat_text.empty() ? 0 : 1));  // after the opening '/'
    const char *after = set_string(Regexp ? 0 : 1, 0, '/', text.c_str(), pat, CMD_STR_SIZE - 1);
    if (after == nullptr || pat.empty()) {
        errmsg("illegal command ");
        return -1;
    }
    std::string buf;
    int mode = 0;
    const char *code = set_serstr(0, pat, buf, mode);
    if (code == nullptr)
        return -1;
    std::string_view compiled(code, buf.size() - static_cast<std::size_t>(code - buf.c_str()));
    const Name_info *best = nullptr;
    for (const Name_info *r = &Tag_info; r != nullptr; r = r->next) {
        if (r->name == nullptr || (best != nullptr && std::strlen(r->name) >= std::strlen(best->name)))
            continue;
        const char *end = nullptr;
        if (strcheck(mode, 0, compiled, r->name, SRCH_NOPOS, &end) != nullptr)
            best = r;
    }
    if (best == nullptr) {
        errmsg(msgf("\"%s\f: tag unmatched ", pat.c_str()));
        return -1;
    }
    name = best->name;
    return 0;
}

// The tag name in the current file near line; 0, or -1 after a message (the view goes to the line).
static int go_tag_here(const std::string &name, int line, int csr_lno)
{
    set_back(Edit_no, csr_lno, -1);
    int col = 0;
    int found = tag_line_search(name, line, col);
    if (found < 0) {
        go_to(std::clamp(line, 1, std::max(Total_lines, 1)), 0);
        errmsg(msgf("\"%s\f: tag's line not found ", name.c_str()));
        return -1;
    }
    return go_to(found, col);
}

// Shows line with the cursor on display position pos of it; 0.
static int go_to(int line, int pos)
{
    gotoline(line, 0, 1);
    if (pos > 0)
        csr_fwd(std::min(pos, DISP_MAX));
    return 0;
}

// The display form of line number `line`.
static std::string line_text(int line)
{
    std::int32_t id = bf_getno(BF_FIRSTLINE, line - 1);
    std::array<char, DISP_SIZE> buf{};
    if (id < 0 || get_data1(id, buf) < 0)
        return {};
    return std::string(buf.data());
}

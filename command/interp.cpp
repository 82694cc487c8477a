// The command interpreter: a command line goes through recognition and the
// syntax tests, slot filling, cross-checks and defaults, then to its handler.
#include "command/interp.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "codes/sjis.h"
#include "command/cmdtable.h"
#include "command/colexpr.h"
#include "command/macro.h"
#include "command/marks.h"
#include "command/params.h"
#include "command/pastebuf.h"
#include "files/edinf.h"
#include "screen/message.h"

// ---- Globals ----

// The return memory of ba: nothing remembered at start.
Back_rec Back_mem = {-1, 0, -1};

// The line being run; the column expressions of Cmd point into it.
static std::string Line;

void interp_reset()
{
    Back_mem = {-1, 0, -1};
    Line.clear();
}

// What recognition found in Line.
struct Recog {
    const Cmd_row *row;  // the command's row
    int cmd;             // position of the command character
    int suffix;          // position after the command word and its "!"
    bool bang;           // "!" given
    bool newform;        // n made from new
};

static int run_line(std::string_view text, Cmd_env &env, int rerun);
static int word_command(Cmd_env &env, bool &done);
static int recognise(Recog &r, const Cmd_env &env);
static void separate();
static int back_cmd(const Cmd_env &env);
static int new_cmd(Recog &r);
static int scan_cmd(Recog &r);
static int at_command(Recog &r, int i);
static int test_prefix(const Recog &r);
static int count_words(const Recog &r);
static int test_suffix(const Recog &r, int words);
static int test_n(int p);
static int final_checks(const Recog &r, int end);
static void take_code(const Recog &r);
static int fill_slots(const Recog &r, const Cmd_env &env);
static int fill_command(const Recog &r, int &p);
static int fill_sep(int p, int second, int next);
static int fill_expr(int &p, int slot, std::uint32_t kind);
static int cross_check();
static int count_end(int first, int count);
static void set_defaults(int lno);
static int dispatch(const Cmd_row &row, Cmd_env &env);
static std::uint32_t slot_kind(const Cmd_row &row, int slot);
static bool starts_expr(char c, std::uint32_t kind);
static std::string shown(int from);
static int refuse(std::string_view msg);
static int syntax_fail();

// ---- Entry points ----

int cmd_line(std::string_view typed, Cmd_env &env)
{
    cmd_set(Cmd.last, typed);
    return cmd_run(typed, env, 0);
}

int cmd_redo(Cmd_env &env)
{
    std::string again(Cmd.last.data());
    if (again.empty())
        return refuse("no DO command ");
    return cmd_run(again, env, 1);
}

int cmd_run(std::string_view text, Cmd_env &env, int rerun)
{
    cmd_clear();  // no flags or expressions of an earlier line survive a refusal
    int rc = run_line(text, env, rerun);
    if (rc == -1 && rerun == 0)
        Cmd.last[0] = '\0';  // DO must not repeat a failed command
    return rc;
}

void remember_do() { Do_cmd = Cmd.flags | CMD_BANG; }

void set_back(int file, int line, int pending) { Back_mem = {file, line, pending}; }

int mark_cmd(Cmd_env &env)
{
    std::string_view s(Cmd.string.data());
    int n = static_cast<int>(s.size());
    int p = skip_blank(s, 0);
    char c = p < n ? s[p] : ' ';
    if (c < 'a' || c > 'z') {
        errmsg(msgf("%c: invalid MARK character ", c));
        return -1;
    }
    if (p + 1 < n && s[p + 1] != ' ' && s[p + 1] != '\t') {
        errmsg("illegal MARK command ");
        return -1;
    }
    if (set_mark_id(Mark_info, Edit_no, c, env.csr_lno) < 0)
        return -1;
    message(1, msgf("marked as '%c'", c));
    return 0;
}

int quit_pass(Cmd_env &env)
{
    (void)env;
    return 0;
}

// ---- Processing a line ----

int cmd_parse(std::string_view text, const Cmd_env &env, const Cmd_row *&row)
{
    Line.assign(text.substr(static_cast<std::size_t>(skip_blank(text, 0))));
    if (Line.empty())
        return 0;
    if (starts_expr(Line[0], K_COLM))
        chk_colexp(Line, 0);  // ^i is ^ i; a faulty expression is reported by the scan
    cmd_clear();
    Recog r{};
    if (recognise(r, env) < 0)
        return -1;
    take_code(r);
    if (fill_slots(r, env) < 0 || cross_check() < 0)
        return -1;
    set_defaults(env.csr_lno);
    row = r.row;
    return 1;
}

// Runs one line (steps after reading); the result of cmd_run.
static int run_line(std::string_view text, Cmd_env &env, int rerun)
{
    Line.assign(text.substr(static_cast<std::size_t>(skip_blank(text, 0))));
    if (Line.empty())
        return 0;
    if (!rerun) {
        // A macro's expansion is what runs, and what DO runs again.
        std::string expanded;
        int m = set_macdata(Line, expanded);
        if (m == -1)
            return -1;
        if (m == 0) {
            cmd_set(Cmd.last, expanded);
            Line = expanded;
        }
    }
    const std::string line = Line;  // cmd_parse starts again from the text
    bool done = false;
    int rc = word_command(env, done);
    if (done)
        return rc;
    const Cmd_row *row = nullptr;
    rc = cmd_parse(line, env, row);
    return rc <= 0 ? rc : dispatch(*row, env);
}

// The words read before the table (set, open); done tells whether the line was one.
static int word_command(Cmd_env &env, bool &done)
{
    for (const Word_row &w : Word_table) {
        std::size_t k = w.word.size();
        if (Line.compare(0, k, w.word) != 0)
            continue;
        bool ends = Line.size() == k ? w.alone : w.alone ? is_blank(Line[k]) : Line[k] == ' ' || Line[k] == '\t';
        if (!ends)
            continue;
        done = true;
        if (w.handler == nullptr)
            return refuse("illegal command ");
        return w.handler(std::string_view(Line).substr(k), env);
    }
    return 0;
}

// ---- Recognition ----

// Finds the command and runs the syntax tests; 0, or -1 after a message.
static int recognise(Recog &r, const Cmd_env &env)
{
    first_err_clear();
    separate();
    if (Line[0] == 'x' || Line[0] == 'f')
        Line.insert(0, 1, '1');  // x and f alone work on one character
    if (back_cmd(env) < 0 || new_cmd(r) < 0 || scan_cmd(r) < 0)
        return -1;
    Cmd.flags = r.row->bits | (r.bang ? CMD_BANG : 0);
    if (test_prefix(r) < 0 || count_words(r) < 0)
        return -1;
    int end = test_suffix(r, cnt_param(Line, r.suffix));
    if (end < 0)
        return syntax_fail();
    return final_checks(r, end);
}

// 10d is 10 d: the letters ending the first word are parted from it (not a
// mark letter after "%", not the second byte of a double-byte character).
static void separate()
{
    if (Line[0] == '=' || is_alpha(Line[0]))
        return;
    int end = par_word_end(Line, 0);
    int top = end;
    while (top > 1 && is_alpha(Line[top - 1]) && is_Kanji(Line, top - 1) != -1)
        top--;
    if (top < end && Line[top - 1] == '%')
        top++;
    if (top < end)
        Line.insert(static_cast<std::size_t>(top), 1, ' ');
}

// ba: the line becomes the jump back; 0 (also when the line is no ba), -1 when refused or nothing is remembered.
static int back_cmd(const Cmd_env &env)
{
    if (Line.compare(0, 2, "ba") != 0)
        return 0;
    if (skip_blank(Line, 2) < static_cast<int>(Line.size()))
        return refuse(msgf("\"%.120s\f: invalid command ", Line.c_str()));
    Back_rec b = Back_mem;
    if (b.file < 0)
        return -1;
    if (b.file == Edit_no) {
        Line = msgf("%d g", b.line);
    } else {
        Line = "n -p";
        if (b.pending >= 0 && b.file < EDINF_SIZE && Edinf.at(static_cast<std::size_t>(b.file)) != nullptr)
            Edinf.at(static_cast<std::size_t>(b.file))->line = b.pending;
    }
    Back_mem = {Edit_no, env.csr_lno, -1};
    return 0;
}

// new <file> becomes n -n <file>; 0, or -1 after a message.
static int new_cmd(Recog &r)
{
    if (Line.compare(0, 3, "new") != 0 || (Line.size() > 3 && !is_blank(Line[3])))
        return 0;
    std::string rest = Line.substr(3);
    if (chk_file(rest, 0, false, false) < 0)
        return syntax_fail();
    Line = "n -n" + rest;
    if (Line.size() > CMD_LAST_SIZE)
        Line.resize(CMD_LAST_SIZE);
    r.newform = true;
    return 0;
}

// Scans past the prefix to the command; 0, or -1 after a message.
static int scan_cmd(Recog &r)
{
    for (int i = 0; i < static_cast<int>(Line.size());) {
        char c = Line[i];
        if (is_dbl_char(Line, static_cast<std::size_t>(i)))
            return refuse("illegal command ");
        if (starts_expr(c, K_COLM)) {
            i = chk_colexp(Line, i);
            if (i < 0)
                return syntax_fail();
        } else if (is_blank(c) || is_digit(c) || c == '.' || c == ':' || c == ',') {
            i++;
        } else if (c == '%') {
            i += 2;
        } else if ((c == '+' || c == '-') && i + 1 < static_cast<int>(Line.size()) && is_digit(Line[i + 1])) {
            i++;
        } else if (is_alpha(c) || c == '=') {
            return at_command(r, i);
        } else {
            break;
        }
    }
    return refuse(msgf("\"%.120s\f: invalid command ", Line.c_str()));
}

// The command word at i: its row, "wq", "!"; 0, or -1 after a message.
static int at_command(Recog &r, int i)
{
    static constexpr std::array<std::pair<std::string_view, char>, 3> words = {
        {{"err", KEY_err}, {"dif", KEY_dif}, {"chc", KEY_chc}}};
    for (auto [word, key] : words)
        if (Line.compare(static_cast<std::size_t>(i), 3, word) == 0)
            Line.replace(static_cast<std::size_t>(i), 3, 1, key);
    int n = static_cast<int>(Line.size());
    char key = Line[i];
    int e = i + 1;
    if (is_alpha(key) && e < n && (is_alpha(Line[e]) || is_digit(Line[e]))) {
        if (key != 'w' || Line[e] != 'q')
            return refuse(msgf("\"%.120s\f: invalid command ", shown(i).c_str()));
        key = KEY_wq;
        e++;
    }
    r.row = find_cmd_row(key);
    if (r.row == nullptr)
        return refuse(msgf("\"%.120s\f: invalid command ", shown(i).c_str()));
    if (e < n && Line[e] == '!') {
        if (!r.row->bang || !(e + 1 >= n || Line[e + 1] == ' ' || Line[e + 1] == '\t'))
            return refuse(msgf("\"%.120s\f: illegal command ", shown(i).c_str()));
        r.bang = true;
        e++;
    }
    r.cmd = i;
    r.suffix = e;
    return 0;
}

// Tests the text before the command as the row says; 0, or -1 after a message.
static int test_prefix(const Recog &r)
{
    std::string pre = Line.substr(0, static_cast<std::size_t>(r.cmd));
    int e = 0;
    switch (r.row->prefix) {
    case 0:
        return skip_blank(pre, 0) < static_cast<int>(pre.size()) ? refuse("illegal command ") : 0;
    case K_LINE:
        e = chk_line(pre, 0);
        break;
    case K_LINES:
        e = chk_range(pre, 0, RANGE_LINES);
        break;
    case K_COLM:
        e = chk_colm(pre, 0);
        break;
    case K_CHARS:
        e = chk_range(pre, 0, RANGE_CHARS);
        break;
    case K_LINE | K_PAT: {
        std::string kept = first_err();
        e = chk_line(pre, 0);
        if (e < 0 && (e = chk_pat(pre, 0)) >= 0)
            first_err_put(kept);  // the pattern is right: the line test's failure does not count
        break;
    }
    default:  // <no>: p tests its number itself
        break;
    }
    return e < 0 ? syntax_fail() : 0;
}

// Refuses more words after the command than the row allows; 0, or -1 after a message.
static int count_words(const Recog &r)
{
    if (cnt_param(Line, r.suffix) <= r.row->words)
        return 0;
    std::string text = Line.substr(static_cast<std::size_t>(skip_blank(Line, r.suffix)));
    if (r.newform || r.row->word.size() > 1) {
        std::string word(r.newform ? "new" : r.row->word);
        return refuse(msgf("\"%s\f: invalid parameter with '%s' command ", text.c_str(), word.c_str()));
    }
    return refuse(msgf("\"%s\f: invalid parameter with '%c' command ", text.c_str(), r.row->key));
}

// Tests the text after the command as the row says; the end of what was tested, or -1.
static int test_suffix(const Recog &r, int words)
{
    int p = r.suffix;
    int e = p;
    switch (r.row->suffix) {
    case 0:
        return skip_blank(Line, p) < static_cast<int>(Line.size()) ? refuse("illegal command ") : p;
    case K_OPT:
        return chk_option(Line, p);
    case K_OPT | K_FNO | K_FILE:
        return test_n(p);
    case K_OPT | K_FILE:  // an option or a file
        e = chk_option(Line, p);
        return e == p ? chk_file(Line, p, false, false) : e;
    case K_OPT | K_FILE | K_APPEND:  // an option, then a file
        e = chk_option(Line, p);
        return e < 0 ? -1 : chk_file(Line, e, true, false);
    case K_OPT | K_LINES | K_FILE:  // r: [option] [lines] file
        e = chk_option(Line, p);
        if (e >= 0 && words == (e == p ? 2 : 3))
            e = chk_range(Line, e, RANGE_RLINES);
        return e < 0 ? -1 : chk_file(Line, e, false, false);
    case K_LINE:
        return chk_line(Line, p);
    case K_LINE | K_COLM:
        e = chk_line(Line, p);
        return e >= 0 && words == 2 ? chk_colm(Line, e) : e;
    case K_NO | K_APPEND:
        return chk_bufno(Line, p, true);
    case K_SUBST:
        return chk_subst(Line, p);
    case K_LINES:
        return chk_range(Line, p, RANGE_LINES);
    case K_LINES | K_STR:
        e = words == 2 ? chk_range(Line, p, RANGE_LINES) : p;
        return e < 0 ? -1 : chk_str(Line, e);
    case K_CHARS:
        return chk_range(Line, p, RANGE_CHARS);
    case K_OPT | K_NO:
        e = chk_option(Line, p);
        return e == p ? chk_bufno(Line, p, false) : e;
    case K_MARK:
        return chk_mark(Line, p);
    case K_STR:
        return chk_str(Line, p);
    case K_FILE | K_PAT:
        e = chk_file(Line, p, false, true);
        return e < 0 ? -1 : chk_pat(Line, e);
    case K_MACDEF:
        return chk_macdef(Line, p);
    case K_COLM:
        return chk_colm(Line, p);
    default:
        first_err_set("program error");
        return -1;
    }
}

// The suffix of n: an option (a name after -E -J -U -f -n), a file number or a file name.
static int test_n(int p)
{
    int e = chk_option(Line, p);
    if (e < 0)
        return -1;
    if (e != p) {
        char opt = Line[e - 1];
        if (std::strchr("EJUfn", opt) == nullptr)
            return e;  // any other option stands alone
        if (skip_blank(Line, e) >= static_cast<int>(Line.size())) {
            first_err_set("no file name ");
            return -1;
        }
        return chk_file(Line, e, false, false);
    }
    std::string kept = first_err();
    e = chk_fileno(Line, p);
    if (e < 0 && (e = chk_file(Line, p, false, false)) >= 0)
        first_err_put(kept);  // a name, not a number
    return e;
}

// Parameters a command needs or must not have, and text left over; 0, or -1 after a message.
static int final_checks(const Recog &r, int end)
{
    std::uint32_t bits = r.row->bits;
    const std::uint32_t needy = CMD_g | CMD_r | CMD_m | CMD_o | CMD_s | CMD_dif | CMD_u | CMD_f | CMD_M;
    if ((bits & needy) != 0 && !Par_given.any)
        return refuse(msgf("\"%.120s\f: illegal command ", shown(0).c_str()));
    if (r.row->key == KEY_wq && (Par_given.range || Par_given.file))
        return refuse("illegal command ");
    if ((bits & CMD_w) != 0 && r.bang && Par_given.append)
        return refuse("illegal command ");
    if ((bits & CMD_Q) != 0 && Par_given.any)
        return refuse("illegal command ");
    int rest = skip_blank(Line, end);
    bool free_text = (bits & (CMD_M | CMD_err | CMD_dif | CMD_s)) != 0 || r.newform;
    if (rest < static_cast<int>(Line.size()) && !free_text)
        return refuse(msgf("\"%s\f: unexpected parameter ", Line.c_str() + rest));
    return 0;
}

// n, w, r: a code option right after the command goes to Cmd's code option and leaves the line.
static void take_code(const Recog &r)
{
    if ((r.row->bits & (CMD_n | CMD_w | CMD_r)) == 0)
        return;
    int n = static_cast<int>(Line.size());
    int j = skip_blank(Line, r.suffix);
    if (j + 1 >= n || Line[j] != '-' || Line[j + 1] == '\0' || std::strchr("EJUN", Line[j + 1]) == nullptr)
        return;
    if (j + 2 < n && Line[j + 2] != ' ' && Line[j + 2] != '\t')
        return;
    cmd_set(Cmd.code, std::string_view(Line).substr(static_cast<std::size_t>(j), 2));
    Line.erase(static_cast<std::size_t>(j), static_cast<std::size_t>(skip_blank(Line, j + 2) - j));
}

// ---- Slot filling ----

// Puts the values, expressions and strings of Line into Cmd; 0, or -1 after a message.
static int fill_slots(const Recog &r, const Cmd_env &env)
{
    bool past = false;
    bool pattern = false;  // g's /pattern/ taken as the string
    int next = 0;
    for (int p = skip_blank(Line, 0); p < static_cast<int>(Line.size()); p = skip_blank(Line, p)) {
        char c = Line[p];
        if (!past && p >= r.cmd) {
            past = true;
            next = 2;
            p = r.suffix;
            if (fill_command(r, p) > 0)
                return 0;
            continue;
        }
        if (c == ':' || c == ',') {
            if (fill_sep(p++, past ? 3 : 1, next) < 0)
                return -1;
            continue;
        }
        if (!past && c == '/' && (r.row->prefix & K_PAT) != 0) {
            int e = chk_pat(Line, p);
            if (e < 0)
                return syntax_fail();
            cmd_set(Cmd.string, std::string_view(Line).substr(static_cast<std::size_t>(p), e - p));
            pattern = true;
            p = e;
            continue;
        }
        std::uint32_t kind = slot_kind(*r.row, next);
        bool number = is_digit(c) || (c != '\0' && std::strchr("$%.+-", c) != nullptr);
        if ((next >= 4 || (!past && next >= 2)) && (starts_expr(c, kind) || number))
            return refuse(msgf("\"%.120s\f: illegal parameter ", par_token(Line, p).c_str()));
        if (starts_expr(c, kind)) {
            if (fill_expr(p, next++, kind) < 0)
                return -1;
            continue;
        }
        if (number && (kind & K_SLOTS) != 0) {
            bool joined = (next == 1 && Cmd.sep1 == 0) || (next == 3 && Cmd.sep2 == 0);
            if (joined && !is_digit(c))
                return refuse("illegal lines ");
            p = set_value(Line, p, next++, kind, env.csr_lno, env.csr_pos);
            if (p < 0)
                return -1;
            continue;
        }
        if (!past)
            return refuse(msgf("\"%.120s\f: illegal parameter ", par_token(Line, p).c_str()));
        if (r.row->key == 'r')
            return 0;  // its file name is taken already
        if (pattern)
            return refuse(msgf("\"%.120s\f: illegal command ", Cmd.string.data()));
        cmd_set(Cmd.string, std::string_view(Line).substr(static_cast<std::size_t>(p)));
        return 0;
    }
    return 0;
}

// At the command: r's file name, or the rest as the string for commands of free text; 1 when filling ends.
static int fill_command(const Recog &r, int &p)
{
    int n = static_cast<int>(Line.size());
    if (r.row->key == 'r') {
        int last = -1;
        int end = n;
        for (int q = skip_blank(Line, p); q < n; q = skip_blank(Line, end)) {
            last = q;
            end = par_word_end(Line, q);
        }
        if (last >= 0) {
            cmd_set(Cmd.string, std::string_view(Line).substr(static_cast<std::size_t>(last), end - last));
            Line.erase(static_cast<std::size_t>(last));
        }
        return 0;
    }
    if ((r.row->bits & (CMD_M | CMD_L | CMD_b | CMD_mark | CMD_n | CMD_y | CMD_s)) != 0) {
        cmd_set(Cmd.string, std::string_view(Line).substr(static_cast<std::size_t>(skip_blank(Line, p))));
        return 1;
    }
    return 0;
}

// The separator at p, legal only when `next` is the second slot of its pair; 0, or -1 after a message.
static int fill_sep(int p, int second, int next)
{
    if (next != second)
        return refuse(msgf("\"%.120s\f: illegal parameter ", par_token(Line, p).c_str()));
    (second == 1 ? Cmd.sep1 : Cmd.sep2) = Line[p] == ':' ? 1 : 2;
    return 0;
}

// A column expression at p into slot; p moves past it; 0, or -1 after a message.
static int fill_expr(int &p, int slot, std::uint32_t kind)
{
    std::size_t end = 0;
    if (colm_ana_chk(std::string_view(Line).substr(static_cast<std::size_t>(p)), &end) < 0)
        return refuse("invalid column ");
    auto s = static_cast<std::size_t>(slot);
    Cmd.expr.at(s) = Line.c_str() + p;
    Cmd.tag.at(s) = kind;
    Cmd.value.at(s) = 0;
    Cmd.count = Cmd.count > slot ? Cmd.count : slot + 1;
    p += static_cast<int>(end);
    return 0;
}

// ---- Cross-checks and defaults ----

// Refuses slots that the command cannot use; 0, or -1 after a message.
static int cross_check()
{
    std::uint32_t f = Cmd.flags;
    auto rel = [](int i) { return Cmd.tag[i] != TAG_EMPTY && (Cmd.tag[i] & K_LINE) != 0; };
    auto filled = [](int i) { return Cmd.tag[i] != TAG_EMPTY; };
    auto expr = [](int i) { return Cmd.expr[i] != nullptr; };
    bool colm_cmd = (f & (CMD_x | CMD_i | CMD_u | CMD_f | CMD_I | CMD_O)) != 0;
    for (int i = 0; i < 2; i++) {
        if (colm_cmd && rel(i))
            return refuse(msgf("line(#%d) is invalid ", i + 1));
        if (!colm_cmd && expr(i))
            return refuse(msgf("column(#%d) is invalid ", i + 1));
    }
    if ((f & (CMD_g | CMD_r | CMD_p)) != 0 && filled(1))
        return refuse("line(#2) is invalid ");
    bool block_cmd = (f & (CMD_g | CMD_I | CMD_O)) != 0;
    for (int i = 2; i < 4; i++) {
        if (block_cmd && rel(i))
            return refuse(msgf("line(#%d) is invalid ", i + 1));
        if (!block_cmd && expr(i) && !(i == 3 && (f & CMD_p) != 0))
            return refuse(msgf("column(#%d) is invalid ", i + 1));
    }
    if ((f & (CMD_c | CMD_m)) != 0 && filled(3))
        return refuse("line(#4) is invalid ");
    if ((f & CMD_g) != 0 && expr(3))
        return refuse("column expression(#4) is invalid ");
    if (colm_cmd && filled(0) && !expr(0) && (Cmd.value[0] < 1 || Cmd.value[0] > COLM_MAX))
        return refuse("column(#1) is invalid ");
    return 0;
}

// The last of count lines from first; held at the largest number instead of wrapping.
static int count_end(int first, int count)
{
    std::int64_t last = std::int64_t{first} + count - 1;
    return static_cast<int>(std::clamp<std::int64_t>(last, INT32_MIN, INT32_MAX));
}

// Completes the slots the command needs with its defaults (tag 0); lno is the cursor line.
static void set_defaults(int lno)
{
    std::uint32_t f = Cmd.flags;
    auto put = [](int i, int v) {
        Cmd.value[i] = v;
        Cmd.tag[i] = TAG_DEFAULT;
        Cmd.count = Cmd.count > i ? Cmd.count : i + 1;
    };
    bool e0 = Cmd.tag[0] == TAG_EMPTY, e1 = Cmd.tag[1] == TAG_EMPTY;
    std::uint32_t ranged = CMD_d | CMD_w | CMD_c | CMD_y | CMD_m | CMD_o | CMD_s;
    if (e0 && e1 && (f & (CMD_w | CMD_s)) != 0) {
        put(0, 1), put(1, Total_lines);
    } else if (e0 && e1 && (f & ranged) != 0) {
        put(0, lno), put(1, lno);
    } else if (!e0 && e1 && (f & ranged) != 0) {
        int count = Cmd.value[0];
        put(0, lno), put(1, count_end(lno, count));
    } else if (!e0 && !e1 && Cmd.sep1 == 1 && (f & ranged) != 0) {
        Cmd.value[1] = count_end(Cmd.value[0], Cmd.value[1]);
    }
    bool e2 = Cmd.tag[2] == TAG_EMPTY, e3 = Cmd.tag[3] == TAG_EMPTY;
    std::uint32_t lined = CMD_x | CMD_i | CMD_f;
    if (e2 && (f & (CMD_c | CMD_p | CMD_m | CMD_o)) != 0) {
        put(2, lno);
    } else if (e2 && (f & lined) != 0) {
        put(2, lno), put(3, lno);
    } else if (e2 && (f & CMD_r) != 0) {
        put(2, 1), put(3, R_ALL_LINES);
    } else if (!e2 && e3 && (f & lined) != 0) {
        int count = Cmd.value[2];
        put(2, lno), put(3, count_end(lno, count));
    } else if (!e2 && e3 && (f & CMD_r) != 0) {
        int count = Cmd.value[2];
        put(2, 1), put(3, count);
    } else if (!e2 && !e3 && Cmd.sep2 == 1 && (f & (lined | CMD_r)) != 0) {
        Cmd.value[3] = count_end(Cmd.value[2], Cmd.value[3]);
    }
}

// ---- Dispatch ----

// Hands the command to its handler; its result, or -1 after a message.
static int dispatch(const Cmd_row &row, Cmd_env &env)
{
    std::uint32_t f = Cmd.flags & ~CMD_BANG;
    bool keeps_change = (f & (CMD_g | CMD_Q | CMD_b)) != 0 || f == CMD_q;
    if (!keeps_change)
        Resave.cmd = 0;  // a new command: RETRIEVE has nothing to undo until it records a change
    if ((f & CMD_p) != 0) {
        if (past_kind == PAST_EMPTY)
            return refuse("buffer is empty ");
        if (chk_lines(4) < 0)
            return -1;
        std::swap(Cmd.value[0], Cmd.value[2]);  // slot 0 the target line, slot 2 the buffer
        std::swap(Cmd.tag[0], Cmd.tag[2]);
        std::swap(Cmd.expr[0], Cmd.expr[2]);
        Cmd.value[2] &= 0xFF;
    }
    if ((f & CMD_M) != 0 && Cmd.count > 0)
        return refuse("illegal command ");
    if (row.handler == nullptr)
        return refuse("illegal command ");
    int rc = row.handler(env);
    if ((f & CMD_x) != 0 && rc >= 0)
        env.blk_colm = 0;
    return rc;
}

// ---- Helpers ----

// The kinds of slot `slot` of a row: the prefix's for 0 and 1; for p a <line> then a <colm>.
static std::uint32_t slot_kind(const Cmd_row &row, int slot)
{
    if (slot < 2)
        return row.prefix;
    if ((row.suffix & K_LINE) != 0 && (row.suffix & K_COLM) != 0)
        return slot == 2 ? K_LINE : K_COLM;
    return row.suffix;
}

// True when c starts a column expression in a slot of the given kinds.
static bool starts_expr(char c, std::uint32_t kind)
{
    if ((kind & K_COLM) != 0 && (c == '<' || c == '>' || c == '^' || c == '/' || c == '$'))
        return true;
    return (kind & K_CHARS) != 0 && (c == '<' || c == '>' || c == '^' || c == '$');
}

// Line from `from` on as the user wrote it (err, dif, chc in words).
static std::string shown(int from)
{
    std::string out;
    for (char c : std::string_view(Line).substr(static_cast<std::size_t>(from))) {
        if (c == KEY_err || c == KEY_dif || c == KEY_chc)
            out += find_cmd_row(c)->word;
        else
            out += c;
    }
    return out;
}

// Shows a refusal; returns -1.
static int refuse(std::string_view msg)
{
    errmsg(msg);
    return -1;
}

// Shows the first syntax failure of the line; returns -1.
static int syntax_fail() { return refuse(first_err().empty() ? "illegal command " : first_err()); }

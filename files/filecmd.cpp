// File switching and the file lists: n, q, Q, l and L.
#include "files/filecmd.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "codes/sjis.h"
#include "command/colexpr.h"
#include "command/params.h"
#include "command/pastebuf.h"
#include "files/edinf.h"
#include "files/readtext.h"
#include "files/startup.h"
#include "host/fs.h"
#include "lists/names.h"
#include "screen/console.h"
#include "screen/getstr.h"
#include "screen/keydef.h"
#include "screen/message.h"
#include "screen/render.h"
#include "search/engine.h"
#include "search/regex.h"
#include "search/wild.h"
#include "store/journal.h"

Name_info ErrFile_lst{};

namespace {

// The listing L keeps between calls.
struct Dir_listing {
    std::string arg;  // the argument it was made for; empty: none (or the last one failed)
    std::string dir;  // the directory listed
    int count = 0;    // its entries, in paste buffer BUF_FILES
    int chosen = 0;   // index of the entry chosen last (marked '>')
    int first = 0;    // index of the first entry shown
};
Dir_listing Dl;

// The longest argument L remembers.
constexpr std::size_t L_ARG_MAX = 359;
// L lists at most this many files.
constexpr int L_LIST_MAX = 999;
// Bytes of a name an L entry shows.
constexpr std::size_t L_NAME_SHOWN = 33;
// Bytes of a name an l row shows.
constexpr std::size_t l_NAME_SHOWN = 72;
// The console column of L's second column of entries.
constexpr int L_COL2 = 41;
// Extensions L never lists (compared without regard to case).
constexpr std::array<std::string_view, 32> Skip_ext = {
    "exe", "dll", "drv", "nls", "sys", "obj", "bmp", "imp", "gif", "png", "jpg", "jpeg", "tif", "tiff", "wav", "mid",
    "mpg", "mpeg", "mp2", "mp3", "wma", "flac", "aiff", "dsd", "vob", "cur", "zip", "lzh", "ttf", "hlp", "db", "edb",
};
// The question of both lists.
constexpr std::string_view PAGE_PROMPT = "page (p/n/No./q): ";
// The longest answer to it.
constexpr int PAGE_ANSWER_MAX = 19;

// An answer to the page question.
struct Answer {
    char kind;       // 'p', 'n', 'q', 'u' (CSR_UP), 'd' (CSR_DOWN), '#' a number, 'e' empty, '?' other
    int number = 0;  // for '#'
};

}  // namespace

static int n_switch(int flag, std::string_view text, int csr_lno, int csr_pos);
static int read_code(std::string_view code);
static int choose_target(std::string_view text, int code, bool &reread, bool &newform);
static int option_target(char opt, std::string_view text, bool &reread);
static int name_target(std::string_view text, int code, bool newform);
static int check_on_disk(int f);
static void leave_current(int target, bool bang, bool reread);
static bool live(const Edinf_rec *r);
static bool is_modified(const Edinf_rec *r);
static std::string cut_name(std::string_view text);
static int leading_number(std::string_view s, std::size_t &i);
static std::string shown_name(std::string_view name, std::size_t max);
static std::string quoted_arg(std::string_view name);
static Answer page_answer();
static void ok_wait();
static void clear_text_rows();
static void show_files(int first, int &last_shown);
static char file_flag(int i);
static int l_choose(int k, int csr_lno, int csr_pos);
static int L_prepare(std::string_view arg);
static int L_build(const std::string &dir, const std::string &pat, int mode);
static bool skipped_ext(std::string_view name);
static std::string L_full(std::string_view name);
static void L_show();
static int L_choose(int idx, int csr_lno, int csr_pos);
static int L_turn(const Answer &a);

// ---- n ----

int n_cmd(int flag, int csr_lno, int csr_pos)
{
    return n_switch(flag, Cmd.string.data(), csr_lno, csr_pos);
}

int n_handler(Cmd_env &env)
{
    return n_cmd(0, env.csr_lno, env.csr_pos);
}

// The n command on the target text; see n_cmd.
static int n_switch(int flag, std::string_view text, int csr_lno, int csr_pos)
{
    Edinf_rec *cur = edinf_at(Edit_no);
    if (cur != nullptr) {
        cur->line = csr_lno;
        cur->column = static_cast<std::int16_t>(csr_pos);
    }
    int code = CODE_SJIS;
    if (flag == 0 && (code = read_code(Cmd.code.data())) < 0)
        return -1;
    text = text.substr(static_cast<std::size_t>(skip_blank(text, 0)));
    bool reread = false, newform = false;
    int target = choose_target(text, code, reread, newform);
    if (target < 0 || check_on_disk(target) < 0)
        return -1;
    leave_current(target, (Cmd.flags & CMD_BANG) != 0, reread);
    return target;
}

int open_file_at(std::string_view name, int line, int column, int csr_lno, int csr_pos)
{
    std::string nm(unquoted(name));
    int f = find_edinf(nm);
    if (f >= 0 && f == Edit_no)
        return f;
    if (f < 0) {
        int kind = path_kind(nm);
        if (kind != FS_FILE) {
            const char *fmt = kind == FS_NONE ? "\"%s\f: file not found "
                              : kind == FS_DIR ? "\"%s\f: directory "
                                               : "\"%s\f: not a text file ";
            errmsg(msgf(fmt, nm.c_str()));
            return -1;
        }
        f = add_edinf(nm, CODE_SJIS, 0, Ro_sticky);
        if (f < 0)
            return -1;
    }
    if (Edinf_rec *cur = edinf_at(Edit_no)) {
        cur->line = csr_lno;
        cur->column = static_cast<std::int16_t>(csr_pos);
    }
    if (check_on_disk(f) < 0)
        return -1;
    leave_current(f, false, false);
    Edinf_rec *r = edinf_at(f);
    r->line = line;
    r->column = static_cast<std::int16_t>(column);
    Cmd.flags |= CMD_n;
    return f;
}

// The code option of n: CODE_SJIS without one; -1 after "invalid parameter".
static int read_code(std::string_view code)
{
    if (code.empty())
        return CODE_SJIS;
    int c = code_option(code);
    if (c >= 0 && c != CODE_ASIS)
        return c;
    std::string t(code);
    errmsg(msgf("\"%.120s\f: invalid parameter ", t.c_str()));
    return -1;
}

// The file the text names (see the table of targets); -1 after a message.
static int choose_target(std::string_view text, int code, bool &reread, bool &newform)
{
    auto ends = [&](std::size_t i) { return i >= text.size() || is_blank(text[i]); };
    if (text.size() >= 2 && text[0] == '-' && ends(2)) {
        char opt = text[1];
        if (opt == 'n' || opt == 'f') {
            newform = opt == 'n';
            return name_target(text.substr(2), code, newform);
        }
        return option_target(opt, text, reread);
    }
    std::size_t digits = 0;
    int k = leading_number(text, digits);
    if (digits > 0 && (digits == text.size() || text[digits] == ' ' || text[digits] == '\t')) {
        int f = find_listno(k - 1);
        const Edinf_rec *r = edinf_at(f);
        if (k < 1 || r == nullptr || r->modified == MOD_UNREADABLE) {
            errmsg(msgf("%d: invalid file No.", k));
            return -1;
        }
        if (f == Edit_no) {
            errmsg("now editing file ");
            return -1;
        }
        return f;
    }
    if (text.empty()) {
        for (int k = 1; k < File_cnt; k++) {
            int f = (Edit_no + k) % File_cnt;
            const Edinf_rec *r = edinf_at(f);
            if (live(r) && r->modified != MOD_UNREADABLE)
                return f;
        }
        errmsg("no more file ");
        return -1;
    }
    return name_target(text, code, false);
}

// The target of an option other than -n and -f; -1 after a message.
static int option_target(char opt, std::string_view text, bool &reread)
{
    switch (opt) {
    case 'r':
        if (edinf_at(Edit_no) == nullptr)
            break;
        reread = true;
        return Edit_no;
    case 'u':
        for (int f = 0; f < File_cnt; f++)
            if (f != Edit_no && live(edinf_at(f)) && is_modified(edinf_at(f)))
                return f;
        errmsg("no other modified file ");
        return -1;
    case 'p':
        if (Edit_prev >= 0 && live(edinf_at(Edit_prev)) && Edit_prev != Edit_no)
            return Edit_prev;
        Edit_prev = -1;
        errmsg("no previous file ");
        return -1;
    case '1':
        for (int f = Edit_no - 1; f >= 0; f--)
            if (live(edinf_at(f)))
                return f;
        errmsg("no previous file ");
        return -1;
    default:
        break;
    }
    std::string t(text);
    errmsg(msgf("\"%.120s\f: invalid parameter ", t.c_str()));
    return -1;
}

// The file of a name: a record of the table, or one added for it (a new file in
// the new-file form); -1 after a message.
static int name_target(std::string_view text, int code, bool newform)
{
    text = text.substr(static_cast<std::size_t>(skip_blank(text, 0)));
    std::string name = cut_name(text);
    if (name.empty()) {
        errmsg("no file name ");
        return -1;
    }
    const char *nm = name.c_str();
    int f = find_edinf(name);
    if (f >= 0) {
        if (newform) {
            errmsg(msgf("\"%s\f: editing file ", nm));
            return -1;
        }
        if (f == Edit_no) {
            errmsg("now editing file ");
            return -1;
        }
        return f;
    }
    int kind = path_kind(name);
    std::string msg;
    if (newform) {
        int d = chk_dirpath(name);
        if (d <= 0)
            msg = msgf(d == 0 ? "\"%s\f: directory not found " : "\"%s\f: no directory ", dir_part(name).c_str());
        else if (kind == FS_DIR)
            msg = msgf("\"%s\f: directory ", nm);
        else if (kind != FS_NONE)
            msg = msgf("\"%s\f: file exists ", nm);
    } else if (kind == FS_NONE) {
        msg = msgf("\"%s\f: not found ", nm);
    } else if (kind == FS_DIR) {
        msg = msgf("\"%s\f: directory ", nm);
    }
    if (!msg.empty()) {
        errmsg(msg);
        return -1;
    }
    return add_edinf(name, code, newform ? 1 : 0, Ro_sticky);
}

// A target that is no new file must still be a file on disk; one that vanished or
// became a directory is dropped (never the file being edited). 0, or -1 after a message.
static int check_on_disk(int f)
{
    Edinf_rec *r = edinf_at(f);
    if (r == nullptr || r->new_file)
        return 0;
    int kind = path_kind(r->name);
    if (kind == FS_FILE)
        return 0;
    errmsg(msgf(kind == FS_NONE ? "\"%s\f: file not found " : "\"%s\f: directory ", r->name));
    if (f != Edit_no)
        drop_edinf(f);
    return -1;
}

// The current file is left for target: its changes stay in its journal, or are
// discarded (read-only file, "!", -r); an untouched new file leaves the list.
static void leave_current(int target, bool bang, bool reread)
{
    Edinf_rec *cur = edinf_at(Edit_no);
    if (cur == nullptr)
        return;
    bool untouched_new = cur->new_file && Modify_flag == 0 && target != Edit_no;
    Edit_prev = Edit_no;
    auto discard = [&]() {
        cancelLog(cur->log_name, Edit_no);
        Modify_flag = 0;
        cur->modified = 0;
    };
    if (Write_inhibit)
        discard();
    if (reread) {
        discard();
        cur->line = 1;
        cur->column = 0;
    }
    if (bang) {
        discard();
        cur->mtime = 0;
    }
    cur->modified = static_cast<std::uint8_t>(Modify_flag);
    if (untouched_new)
        drop_edinf(Edit_no);
}

// ---- q and Q ----

int q_cmd(bool bang)
{
    if (Modify_flag && !Write_inhibit && !bang) {
        errmsg("this is modified ");
        return QUIT_REFUSED;
    }
    drop_edinf(Edit_no);
    for (int f = 0; f < File_cnt; f++)
        if (live(edinf_at(f)))
            return QUIT_OTHER;
    return QUIT_END;
}

int Q_cmd(bool bang)
{
    bool dropped = false;
    if (Modify_flag && !Write_inhibit) {
        if (!bang) {
            errmsg("this is modified ");
            return QUIT_REFUSED;
        }
        drop_edinf(Edit_no);
        dropped = true;
    }
    int others = 0;
    for (int f = 0; f < File_cnt; f++) {
        const Edinf_rec *r = edinf_at(f);
        if (f != Edit_no && live(r) && is_modified(r) && !r->read_only)
            others++;
    }
    if (others == 0)
        return QUIT_END;
    if (!bang)
        errmsg("modified file exists ");
    message(1, msgf(others == 1 ? "cancel other modified file %s? (y/n) " : "cancel other modified files %s? (y/n) ",
                    dropped ? "too" : ""));
    int k = getchr(1);
    if (k == 'y' || k == 'Y') {
        message(1, std::string(48, ' '));
        return QUIT_END;
    }
    clear_row(Scr_size);
    return QUIT_OTHER;
}

// ---- l ----

int l_handler(Cmd_env &env)
{
    return l_cmd(env.csr_lno, env.csr_pos);
}

int l_cmd(int csr_lno, int csr_pos)
{
    int first = 0;  // list number of the first file shown
    for (;;) {
        int last = first;
        show_files(first, last);
        Answer a = page_answer();
        if (a.kind == 'q') {
            redraw_text();
            return 0;
        }
        if (a.kind == 'p') {
            first = std::max(0, first - (Scr_size - 1));
        } else if (a.kind == 'n') {
            if (last < next_listno())
                first = last + 1;
            else
                bell();
        } else if (a.kind == '#') {
            int rc = l_choose(a.number, csr_lno, csr_pos);
            if (rc != -2)
                return rc;
        } else if (a.kind != 'u' && a.kind != 'd') {
            bell();
        }
    }
}

// The file numbered k in the list is chosen: the file number to switch to, 0 when
// it is the current one, -1 when the switch failed, -2 to stay in the list.
static int l_choose(int k, int csr_lno, int csr_pos)
{
    if (k < 1 || k > next_listno() + 1) {
        errmsg(msgf("%d: invalid No. ", k));
        return -2;
    }
    int f = find_listno(k - 1);
    Edinf_rec *r = edinf_at(f);
    if (r == nullptr || r->modified == MOD_UNREADABLE) {
        errmsg(msgf("%d: error file ", k));
        return -2;
    }
    if (f == Edit_no) {
        redraw_text();
        return 0;
    }
    if (!r->new_file && chk_textfile(r->name, -1) != 0) {
        ok_wait();
        drop_edinf(f);
        return -2;
    }
    if (Edinf_rec *cur = edinf_at(Edit_no))
        cur->modified = static_cast<std::uint8_t>(Modify_flag);
    int rc = n_switch(1, "-f " + quoted_arg(r->name), csr_lno, csr_pos);
    if (rc < 0) {
        redraw_text();
        return -1;
    }
    Cmd.flags |= CMD_n;
    return rc;
}

// Shows the live files from list number first, one a row; last gets the list
// number of the last one shown.
static void show_files(int first, int &last_shown)
{
    clear_text_rows();
    int row = 0;
    last_shown = first;
    for (int f = 0; f < File_cnt && row < Scr_size; f++) {
        const Edinf_rec *r = edinf_at(f);
        if (!live(r) || r->list_no < first)
            continue;
        std::string line = msgf("%3d %c ", r->list_no + 1, file_flag(f)) + shown_name(r->name, l_NAME_SHOWN);
        display(1 - DATA_POS, row++, line);
        last_shown = r->list_no;
    }
}

// The flag l shows before file f: '?' unreadable, '#' modified here and changed on
// disk meanwhile, '*' modified, '!' read-only, else a blank.
static char file_flag(int f)
{
    Edinf_rec *r = edinf_at(f);
    if (r->modified == MOD_UNREADABLE)
        return '?';
    int mod = f == Edit_no ? Modify_flag : r->modified;
    if (mod != 0) {
        std::int64_t t = r->new_file ? -1 : file_mtime(r->name);
        bool changed = mod == 3 || (t >= 0 && r->mtime != 0 && r->mtime != static_cast<std::uint32_t>(t));
        if (changed && f != Edit_no)
            r->modified = 3;
        return changed ? '#' : '*';
    }
    return r->read_only ? '!' : ' ';
}

// ---- L ----

int L_handler(Cmd_env &env)
{
    return L_cmd(env.csr_lno, env.csr_pos);
}

int L_cmd(int csr_lno, int csr_pos)
{
    std::string_view text(Cmd.string.data());
    text = text.substr(static_cast<std::size_t>(skip_blank(text, 0)));
    while (!text.empty() && is_blank(text.back()))
        text.remove_suffix(1);
    std::string arg(text);
    if (arg.empty()) {
        arg = dir_part(Ed_file);
        if (arg.empty())
            arg = ".";
    }
    if (Dl.arg.empty() || arg != Dl.arg) {
        if (L_prepare(arg) < 0)
            return -1;
    }
    Dl.first = Dl.chosen / (2 * Scr_size) * (2 * Scr_size);
    for (;;) {
        L_show();
        Answer a = page_answer();
        if (a.kind == 'q') {
            redraw_text();
            return 0;
        }
        int idx = a.kind == 'e' ? Dl.chosen : a.kind == '#' ? a.number - 1 : -1;
        if (a.kind != 'e' && a.kind != '#') {
            if (L_turn(a) < 0)
                bell();
            continue;
        }
        if (idx < 0 || idx >= Dl.count) {
            bell();
            continue;
        }
        int rc = L_choose(idx, csr_lno, csr_pos);
        if (rc >= 0)
            return rc;
    }
}

// Makes the listing for the argument (the directory, then an optional /pattern/);
// 0, or -1 after a message (the argument is then forgotten).
static int L_prepare(std::string_view arg)
{
    Dl.arg = std::string(arg.substr(0, L_ARG_MAX));
    std::size_t end = static_cast<std::size_t>(nsp_skip(arg, 0));
    std::string dir(unquoted(arg.substr(0, end)));
    std::string_view rest = arg.substr(end);
    rest = rest.substr(static_cast<std::size_t>(skip_blank(rest, 0)));
    int kind = path_kind(dir);
    if (kind != FS_DIR) {
        errmsg(msgf(kind == FS_NONE ? "\"%s\f: directory not found " : "\"%s\f: no directory ", dir.c_str()));
        Dl.arg.clear();
        return -1;
    }
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    std::string pat, buf;
    int mode = SRCH_PLAIN;
    if (!rest.empty()) {
        std::string src(rest.substr(1));
        if (rest[0] != '/' || set_string(Regexp ? 0 : 1, 0, '/', src.c_str(), pat, FIND_REQ_MAX) == nullptr) {
            errmsg("illegal command ");
            Dl.arg.clear();
            return -1;
        }
        to_lower(pat);
        const char *c = set_serstr(1, pat, buf, mode);
        if (c == nullptr) {
            errmsg(msgf("\"%s\f: illegal pattern ", pat.c_str()));
            Dl.arg.clear();
            return -1;
        }
        pat = c;
    }
    Dl.dir = dir;
    if (L_build(dir, rest.empty() ? std::string() : pat, mode) < 0) {
        Dl.arg.clear();
        return -1;
    }
    return 0;
}

// Fills the listing with the text files of dir whose lower-case name the compiled
// pattern pat (of the mode) finds ("" takes all); 0, or -1 after a message.
static int L_build(const std::string &dir, const std::string &pat, int mode)
{
    Name_info list{};
    name_init(&list);
    get_FileList1(dir + "/dummy", &list, "*");
    std::vector<std::string> names;
    for (const char *n = get_name(&list, 0); n != nullptr; n = get_name(&list, 1))
        names.emplace_back(n);
    del_allname(&list);
    del_buff(BUF_FILES);
    Dl.count = 0;
    Dl.chosen = Dl.first = 0;
    off_errmsg();
    for (const std::string &name : names) {
        if (Dl.count >= L_LIST_MAX)
            break;
        std::string low = name;
        to_lower(low);
        const char *end = nullptr;
        if (skipped_ext(name) || (!pat.empty() && strcheck(mode, 0, pat, low, SRCH_NOPOS, &end) == nullptr))
            continue;
        std::string full = L_full(name);
        if (ser_name(&ErrFile_lst, full) != nullptr)
            continue;
        if (path_kind(full) != FS_FILE) {
            add_name(&ErrFile_lst, full);
            continue;
        }
        if (chk_textfile(full, 1) != 0)
            continue;
        if (put_buff(BUF_FILES, quoted_arg(name)) == nullptr) {
            on_errmsg();
            errmsg("buffer overflowed ");
            return -1;
        }
        Dl.count++;
    }
    on_errmsg();
    if (Dl.count == 0) {
        errmsg("text file not found ");
        return -1;
    }
    return 0;
}

// True when the text after the name's first '.' (at most 10 bytes) is an
// extension L never lists.
static bool skipped_ext(std::string_view name)
{
    std::size_t dot = name.find('.');
    if (dot == std::string_view::npos)
        return false;
    std::string ext(name.substr(dot + 1, 10));
    to_lower(ext);
    return std::find(Skip_ext.begin(), Skip_ext.end(), ext) != Skip_ext.end();
}

// The path of an entry of the listing: the directory, '/' and the name (the name
// alone in ".").
static std::string L_full(std::string_view name)
{
    std::string n(unquoted(name));
    if (Dl.dir == ".")
        return n;
    return Dl.dir == "/" ? "/" + n : Dl.dir + "/" + n;
}

// Shows the page of the listing from Dl.first: two columns of Scr_size entries.
static void L_show()
{
    clear_text_rows();
    for (int i = 0; i < 2 * Scr_size && Dl.first + i < Dl.count; i++) {
        int idx = Dl.first + i;
        std::string name;
        get_buff(BUF_FILES, name, 2, idx + 1);
        std::string e = msgf("%c%3d ", idx == Dl.chosen ? '>' : ' ', idx + 1) + shown_name(name, L_NAME_SHOWN) + " ";
        int x = i < Scr_size ? 0 : L_COL2 - DATA_POS;
        display(x, i % Scr_size, e);
    }
}

// Moves the mark or turns the page for an answer; -1 when it cannot (bell).
static int L_turn(const Answer &a)
{
    const int page = 2 * Scr_size;
    switch (a.kind) {
    case 'u':
        if (Dl.chosen == 0)
            return -1;
        Dl.chosen--;
        break;
    case 'd':
        if (Dl.chosen + 1 >= Dl.count)
            return -1;
        Dl.chosen++;
        break;
    case 'p':
        if (Dl.first == 0)
            return -1;
        Dl.first = Dl.chosen = std::max(0, Dl.first - page);
        return 0;
    case 'n':
        if (Dl.first + page >= Dl.count)
            return -1;
        Dl.first = Dl.chosen = Dl.first + page;
        return 0;
    default:
        return -1;
    }
    Dl.first = Dl.chosen / page * page;
    return 0;
}

// Opens entry idx; the file number (the n bit added to Cmd's flags), or -1 to stay
// in the listing after the user saw why it cannot be opened.
static int L_choose(int idx, int csr_lno, int csr_pos)
{
    std::string name;
    get_buff(BUF_FILES, name, 2, idx + 1);
    std::string full = L_full(name);
    if (find_edinf(full) == Edit_no) {
        errmsg("now editing file ");
        ok_wait();
        return -1;
    }
    if (chk_textfile(full, -1) != 0) {
        ok_wait();
        return -1;
    }
    if (Edinf_rec *cur = edinf_at(Edit_no))
        cur->modified = static_cast<std::uint8_t>(Modify_flag);
    int rc = n_switch(1, "-f " + quoted_arg(full), csr_lno, csr_pos);
    if (rc < 0) {
        add_name(&ErrFile_lst, full);
        ok_wait();
        return -1;
    }
    Dl.chosen = idx;
    Cmd.flags |= CMD_n;
    return rc;
}

// ---- Directory reading ----

int get_FileList1(std::string_view spec, Name_info *list, std::string_view pattern)
{
    std::string dir = dir_part(spec);
    std::vector<Dir_entry> entries;
    if (read_dir(dir.empty() ? std::string(".") : dir, entries) < 0)
        return -1;
    std::string pat(pattern);
    to_lower(pat);
    const bool all = pat == "*";
    conv_search_str(pat.data());
    pat.resize(std::strlen(pat.c_str()));
    int n = 0;
    for (const Dir_entry &e : entries) {
        if (e.kind == FS_DIR)
            continue;
        std::string low = e.name;
        to_lower(low);
        const char *end = nullptr;
        if (!all && match(pat, low, &end) == nullptr)
            continue;
        add_list(list, e.name);
        n++;
    }
    name_sort_fid(list);
    return n;
}

void filecmd_reset()
{
    del_allname(&ErrFile_lst);
    name_init(&ErrFile_lst);
    del_buff(BUF_FILES);
    Dl = Dir_listing{};
}

// ---- Helpers ----

// A record that is not dropped.
static bool live(const Edinf_rec *r)
{
    return r != nullptr && r->state != ST_DROPPED;
}

// A record left with unsaved changes (also when its disk copy changed meanwhile).
static bool is_modified(const Edinf_rec *r)
{
    return r->modified == 1 || r->modified == 3;
}

// The decimal number of the digits at s[i] (0 when none; kept below a million);
// i moves past them.
static int leading_number(std::string_view s, std::size_t &i)
{
    int k = 0;
    for (; i < s.size() && is_digit(s[i]); i++)
        if (k < 100000)
            k = k * 10 + (s[i] - '0');
    return k;
}

// A name as n takes it: up to the first blank, or a quoted name whole, without its quotes.
static std::string cut_name(std::string_view text)
{
    std::size_t end = text.size();
    if (!text.empty() && text[0] == '"') {
        std::size_t close = text.find('"', 1);
        end = close == std::string_view::npos ? text.size() : close + 1;
    } else {
        for (std::size_t i = 0; i < text.size(); i++)
            if (is_blank(text[i])) {
                end = i;
                break;
            }
    }
    return std::string(unquoted(text.substr(0, end)));
}

// A name for a list: in double quotes when it holds a blank, cut to max bytes
// (keeping its start, never half a character).
static std::string shown_name(std::string_view name, std::size_t max)
{
    std::string s = quoted_arg(unquoted(name));
    if (s.size() <= max)
        return s;
    std::size_t keep = 0;
    while (keep < s.size()) {
        std::size_t len = is_dbl_char(s, keep) ? 2 : 1;
        if (keep + len > max)
            break;
        keep += len;
    }
    return s.substr(0, keep);
}

// The name in double quotes when it holds a blank.
static std::string quoted_arg(std::string_view name)
{
    std::string n(name);
    return n.find(' ') == std::string::npos && n.find('\t') == std::string::npos ? n : "\"" + n + "\"";
}

// Asks "page (p/n/No./q): " on the message line and reads the answer. An error
// about the last answer stays in front of the question until the next one.
static Answer page_answer()
{
    for (;;) {
        int col = Error_out == 1 ? errmsg_size() + 2 : 1;
        display(col - DATA_POS, Scr_size, PAGE_PROMPT);
        line_clr();
        std::array<char, PAGE_ANSWER_MAX + 2> buf{};
        int rc = getstr(buf, col + static_cast<int>(PAGE_PROMPT.size()), PAGE_ANSWER_MAX + 2, 2, 0);
        if (Error_out == 1)
            clr_errmsg();
        if (rc == PREV_PAGE)
            return {'p'};
        if (rc == NEXT_PAGE)
            return {'n'};
        if (rc == CSR_UP)
            return {'u'};
        if (rc == CSR_DOWN)
            return {'d'};
        if (rc == INPUT_CANCELLED)
            return {'q'};  // Escape leaves the list
        if (rc != 0)
            continue;
        std::string_view s(buf.data());
        int p = skip_blank(s, 0);
        if (p >= static_cast<int>(s.size()))
            return {'e'};
        char c = s[static_cast<std::size_t>(p)];
        if (is_digit(c)) {
            std::size_t end = static_cast<std::size_t>(p);
            return {'#', leading_number(s, end)};
        }
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        if (c == 'p' || c == 'n' || c == 'q')
            return {c};
        return {'?'};
    }
}

// Shows " OK? " behind the message on the message line and waits for a key.
static void ok_wait()
{
    message(errmsg_size() + 1, " OK? ");
    getchr(1);
    clear_row(Scr_size);
}

// Clears the text rows for a list.
static void clear_text_rows()
{
    for (int y = 0; y < Scr_size; y++)
        clear_row(y);
}

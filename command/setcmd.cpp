// set, open and chc.
#include "command/setcmd.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "codes/eucjis.h"
#include "codes/sjis.h"
#include "codes/unicode.h"
#include "command/linecmd.h"
#include "command/params.h"
#include "command/pastebuf.h"
#include "files/config.h"
#include "files/edinf.h"
#include "host/open.h"
#include "screen/console.h"
#include "screen/getstr.h"
#include "screen/message.h"
#include "screen/render.h"
#include "search/regex.h"
#include "store/linestore.h"
#include "store/lines.h"

namespace {

// A setting's handler: the text after its name, and the setting's whole text.
// 0 or -1 as set_cmd; NOT_MINE when the setting does not apply now (num while
// numbers are shown), so that the later names are tried.
using Set_fn = int (*)(std::string_view after, std::string_view whole);
constexpr int NOT_MINE = -3;

struct Setting {
    std::string_view name;  // leading characters of the setting
    Set_fn fn;
};

// Ranges of the screen sizes.
constexpr int WIDTH_MIN = 10, WIDTH_MAX = 40;
constexpr int LENGTH_MIN = 40, LENGTH_MAX = 255;

}  // namespace

static int set_tab(std::string_view after, std::string_view);
static int set_width(std::string_view after, std::string_view);
static int set_length(std::string_view after, std::string_view);
static int set_reg(std::string_view, std::string_view);
static int set_noreg(std::string_view, std::string_view);
static int set_ind(std::string_view, std::string_view);
static int set_noind(std::string_view, std::string_view);
static int set_bell(std::string_view, std::string_view);
static int set_nobell(std::string_view, std::string_view);
static int set_sca(std::string_view, std::string_view);
static int set_do(std::string_view after, std::string_view);
static int set_pad(std::string_view after, std::string_view whole);
static int set_tagterm(std::string_view after, std::string_view);
static int set_num(std::string_view, std::string_view);
static int set_nonum(std::string_view, std::string_view);
static int set_upd(std::string_view, std::string_view);
static int number(std::string_view s);
static void redraw();
static int chc_code(std::string_view opt);
static int chc_line(std::int32_t id, int no, int code, std::string &conv);

// The settings in the order their names are tried.
static const std::array<Setting, 17> Settings = {{
    {"tab=", set_tab},
    {"width=", set_width},
    {"length=", set_length},
    {"reg", set_reg},
    {"noreg", set_noreg},
    {"ind", set_ind},
    {"noind", set_noind},
    {"bell", set_bell},
    {"nobell", set_nobell},
    {"sca", set_sca},
    {"nosca", set_sca},
    {"do=", set_do},
    {"pad=", set_pad},
    {"tagterm=", set_tagterm},
    {"num", set_num},
    {"nonum", set_nonum},
    {"upd", set_upd},
}};

// ---- set ----

int set_cmd(std::string_view rest, Cmd_env &env)
{
    (void)env;
    std::string_view s = rest.substr(static_cast<std::size_t>(skip_blank(rest, 0)));
    for (const Setting &k : Settings) {
        if (s.substr(0, k.name.size()) != k.name)
            continue;
        int rc = k.fn(s.substr(k.name.size()), s);
        if (rc != NOT_MINE)
            return rc;
    }
    errmsg("invalid setting ");
    return -1;
}

// tab=n: the tab length of the file and of files added later.
static int set_tab(std::string_view after, std::string_view)
{
    int n = number(after);
    if (n < 1 || n > 16) {
        errmsg(msgf("%d: invalid tab length ", n));
        return -1;
    }
    if (n == Tab_len)
        return 0;
    Tab_len = Tab_len0 = n;
    if (Edinf_rec *r = edinf_at(Edit_no))
        r->tab_len = static_cast<std::int8_t>(n);
    redraw();
    message(1, msgf("set tab length to %d", n));
    return 0;
}

// width=n: n text rows. A terminal with fewer rows shows the message line and a
// window of the text rows that holds the cursor's row.
static int set_width(std::string_view after, std::string_view)
{
    int n = number(after);
    if (n < WIDTH_MIN || n > WIDTH_MAX) {
        errmsg("invalid screen size ");
        return -1;
    }
    if (n == Scr_size)
        return 0;
    Scr_size = n;
    redraw();
    return 0;
}

// length=n: the screen line is n columns: the text takes what the number field
// leaves. The terminal's screen has COLS columns, so the text must end within them.
static int set_length(std::string_view after, std::string_view)
{
    int n = number(after);
    int colm = n - DATA_POS - 1;
    if (n < LENGTH_MIN || n > LENGTH_MAX || DATA_POS - 1 + colm > COLS - 1) {
        errmsg("invalid column size ");
        return -1;
    }
    if (colm == Colm_size)
        return 0;
    Colm_size = colm;
    redraw();
    return 0;
}

// reg: patterns are regular expressions.
static int set_reg(std::string_view, std::string_view)
{
    Regexp = 1;
    message(1, "set pattern matching to \"regular expression\f");
    return 0;
}

// noreg: patterns are wildcard patterns.
static int set_noreg(std::string_view, std::string_view)
{
    Regexp = 0;
    message(1, "set pattern matching to \"normal expression\f");
    return 0;
}

// ind: automatic indentation on.
static int set_ind(std::string_view, std::string_view)
{
    Indent = 1;
    message(1, "set \"autoindent\f");
    return 0;
}

// noind: automatic indentation off.
static int set_noind(std::string_view, std::string_view)
{
    Indent = 0;
    message(1, "cancel \"autoindent\f");
    return 0;
}

// bell: the bell may sound.
static int set_bell(std::string_view, std::string_view)
{
    Bell = 1;
    return 0;
}

// nobell: the bell stays silent.
static int set_nobell(std::string_view, std::string_view)
{
    Bell = 0;
    return 0;
}

// sca, nosca: accepted; they change nothing.
static int set_sca(std::string_view, std::string_view)
{
    return 0;
}

// do=/string/: the REMOVE-DO string.
static int set_do(std::string_view after, std::string_view)
{
    after = after.substr(static_cast<std::size_t>(skip_blank(after, 0)));
    std::string s;
    if (do_string(after, s) != 0) {
        errmsg("invalid string ");
        return -1;
    }
    Do_str = s;
    Do_str_set = 1;
    message(1, msgf("set REMOVE-DO string to \"%.80s\f", Do_str.c_str()));
    return 0;
}

// pad=c: a space or a TAB fills beyond the end of a line.
static int set_pad(std::string_view after, std::string_view whole)
{
    if (after.empty()) {
        errmsg("no paddind code ");
        return -1;
    }
    char c = after[0];
    if (c != ' ' && c != '\t') {
        std::string text(whole);
        errmsg(msgf("\"%.30s\f:invalid padding code ", text.c_str()));
        return -1;
    }
    Pad_data = c;
    if (Edinf_rec *r = edinf_at(Edit_no))
        r->pad = static_cast<std::uint8_t>(c);
    message(1, c == ' ' ? "set padding data to \"space code\f" : "set padding data to \"tab or space code\f");
    return 0;
}

// tagterm=[c]: the character that must follow a tag name; none when nothing follows.
static int set_tagterm(std::string_view after, std::string_view)
{
    after = after.substr(static_cast<std::size_t>(skip_blank(after, 0)));
    int c = tagterm_char(after);
    if (c < 0) {
        std::string text(after);
        errmsg(msgf("%s: invalid tag terminal ", text.c_str()));
        return -1;
    }
    Tag_term = c;
    message(1, c == 0 ? std::string("reset tag terminal ") : msgf("set tag terminal code to '%c'", c));
    return 0;
}

// num: line numbers shown (only while they are not).
static int set_num(std::string_view, std::string_view)
{
    if (Num_disp)
        return NOT_MINE;
    Num_disp = 1;
    if (Edinf_rec *r = edinf_at(Edit_no))
        r->num_disp = 1;
    DATA_POS = 8;
    Colm_size -= 7;
    redraw();
    return 0;
}

// nonum: no line numbers (only while they are shown).
static int set_nonum(std::string_view, std::string_view)
{
    if (!Num_disp)
        return NOT_MINE;
    Num_disp = 0;
    if (Edinf_rec *r = edinf_at(Edit_no))
        r->num_disp = 0;
    DATA_POS = 1;
    Colm_size += 7;
    redraw();
    return 0;
}

// upd: a read-only file becomes writable.
static int set_upd(std::string_view, std::string_view)
{
    if (Write_inhibit) {
        if (Edinf_rec *r = edinf_at(Edit_no))
            r->read_only = 0;
        Write_inhibit = 0;
    }
    errmsg("change to updatable file ");
    return 0;
}

// A decimal number as atoi reads it (kept within int); 0 when there is none.
static int number(std::string_view s)
{
    std::string text(s);
    long v = std::strtol(text.c_str(), nullptr, 10);
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

// The page drawn again from its top line in the new layout, with the insert
// indicator; the cursor on row 0, column 0.
static void redraw()
{
    set_screen_layout();
    scrol_area();
    display_page(bf_getno(BF_FIRSTLINE, std::max(Top_line, 1) - 1), 0);
    display_insmode(0);
    Csr_line = Csr_colm = 0;
    move_csr(0, 0);
}

// ---- open ----

int open_cmd(std::string_view rest, Cmd_env &env)
{
    rest = rest.substr(static_cast<std::size_t>(skip_blank(rest, 0)));
    std::string_view name = rest;
    if (!rest.empty() && rest[0] == '"') {
        std::size_t close = rest.find('"', 1);
        name = rest.substr(0, close == std::string_view::npos ? rest.size() : close + 1);
    }
    std::string file(unquoted(name.empty() ? env.fname : name));
    int f = name.empty() ? Edit_no : find_edinf(file);
    const Edinf_rec *r = edinf_at(f);
    bool changed = f == Edit_no ? Modify_flag != 0 && !Write_inhibit
                                : r != nullptr && (r->modified == 1 || r->modified == 3) && !r->read_only;
    if (f >= 0 && changed) {
        errmsg(f == Edit_no ? std::string("this is modified but not written yet ")
                            : msgf("\"%s\f: this is modified but not written yet ", file.c_str()));
        message(errmsg_size() + 1, msgf(", %s", " OK? "));
        getchr(1);
        clear_row(Scr_size);
    }
    switch (open_with_app(file)) {
    case OPEN_STARTED:
        return 0;
    case OPEN_NOTFOUND:
        errmsg(msgf("\"%s\f: not found ", file.c_str()));
        break;
    case OPEN_NOAPP:
        errmsg(msgf("\"%s\f: no associated file ", file.c_str()));
        break;
    default:
        errmsg(msgf("\"%s\f: cannot open ", file.c_str()));
        break;
    }
    return -1;
}

// ---- chc ----

int chc_cmd(Cmd_env &env)
{
    (void)env;
    int code = chc_code(Cmd.string.data());
    if (code < 0)
        return -1;
    del_buff(BUF_LASTCHG);
    int rc = 0;
    std::string conv;
    std::int32_t id = bf_getno(BF_FIRSTLINE, 0);
    for (int no = 1; no <= Total_lines && id >= 0; no++) {
        std::int32_t next = bf_getno(id, 1);
        if ((rc = chc_line(id, no, code, conv)) < 0)
            break;
        id = next;
    }
    redraw_text();
    // RETRIEVE gives every line saved in the last-change buffer its old text back.
    Resave.cmd = RS_LASTCHG;
    Resave.del_saved = 0;
    Resave.line1 = 1;
    Resave.line2 = Total_lines;
    return rc;
}

// The code the text is in, from the option: EUC without one; -1 after a message.
static int chc_code(std::string_view opt)
{
    opt = opt.substr(static_cast<std::size_t>(skip_blank(opt, 0)));
    while (!opt.empty() && is_blank(opt.back()))
        opt.remove_suffix(1);
    if (opt.empty())
        return CODE_EUC;
    int c = opt.size() == 2 ? code_option(opt) : -1;
    if (c >= 0 && c != CODE_ASIS)
        return c;
    std::string t(opt);
    errmsg(msgf("\"%s\f: invalid parameter ", t.c_str()));
    return -1;
}

// Converts line id (number no) to Shift-JIS; a line that changes has its id, number
// and old text saved in the last-change buffer first. 0, or -1 after a message.
static int chc_line(std::int32_t id, int no, int code, std::string &conv)
{
    std::array<char, LINE_SIZE> buf{};
    if (bf_getcmd(id, buf) < 0)
        return -1;
    std::string_view text(buf.data(), strnlen(buf.data(), buf.size()));
    conv.clear();
    int rc = code == CODE_EUC ? euctosj(text, conv) : code == CODE_JIS ? jistosj(text, conv) : unitosj(text, conv);
    if (rc != 0) {
        errmsg(msgf("%d: \"%s\v: error code found ", no, conv.c_str()));
        return -1;
    }
    if (conv == text)
        return 0;  // nothing to change (ASCII, an empty line)
    if (put_buff(BUF_LASTCHG, msgf("%d,%d", id, no)) == nullptr || put_buff2(BUF_LASTCHG, id) == nullptr) {
        errmsg("cannot save ");
        return -1;
    }
    return update_data(id, conv);
}

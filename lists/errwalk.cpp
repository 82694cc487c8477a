// The commands err and dif and the walk through their list on the screen.
#include "lists/errwalk.h"

#include <string>

#include "codes/sjis.h"
#include "command/params.h"
#include "files/config.h"
#include "files/edinf.h"
#include "files/filecmd.h"
#include "host/clipboard.h"
#include "lists/errlist.h"
#include "screen/console.h"
#include "screen/cursor.h"
#include "screen/editline.h"
#include "screen/editloop.h"
#include "screen/message.h"
#include "store/lines.h"

namespace {

// The entry reached last, shown again until the next key.
struct Pending {
    bool on = false;
    bool dif = false;    // a difference: its lines can be shown
    std::string text;    // message line
    std::string second;  // second message line, or empty
};
Pending Shown;

// An entry reached in the list's file while another file was current: shown once
// that file is edited.
struct Waiting_step {
    bool on = false;
    int line = 0;        // the entry's line
    std::string text;    // its message
    std::string second;  // its second message part
};
Waiting_step Waiting;

}  // namespace

static int listing_cmd(int kind, std::string_view listing, std::string_view filter, std::string_view cur);
static int err_words(std::string_view s, int &option, std::string &listing, std::string &filter);
static std::string_view next_word(std::string_view s, std::size_t &i);
static int show_step(int rc, const Err_msg &msg, std::string_view cur);
static void place_column(int column);
static int walk_into_list_file(int step);

int err_cmd(Cmd_env &env)
{
    int option = 0;
    std::string listing, filter;
    if (err_words(Cmd.string.data(), option, listing, filter) < 0) {
        bell();
        return -1;
    }
    ErrorDef.option = option;
    if (listing.empty()) {
        std::string text;
        if (clip_read(text) != 0 || text.empty()) {
            errmsg("no Clipboard data ");
            bell();
            return -1;
        }
        if (err_clip_store(text) < 0) {
            bell();
            return -1;
        }
    }
    return listing_cmd(LIST_ERR, listing, filter, env.fname);
}

int dif_cmd(Cmd_env &env)
{
    std::size_t i = 0;
    std::string listing(unquoted(next_word(Cmd.string.data(), i)));
    return listing_cmd(LIST_DIF, listing, {}, env.fname);
}

int err_walk(int step, std::string_view cur)
{
    Shown = Pending{};
    if (Err_list.kind == 0) {
        bell();
        return -1;
    }
    if (Err_list.fno != Edit_no && Err_list.fno >= 0)
        return walk_into_list_file(step);
    Err_msg msg;
    int rc = seterr(0, step, cur, {}, {}, msg);
    show_step(rc, msg, cur);
    return -1;
}

int err_resume(std::string_view cur)
{
    if (!Waiting.on || Err_list.fno != Edit_no)
        return 0;
    Err_msg msg{Waiting.text, Waiting.second};
    int rc = Waiting.line;
    Waiting = Waiting_step{};
    show_step(rc, msg, cur);
    move_csr(Csr_colm, Csr_line);  // back from the message line before the first key
    return 1;
}

int err_show_pending()
{
    if (!Shown.on)
        return 0;
    message(1, Shown.text);
    if (!Shown.second.empty())
        message2(Shown.second);
    return 1;
}

bool err_pending_dif() { return Shown.on && Shown.dif; }

void err_forget_pending() { Shown = Pending{}; }

void err_drop()
{
    Err_msg msg;
    seterr(0, STEP_DROP, {}, {}, {}, msg);
    Shown = Pending{};
    Waiting = Waiting_step{};
    Edit_mode = 0;
}

// ---- Helpers ----

// Reads a listing of the kind and takes the first step; 1, or -1 after the bell and a message.
static int listing_cmd(int kind, std::string_view listing, std::string_view filter, std::string_view cur)
{
    if (Edit_mode == 1)
        err_drop();
    drop_edit_line();
    Err_msg msg;
    int rc = seterr(kind, STEP_NEXT, cur, listing, filter, msg);
    if (rc < 0) {
        errmsg(msg.text);
        bell();
        return -1;
    }
    Err_list.succeeded = rc > 0 ? 1 : 0;
    show_step(rc, msg, cur);
    Edit_mode = 1;
    return 1;
}

// The words of err: "-e" (only errors), the listing file (none: the clipboard), a
// word not used, and the filter text; 0, or -1 after a message.
static int err_words(std::string_view s, int &option, std::string &listing, std::string &filter)
{
    std::size_t i = s.find_first_not_of(" \t");
    if (i != std::string_view::npos && s[i] == '-') {
        std::size_t e = i;
        std::string_view w = next_word(s, e);
        if (w != "-e") {
            errmsg(msgf("\"%.120s\f: invalid parameter ", std::string(s.substr(i)).c_str()));
            return -1;
        }
        option = 1;
        i = e;
    } else {
        i = i == std::string_view::npos ? s.size() : i;
    }
    listing = unquoted(next_word(s, i));
    next_word(s, i);
    filter = next_word(s, i);
    return 0;
}

// The word at or after i (blanks skipped; a double-quoted name is one word with its
// quotes); i moves past it.
static std::string_view next_word(std::string_view s, std::size_t &i)
{
    i = std::min(s.size(), s.find_first_not_of(" \t", i));
    std::size_t e = i;
    if (e < s.size() && s[e] == '"') {
        std::size_t q = s.find('"', e + 1);
        e = q == std::string_view::npos ? s.size() : q + 1;
    } else {
        while (e < s.size() && s[e] != ' ' && s[e] != '\t')
            e += is_dbl_char(s, e) ? 2 : 1;
    }
    std::string_view w = s.substr(i, e - i);
    i = e;
    return w;
}

// Shows the result of a step: the screen goes to the entry's line with its text on
// the message line, or a message says why there is none; rc as seterr gives it.
static int show_step(int rc, const Err_msg &msg, std::string_view cur)
{
    if (rc == -1) {
        errmsg(msg.text);
        return -1;
    }
    if (rc >= 1 && rc <= Total_lines) {
        gotoline(rc, 0, 1);
        bool dif = Err_list.kind == LIST_DIF;
        if (!dif)
            place_column(entry_column(msg.text));
        Shown.on = true;
        Shown.dif = dif;
        Shown.text = msg.text;
        Shown.second.clear();
        if (!msg.second.empty())
            Shown.second = cutstr(std::string(mesg_is_add() ? "after :" : "before:") + msg.second, DIF_SECOND_SHOWN);
        message(1, Shown.text);
        message2(Shown.second);
        return rc;
    }
    message2("");
    if (!Err_list.succeeded)
        errmsg(msgf("\"%.100s\f: this error not found ", std::string(cur).c_str()));
    else if (rc <= 0)
        errmsg("no more data ");
    else
        errmsg(msgf("%d: line is out of the file ", rc));
    return rc;
}

// Puts the cursor on the 1-based column of the cursor line that an error names, as
// the compiler counts it (a TAB up to its stop, each byte of a character one column),
// or on the end of the line's text when it is shorter.
static void place_column(int column)
{
    if (column <= 1)
        return;
    load_edit_line();
    std::string_view text = edit_text();
    int pos = 0, cols = 0;
    while (pos < static_cast<int>(text.size()) && cols < column - 1) {
        if (text[static_cast<std::size_t>(pos)] != DISP_MARK)
            ++cols;
        ++pos;
    }
    csr_fwd(pos);
    csr_adjust(edit_text(), -1);
}

// The list belongs to another file: the step is taken there, and that file is
// opened at the entry's line (as n leaves the current one), the entry shown once
// it is edited (err_resume). The file's number, or -1 when there is no entry or
// the file cannot be opened (the message then says why).
static int walk_into_list_file(int step)
{
    const Edinf_rec *rec = edinf_at(Err_list.fno);
    if (rec == nullptr || rec->name == nullptr) {
        err_drop();
        bell();
        return -1;
    }
    const std::string name = rec->name;
    Err_msg msg;
    int rc = seterr(0, step, name, {}, {}, msg);
    if (rc < 1) {
        show_step(rc, msg, name);
        return -1;
    }
    int f = open_file_at(name, rc, 0, csr_line_no(), csr_position());
    if (f < 0)
        return -1;
    if (f != Err_list.fno) {
        // The file was given up and has come back as another record.
        for (Name_info *p = &Mesg_info; p != nullptr; p = p->next)
            if (p->name != nullptr)
                p->data3 = f;
        Err_list.fno = f;
    }
    if (f == Edit_no) {
        show_step(rc, msg, name);
        return -1;
    }
    Waiting = Waiting_step{true, rc, msg.text, msg.second};
    return f;
}

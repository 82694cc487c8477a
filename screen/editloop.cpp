// The edit loop: one pass per key. The cursor's line is the edit line (written
// back before anything else reads the text); keys go through the dispatch table;
// a temporary insert ends after the first key that is not typing.
#include "screen/editloop.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "codes/sjis.h"
#include "command/bufdisp.h"
#include "command/history.h"
#include "command/interp.h"
#include "command/params.h"
#include "command/pastebuf.h"
#include "files/edinf.h"
#include "files/fatal.h"
#include "lists/tags.h"
#include "files/filecmd.h"
#include "files/readtext.h"
#include "help/help.h"
#include "lists/errlist.h"
#include "lists/errwalk.h"
#include "screen/area.h"
#include "screen/console.h"
#include "screen/cursor.h"
#include "screen/editkeys.h"
#include "screen/editline.h"
#include "screen/getstr.h"
#include "screen/keydef.h"
#include "screen/message.h"
#include "screen/render.h"
#include "search/engine.h"
#include "search/findfile.h"
#include "store/lines.h"

int Edit_mode = 0;
int Fresh_row = 0;
int Blk_colm = 0;

namespace {

// What a key handler tells the loop.
constexpr int GO_ON = 0;  // read the next key
constexpr int LEAVE = 1;  // the loop ends with Loop_result
constexpr int STAY = -2;  // a command line that leaves the loop running

using Key_handler = int (*)(int key);

// One key function of the dispatch table.
struct Key_row {
    int code;             // function code from getchr
    Key_handler handler;  // carries it out
};

int Loop_result = -1;  // answer of the loop when a handler leaves it
int Prev_key = -1;     // the key of the previous pass
std::string Loop_name; // name of the file being edited, for the commands

}  // namespace

void editloop_reset()
{
    Edit_mode = Fresh_row = Blk_colm = 0;
    Loop_result = -1;
    Prev_key = -1;
    Loop_name.clear();
}

static int key_move(int key);
static int key_cr(int key);
static int key_insert(int key);
static int key_escape(int key);
static int key_do(int key);
static int key_command(int key);
static int key_disp(int key);
static int key_help(int key);
static int key_find(int key);
static int key_list(int key);
static int find_input(int dir, std::string &buf);
static int prompt_input(std::string_view prompt, std::string &buf, int endkey);
static int find_load(int n);
static void find_place(const Find_pos &out);
static std::string input_view(std::string_view text, int width);
static int key_later(int key);
static int key_typed(int key);
static int key_bs(int key);
static int key_select(int key);
static int key_copy(int key);
static int key_edit(int key);
static bool typed_key(int key);
static bool selection_accepts(int key);
static bool fresh_row_key(int key);
static void show_code();
static void end_of_pass(int key);
static int run_command(std::string_view typed, bool again);
static int after_command(int answer);
static int quit_file(bool bang, const Cmd_env &env);
static int quit_all(bool bang, const Cmd_env &env);

// The key functions of the screen editor, one row each. Typed characters and
// Enter in insert mode are not function codes and are handled before the table.
static const std::array<Key_row, 50> Key_table{{
    {CR, key_cr},
    {TAB, key_move}, {BAKTAB, key_move},
    {CSR_UP, key_move}, {CSR_DOWN, key_move}, {CSR_RIGHT, key_move}, {CSR_LEFT, key_move},
    {CSR_TOP_L, key_move}, {CSR_BTM_L, key_move}, {CSR_TOP_C, key_move}, {CSR_BTM_C, key_move},
    {CSR_TOP, key_move}, {CSR_BOTOM, key_move}, {FWD_WORD, key_move}, {BAK_WORD, key_move},
    {PREV_PAGE, key_move}, {NEXT_PAGE, key_move}, {SCROLL_UP, key_move}, {SCROLL_DWN, key_move},
    {CSR_POS, key_move},
    {INSERT, key_insert},
    {KEY_ESC, key_escape},
    {DO, key_do},
    {COMMAND, key_command},
    {DISP, key_disp},
    // Editing keys, selections, searches, lists and help.
    {BS, key_bs}, {REMOVE, key_select}, {ADD_TAG, key_select}, {COPY, key_copy},
    {PASTE, key_edit}, {NEW_LINE, key_edit}, {DEL_LINE, key_edit}, {DEL_BOTOM, key_edit},
    {DEL_TOP, key_edit}, {DEL_CHAR, key_edit}, {DEL_WORD, key_edit}, {BOTOM_ADD, key_edit},
    {JOIN, key_edit}, {SPACE, key_edit}, {INS_SP, key_edit}, {RETRIEVE, key_edit},
    {ADD_WORD, key_later}, {HELP, key_help}, {FIND_FWD, key_find}, {FIND_BAK, key_find},
    {NEXT_FIND, key_find}, {PREV_FIND, key_find}, {FIND_BRA, key_find},
    {NEXT_ERR, key_list}, {PREV_ERR, key_list},
}};

int edit_loop(std::string_view name, int line, int column, int first, int resume)
{
    if (Edit_no >= 0 && Edit_no < File_cnt && Edinf.at(static_cast<std::size_t>(Edit_no)) != nullptr)
        Edinf.at(static_cast<std::size_t>(Edit_no))->state = ST_SHOWN;
    tag_pending_find(line, column);
    if (first == 1 || first == 2)
        scr_init(name, line, column, 1);
    else
        move_csr(Csr_colm, Csr_line);
    err_resume(name);  // an entry of an error list walked into this file
    reset_edit_line();
    Rem_colm = Csr_colm;
    Prev_key = -1;
    Fresh_row = 0;
    int key = -1;
    Loop_name.assign(name);
    if (!resume) {
        key = getchr(0);
        Interrupt = 0;
    }
    clr_errmsg();
    load_edit_line();
    Resave.cmd = 0;
    Is_open_window = 1;
    int result = -1;
    if (resume) {
        // Back from a file list whose choice could not be read: the list again.
        if (after_command(run_command({}, true)) != GO_ON)
            return Loop_result;
    } else if (edit_key(key, &result) != GO_ON) {
        return result;
    }
    for (;;) {
        load_edit_line();
        show_code();
        key = getchr(0);
        Interrupt = 0;
        if (edit_key(key, &result) != GO_ON)
            return result;
    }
}

int edit_key(int key, int *result)
{
    bool in_selection = selecting();
    if (in_selection && key == KEY_LF)
        key = CR;
    if (in_selection && !selection_accepts(key)) {
        bell();
        return GO_ON;
    }
    if (Fresh_row && (key == BOTOM_ADD || key == DEL_LINE || key == DEL_BOTOM || key == DEL_WORD || key == DEL_TOP))
        return GO_ON;
    if (Error_out == 1) {
        clr_errmsg();
        display_mode();
    }
    if (Error_out2)
        message2("");
    if (Fresh_row && !fresh_row_key(key))
        fresh_row_end();
    if (key != DISP)
        err_forget_pending();
    int r = GO_ON;
    if (typed_key(key) || (key == KEY_LF && Ins_mode)) {
        r = key_typed(key);  // typing and Enter in insert mode
    } else {
        if (key != BS)
            Type_cnt = 0;
        auto row = std::find_if(Key_table.begin(), Key_table.end(), [key](const Key_row &k) { return k.code == key; });
        r = row != Key_table.end() ? row->handler(key) : (bell(), GO_ON);
    }
    if (r != GO_ON) {
        *result = Loop_result;
        return r;
    }
    end_of_pass(key);
    Prev_key = key;
    return GO_ON;
}

std::string code_message(std::string_view line, int pos)
{
    if (pos < 0 || pos >= static_cast<int>(line.size()))
        return {};
    auto c = static_cast<unsigned char>(line[static_cast<std::size_t>(pos)]);
    if ((c >= 0x20 && c <= 0x7E) || is_kana_byte(c) || is_lead_byte(c) || c == DISP_TAB || c == DISP_FILL)
        return {};
    if (c < 0x20)
        return msgf("code:%02x(%s)", c, cod_mean.at(c));
    return msgf("code:%02x", c);
}

// ---- Key handlers ----

// Cursor, page and position keys; during a selection the area follows the cursor.
static int key_move(int key)
{
    csr_key(key);
    area_follow();
    return GO_ON;
}

// CR: during a selection it removes the area or registers the tag; else the next line.
static int key_cr(int key)
{
    if (selecting()) {
        area_key(key);
        return GO_ON;
    }
    csr_key(CR);
    return GO_ON;
}

// INSERT: right after an INSERT steps temporary → continuous → overwrite → temporary;
// otherwise switches between overwrite and temporary insert.
static int key_insert(int)
{
    int m = Ins_mode & 0x7fff;
    if (Prev_key == INSERT)
        m = m == 1 ? 2 : m == 2 ? 0 : 1;
    else
        m = m == 0 ? 1 : 0;
    Ins_mode = m == 1 ? (1 | INS_KEEP) : m;
    display_insmode(0);
    return GO_ON;
}

// Escape: ends insert mode; else cancels a selection.
static int key_escape(int key)
{
    if (Ins_mode & 0x7fff) {
        Ins_mode = 0;
        display_insmode(0);
        return GO_ON;
    }
    if (selecting())
        area_key(key);
    return GO_ON;
}

// DO: replaces a selected area, or repeats the last command line.
static int key_do(int key)
{
    if (selecting()) {
        area_key(key);
        return GO_ON;
    }
    if (Do_cmd == 0) {
        errmsg("no DO command ");
        return GO_ON;
    }
    drop_edit_line();
    Error_out = 0;
    return after_command(run_command({}, true));
}

// COMMAND: the edit line is written back and a command line is read and run.
static int key_command(int)
{
    drop_edit_line();
    if ((Ins_mode & 0x7fff) == 1)
        Ins_mode = 0;
    Error_out = 0;
    std::string buf;
    Hist_input hist;
    int r;
    while ((r = prompt_input("command: ", buf, COMMAND)) == PREV_PAGE || r == NEXT_PAGE || r == CSR_UP ||
           r == CSR_DOWN) {
        if (r == CSR_UP || r == CSR_DOWN)
            buf = cmd_hist_browse(hist, r == CSR_UP);
    }
    if (r == 0)
        cmd_hist_accept(hist, buf);
    else if (r == INPUT_CANCELLED)
        cmd_hist_cancel();
    return after_command(r == 0 ? run_command(buf, false) : STAY);
}

// What the loop does after a command line (answer from run_command): leaves for
// another file or the end of the run, or puts the screen and cursor back.
static int after_command(int answer)
{
    if (answer != STAY) {
        Loop_result = answer;
        clear_row(Scr_size);
        return LEAVE;
    }
    if (Error_out == 0)
        display_mode();
    csr_settle();
    return GO_ON;
}

// DISP: repaints the screen from the screen image; right after a difference of a
// listing was reached, shows its lines instead (DISP or q leaves them).
static int key_disp(int)
{
    drop_edit_line();
    if (err_pending_dif())
        buff_display(BUF_DIFF, 0, 0, DISP);  // the lines of the difference just reached
    else
        redisp_scr(1);
    return GO_ON;
}

// HELP: the edit line is written back, the help shown, then the page and the
// insert indicator drawn again (the page from the screen image kept meanwhile).
static int key_help(int)
{
    drop_edit_line();
    const Scr_image page = scr_image;
    help();
    scr_image = page;
    redisp_scr(0);
    clr_errmsg();
    display_mode();
    return GO_ON;
}

// The search keys and FIND_BRA: the edit line is written back, the search runs from
// the cursor and the cursor goes to the match (the page drawn anew after a file change).
static int key_find(int key)
{
    if (Edit_mode == 1 && (key == NEXT_FIND || key == PREV_FIND))
        return key_list(key);
    if (put_edit_line() < 0)
        return GO_ON;
    const std::string cur(edit_text());
    const std::int32_t id = Edit_id;
    const int col = csr_position();
    Find_pos out;
    const int start = Edit_no;
    const int rc = key == FIND_BRA ? find_bra_key(cur, id, csr_line_no(), col, out)
                                   : find_key(key, cur, id, csr_line_no(), col, find_input, find_load, out);
    if (Edit_no != start)
        Edit_prev = start;  // the search ended in another file
    if (rc == 0 || out.reloaded)
        find_place(out);
    if ((key == FIND_FWD || key == FIND_BAK) && Error_out == 0)
        display_mode();
    return GO_ON;
}

// NEXT_ERR and PREV_ERR (and NEXT_FIND, PREV_FIND while a list is walked): the
// next or previous entry of the list; the loop leaves when the list's file must be edited.
static int key_list(int key)
{
    if (put_edit_line() < 0)
        return GO_ON;
    const int file = err_walk(key == NEXT_ERR || key == NEXT_FIND ? STEP_NEXT : STEP_PREV, Loop_name);
    if (file < 0)
        return GO_ON;
    Loop_result = file;
    return LEAVE;
}

// The request prompt of direction dir with buf as its text.
static int find_input(int dir, std::string &buf)
{
    const int rc = prompt_input(find_prompt(dir), buf, dir ? FIND_BAK : FIND_FWD);
    if (rc == 0)
        Edit_mode = 0;  // a new search: NEXT_FIND and PREV_FIND repeat it again
    return rc;
}

// Shows prompt on the message line with buf after it and reads the input after the
// prompt (getstr, size 256, mode 2, end key endkey); getstr's result, with buf the
// text, handed back without the TAB fill bytes also when getstr returns a key.
static int prompt_input(std::string_view prompt, std::string &buf, int endkey)
{
    display(1 - DATA_POS, Scr_size, prompt);
    line_clr();
    display(1 - DATA_POS + static_cast<int>(prompt.size()), Scr_size,
            input_view(buf, Colm_size - static_cast<int>(prompt.size())));
    message2("");
    std::array<char, FIND_REQ_MAX + 4> in{};
    std::copy_n(buf.begin(), std::min(buf.size(), static_cast<std::size_t>(FIND_REQ_MAX - 2)), in.begin());
    const int rc = getstr(in, static_cast<int>(prompt.size()) + 1, FIND_REQ_MAX, 2, endkey);
    const std::string_view text(in.data(), strnlen(in.data(), in.size()));
    buf.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        buf += text[i];
        if (rc > 0 && text[i] == DISP_TAB)
            while (i + 1 < text.size() && text[i + 1] == DISP_FILL)
                ++i;
    }
    return rc;
}

// The start text of an input as getstr would show it: TABs as blanks up to their
// stops, cut to width columns without splitting a double-byte character.
static std::string input_view(std::string_view text, int width)
{
    const int tab = std::clamp(Tab_len, 1, 16);
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = is_dbl_char(text, i) ? 2 : 1;
        std::string c(text.substr(i, n));
        if (n == 1 && c[0] == DISP_TAB)
            c.assign(static_cast<std::size_t>(tab - static_cast<int>(out.size()) % tab), ' ');
        if (static_cast<int>(out.size() + c.size()) > width)
            break;
        out += c;
        i += n;
    }
    return out;
}

// Loads file n in place for a search over all files: the file left keeps its
// changes in its journal and its position, as a switch by n does; 0, or -1 when
// file n cannot be read (the message then stays).
static int find_load(int n)
{
    if (n == Edit_no)
        return 0;
    Edinf_rec *cur = edinf_at(Edit_no);
    if (cur != nullptr) {
        cur->modified = static_cast<std::uint8_t>(Modify_flag);
        cur->line = csr_line_no();
        cur->column = static_cast<std::int16_t>(csr_position());
    }
    set_edinf(n);
    Edit_no = n;
    reset_edit_line();
    if (set_text(n, 0) != 0)
        return -1;
    Edinf_rec *rec = edinf_at(n);
    rec->state = ST_SHOWN;
    Loop_name = Ed_file;
    Resave.cmd = 0;
    return 0;
}

// Puts the cursor on display column out.col of line out.line (0: the cursor's line).
static void find_place(const Find_pos &out)
{
    if (out.line > 0 || out.reloaded) {
        gotoline(out.line > 0 ? out.line : csr_line_no(), out.reloaded ? 1 : 0, 1);
        csr_fwd(out.col);
    } else {
        const int pos = csr_position();
        if (out.col >= pos)
            csr_fwd(out.col - pos);
        else
            csr_back(pos - out.col);
    }
    csr_adjust(edit_text(), -1);
}

// Keys whose work is done by parts of the editor still to come: the bell.
static int key_later(int)
{
    bell();
    return GO_ON;
}

// A typed character, or Enter in insert mode.
static int key_typed(int key)
{
    if (key == KEY_LF)
        split_line();
    else
        type_char(key);
    return GO_ON;
}

// BS: takes back the last character typed.
static int key_bs(int)
{
    back_space();
    return GO_ON;
}

// REMOVE and ADD_TAG: start a selection; during one, end or restart it.
static int key_select(int key)
{
    if (selecting())
        area_key(key);
    else
        area_begin(key);
    return GO_ON;
}

// COPY: copies a selected area into the common buffer; else the bell.
static int key_copy(int key)
{
    if (Do_cmd == static_cast<std::uint32_t>(REMOVE))
        area_key(key);
    else
        bell();
    return GO_ON;
}

// The in-line editing keys.
static int key_edit(int key)
{
    edit_fn_key(key);
    return GO_ON;
}

// ---- The pass ----

// Whether the key is a character typed into the text.
static bool typed_key(int key)
{
    if (key == KEY_TAB)
        return Ins_mode != 0;
    if ((key >= 0x20 && key <= 0x7E) || (key >= 0 && key <= 0xFF && is_kana_byte(static_cast<unsigned char>(key))))
        return true;
    return key > 0xFF && key <= 0xFFFF && is_lead_byte(static_cast<unsigned char>(key >> 8));
}

// Whether a selection in progress lets the key through.
static bool selection_accepts(int key)
{
    bool arrow = key == CSR_UP || key == CSR_DOWN || key == CSR_RIGHT || key == CSR_LEFT;
    if (arrow || key == CR || key == KEY_ESC || key == DISP)
        return true;
    if (Do_cmd == REMOVE)
        return key == REMOVE || key == COPY || key == DO;
    return key == ADD_TAG;
}

// Whether the key keeps a fresh row made by BOTOM_ADD: typing, TAB, Enter and BS.
static bool fresh_row_key(int key)
{
    return typed_key(key) || key == KEY_TAB || key == TAB || key == KEY_LF || key == BS;
}

// Shows the name of a control byte under the cursor (after stepping off a filler).
static void show_code()
{
    std::string_view line = edit_text();
    int pos = csr_position();
    if (pos < static_cast<int>(line.size()) && line[static_cast<std::size_t>(pos)] == DISP_MARK) {
        csr_fwd(1);
        line = edit_text();
        pos = csr_position();
    }
    std::string msg = code_message(line, pos);
    if (!msg.empty() && Error_out != 1)
        message(1, msg);
    move_csr(Csr_colm, Csr_line);
}

// The end of a pass: a temporary insert ends after a key that was not typing; the
// remembered column follows every key but the vertical movements.
static void end_of_pass(int key)
{
    // BS takes typing back: the insert goes on for what is typed instead.
    if (Ins_mode == 1 && Type_cnt == 0 && key != KEY_LF && key != BS) {
        // A command line with x keeps the temporary insert: wired with the interpreter.
        Ins_mode = 0;
        if (Error_out != 1)
            display_insmode(0);
    }
    err_show_pending();
    Ins_mode &= ~INS_KEEP;
    if (!is_vertical_key(key))
        Rem_colm = Csr_colm;
    move_csr(Csr_colm, Csr_line);
}

// ---- The command line ----

// Runs an accepted command line (again: the last one, for DO) through the
// interpreter. Returns EDIT_END to end the run, a file number to switch to, STAY otherwise.
static int run_command(std::string_view typed, bool again)
{
    std::string line(edit_text());
    drop_edit_line();  // the command may change the cursor's line: it is loaded again after it
    Cmd_env env{Loop_name, line, csr_position(), Blk_colm, csr_line_no()};
    int rc = again ? cmd_redo(env) : cmd_line(typed, env);
    if (rc < 0 || Cmd.flags == 0)
        return STAY;  // refused, or an empty line
    bool bang = (Cmd.flags & CMD_BANG) != 0;
    if ((Cmd.flags & CMD_Q) != 0)
        return quit_all(bang, env);
    if ((Cmd.flags & CMD_q) != 0)
        return quit_file(bang, env);  // also after the write of wq succeeded
    if ((Cmd.flags & CMD_n) != 0)
        return rc;  // n, or a file chosen from a list
    remember_do();
    return STAY;
}

// q: leaves the current file (refused when it is modified and writable, unless
// "!"); the next file follows, or the run ends when none is left.
static int quit_file(bool bang, const Cmd_env &env)
{
    int rc = q_cmd(bang);
    if (rc == QUIT_REFUSED)
        return STAY;
    if (rc == QUIT_END)
        return EDIT_END;
    cmd_set(Cmd.string, "");
    int next = n_cmd(1, env.csr_lno, env.csr_pos);
    return next < 0 ? EDIT_END : next;  // the others cannot be read: nothing is left
}

// Q: ends the run; a modified file that the user keeps is edited next.
static int quit_all(bool bang, const Cmd_env &env)
{
    int rc = Q_cmd(bang);
    if (rc == QUIT_REFUSED)
        return STAY;
    if (rc == QUIT_END)
        return EDIT_END;
    cmd_set(Cmd.string, "-u");
    int next = n_cmd(1, env.csr_lno, env.csr_pos);
    return next < 0 ? STAY : next;
}

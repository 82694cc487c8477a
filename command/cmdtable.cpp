// The command table: what each command takes before and after its letter, how
// many words may follow it, whether "!" may follow it, and who runs it.
#include "command/cmdtable.h"

#include <algorithm>
#include <bit>

#include "command/bufdisp.h"
#include "command/colcmd.h"
#include "command/interp.h"
#include "command/linecmd.h"
#include "command/macro.h"
#include "command/setcmd.h"
#include "files/filecmd.h"
#include "files/writetext.h"
#include "lists/errwalk.h"
#include "lists/tags.h"
#include "search/subst.h"

// Kinds a prefix may have.
static constexpr std::array<std::uint32_t, 7> Prefix_kinds = {
    0, K_LINE, K_LINES, K_COLM, K_CHARS, K_LINE | K_PAT, K_NO,
};
// Kinds a suffix may have (each has its own test in the interpreter).
static constexpr std::array<std::uint32_t, 19> Suffix_kinds = {
    0,
    K_OPT,
    K_OPT | K_FNO | K_FILE,
    K_OPT | K_FILE,
    K_OPT | K_FILE | K_APPEND,
    K_OPT | K_LINES | K_FILE,
    K_LINE,
    K_LINE | K_COLM,
    K_NO | K_APPEND,
    K_SUBST,
    K_LINES,
    K_LINES | K_STR,
    K_CHARS,
    K_OPT | K_NO,
    K_MARK,
    K_STR,
    K_FILE | K_PAT,
    K_MACDEF,
    K_COLM,
};

// A row; handler null means the command is not available in this build.
const std::array<Cmd_row, 28> Cmd_table = {{
    {'g', "g", CMD_g, K_LINE | K_PAT, K_COLM, 2, true, g_cmd},
    {'d', "d", CMD_d, K_LINES, 0, 0, false, d_cmd},
    {'x', "x", CMD_x, K_CHARS, K_LINES, 1, false, x_cmd},
    {'r', "r", CMD_r, K_LINE, K_OPT | K_LINES | K_FILE, 3, false, r_cmd},
    {'w', "w", CMD_w, K_LINES, K_OPT | K_FILE | K_APPEND, 2, true, write_handler},
    {KEY_chc, "chc", CMD_chc, 0, K_OPT, 1, false, chc_cmd},
    {'c', "c", CMD_c, K_LINES, K_LINE, 1, false, c_cmd},
    {'p', "p", CMD_p, K_NO, K_LINE | K_COLM, 2, false, p_cmd},
    {'y', "y", CMD_y, K_LINES, K_NO | K_APPEND, 1, false, y_cmd},
    {'m', "m", CMD_m, K_LINES, K_LINE, 1, false, m_cmd},
    {'o', "o", CMD_o, K_LINES, K_LINE, 1, false, o_cmd},
    {'s', "s", CMD_s, K_LINES, K_SUBST, 1, false, s_cmd},
    {'n', "n", CMD_n, 0, K_OPT | K_FNO | K_FILE, 2, true, n_handler},
    {KEY_err, "err", CMD_err, 0, K_OPT | K_FILE, 2, false, err_cmd},
    {KEY_dif, "dif", CMD_dif, 0, K_OPT | K_FILE, 1, false, dif_cmd},
    {'l', "l", CMD_l, 0, 0, 0, false, l_handler},
    {'i', "i", CMD_i, K_COLM, K_LINES | K_STR, 2, false, i_cmd},
    {'I', "I", CMD_I, K_COLM, K_CHARS, 2, false, I_cmd},
    {'b', "b", CMD_b, 0, K_OPT | K_NO, 1, false, b_cmd},
    {'=', "=", CMD_mark, 0, K_MARK, 1, false, mark_cmd},
    {'u', "u", CMD_u, K_CHARS, K_STR, 1, false, u_cmd},
    {'L', "L", CMD_L, 0, K_FILE | K_PAT, 2, false, L_handler},
    {'f', "f", CMD_f, K_CHARS, K_LINES | K_STR, 2, false, f_cmd},
    {'O', "O", CMD_O, K_COLM, K_CHARS, 2, false, O_cmd},
    {'M', "M", CMD_M, 0, K_MACDEF, 256, false, macro_cmd},
    {'q', "q", CMD_q, 0, 0, 0, true, quit_pass},
    {'Q', "Q", CMD_Q, 0, 0, 0, true, quit_pass},
    // wq: written like w, then quit; only an option may follow.
    {KEY_wq, "wq", CMD_w | CMD_q, K_LINES, K_OPT | K_FILE | K_APPEND, 1, true, write_handler},
}};

// Words recognised before the table.
const std::array<Word_row, 2> Word_table = {{
    {"set", false, set_cmd},
    {"open", true, open_cmd},
}};

const Cmd_row *find_cmd_row(char key)
{
    for (const Cmd_row &row : Cmd_table)
        if (row.key == key)
            return &row;
    return nullptr;
}

int cmd_table_check()
{
    std::uint32_t seen = 0;
    for (const Cmd_row &row : Cmd_table) {
        bool single = std::popcount(row.bits) == 1;
        bool known = std::find(Prefix_kinds.begin(), Prefix_kinds.end(), row.prefix) != Prefix_kinds.end() &&
                     std::find(Suffix_kinds.begin(), Suffix_kinds.end(), row.suffix) != Suffix_kinds.end();
        if (!known || row.words < 0 || (row.bits & CMD_BANG) != 0 || find_cmd_row(row.key) != &row)
            return -1;
        if (row.word.size() == 1 ? row.word[0] != row.key : (row.key < KEY_err || row.key > KEY_wq))
            return -1;
        if (single && (seen & row.bits) != 0)
            return -1;
        if (!single && row.key != KEY_wq)
            return -1;  // only wq combines the bits of two commands
        seen |= single ? row.bits : 0;
    }
    const Cmd_row *wq = find_cmd_row(KEY_wq);
    const Cmd_row *w = find_cmd_row('w');
    if (wq == nullptr || w == nullptr || wq->bits != (CMD_w | CMD_q) || wq->prefix != w->prefix ||
        wq->suffix != w->suffix)
        return -1;
    return 0;
}

// Table handlers that hand the filled Cmd to the line commands and the writer.
#include "command/cmdlink.h"

#include <span>
#include <string>
#include <string_view>

#include "command/linecmd.h"
#include "command/params.h"
#include "command/pastebuf.h"
#include "files/writetext.h"
#include "screen/message.h"

// 0 for a result of 0 or more, else -1.
static int done(int rc) { return rc < 0 ? -1 : 0; }

// The line commands as typed test the typed line numbers against the text first
// (chk_lines with the number of slots they use); p is tested by the interpreter.

int d_cmd(Cmd_env &) { return chk_lines(2) < 0 ? -1 : done(del_lines(Cmd.value[0], Cmd.value[1], LC_TYPED)); }

int y_cmd(Cmd_env &)
{
    if (chk_lines(2) < 0)
        return -1;
    int append = 0;
    int no = yank_target(Cmd.string.data(), append);
    if (no < 0)
        return -1;
    return done(yank_lines(Cmd.value[0], Cmd.value[1], no, append, LC_TYPED));
}

int p_cmd(Cmd_env &)
{
    int no = Cmd.value[2];
    if (no == 0 && past_kind == PAST_BLOCK) {
        // Block data is put in by the block commands, which this build lacks.
        errmsg("illegal command ");
        return -1;
    }
    return done(paste_lines(Cmd.value[0], no, LC_TYPED));
}

int c_cmd(Cmd_env &) { return chk_lines(3) < 0 ? -1 : done(copy_lines(Cmd.value[0], Cmd.value[1], Cmd.value[2], LC_TYPED)); }

int m_cmd(Cmd_env &) { return chk_lines(3) < 0 ? -1 : done(move_lines(Cmd.value[0], Cmd.value[1], Cmd.value[2], LC_TYPED)); }

int o_cmd(Cmd_env &)
{
    if (chk_lines(3) < 0)
        return -1;
    // The edit loop reloads the cursor line afterwards, so no copy of it is wanted here.
    return done(replace_line(Cmd.value[0], Cmd.value[1], Cmd.value[2], LC_TYPED, std::span<char>{}));
}

int r_cmd(Cmd_env &)
{
    if (chk_lines(4) < 0)
        return -1;
    return done(read_lines(Cmd.value[0], Cmd.value[2], Cmd.value[3], Cmd.code.data(), Cmd.string.data(), LC_TYPED));
}

int w_cmd(Cmd_env &)
{
    std::string name;
    bool append = false;
    split_write_target(Cmd.string.data(), name, append);
    bool lines = Cmd.tag[0] != TAG_DEFAULT;  // the user named the lines
    bool bang = (Cmd.flags & CMD_BANG) != 0;
    return done(write_cmd(Cmd.value[0], Cmd.value[1], lines, name, append, bang, Cmd.code.data()));
}

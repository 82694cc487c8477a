// The command history: the entries in paste buffer 25, a position that browsing
// moves, and the browsing of a command line with the text abandoned by Escape.
#include "command/history.h"

#include <algorithm>

#include "command/pastebuf.h"
#include "screen/getstr.h"
#include "screen/message.h"

History Cmd_hist = {BUF_CMDHIST, 0, {}};

static const std::string &entry(int buf, int n);

int hist_mng(History &h, int op, std::string_view text)
{
    const int count = Buf_cnt.at(static_cast<std::size_t>(h.buf));
    switch (op) {
    case HIST_ADD:
        if (hist_add(h.buf, text) < 0)
            return -1;
        // A repeat leaves the position alone.
        if (Buf_cnt.at(static_cast<std::size_t>(h.buf)) > count)
            h.pos = count + 1;
        return 0;
    case HIST_NEWER:
        if (h.pos + 1 <= count) {
            h.result = entry(h.buf, ++h.pos);
        } else {
            h.pos = count + 1;
            h.result.clear();
        }
        return 0;
    case HIST_OLDER: {
        // Behind the newest entry (after a reset) the first look shows the newest.
        int to = text == "i" ? std::min(h.pos, count) : h.pos - 1;
        if (to >= 1) {
            h.pos = to;
            h.result = entry(h.buf, to);
        } else {
            h.pos = 0;
            h.result.clear();
        }
        return 0;
    }
    default:
        h.pos = count + 1;
        return 0;
    }
}

int hist_add(int buf, std::string_view text)
{
    const int count = Buf_cnt.at(static_cast<std::size_t>(buf));
    if (count > 0 && text == entry(buf, count))
        return 0;
    if (put_buff(buf, text) == nullptr) {
        errmsg("buffer overflowed ");
        return -1;
    }
    return 0;
}

void hist_reset()
{
    Cmd_hist = History{BUF_CMDHIST, 0, {}};
}

std::string cmd_hist_browse(Hist_input &in, bool up)
{
    const int count = Buf_cnt.at(BUF_CMDHIST);
    const bool first = !in.pressed;
    in.pressed = true;
    // The abandoned text counts as newer than every entry.
    const bool behind = Cmd_hist.pos > count;
    if (up && Esc_buff_flg && behind && !in.esc_shown) {
        in.esc_shown = true;
        in.recalled = false;
        return Esc_buff;
    }
    hist_mng(Cmd_hist, up ? HIST_OLDER : HIST_NEWER, up && first && !in.esc_shown ? "i" : "");
    in.esc_shown = false;
    if (!up && Esc_buff_flg && Cmd_hist.pos > count) {
        in.esc_shown = true;
        in.recalled = false;
        return Esc_buff;
    }
    in.recalled = !Cmd_hist.result.empty();
    in.entry = Cmd_hist.result;
    return Cmd_hist.result;
}

int cmd_hist_accept(const Hist_input &in, std::string_view line)
{
    if (line.find_first_not_of(" \t") == std::string_view::npos)
        return 0;
    if (in.recalled && line == in.entry)
        return 0;
    return hist_mng(Cmd_hist, HIST_ADD, line);
}

void cmd_hist_cancel()
{
    if (Esc_buff_flg)
        hist_mng(Cmd_hist, HIST_RESET, "");
}

// Entry n (from 1) of the history in paste buffer buf; empty when it cannot be read.
static const std::string &entry(int buf, int n)
{
    static std::string text;
    if (get_buff(buf, text, 2, n) != 0)
        text.clear();
    return text;
}

// The message line and the second message line: errors, information messages,
// the mode indicator, the saved texts shown again after redraws, and the
// shortening of long messages with their quoted names.
#include "screen/message.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "codes/sjis.h"
#include "files/edinf.h"
#include "host/charset.h"
#include "host/termdev.h"
#include "screen/console.h"
#include "screen/keydef.h"

int Is_open_window = 0;
int Error_out = 0;
int Error_out2 = 0;
std::uint32_t Do_cmd = 0;

static std::string Saved;       // the error or message last shown
static int Msg_col = 1;         // console column message last used
static std::string Saved2;      // the second line's text
static int Errmsg_on = 1;       // 0: errmsg shows nothing
static int Msg_over = 0;        // 1 while a text on the message line runs on into the second line's row

// Quoted parts of a message longer than this are shortened.
constexpr std::size_t QUOTE_MAX = 60;
// Bytes kept of a long quoted part closed by 0x0C (the quote included).
constexpr std::size_t QUOTE_HEAD = 56;
// Bytes kept of a long quoted part closed by 0x0B (before the closing byte).
constexpr std::size_t QUOTE_TAIL = 59;

static int put_line(std::string_view text);
static void save(std::string &to, std::string_view text);
static void show_reversed(std::string_view text);
static void show_plain(int column, int row, std::string_view text);
static void write_msg_line(int column, std::string_view text);
static void end_overflow();
static void mode_hook(int redisp);

// The console layer asks this module for the mode indicator after a full clear.
[[maybe_unused]] static const bool Hook_set = (Scr_mode_hook = mode_hook, true);

// ---- Messages ----

int errmsg(std::string_view text)
{
    if (!Errmsg_on)
        return 0;
    if (!Is_open_window) {
        put_line(text);
        return 1;
    }
    std::string s = cutstr(text, MSG_LIMIT);
    save(Saved, s);
    Error_out = 1;
    show_reversed(s);
    return 1;
}

int message(int column, std::string_view text)
{
    if (text.empty())
        return 0;
    if (column < 0)
        column = Msg_col;
    column = std::clamp(column, 1, COLS);
    Msg_col = column;
    if (!term_is_open()) {  // nothing on the screen yet: the stream is all there is
        put_line(text);
        return 1;
    }
    std::string s = cutstr(text, MSG_LIMIT - column);
    save(Saved, s);
    Error_out = 2;
    show_plain(column, Scr_size, s);
    return 1;
}

void show_status(std::string_view text)
{
    if (text.empty())
        return;
    std::string s = cutstr(text, MSG_LIMIT);
    Msg_col = 1;
    save(Saved, s);
    Error_out = 2;
    show_plain(1, Scr_size, s);
}

int message2(std::string_view text)
{
    if (text.empty()) {
        if (Error_out2 || Msg_over) {
            int x = pre_x, y = pre_y;  // the cursor stays where a prompt put it
            clear_row(Scr_size + 1);
            move_csr(x, y);
        }
        Error_out2 = Msg_over = 0;
        return 0;
    }
    if (!term_is_open()) {
        put_line(text);
        return 1;
    }
    std::string s = cutstr(text, MSG2_LIMIT);
    save(Saved2, s);
    Error_out2 = 1;
    Msg_over = 0;
    show_plain(1, Scr_size + 1, s);
    return 1;
}

void clr_errmsg()
{
    clr_cmdLine();
    Error_out = Msg_over = 0;
    Saved.clear();
}

void errmsg_redisp()
{
    if (Error_out == 1)
        show_reversed(Saved);
    else if (Error_out == 2)
        show_plain(Msg_col, Scr_size, Saved);
    if (Error_out2)
        show_plain(1, Scr_size + 1, Saved2);
}

void clr_msgbuf()
{
    Saved.clear();
}

int errmsg_size()
{
    return static_cast<int>(Saved.size());
}

void on_errmsg()
{
    Errmsg_on = 1;
}

void off_errmsg()
{
    Errmsg_on = 0;
}

// ---- Shortening ----

// Copies the quoted part that starts at text[i] (a double quote) into out and
// returns the index after it; i itself when the quote is not closed.
static std::size_t copy_quoted(std::string_view text, std::size_t i, std::string &out)
{
    std::size_t close = text.find('\f', i + 1);
    if (close == std::string_view::npos)
        close = text.find('\v', i + 1);
    if (close == std::string_view::npos)
        return i;
    std::string_view part = text.substr(i, close - i);  // the quote and the quoted text
    if (part.size() + 1 <= QUOTE_MAX) {
        out += part;
        out += '"';
        return close + 1;
    }
    // Cut on character starts, so that no character is cut in two.
    auto top = [&](std::size_t k) { return is_char_top(part, static_cast<int>(k)) == 1; };
    if (text[close] == '\f') {
        std::size_t n = QUOTE_HEAD;
        while (!top(n))
            --n;
        out += part.substr(0, n);
        out += "...\"";
    } else {
        std::size_t from = part.size() - QUOTE_TAIL;
        if (!top(from))
            ++from;
        out += "\"...";
        out += part.substr(from);
        out += '"';
    }
    return close + 1;
}

std::string cutstr(std::string_view text, int limit)
{
    std::string out;
    std::size_t mark = std::string::npos;  // where "..." goes if the text does not fit
    std::size_t lim = static_cast<std::size_t>(std::max(limit, 0));
    std::size_t i = 0;
    while (i < text.size() && out.size() < lim) {
        if (mark == std::string::npos && lim - out.size() < 4)
            mark = out.size();
        char c = text[i];
        if (c == '"') {
            std::size_t next = copy_quoted(text, i, out);
            if (next != i) {
                i = next;
                continue;
            }
        }
        if (is_dbl_char(text, i)) {
            out += text.substr(i, 2);
            i += 2;
        } else {
            out += c == '\f' || c == '\v' ? '"' : c;  // a stray closing byte is a quote too
            ++i;
        }
    }
    if (i < text.size()) {
        if (mark == std::string::npos || mark > lim) {
            // A quoted part ran past the limit: cut before the last three bytes of room.
            mark = std::min(out.size(), lim >= 3 ? lim - 3 : 0);
            while (mark > 0 && is_char_top(out, static_cast<int>(mark)) < 0)
                --mark;
        }
        out.resize(mark);
        out += "...";
    }
    return out;
}

// ---- Mode indicator ----

void display_insmode(int flag)
{
    if (flag == 1 && (Ins_mode & 0x7fff) == 1)
        Ins_mode = 0;
    switch (Ins_mode & 0x7fff) {
    case 1:
        show_reversed("insert");
        break;
    case 2:
        show_reversed("insert mode");
        break;
    default:
        display_resetmode();
    }
}

void display_delmode()
{
    show_reversed("Remove");
}

void display_selmode()
{
    show_reversed("Select tag name ");
}

bool selecting()
{
    return Do_cmd == REMOVE || Do_cmd == ADD_TAG;
}

void display_resetmode()
{
    clear_row(Scr_size);
}

void display_mode()
{
    if (Do_cmd == REMOVE)
        display_delmode();
    else if (Do_cmd == ADD_TAG)
        display_selmode();
    else
        display_insmode(0);
}

// ---- Formatting ----

std::string msgf(const char *format, ...)
{
    std::va_list ap;
    va_start(ap, format);
    std::va_list ap2;
    va_copy(ap2, ap);
    int n = std::vsnprintf(nullptr, 0, format, ap);
    va_end(ap);
    std::string out;
    if (n > 0) {
        std::vector<char> buf(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(buf.data(), buf.size(), format, ap2);
        out.assign(buf.data(), static_cast<std::size_t>(n));
    }
    va_end(ap2);
    return out;
}

std::string stream_msg(std::string_view text)
{
    return term_text(text);
}

void message_reset()
{
    Is_open_window = 0;
    Error_out = Error_out2 = 0;
    Do_cmd = 0;
    Saved.clear();
    Saved2.clear();
    Msg_col = 1;
    Errmsg_on = 1;
    Msg_over = 0;
    Scr_mode_hook = mode_hook;
}

// ---- Helpers ----

// Writes the text and a line feed to the standard error stream; -1 when the write fails.
static int put_line(std::string_view text)
{
    std::string line = stream_msg(text);
    line += '\n';
    if (std::fwrite(line.data(), 1, line.size(), stderr) != line.size() || std::fflush(stderr) != 0)
        return -1;
    return 0;
}

// Keeps a copy of a shown text, within the saved size.
static void save(std::string &to, std::string_view text)
{
    to.assign(text.substr(0, MSG_SAVE_MAX));
}

// A text in reverse video at column 1 of the cleared message line: an error or a
// mode indicator.
static void show_reversed(std::string_view text)
{
    end_overflow();
    clear_row(Scr_size);
    reverse();
    write_msg_line(1, text);
    reverse_reset();
}

// A text in normal video from a console column of a row, the rest of the row cleared.
static void show_plain(int column, int row, std::string_view text)
{
    if (row == Scr_size)
        end_overflow();
    move_csr(column - DATA_POS, row);
    reverse_reset();
    line_clr();
    if (row == Scr_size)
        write_msg_line(column, text);
    else
        write_str(text);
}

// Writes a text on the message line from a console column. A text longer than
// the row goes on at the start of the row below, as on the console (a double-byte
// character that would be cut by the row's end starts that row, after a blank),
// the rest of that row cleared; it is taken away with the message.
static void write_msg_line(int column, std::string_view text)
{
    std::size_t fit = static_cast<std::size_t>(std::max(0, COLS - column + 1));
    if (text.size() <= fit) {
        write_str(text);
        return;
    }
    if (fit > 0 && is_Kanji(text, static_cast<int>(fit) - 1) == 1) {
        write_str(text.substr(0, fit - 1));
        write_str(" ");
        write_str(text.substr(fit - 1));
    } else {
        write_str(text);
    }
    line_clr();
    Msg_over = 1;
}

// Takes away the part of an earlier message that ran on below the message line;
// a text of the second message line shows again.
static void end_overflow()
{
    if (!Msg_over)
        return;
    Msg_over = 0;
    clear_row(Scr_size + 1);
    if (Error_out2)
        show_plain(1, Scr_size + 1, Saved2);
}

// The indicator after a full clear: from scrolling (redisp 0) the state's
// indicator; from a repaint (redisp 1) the insert indicator unless an error is
// showing, which is shown again instead.
static void mode_hook(int redisp)
{
    if (selecting() || !redisp) {
        if (selecting() || (Ins_mode & 0x7fff))
            display_mode();
        return;
    }
    if ((Ins_mode & 0x7fff) && Error_out != 1)
        display_insmode(0);
    else
        errmsg_redisp();
}

// Line input on the message line. The text is held in edit form while it is
// typed: a TAB is the byte 9 followed by bytes 7 up to the next stop, counted from
// the start of the input; double-byte characters are never split.
#include "screen/getstr.h"

#include <algorithm>

#include "codes/sjis.h"
#include "files/edinf.h"
#include "screen/console.h"
#include "screen/keydef.h"

std::string Esc_buff;
int Esc_buff_flg = 0;

void getstr_reset()
{
    Esc_buff.clear();
    Esc_buff_flg = 0;
}

namespace {

constexpr char TAB_BYTE = 9;
constexpr char FILL_BYTE = 7;

// The state of one getstr call.
struct Input {
    std::string text;  // edit form
    int cur = 0;       // cursor: index of a character start, or the end
    int off = 0;       // index of the first byte shown
    int column = 1;    // console column of view position 0
    int width = 1;     // columns of the view
    int size = 256;    // buffer size; the text stays within size - 2 bytes
    bool ins = true;   // insert (true) or overwrite
};

}  // namespace

static int expand_start(std::span<char> buf, int size, std::string &out);
static std::string reexpand(std::string_view text);
static std::string reduce(std::string_view text);
static int prev_char(std::string_view text, int i);
static bool on_second_byte(std::string_view text, int i);
static void place_cursor(const Input &in);
static void redraw_tail(const Input &in);
static void keep_visible(Input &in);
static int set_text(Input &in, std::string text, int from);
static void key_backspace(Input &in);
static void key_remove(Input &in);
static void key_type(Input &in, int key);
static std::string char_bytes(const Input &in, int key);
static bool typeable(int key);
static void finish(std::span<char> buf, const Input &in, std::string_view text);

int getstr(std::span<char> buf, int column, int size, int mode, int endkey)
{
    Input in;
    if (size > INPUT_SIZE_MAX || size < 3 || static_cast<std::size_t>(size) > buf.size() ||
        expand_start(buf, size, in.text) != 0)
        return -1;
    in.column = column;
    in.width = std::max(1, Colm_size - column + DATA_POS);
    in.size = size;
    finish(buf, in, in.text);
    place_cursor(in);
    for (;;) {
        int key = getchr(1);
        if (key == KEY_LF || key == CR) {
            if (Esc_buff_flg == 1) {
                Esc_buff.clear();
                Esc_buff_flg = 0;
            }
            finish(buf, in, reduce(in.text));
            return 0;
        }
        if ((key == FIND_BAK && endkey == FIND_FWD) || (key == FIND_FWD && endkey == FIND_BAK)) {
            finish(buf, in, in.text);
            return key;
        }
        if (key == KEY_ESC || (endkey > 0 && key == endkey)) {
            if (key == KEY_ESC && in.cur != 0) {
                Esc_buff = reduce(std::string_view(in.text).substr(0, static_cast<std::size_t>(in.cur)));
                Esc_buff_flg = 1;
            }
            finish(buf, in, {});
            return INPUT_CANCELLED;
        }
        if (mode == 2 && (key == PREV_PAGE || key == NEXT_PAGE || key == CSR_UP || key == CSR_DOWN)) {
            finish(buf, in, in.text);
            return key;
        }
        int len = static_cast<int>(in.text.size());
        switch (key) {
        case CSR_TOP_C:
            in.cur = in.off = 0;
            r_shift_disp(in.text, in.column, in.width, 0);
            break;
        case CSR_BTM_C:
            in.cur = len;
            keep_visible(in);
            break;
        case DEL_BOTOM:
            in.text.resize(static_cast<std::size_t>(in.cur));
            place_cursor(in);
            clrline(1);
            break;
        case BS:
            key_backspace(in);
            break;
        case INSERT:
            in.ins = !in.ins;
            break;
        case REMOVE:
            key_remove(in);
            break;
        case CSR_LEFT:
            if (in.cur == 0)
                bell();
            else {
                in.cur = prev_char(in.text, in.cur);
                keep_visible(in);
            }
            break;
        case CSR_RIGHT:
            if (in.cur >= len)
                bell();
            else {
                in.cur += input_char_len(in.text, in.cur);
                keep_visible(in);
            }
            break;
        default:
            if (typeable(key))
                key_type(in, key);
            break;
        }
        place_cursor(in);
    }
}

int input_char_len(std::string_view text, int i)
{
    if (i < 0 || i >= static_cast<int>(text.size()))
        return 1;
    if (is_dbl_char(text, static_cast<std::size_t>(i)))
        return 2;
    int n = 1;
    if (text[static_cast<std::size_t>(i)] == TAB_BYTE)
        while (i + n < static_cast<int>(text.size()) && text[static_cast<std::size_t>(i + n)] == FILL_BYTE)
            ++n;
    return n;
}

void l_shift_disp(std::string_view text, int column, int width, int offset)
{
    if (on_second_byte(text, offset)) {
        display(column - DATA_POS, Scr_size, " ");
        disp_input_tail(text.substr(static_cast<std::size_t>(offset)), column, width, 1);
    } else {
        r_shift_disp(text, column, width, offset);
    }
}

void r_shift_disp(std::string_view text, int column, int width, int offset)
{
    std::size_t o = std::min(text.size(), static_cast<std::size_t>(std::max(0, offset)));
    disp_input_tail(text.substr(o), column, width, 0);
}

void disp_input_tail(std::string_view view, int column, int width, int position)
{
    std::string out;
    int i = std::max(0, position);
    while (i < width && i < static_cast<int>(view.size())) {
        char c = view[static_cast<std::size_t>(i)];
        if (is_dbl_char(view, static_cast<std::size_t>(i))) {
            if (i + 2 > width)
                break;  // a character that does not fit whole stays off the view
            out += c;
            out += view[static_cast<std::size_t>(i + 1)];
            i += 2;
            continue;
        }
        out += (c == TAB_BYTE || c == FILL_BYTE) ? ' ' : c;
        ++i;
    }
    display(column - DATA_POS + std::max(0, position), Scr_size, out);
    clrline(1);
}

// ---- Helpers ----

// The start text of buf in edit form; -1 when it is longer than size.
static int expand_start(std::span<char> buf, int size, std::string &out)
{
    std::size_t n = 0;
    while (n < buf.size() && buf[n] != '\0')
        ++n;
    out = reexpand(std::string_view(buf.data(), n));
    return static_cast<int>(out.size()) > size ? -1 : 0;
}

// The text with every TAB's fill bytes made anew for its position from the start.
static std::string reexpand(std::string_view text)
{
    std::string out;
    int tab = std::clamp(Tab_len, 1, 16);
    for (std::size_t i = 0; i < text.size();) {
        if (is_dbl_char(text, i)) {
            out.append(text.substr(i, 2));
            i += 2;
        } else if (text[i] == TAB_BYTE) {
            int k = tab - static_cast<int>(out.size()) % tab - 1;
            out += TAB_BYTE;
            out.append(static_cast<std::size_t>(k), FILL_BYTE);
            for (++i; i < text.size() && text[i] == FILL_BYTE; ++i) {
            }
        } else {
            out += text[i++];
        }
    }
    return out;
}

// The edit-form text with the fill bytes after each TAB removed.
static std::string reduce(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        int n = input_char_len(text, static_cast<int>(i));
        if (text[i] == TAB_BYTE && !is_dbl_char(text, i))
            out += TAB_BYTE;
        else
            out.append(text.substr(i, static_cast<std::size_t>(n)));
        i += static_cast<std::size_t>(n);
    }
    return out;
}

// Start of the character before index i (i > 0).
static int prev_char(std::string_view text, int i)
{
    int p = 0;
    while (p + input_char_len(text, p) < i)
        p += input_char_len(text, p);
    return p;
}

// Whether index i lies inside a character rather than at its start.
static bool on_second_byte(std::string_view text, int i)
{
    int p = 0;
    while (p < i && p < static_cast<int>(text.size()))
        p += input_char_len(text, p);
    return p > i;
}

// The console cursor to the input cursor.
static void place_cursor(const Input &in)
{
    move_csr(in.column - DATA_POS + in.cur - in.off, Scr_size);
}

// Redraws the view from the cursor to its end.
static void redraw_tail(const Input &in)
{
    disp_input_tail(std::string_view(in.text).substr(static_cast<std::size_t>(in.off)), in.column, in.width,
                    in.cur - in.off);
}

// Shifts the view so that the character under the cursor (a blank cell at the
// end) is shown whole, and redraws it when it moved.
static void keep_visible(Input &in)
{
    int need = in.cur < static_cast<int>(in.text.size()) ? input_char_len(in.text, in.cur) : 1;
    if (in.cur < in.off) {
        in.off = in.cur;
        r_shift_disp(in.text, in.column, in.width, in.off);
    } else if (in.cur + need > in.off + in.width) {
        in.off = in.cur + need - in.width;
        l_shift_disp(in.text, in.column, in.width, in.off);
    }
}

// Takes a changed text (TABs made anew) and redraws it from index `from`; -1 and
// the bell, nothing changed, when it would pass the size limit.
static int set_text(Input &in, std::string text, int from)
{
    text = reexpand(text);
    if (static_cast<int>(text.size()) > in.size - 2) {
        bell();
        return -1;
    }
    in.text = std::move(text);
    Input at = in;
    at.cur = std::max(from, in.off);
    redraw_tail(at);
    return 0;
}

// BS: the character before the cursor is deleted (insert) or blanked (overwrite;
// at the end of the text it goes).
static void key_backspace(Input &in)
{
    if (in.cur == 0)
        return;
    int p = prev_char(in.text, in.cur);
    int n = in.cur - p;
    bool at_end = in.cur >= static_cast<int>(in.text.size());
    std::string t = in.text;
    if (in.ins || at_end)
        t.erase(static_cast<std::size_t>(p), static_cast<std::size_t>(n));
    else
        t.replace(static_cast<std::size_t>(p), static_cast<std::size_t>(n), static_cast<std::size_t>(n), ' ');
    in.text = reexpand(t);  // never longer than before
    in.cur = p;
    if (in.cur < in.off) {
        in.off = in.cur;
        r_shift_disp(in.text, in.column, in.width, in.off);
    } else {
        redraw_tail(in);
    }
}

// REMOVE: deletes the character under the cursor.
static void key_remove(Input &in)
{
    if (in.cur >= static_cast<int>(in.text.size())) {
        bell();
        return;
    }
    std::string t = in.text;
    t.erase(static_cast<std::size_t>(in.cur), static_cast<std::size_t>(input_char_len(in.text, in.cur)));
    set_text(in, std::move(t), in.cur);
}

// Types a character (TAB included) at the cursor.
static void key_type(Input &in, int key)
{
    std::string bytes = char_bytes(in, key);
    int w = static_cast<int>(bytes.size());
    int len = static_cast<int>(in.text.size());
    bool at_end = in.cur >= len;
    if ((in.ins && len + w > in.size - 2) || in.cur + w > in.size - 2) {
        bell();
        return;
    }
    std::string t = in.text;
    auto cur = static_cast<std::size_t>(in.cur);
    if (in.ins && !at_end) {
        t.insert(cur, bytes);
    } else if (bytes[0] == TAB_BYTE && !at_end) {
        if (in.cur + w > len) {  // overwrite: a TAB only moves to the next stop
            bell();
            return;
        }
        in.cur += w;
        keep_visible(in);
        return;
    } else {
        // Overwrite: every character the new one touches goes; the uncovered half
        // of a double-byte character stays as a blank, a TAB's other fill goes.
        int end = in.cur + w, p = in.cur, last = in.cur;
        while (p < end && p < len) {
            last = p;
            p += input_char_len(in.text, p);
        }
        std::string rest = p > end && is_dbl_char(in.text, static_cast<std::size_t>(last)) ? " " : "";
        t = in.text.substr(0, cur) + bytes + rest + in.text.substr(static_cast<std::size_t>(std::min(p, len)));
    }
    if (set_text(in, std::move(t), in.cur) != 0)
        return;
    in.cur = std::min(in.cur + w, static_cast<int>(in.text.size()));
    keep_visible(in);
}

// The edit-form bytes a typed key stands for at the cursor.
static std::string char_bytes(const Input &in, int key)
{
    if (key == KEY_TAB || key == TAB) {
        int tab = std::clamp(Tab_len, 1, 16);
        int w = tab - in.cur % tab;
        std::string s(static_cast<std::size_t>(w), FILL_BYTE);
        s[0] = TAB_BYTE;
        return s;
    }
    if (key > 0xFF)
        return {static_cast<char>(key >> 8), static_cast<char>(key & 0xFF)};
    return std::string(1, static_cast<char>(key));
}

// Whether a key code is a character that can be typed into the input.
static bool typeable(int key)
{
    if (key == KEY_TAB || key == TAB)
        return true;
    if (key >= 0x20 && key <= 0x7E)
        return true;
    if (key >= 0 && key <= 0xFF)
        return is_kana_byte(static_cast<unsigned char>(key));
    if (key > 0xFFFF)
        return false;
    return is_lead_byte(static_cast<unsigned char>(key >> 8)) && is_trail_byte(static_cast<unsigned char>(key & 0xFF));
}

// Stores text into buf (cleared to size first); the text ends at size - 1 at most.
static void finish(std::span<char> buf, const Input &in, std::string_view text)
{
    auto n = static_cast<std::size_t>(in.size);
    std::fill(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(n), '\0');
    std::copy_n(text.begin(), std::min(text.size(), n - 1), buf.begin());
}

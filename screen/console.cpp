// The console layer: screen operations that keep the screen image, scrolling by
// repainting from the image, and the key reader with its decoder.
#include "screen/console.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "codes/sjis.h"
#include "files/edinf.h"
#include "files/fatal.h"
#include "host/term.h"
#include "screen/keydef.h"

int Scr_size = LINES - 1;
int Scrol_top = 1;
int Scrol_botom = LINES;
int pre_x = 0;
int pre_y = 0;
int Ins_mode = 0;
int Bell = 1;
void (*Scr_mode_hook)(int redisp) = nullptr;
Scr_image scr_image;

static int Reverse_on = 0;     // 1 while reverse video is on
static int Pending_vk = -1;    // virtual-key code to deliver after a 0, or -1
static int Pending_trail = -1; // trail byte of a typed Shift-JIS pair, or -1

static void set_cursor(int col, int row);
static bool recording();
static void record_write(std::string_view s);
static void blank_image_row(int row);
static void shift_image(int n);
static void repaint_row(int row, int from, bool clear);
static void full_clear();
static int match_keys(int b, int &carry);
static int next_byte();

// ---- Output ----

void move_csr(int x, int y)
{
    pre_x = x;
    pre_y = y;
    set_cursor(DATA_POS + x, y + 1);
}

void move_csr_right(int n)
{
    move_csr(pre_x + n, pre_y);
}

void move_csr_left(int n)
{
    move_csr(pre_x - n, pre_y);
}

void reset_csrpos()
{
    pre_x = pre_y = 0;
    scr_image.x = scr_image.y = 1;
}

void write_str(std::string_view s)
{
    if (!s.empty() && s.back() == '\r') {
        s.remove_suffix(1);
        if (!s.empty() && s.back() == '\n')
            s.remove_suffix(1);
    }
    term_put(s);
    if (recording())
        record_write(s);
    scr_image.x += static_cast<int>(s.size());
    pre_x += static_cast<int>(s.size());
}

void display(int x, int y, std::string_view s)
{
    move_csr(x, y);
    write_str(s);
}

void display_no(int y, int n)
{
    if (DATA_POS == 1)
        return;
    int was = Reverse_on;
    reverse_reset();
    char buf[16];
    if (n >= 0)
        std::snprintf(buf, sizeof buf, "%6d:", n);
    else
        std::snprintf(buf, sizeof buf, "      :");
    display(1 - DATA_POS, y, buf);
    if (was)
        reverse();
}

void clrline(int flag)
{
    term_clear_eol();
    if (flag == 1 && recording()) {
        auto &row = scr_image.chr[scr_image.y - 1];
        auto &cls = scr_image.cls[scr_image.y - 1];
        for (int c = scr_image.x; c <= IMG_COLS; ++c)
            row[c - 1] = cls[c - 1] = 0;
    }
}

void line_clr()
{
    clrline(1);
}

void cls()
{
    term_clear_screen();
    reverse_reset();
    if (scr_image.rec)
        for (int r = 1; r <= IMG_ROWS; ++r)
            blank_image_row(r);
    set_cursor(1, 1);
}

void reverse()
{
    if (Reverse_on)
        return;
    Reverse_on = 1;
    term_reverse(1);
}

void reverse_reset()
{
    if (!Reverse_on)
        return;
    Reverse_on = 0;
    term_reverse(0);
}

int bell()
{
    if (!Bell)
        return 0;
    term_bell();
    return 1;
}

void clear_row(int y)
{
    move_csr(1 - DATA_POS, y);
    line_clr();
}

void clr_cmdLine()
{
    clear_row(Scr_size);
    clear_row(Scr_size + 1);
}

void set_screen_layout()
{
    term_set_layout(Scr_size, std::max(COLS, DATA_POS + Colm_size + 1));
}

void scrol_area()
{
    scrol_area_var(1, Scr_size);
}

void scrol_all()
{
    scrol_area_var(1, LINES);
}

void scrol_area_var(int top, int bottom)
{
    Scrol_top = top;
    Scrol_botom = bottom;
}

void scrol_up(int n)
{
    if (n <= 0 || Scrol_botom < Scrol_top)
        return;
    n = std::min(n, Scrol_botom - Scrol_top + 1);
    scr_image.rec = 0;
    bool full = Scrol_top == 1 && Scrol_botom == Scr_size;
    if (full)
        full_clear();
    for (int r = Scrol_top; r <= Scrol_botom - n; ++r)
        repaint_row(r, r + n, !full);
    if (n >= 2 && !full)
        for (int r = Scrol_botom - n + 1; r <= Scrol_botom - 1; ++r) {
            term_move(r, 1);
            term_clear_eol();
        }
    term_scrolled(Scrol_top, Scrol_botom, n);
    scr_image.rec = 1;
    reverse_reset();  // the repaint ends in normal video
    shift_image(n);
    set_cursor(scr_image.x, scr_image.y);
}

void scrol_dwn(int n)
{
    if (n <= 0 || Scrol_botom < Scrol_top)
        return;
    n = std::min(n, Scrol_botom - Scrol_top + 1);
    scr_image.rec = 0;
    bool full = Scrol_top == 1 && Scrol_botom == Scr_size;
    if (full) {
        full_clear();
    } else {
        for (int r = Scrol_top; r < Scrol_top + n && r <= Scrol_botom; ++r) {
            term_move(r, 1);
            term_clear_eol();
        }
    }
    for (int r = Scrol_top; r <= Scrol_botom - n; ++r)
        repaint_row(r + n, r, !full);
    term_scrolled(Scrol_top, Scrol_botom, -n);
    scr_image.rec = 1;
    reverse_reset();  // the repaint ends in normal video
    shift_image(-n);
    set_cursor(scr_image.x, scr_image.y);
}

void redisp_scr(int mode_line)
{
    scr_image.rec = 0;
    bool full = Scrol_top == 1 && Scrol_botom == Scr_size;
    if (full) {
        term_clear_screen();
        term_invalidate();  // a redraw is asked for: send every cell again
        reverse_reset();
        if (mode_line && Scr_mode_hook)
            Scr_mode_hook(1);
    }
    for (int r = Scrol_top; r <= Scrol_botom; ++r)
        repaint_row(r, r, !full);
    scr_image.rec = 1;
    reverse_reset();  // the repaint ends in normal video
    set_cursor(scr_image.x, scr_image.y);
}

int read_scrdata(int plane, int x, int y)
{
    if (x < 0 || y < 0)
        return -1;
    int col = DATA_POS + x, row = y + 1;
    if (col > IMG_COLS || row > IMG_ROWS)
        return -1;
    const Scr_image::Plane &p = plane == 0 ? scr_image.chr : scr_image.cls;
    return p[row - 1][col - 1];
}

// ---- Input ----

int readConsole(int &vk, int &ch)
{
    if (Pending_trail >= 0) {  // the second byte of a typed double-byte character
        vk = 0;
        ch = Pending_trail;
        Pending_trail = -1;
        return 1;
    }
    for (;;) {
        TermKey k;
        if (term_read_key(k) != 0)
            return 0;
        vk = ch = 0;
        switch (k.kind) {
        case KEY_BYTE:
            ch = static_cast<int>(k.value);
            return 1;
        case KEY_PAIR:
            ch = static_cast<int>(k.value >> 8);
            Pending_trail = static_cast<int>(k.value & 0xFF);
            return 1;
        case KEY_VK:
            vk = static_cast<int>(k.value);
            return 1;
        default:
            bell();  // a typed character that Shift-JIS cannot hold
        }
    }
}

int get_raw_key()
{
    if (Pending_vk >= 0) {
        int vk = Pending_vk;
        Pending_vk = -1;
        return vk;
    }
    int vk, ch;
    if (!readConsole(vk, ch))
        lost_terminal();  // the terminal is gone, or a hangup or termination came
    if (ch != 0)
        return ch;
    Pending_vk = vk;
    return 0;
}

int getchr(int raw)
{
    return decode_key(raw);
}

int decode_key(int raw)
{
    int b = -1;  // a byte to classify again, or -1 for a fresh one
    for (;;) {
        if (b < 0)
            b = next_byte();
        if (is_kana_byte(b) || (b >= 0x20 && b <= 0x7E) || b == KEY_ESC)
            return b;
        if (is_lead_byte(b)) {
            int t = get_raw_key();
            if (t == 0) {
                Pending_vk = -1;
                b = -1;
                continue;
            }
            return b << 8 | t;
        }
        if (b == KEY_TAB || b == KEY_LF) {
            if (raw || Ins_mode)
                return b;
            return b == KEY_TAB ? TAB : CR;
        }
        int carry = -1;
        int code = match_keys(b, carry);
        if (code >= 0)
            return code;
        b = carry;
    }
}

std::string term_keys(const char *keyname)
{
    const Key_name *k = find_keyname(keyname);
    if (k == nullptr)
        return {};
    if (k->len == 1) {
        switch (k->key[0]) {
        case KEY_LF:
            return std::string(1, KEY_CR);  // Enter
        case KEY_BS:
            return std::string(1, KEY_DEL);  // the Backspace key of most terminals
        default:
            return std::string(1, static_cast<char>(k->key[0]));
        }
    }
    if (k->key[1] == VK_CTRL_SPACE)
        return std::string(1, '\0');
    return term_key_seq(k->key[1]);
}

void console_reset()
{
    Scr_size = LINES - 1;
    Scrol_top = 1;
    Scrol_botom = LINES;
    Ins_mode = 0;
    Bell = 1;
    Pending_vk = Pending_trail = -1;
    Reverse_on = 0;
    pre_x = pre_y = 0;
    scr_image = Scr_image{};
}

// ---- Helpers ----

// Console cursor and image cursor to a console column and row.
static void set_cursor(int col, int row)
{
    term_move(row, col);
    scr_image.x = col;
    scr_image.y = row;
}

// Whether a write or clear at the image cursor goes into the image.
static bool recording()
{
    return scr_image.rec && scr_image.x >= 1 && scr_image.x <= COLS && scr_image.y >= 1 &&
           scr_image.y <= IMG_ROWS;
}

// Copies written bytes into the image from the image cursor up to column 82.
static void record_write(std::string_view s)
{
    auto &chr = scr_image.chr[scr_image.y - 1];
    auto &cls = scr_image.cls[scr_image.y - 1];
    auto &atr = scr_image.atr[scr_image.y - 1];
    auto put = [&](int c, unsigned char b, unsigned char cl) {
        if (c >= IMG_COLS)
            return;
        chr[c] = b;
        cls[c] = cl;
        atr[c] = static_cast<unsigned char>(Reverse_on);
    };
    std::size_t i = 0;
    for (int c = scr_image.x - 1; i < s.size() && c < IMG_COLS;) {
        auto b = static_cast<unsigned char>(s[i]);
        if (is_lead_byte(b) && i + 1 < s.size() && is_trail_byte(static_cast<unsigned char>(s[i + 1]))) {
            put(c, b, 2);
            put(c + 1, static_cast<unsigned char>(s[i + 1]), 3);
            i += 2;
            c += 2;
            continue;
        }
        put(c, b, is_kana_byte(b) ? 1 : 0);
        ++i;
        ++c;
    }
}

// An image row as the screen clear leaves it: blanks to DATA_POS, then NUL.
static void blank_image_row(int row)
{
    for (int c = 1; c <= IMG_COLS + 1; ++c) {
        scr_image.chr[row - 1][c - 1] = c <= DATA_POS ? ' ' : 0;
        scr_image.cls[row - 1][c - 1] = 0;
        scr_image.atr[row - 1][c - 1] = 0;
    }
}

// Moves the image rows of the scroll region up by n rows (down for negative n);
// rows left empty are blank as after a screen clear.
static void shift_image(int n)
{
    int top = std::max(Scrol_top, 1), bottom = std::min(Scrol_botom, IMG_ROWS);
    auto copy_or_blank = [&](int r) {
        int from = r + n;
        if (from < top || from > bottom) {
            blank_image_row(r);
            return;
        }
        scr_image.chr[r - 1] = scr_image.chr[from - 1];
        scr_image.cls[r - 1] = scr_image.cls[from - 1];
        scr_image.atr[r - 1] = scr_image.atr[from - 1];
    };
    if (n > 0)
        for (int r = top; r <= bottom; ++r)
            copy_or_blank(r);
    else
        for (int r = bottom; r >= top; --r)
            copy_or_blank(r);
}

// Paints image row from at console row, optionally clearing the row first; runs
// of equal attribute in their own video, ending in normal video.
static void repaint_row(int row, int from, bool clear)
{
    term_move(row, 1);
    if (clear)
        term_clear_eol();
    if (from < 1 || from > IMG_ROWS)
        return;
    const auto &chr = scr_image.chr[from - 1];
    const auto &atr = scr_image.atr[from - 1];
    int c = 0;
    while (c < IMG_COLS && chr[c] != 0) {
        int s = c;
        while (c < IMG_COLS && chr[c] != 0 && atr[c] == atr[s])
            ++c;
        term_reverse(atr[s]);
        term_put(std::string_view(reinterpret_cast<const char *>(&chr[s]), static_cast<std::size_t>(c - s)));
    }
    term_reverse(0);
    Reverse_on = 0;
}

// The clear before a repaint of the whole text area, with the mode indicator.
static void full_clear()
{
    term_clear_screen();
    reverse_reset();
    if (Scr_mode_hook)
        Scr_mode_hook(0);
}

// Matches a byte and the bytes after it against the key sequences of Intbl.
// Returns the function code; otherwise -1 with carry set to a byte to classify
// again, or -1 when the key is dropped.
static int match_keys(int b, int &carry)
{
    carry = -1;
    std::array<bool, INTBL_SIZE> cand{};
    bool any = false;
    for (int i = 0; i < INTBL_SIZE; ++i) {
        const Key_func &f = Intbl[i];
        if (f.keylen == 1 && f.key[0] == b)
            return static_cast<int>(f.code);
        cand[i] = f.keylen > 1 && f.keylen <= KEY_SEQ_MAX && f.key[0] == b;
        any = any || cand[i];
    }
    bool marker = b == KEY_MARK;
    if (!any) {
        if (marker)
            Pending_vk = -1;  // the key's code goes with it
        return -1;
    }
    for (int pos = 1; pos < KEY_SEQ_MAX; ++pos) {
        bool ext = marker;
        int next = ext ? get_raw_key() : next_byte();
        any = false;
        for (int i = 0; i < INTBL_SIZE; ++i) {
            if (!cand[i])
                continue;
            const Key_func &f = Intbl[i];
            cand[i] = f.key[pos] == next;
            if (cand[i] && f.keylen == static_cast<std::uint32_t>(pos + 1))
                return static_cast<int>(f.code);
            any = any || cand[i];
        }
        if (ext)
            return -1;  // an extended key no entry names
        if (!any) {
            carry = next;
            return -1;
        }
        marker = next == KEY_MARK;
    }
    return -1;
}

// The next raw byte as keys are matched: CR reads as LF, NUL as the marker of an
// extended key.
static int next_byte()
{
    int b = get_raw_key();
    return b == KEY_CR ? KEY_LF : b == 0 ? KEY_MARK : b;
}

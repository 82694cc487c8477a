// Area and tag selection: the ends of the selection, the reverse-video display of
// the area, and cutting, copying and replacing it.
#include "screen/area.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "codes/sjis.h"
#include "command/linecmd.h"
#include "command/pastebuf.h"
#include "files/config.h"
#include "files/edinf.h"
#include "lists/tags.h"
#include "screen/console.h"
#include "screen/cursor.h"
#include "screen/editkeys.h"
#include "screen/editline.h"
#include "screen/editloop.h"
#include "screen/keydef.h"
#include "screen/message.h"
#include "screen/render.h"
#include "store/linestore.h"
#include "store/lines.h"

std::array<std::int32_t, 3> Del_elm{-1, -1, -1};
std::array<int, 3> Del_line{};
std::array<int, 3> Del_pos{};

namespace {

// The selected text in text order, read from the store.
struct Area_text {
    int line1 = 0, line2 = 0;          // first and last line
    int start = 0;                     // display position of the first byte in line1
    int end = -1;                      // display position of the last byte in line2 (-1: none)
    bool eol = false;                  // the area runs to the end of line2's data
    std::int32_t id1 = -1;             // id of line1
    std::vector<std::string> lines;    // display forms of line1 .. line2
};

std::uint32_t Saved_do = 0;  // Do_cmd before the selection started

}  // namespace

static void area_show();
static void show_lines(int lo, int hi, bool rev);
static void selection_range(int &l1, int &p1, int &l2, int &p2);
static int area_read(int l1, int p1, int l2, int p2, Area_text &t);
static int area_store(const Area_text &t, int copy);
static std::string joined_line(const Area_text &t);
static int area_remove(const Area_text &t, bool keep_insert);
static int area_do();
static void area_end();
static void show_from(int line, std::int32_t id);
static void place_at(int line, int pos);
static int line_of_row(int row);
static std::string line_text(std::int32_t id);
static int tag_selected(int l1, int p1, int l2, int p2, std::string_view text);

// ---- Starting and following ----

int area_begin(int key)
{
    if (load_edit_line() < 0) {
        bell();
        return -1;
    }
    const int q = csr_position();
    const int len = static_cast<int>(edit_text().size());
    if (q >= len && !(q == 0 && len == 0)) {
        bell();
        return -1;
    }
    put_edit_line();
    Saved_do = Do_cmd;
    Do_cmd = static_cast<std::uint32_t>(key);
    for (int k = 0; k < 3; ++k) {
        Del_elm[static_cast<std::size_t>(k)] = Edit_id;
        Del_line[static_cast<std::size_t>(k)] = csr_line_no();
        Del_pos[static_cast<std::size_t>(k)] = q;
    }
    if ((Ins_mode & 0x7fff) == 1)
        Ins_mode = 0;  // a temporary insert ends with the selection's start
    display_mode();
    area_show();
    return 0;
}

void area_follow()
{
    if (!selecting())
        return;
    load_edit_line();
    Del_elm[1] = Del_elm[2];
    Del_line[1] = Del_line[2];
    Del_pos[1] = Del_pos[2];
    Del_elm[2] = Edit_id;
    Del_line[2] = csr_line_no();
    Del_pos[2] = csr_position();
    area_show();
}

int area_key(int key)
{
    const bool tag = Do_cmd == static_cast<std::uint32_t>(ADD_TAG);
    if (key == KEY_ESC || (key == REMOVE && !tag)) {
        area_end();
        return 0;
    }
    if (key == ADD_TAG && tag) {  // a new selection from the cursor
        area_end();
        return area_begin(ADD_TAG);
    }
    if (tag) {
        int l1, p1, l2, p2;
        selection_range(l1, p1, l2, p2);
        const std::string text = line_text(Del_elm[0]);
        area_end();
        return tag_selected(l1, p1, l2, p2, text);
    }
    if (key == DO)
        return area_do();
    int l1, p1, l2, p2;
    selection_range(l1, p1, l2, p2);
    drop_edit_line();
    if (key == COPY) {
        int rc = area_edit(AREA_COPY, l1, p1, l2, p2, 1);
        area_end();
        return rc;
    }
    Do_cmd = Saved_do;  // the removal redraws its lines without the reverse video
    int rc = area_edit(AREA_REMOVE, l1, p1, l2, p2, 0);
    if (rc < 0) {
        Do_cmd = static_cast<std::uint32_t>(REMOVE);
        return rc;
    }
    display_mode();
    return 0;
}

int area_edit(int op, int line1, int pos1, int line2, int pos2, int copy)
{
    Area_text t;
    if (area_read(line1, pos1, line2, pos2, t) < 0)
        return -1;
    // The first line becomes the joined line before the others go: sure of its
    // room before the common buffer or the text changes.
    if (op != AREA_COPY && line_reserve(t.id1, joined_line(t), 0) < 0)
        return -1;
    if (op != AREA_RETRIEVE && area_store(t, copy) < 0)
        return -1;
    if (op == AREA_COPY)
        return 0;
    if (area_remove(t, op == AREA_REMOVE) < 0)
        return -1;
    if (op == AREA_REMOVE) {
        Resave.cmd = RS_DELETED;
        Resave.del_saved = DEL_AREA;
        Resave.line1 = Resave.line2 = t.line1;
        Resave.line3 = 0;
        Resave.colm = t.start;
        Resave.id = t.id1;
    }
    return 0;
}

void area_reset()
{
    Del_elm.fill(-1);
    Del_line.fill(0);
    Del_pos.fill(0);
    Saved_do = 0;
}

// ---- Display ----

// Shows the lines that the anchor, the previous and the current end span: those
// inside the area in reverse video, the others as they are.
static void area_show()
{
    const int lo = std::min({Del_line[0], Del_line[1], Del_line[2]});
    const int hi = std::max({Del_line[0], Del_line[1], Del_line[2]});
    show_lines(lo, hi, true);
}

// Redraws the rows of lines lo..hi that the screen shows, the selected area in
// reverse video when rev is set.
static void show_lines(int lo, int hi, bool rev)
{
    int l1, p1, l2, p2;
    selection_range(l1, p1, l2, p2);
    std::int32_t id = -1;
    std::string text;
    for (int r = 0; r < Scr_size; ++r) {
        const Linf_rec &l = Linf[static_cast<std::size_t>(r)];
        if (l.flags & LINF_NOLINE)
            break;
        const int n = line_of_row(r);
        if (n < lo || n > hi)
            continue;
        if (l.id != id) {
            id = l.id;
            text = line_text(id);
        }
        int from = 1, to = 0;  // nothing reversed
        if (rev && n >= l1 && n <= l2) {
            from = n == l1 ? p1 : 0;
            to = n == l2 ? p2 : static_cast<int>(text.size()) - 1;
        }
        display_seg(n, r, text, l.row, from, to);
    }
}

// The selection in text order: first line and position, last line and the
// position of its last byte (a double-byte character at an end taken whole).
static void selection_range(int &l1, int &p1, int &l2, int &p2)
{
    bool anchor_first = Del_line[0] < Del_line[2] || (Del_line[0] == Del_line[2] && Del_pos[0] <= Del_pos[2]);
    const int a = anchor_first ? 0 : 2, b = anchor_first ? 2 : 0;
    l1 = Del_line[static_cast<std::size_t>(a)];
    p1 = Del_pos[static_cast<std::size_t>(a)];
    l2 = Del_line[static_cast<std::size_t>(b)];
    p2 = Del_pos[static_cast<std::size_t>(b)];
    const std::string last = line_text(Del_elm[static_cast<std::size_t>(b)]);
    if (is_Kanji(last, p2) == 1)
        ++p2;
}

// Number of the line shown on text row `row`.
static int line_of_row(int row)
{
    return row_line_no(row);
}

// The line with that id in display form ("" when there is none).
static std::string line_text(std::int32_t id)
{
    std::array<char, DISP_SIZE> buf{};
    if (id < 0 || get_data1(id, buf) < 0)
        return {};
    return std::string(buf.data(), strnlen(buf.data(), buf.size()));
}

// CR of a tag selection: the selected text of one line (text, in display form) as a
// tag for that line; 0, or -1 after a message.
static int tag_selected(int l1, int p1, int l2, int p2, std::string_view text)
{
    if (l1 != l2) {
        errmsg("invalid tag name ");
        return -1;
    }
    std::string name;
    const int end = std::min(p2 + 1, static_cast<int>(text.size()));
    for (int i = std::max(p1, 0); i < end; ++i)
        if (text[static_cast<std::size_t>(i)] != DISP_MARK)
            name += text[static_cast<std::size_t>(i)];
    return tag_register(name, l1);
}

// Ends the selection: the former DO command comes back, the lines show normally.
static void area_end()
{
    const int lo = std::min({Del_line[0], Del_line[1], Del_line[2]});
    const int hi = std::max({Del_line[0], Del_line[1], Del_line[2]});
    Do_cmd = Saved_do;
    show_lines(lo, hi, false);
    display_mode();
}

// ---- Cutting and copying ----

// Reads lines l1..l2 and fixes the area's ends against their data; -1 after
// "program error" when a line is missing.
static int area_read(int l1, int p1, int l2, int p2, Area_text &t)
{
    t.line1 = l1;
    t.line2 = l2;
    t.id1 = bf_getno(BF_FIRSTLINE, l1 - 1);
    std::int32_t id = t.id1;
    for (int n = l1; n <= l2; ++n) {
        if (id < 0) {
            errmsg("program error");
            return -1;
        }
        t.lines.push_back(line_text(id));
        id = bf_getno(id, 1);
    }
    const int len1 = static_cast<int>(t.lines.front().size());
    const int len2 = static_cast<int>(t.lines.back().size());
    t.start = std::min(p1, len1);
    t.end = p2;
    if (t.end >= len2 - 1) {
        t.end = len2 - 1;
        t.eol = true;
    }
    return 0;
}

// The area's text into the common buffer as a block, one record a line in file
// form; -1 after "cannot save " (the buffer left empty).
static int area_store(const Area_text &t, int copy)
{
    const int k = static_cast<int>(t.lines.size());
    std::vector<std::string> rows;
    for (int i = 0; i < k; ++i) {
        const std::string &d = t.lines[static_cast<std::size_t>(i)];
        const int s = i == 0 ? t.start : 0;
        const int e = i == k - 1 ? t.end + 1 : static_cast<int>(d.size());
        rows.push_back(piece_text(d, s, e));
    }
    del_buff(BUF_COMMON);
    int longest = 0;
    for (const std::string &r : rows) {
        if (put_buff(BUF_COMMON, r) == nullptr) {
            del_buff(BUF_COMMON);
            past_kind = PAST_EMPTY;
            errmsg("cannot save ");
            return -1;
        }
        longest = std::max(longest, static_cast<int>(r.size()));
    }
    past_kind = PAST_BLOCK;
    past_flags = k > 1 ? PAST_MULTI | (copy ? PAST_COPY : 0) : PAST_SINGLE;
    if (t.eol)
        past_flags |= PAST_EOL;
    set_buf_info(BUF_COMMON, t.start, longest, BLK_FROM_REMOVE);
    Blk_colm = t.start;
    common_buffer_changed();
    return 0;
}

// The first line as it is after the area is removed: its part before the area
// and the last line's part after it; TAB cells cut by the ends keep their other
// columns as blanks.
static std::string joined_line(const Area_text &t)
{
    std::string head = t.lines.front();
    std::string tail = t.lines.back();
    if (t.lines.size() == 1) {
        cut_range(head, t.start, t.end + 1);
        return head;
    }
    cut_range(head, t.start, static_cast<int>(head.size()));
    cut_range(tail, 0, t.end + 1);
    return head + tail;
}

// Removes the area from the text and puts the cursor at its start (in temporary
// insert when keep_insert is set and the mode was overwrite); -1 after a message.
static int area_remove(const Area_text &t, bool keep_insert)
{
    std::string d = joined_line(t);
    const std::string &first = t.lines.front();
    const int f = file_off(first, std::min(t.start, static_cast<int>(first.size())));
    if (!relayout(d) || static_cast<int>(d.size()) >= DISP_MAX) {
        errmsg("too long data ");
        return -1;
    }
    if (update_data(t.id1, d) < 0)
        return -1;
    std::int32_t id = bf_getno(t.id1, 1);
    for (int n = t.line1 + 1; n <= t.line2 && id >= 0; ++n) {
        std::int32_t next = bf_getno(id, 1);
        delete_data(id, t.line1 + 1);
        --Total_lines;
        id = next;
    }
    show_from(t.line1, t.id1);
    place_at(t.line1, disp_pos(d, f));
    if (keep_insert && (Ins_mode & 0x7fff) == 0) {
        Ins_mode = 1 | INS_KEEP;
        display_insmode(0);
    } else if ((Ins_mode & 0x7fff) == 1) {
        Ins_mode |= INS_KEEP;
    }
    return 0;
}

// DO during an area selection: the area, on one line, replaced by the REMOVE-DO string.
static int area_do()
{
    if (Del_line[0] != Del_line[2]) {
        errmsg("cannot replace with multiple lines ");
        return -1;
    }
    if (!Do_str_set) {
        errmsg("REMOVE-DO string not set ");
        return -1;
    }
    int l1, p1, l2, p2;
    selection_range(l1, p1, l2, p2);
    drop_edit_line();
    Area_text t;
    if (area_read(l1, p1, l2, p2, t) < 0)
        return -1;
    std::string d = joined_line(t);
    const int f = file_off(t.lines.front(), t.start);
    const int at = disp_pos(d, f);
    d.insert(std::min(static_cast<std::size_t>(at), d.size()), Do_str);
    if (!relayout(d) || static_cast<int>(d.size()) >= DISP_MAX) {
        errmsg("too long data ");
        return -1;
    }
    if (line_reserve(t.id1, d, 0) < 0 || area_store(t, 0) < 0)
        return -1;
    Resave.cmd = RS_REPLACED;
    Resave.del_saved = 0;
    Resave.line1 = Resave.line2 = t.line1;
    Resave.line3 = 0;
    Resave.id = t.id1;
    resave_set_text(t.lines.front());
    Do_cmd = Saved_do;
    if (update_data(t.id1, d) < 0)
        return -1;
    show_from(t.line1, t.id1);
    place_at(t.line1, disp_pos(d, f + static_cast<int>(Do_str.size())));
    display_mode();
    return 0;
}

// Redraws the text from line `line` (id) on where it starts on the screen, else
// shows it around that line.
static void show_from(int line, std::int32_t id)
{
    for (int r = 0; r < Scr_size; ++r) {
        const Linf_rec &l = Linf[static_cast<std::size_t>(r)];
        if (l.id == id && (l.flags & LINF_TOP)) {
            display_page(id, r);
            return;
        }
    }
    gotoline(line, 1, 1);
}

// Puts the cursor on display position pos of line `line`, bringing it into view.
static void place_at(int line, int pos)
{
    drop_edit_line();
    gotoline(line, 0, 1);
    load_edit_line();
    place_csr(pos);
}

// A small terminal emulator for tests, after xterm's behaviour.
#include "support/vt_screen.h"

#include <algorithm>
#include <clocale>
#include <cwchar>
#include <locale.h>

// Turns a stream of terminal output into a grid of character cells. feed splits the bytes into
// control characters, escape sequences and text and passes them to csi, reverse_index, line_feed
// or put_char, which share the cursor, scroll region and pending-wrap flag. Whatever is incomplete
// at the end of a call waits in pending_ and leads the next one, so output may be cut at any byte.
// A wide character keeps its text in the left cell and an empty string in the right one, and code
// that overwrites or shifts cells must not leave half a pair behind.
static int char_width(char32_t u)
{
    static locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    // Without that locale the width is a rough split: everything from U+1100 up counts as two
    // cells.
    if (loc == nullptr)
        return u >= 0x1100 ? 2 : 1;
    // wcwidth follows the thread's current locale, so it is switched for this one call and then
    // put back.
    locale_t old = uselocale(loc);
    int w = wcwidth(static_cast<wchar_t>(u));
    uselocale(old);
    // Combining (0) and unprintable (-1) results also count as one cell, so the cursor moves for
    // each character.
    return w == 2 ? 2 : 1;
}

VtScreen::VtScreen(int rows, int cols, bool utf8)
    : rows_(rows), cols_(cols), utf8_(utf8), grid_(rows, std::vector<Cell>(cols)), bottom_(rows)
{
}

// Both indexes are checked: a row or column outside the grid, 0 included, throws
// std::out_of_range.
const VtScreen::Cell &VtScreen::at(int r, int c) const
{
    return grid_.at(static_cast<std::size_t>(r - 1)).at(static_cast<std::size_t>(c - 1));
}

// A wide character adds its bytes once and its right half nothing, so offsets in the result are
// not columns; in row_rev they are, with one mark per cell.
std::string VtScreen::row_text(int r) const
{
    std::string s;
    for (const Cell &c : grid_.at(static_cast<std::size_t>(r - 1)))
        s += c.text;
    return s;
}

std::string VtScreen::row_rev(int r) const
{
    std::string s;
    for (const Cell &c : grid_.at(static_cast<std::size_t>(r - 1)))
        s += c.rev ? '#' : '.';
    return s;
}

std::string VtScreen::dump() const
{
    std::string s;
    for (const auto &r : grid_) {
        for (const Cell &c : r)
            s += c.text + (c.rev ? "#" : "");
        s += '\n';
    }
    return s;
}

void VtScreen::feed(std::string_view bytes)
{
    std::string in = pending_ + std::string(bytes);
    pending_.clear();
    std::size_t i = 0;
    while (i < in.size()) {
        auto c = static_cast<unsigned char>(in[i]);
        if (c == 0x1b) {
            if (i + 1 >= in.size()) {
                pending_ = in.substr(i);
                return;
            }
            char k = in[i + 1];
            if (k == 'M') {
                reverse_index();
                i += 2;
                continue;
            }
            if (k != '[') {
                ++unknown;
                i += 2;
                continue;
            }
            // Parameters run up to the first byte in 0x40..0x7e: ESC [ 12;5H gives "12;5" and
            // final 'H'.
            std::size_t j = i + 2;
            while (j < in.size() && !(in[j] >= 0x40 && in[j] <= 0x7e))
                ++j;
            if (j >= in.size()) {
                pending_ = in.substr(i);
                return;
            }
            csi(std::string_view(in).substr(i + 2, j - i - 2), in[j]);
            i = j + 1;
            continue;
        }
        if (c == '\n') {
            line_feed();
            ++i;
        } else if (c == '\r') {
            cur_col = 1;
            wrap_pending_ = false;
            ++i;
        } else if (c == '\a') {
            ++bells;
            ++i;
        } else if (c < 0x20 || c == 0x7f) {
            ++unknown;
            ++i;
        } else if (c < 0x80) {
            put_char(std::string(1, static_cast<char>(c)), 1);
            ++i;
        } else if (!utf8_) {
            // Bytes 0xa0..0xdf are not lead bytes and take one cell; a lead byte and its successor
            // form one wide character.
            bool lead = (c >= 0x81 && c <= 0x9f) || (c >= 0xe0 && c <= 0xfc);
            if (lead && i + 1 >= in.size()) {
                pending_ = in.substr(i);
                return;
            }
            put_char(in.substr(i, lead ? 2 : 1), lead ? 2 : 1);
            i += lead ? 2 : 1;
        } else {
            int len = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : 2;
            if (i + static_cast<std::size_t>(len) > in.size()) {
                pending_ = in.substr(i);
                return;
            }
            // The shift leaves the payload bits of the lead byte. For e3 81 82, len is 3, the mask
            // 0x0f, and u goes 0x3, 0xc1, 0x3042.
            char32_t u = c & (0x7f >> len);
            for (int k = 1; k < len; ++k)
                u = u << 6 | (static_cast<unsigned char>(in[i + static_cast<std::size_t>(k)]) & 0x3f);
            put_char(in.substr(i, static_cast<std::size_t>(len)), char_width(u));
            i += static_cast<std::size_t>(len);
        }
    }
}

void VtScreen::csi(std::string_view params, char final)
{
    std::vector<int> p;
    bool priv = !params.empty() && params[0] == '?';
    if (priv)
        params.remove_prefix(1);
    int v = 0;
    bool have = false;
    for (char ch : params) {
        if (ch == ';') {
            p.push_back(have ? v : 0);
            v = 0;
            have = false;
        } else if (ch >= '0' && ch <= '9') {
            v = v * 10 + (ch - '0');
            have = true;
        }
    }
    // Empty fields are stored as 0, so "5;" gives {5, 0}, while no parameters at all leave p
    // empty.
    if (have || !params.empty())
        p.push_back(have ? v : 0);
    // A missing or zero parameter takes the default, so a bare H goes to row 1, column 1.
    auto arg = [&](std::size_t k, int def) { return k < p.size() && p[k] > 0 ? p[k] : def; };
    wrap_pending_ = false;
    if (priv) {
        int m = arg(0, 0);
        if (m == 1049)
            alt_screen = final == 'h';
        else if (m == 25)
            cursor_shown = final == 'h';
        else
            ++unknown;
        return;
    }
    switch (final) {
    case 'H':
        cur_row = std::min(arg(0, 1), rows_);
        cur_col = std::min(arg(1, 1), cols_);
        break;
    case 'C':
        cur_col = std::min(cur_col + std::max(arg(0, 1), 1), cols_);
        break;
    case 'K':
        if (row(cur_row)[static_cast<std::size_t>(cur_col - 1)].text.empty() && cur_col > 1)
            row(cur_row)[static_cast<std::size_t>(cur_col - 2)] = Cell{};  // half a wide character
        for (int c = cur_col; c <= cols_; ++c)
            row(cur_row)[static_cast<std::size_t>(c - 1)] = Cell{};
        break;
    case 'J':
        if (arg(0, 0) == 2)
            for (auto &r : grid_)
                for (Cell &c : r)
                    c = Cell{};
        else
            ++unknown;
        break;
    case 'm':
        if (p.empty() || p[0] == 0)
            rev_ = false;
        else if (p[0] == 7)
            rev_ = true;
        else if (p[0] == 27)
            rev_ = false;
        else
            ++unknown;
        break;
    case '@':
    case 'P': {
        // Insert or delete blank cells at the cursor; the rest of the row moves. A
        // wide character cut in two by the move loses both halves.
        auto &cells = row(cur_row);
        // Limited to the cells from the cursor to the right edge: at column 78 of 80 at most 3,
        // which keeps the erase inside the row.
        const int n = std::min(std::max(arg(0, 1), 1), cols_ - cur_col + 1);
        const auto at = static_cast<std::size_t>(cur_col - 1);
        auto blank_pair = [&cells](std::size_t right) {  // a right half and the left half before it
            if (right < cells.size() && cells[right].text.empty() && right > 0) {
                cells[right] = Cell{};
                cells[right - 1] = Cell{};
            }
        };
        blank_pair(at);
        if (final == '@') {
            blank_pair(static_cast<std::size_t>(cols_ - n));  // pushed over the right edge
            cells.insert(cells.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::size_t>(n), Cell{});
        } else {
            // The first cell that survives the deletion may be a right half whose left half goes;
            // the index may equal the row size, which blank_pair ignores.
            blank_pair(at + static_cast<std::size_t>(n));
            cells.erase(cells.begin() + static_cast<std::ptrdiff_t>(at),
                        cells.begin() + static_cast<std::ptrdiff_t>(at) + n);
        }
        // Cuts off what an insertion pushed out, or fills the right end with blanks after a
        // deletion.
        cells.resize(static_cast<std::size_t>(cols_));
        break;
    }
    case 'r':
        top_ = arg(0, 1);
        bottom_ = arg(1, rows_);
        cur_row = cur_col = 1;
        break;
    default:
        ++unknown;
    }
}

void VtScreen::put_char(std::string text, int width)
{
    // A wide character needs two free columns: at column 80 of 80, 80 + 2 - 1 is 81, so it moves
    // whole to the next line.
    if (wrap_pending_ || cur_col + width - 1 > cols_) {
        cur_col = 1;
        line_feed();
    }
    wrap_pending_ = false;
    auto &r = row(cur_row);
    // Overwriting half of a wide character blanks its other half.
    auto cut = [&](int c) {
        if (c < 1 || c > cols_)
            return;
        Cell &x = r[static_cast<std::size_t>(c - 1)];
        if (x.text.empty() && c > 1)
            r[static_cast<std::size_t>(c - 2)] = Cell{" ", r[static_cast<std::size_t>(c - 2)].rev};
        if (c < cols_ && r[static_cast<std::size_t>(c)].text.empty())
            r[static_cast<std::size_t>(c)] = Cell{" ", r[static_cast<std::size_t>(c)].rev};
    };
    // Must come before the new cells are stored, since cut recognises old halves by their empty
    // text.
    for (int k = 0; k < width; ++k)
        cut(cur_col + k);
    r[static_cast<std::size_t>(cur_col - 1)] = Cell{std::move(text), rev_};
    if (width == 2)
        r[static_cast<std::size_t>(cur_col)] = Cell{"", rev_};
    cur_col += width;
    // The wrap waits for the next character, so a full line followed by CR LF does not leave an
    // empty line.
    if (cur_col > cols_) {
        cur_col = cols_;
        wrap_pending_ = true;
    }
}

void VtScreen::line_feed()
{
    // Only the region's bottom row scrolls; a cursor below the region moves down and stops at the
    // last screen row.
    if (cur_row == bottom_)
        scroll(top_, bottom_, 1);
    else if (cur_row < rows_)
        ++cur_row;
}

void VtScreen::reverse_index()
{
    if (cur_row == top_)
        scroll(top_, bottom_, -1);
    else if (cur_row > 1)
        --cur_row;
}

// Moves the inclusive range by one row whatever the size of n; only its sign counts. Copying
// starts at the end that is lost, so each row is read before it is overwritten.
void VtScreen::scroll(int top, int bottom, int n)
{
    if (n > 0) {
        for (int r = top; r < bottom; ++r)
            row(r) = row(r + 1);
        row(bottom) = std::vector<Cell>(static_cast<std::size_t>(cols_));
    } else {
        for (int r = bottom; r > top; --r)
            row(r) = row(r - 1);
        row(top) = std::vector<Cell>(static_cast<std::size_t>(cols_));
    }
}

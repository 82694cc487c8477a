// A small terminal emulator for tests: interprets the ECMA-48 output that the
// terminal layer sends (cursor position and forward, CR, LF, erase, SGR, scroll region, index and
// reverse index, UTF-8 or Shift-JIS text) into a grid of cells.
#pragma once
#include <string>
#include <string_view>
#include <vector>

class VtScreen {
public:
    // A cell: the character's bytes ("" for the right half of a wide one) and video.
    struct Cell {
        std::string text = " ";
        bool rev = false;
        bool operator==(const Cell &) const = default;
    };

    // A blank screen; utf8 false takes text as Shift-JIS (a pair is one wide character).
    VtScreen(int rows, int cols, bool utf8 = true);
    // Interprets output bytes.
    void feed(std::string_view bytes);
    // The cell at 1-based row and column.
    const Cell &at(int row, int col) const;
    // Row as text (trailing blanks kept), 1-based.
    std::string row_text(int row) const;
    // Which cells are reverse, as a string of '#' and '.', 1-based row.
    std::string row_rev(int row) const;
    // The whole grid as text, one row per line, '#' after each reverse cell's text.
    std::string dump() const;

    int cur_row = 1;          // cursor, 1-based
    int cur_col = 1;
    int bells = 0;            // BEL bytes seen
    bool alt_screen = false;  // the alternate screen is on
    bool cursor_shown = true;
    int unknown = 0;          // sequences this emulator does not know

    bool operator==(const VtScreen &o) const { return grid_ == o.grid_; }

private:
    void csi(std::string_view params, char final);
    void put_char(std::string text, int width);
    void line_feed();
    void reverse_index();
    void scroll(int top, int bottom, int n);
    std::vector<Cell> &row(int r) { return grid_[static_cast<std::size_t>(r - 1)]; }

    int rows_, cols_;
    bool utf8_;
    std::vector<std::vector<Cell>> grid_;
    bool rev_ = false;
    bool wrap_pending_ = false;
    int top_ = 1, bottom_;
    std::string pending_;  // an incomplete sequence or character from the last feed
};

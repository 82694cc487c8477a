// Line access for every module that reads or changes the text: the two forms of a
// line (file form as stored, display form one byte per screen column), the
// screen-line table, and the only three operations that change the text.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "store/limits.h"

// A display form stays shorter than this; an expansion that reaches it is cut.
constexpr int DISP_MAX = DISP_LINE_MAX;
// Room a display-form buffer needs (the limit, a double-byte overrun and the NUL).
constexpr int DISP_SIZE = DISP_MAX + 2;
// Room a file-form buffer needs (the longest stored line and the NUL).
constexpr int LINE_SIZE = TEXT_LINE_MAX + 1;

// Bytes of the display form that do not stand for themselves.
constexpr char DISP_TAB = 9;    // a TAB, first column of its stop
constexpr char DISP_FILL = 7;   // the columns a TAB fills up to the next stop
constexpr char DISP_MARK = 8;   // pushes a double-byte character to the next row

// Flags of a screen-line table entry.
constexpr std::uint8_t LINF_NOLINE = 1;  // beyond the end of the text
constexpr std::uint8_t LINF_TOP = 2;     // first row of a line
constexpr std::uint8_t LINF_LAST = 4;    // last row of a line (with LINF_TOP or LINF_CONT)
constexpr std::uint8_t LINF_CONT = 8;    // continuation row

// One text row of the screen: which line it shows and which of the line's rows.
struct Linf_rec {
    std::int32_t id;     // id of the line shown, -1 for a row without text
    std::uint8_t flags;  // LINF_* bits
    std::uint8_t row;    // 0 on a line's first row, 1, 2 ... on its continuation rows
};
// Entries of the screen-line table: every text row (at most 40) and the one just below.
constexpr int LINF_SIZE = 41;

// The screen-line table, one entry per text row.
extern std::array<Linf_rec, LINF_SIZE> Linf;
// Screen row of the cursor (0-based).
extern std::int32_t Csr_line;
// Cursor column within the text area.
extern std::int32_t Csr_colm;
// Line number of the line whose first row is row 0.
extern std::int32_t Top_line;
// Number of lines that start on (or run into) the screen.
extern std::int32_t Data_num;
// Id of the line before the screen's first line, -101 when there is none.
extern std::int32_t Prev_no;
// Id of the line after the last line shown, -1 when the text ends on the screen.
extern std::int32_t Next_no;
// The offending byte of the last expansion that failed (also a failure code of the paste buffers).
extern std::int32_t Err_cd;
// 1: exp_data puts the marker before a double-byte character that would start in a row's last column.
extern int Edit_kskip;
// Puts back the page state a run starts with.
void lines_reset();

// Expands the NUL-terminated file form in src into dst; 0, -1 when cut at DISP_MAX, -8 for a byte 8 (replaced by 5 in src).
int exp_data(std::span<char> src, std::span<char> dst);
// Appends a blank and the expansion of src to the text in dst (positions continue); results as exp_data.
int exp_data_add(std::span<char> src, std::span<char> dst);
// Reduces a display form to file form (fill bytes and markers dropped) into dst; 0.
int red_data(std::string_view src, std::span<char> dst);
// Display position p less the markers among bytes 0 to p of the display-form line.
int org_data_pos(int p, std::string_view line);
// Screen rows a display form of length n takes (1 for an empty line).
int get_lines(int n);
// Screen rows the display-form text takes.
int lines_cnt(std::string_view text);

// The cursor's line in display form; its id, or -1 when there is no such line.
std::int32_t get_data(std::span<char> target);
// The line with that id in display form; the id, or -1.
std::int32_t get_data1(std::int32_t id, std::span<char> target);
// The line Next_no in display form, advancing Next_no; its id, or -1 when Next_no is -1.
std::int32_t get_data_b(std::span<char> target);
// The line after the cursor's line in file form and the row it starts on; its id, or -1 after the last line.
std::int32_t get_data_n(std::span<char> target, int &row);

// Deletes line id (number n, or -1 to leave marks alone); 0, or -1 when no such line or the journal failed.
int delete_data(std::int32_t id, int n);
// Inserts the display-form text after line `after` (-101: at the top) as line number n (or -1); the new id,
// or -1 (no such line, the journal failed, or the store full: "buffer overflowed " and nothing inserted).
std::int32_t insert_data(std::int32_t after, std::string_view text, int n);
// Replaces the text of line id by the display-form text; 0, or -1 when no such line, the journal failed,
// or the store is full ("buffer overflowed ", the line keeps its text).
int update_data(std::int32_t id, std::string_view text);
// Before a change of several lines: makes sure the store takes new lines and longer texts of
// `chunks` chunks in all (bf_chunks of each new text's file form), so that the change cannot stop
// half way for want of store; 0, or -1 after "buffer overflowed " with nothing changed.
int edit_reserve(std::int32_t chunks);
// Before line id is rewritten with the display-form text (and then `more` chunks of new
// lines go in): makes sure the store takes both, counting what the rewrite frees or needs
// beyond the chunks the line has now; 0, or -1 after "buffer overflowed " with nothing changed.
int line_reserve(std::int32_t id, std::string_view text, std::int32_t more);
// Chunks the store takes for a line whose display-form text is text (as update_data stores it).
std::int32_t text_chunks(std::string_view text);

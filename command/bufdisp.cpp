// The buffer display: pages of records under a column ruler, a prompt to step
// through them, and the text page drawn again when the user leaves.
#include "command/bufdisp.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "command/colexpr.h"
#include "command/params.h"
#include "command/pastebuf.h"
#include "files/edinf.h"
#include "lists/tags.h"
#include "screen/console.h"
#include "screen/cursor.h"
#include "screen/keydef.h"
#include "screen/message.h"
#include "screen/render.h"
#include "store/lines.h"

// The ruler of row 0: the line-number field's title, then the columns.
static constexpr std::string_view RULER =
    "  line ....:....1....:....2....:....3....:....4....:....5....:....6....:....7....:....8....:....9....:....";
// Width of the title before the columns.
static constexpr std::size_t RULER_TITLE = 7;
// Console column where the answer to the prompt is read.
static constexpr int PROMPT_KEY_COLUMN = 15;

namespace {

// What the display shows and how.
struct Shown {
    int no;        // the store number of the buffer
    int block;     // 1: only the block part of each record
    int colm;      // the block column
    int length;    // the block length
};

}  // namespace

static int draw_records(const Shown &s, int first);
static std::string record_form(const Shown &s, const std::string &rec);
static std::string block_part(std::string_view disp, int colm, int length);
static std::string display_form(std::string text);
static int page_key(int leave_key);

int b_cmd(Cmd_env &env)
{
    std::string_view s(Cmd.string.data());
    while (!s.empty() && is_blank(s.back()))
        s.remove_suffix(1);
    if (s == BDISP_DIFF)
        return buff_display(BUF_DIFF, 0, 0, DISP);
    if (s.empty())
        return buff_display(BUF_COMMON, 0, 0, 0);
    if (s[0] != '-') {
        int n = 0;
        for (char c : s)
            n = is_digit(c) && n <= BUF_USER_LAST ? n * 10 + (c - '0') : BUF_USER_LAST + 1;
        if (n > BUF_USER_LAST) {
            errmsg(msgf("\"%.120s\f: invalid buffer No.", std::string(s).c_str()));
            return -1;
        }
        return buff_display(n == 0 ? BUF_COMMON : n, 0, 0, 0);
    }
    if (s == "-b") {
        // A block cut by x is kept as its pieces; one selected on the screen in place.
        int block = past_kind == PAST_BLOCK && get_buf_cmd(BUF_COMMON) != BLK_FROM_X ? 1 : 0;
        return buff_display(BUF_COMMON, block, env.blk_colm, 0);
    }
    if (s == "-t") {
        // The tag list is rebuilt from the tags, one record each as its tag file line.
        del_buff(BUF_TAGS);
        for (const char *t = get_tagdata(1, 0); t != nullptr && put_buff(BUF_TAGS, t) != nullptr;
             t = get_tagdata(0, 0)) {
        }
        return buff_display(BUF_TAGS, 0, 0, 0);
    }
    errmsg(msgf("\"%.120s\f: invalid parameter ", par_token(s, 0).c_str()));
    return -1;
}

int buff_display(int no, int block, int blk_colm, int leave_key)
{
    if (Buf_cnt.at(static_cast<std::size_t>(no)) == 0) {
        errmsg("buffer is empty ");
        return -1;
    }
    Shown s{no, block, std::max(blk_colm, 0), get_buf_size(no)};
    if (block && s.length <= 0) {
        errmsg("no block data ");
        return -1;
    }
    std::vector<int> starts{1};  // the first record of each page seen
    std::size_t page = 0;
    for (;;) {
        const int next = draw_records(s, starts[page]);
        for (;;) {
            const int k = page_key(leave_key);
            if (k == 'n' && next > 0 && page + 1 < BDISP_PAGES_MAX) {
                if (starts.size() == page + 1)
                    starts.push_back(next);
                ++page;
                break;
            }
            if (k == 'p' && page > 0) {
                --page;
                break;
            }
            if (k == 'q') {
                clr_errmsg();
                redraw_page();
                return 0;
            }
        }
    }
}

// Draws the ruler and the records from number first on that fit above the message
// line; the number of the record after them, or 0 when the records have ended.
static int draw_records(const Shown &s, int first)
{
    cls();
    std::string_view ruler = DATA_POS > 1 ? RULER : RULER.substr(RULER_TITLE);  // aligned with the text
    display(1 - DATA_POS, 0, ruler.substr(0, static_cast<std::size_t>(std::max(Colm_size + DATA_POS - 1, 0))));
    std::string rec;
    int row = 1;
    int n = first;
    for (; get_buff(s.no, rec, 2, n) == 0; ++n) {
        const std::string disp = record_form(s, rec);
        const int rows = get_lines(static_cast<int>(disp.size()));
        if (row + rows > Scr_size && row > 1)
            return n;
        display_line(n, 0, row, disp);
        row += rows;
        if (row >= Scr_size)
            return get_buff(s.no, rec, 2, n + 1) == 0 ? n + 1 : 0;
    }
    return 0;
}

// The display form of a record as the page shows it (one blank for an empty record).
static std::string record_form(const Shown &s, const std::string &rec)
{
    if (!s.block)
        return rec.empty() ? std::string(" ") : display_form(rec);
    // Read behind the block column, so that its TABs take the columns they took in place.
    std::string disp = display_form(std::string(static_cast<std::size_t>(s.colm), ' ') + rec);
    return block_part(disp, s.colm, s.length);
}

// The columns colm to colm + length - 1 of a display form, laid out again from
// column 0 (its TAB columns kept as blanks); empty when the form is shorter.
static std::string block_part(std::string_view disp, int colm, int length)
{
    const int start = ret_data_pos(1, colm, disp);
    if (start < 0 || start >= static_cast<int>(disp.size()))
        return {};
    const int end = std::min(ret_data_pos(0, colm + length - 1, disp), static_cast<int>(disp.size()) - 1);
    std::string part;
    for (int i = start; i <= end; ++i) {
        const char c = disp[static_cast<std::size_t>(i)];
        if (c != DISP_MARK)
            part += c == DISP_TAB || c == DISP_FILL ? ' ' : c;
    }
    return display_form(part);
}

// The display form of a stored text.
static std::string display_form(std::string text)
{
    std::array<char, DISP_SIZE> dst{};
    text.resize(std::min<std::size_t>(text.size(), LINE_SIZE - 1));
    text.push_back('\0');
    exp_data(std::span<char>(text.data(), text.size()), dst);
    return std::string(dst.data());
}

// Shows the prompt and reads keys until one the display acts on: 'n' (also N and
// NEXT_PAGE), 'p' (also P and PREV_PAGE) or 'q' (also Q and leave_key).
static int page_key(int leave_key)
{
    display(1 - DATA_POS, Scr_size, BDISP_PROMPT);
    line_clr();
    for (;;) {
        move_csr(PROMPT_KEY_COLUMN - DATA_POS, Scr_size);
        const int k = getchr(1);
        if (k == 'n' || k == 'N' || k == NEXT_PAGE)
            return 'n';
        if (k == 'p' || k == 'P' || k == PREV_PAGE)
            return 'p';
        if (k == 'q' || k == 'Q' || (leave_key != 0 && k == leave_key))
            return 'q';
    }
}

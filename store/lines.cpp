// Line forms, line access and the three edit primitives.
#include "store/lines.h"

#include <algorithm>
#include <cstring>

#include "codes/sjis.h"
#include "command/marks.h"
#include "files/edinf.h"
#include "lists/errlist.h"
#include "screen/console.h"
#include "screen/message.h"
#include "store/journal.h"
#include "store/linestore.h"

// ---- Page state ----
std::array<Linf_rec, LINF_SIZE> Linf{};
std::int32_t Csr_line = 0;
std::int32_t Csr_colm = 0;
std::int32_t Top_line = 1;
std::int32_t Data_num = 0;
std::int32_t Prev_no = BF_FIRSTLINE;
std::int32_t Next_no = -1;
std::int32_t Err_cd = 0;
int Edit_kskip = 1;

void lines_reset()
{
    Linf.fill(Linf_rec{});
    Csr_line = Csr_colm = 0;
    Top_line = 1;
    Data_num = 0;
    Prev_no = BF_FIRSTLINE;
    Next_no = -1;
    Err_cd = 0;
    Edit_kskip = 1;
}

static int expand(std::span<char> src, std::span<char> dst, int p, bool marker);
static std::size_t text_len(std::span<const char> s);
static std::int32_t read_expanded(std::int32_t id, std::span<char> target);
static int chunk_used(std::int32_t id);
static int line_ok(std::int32_t id);
static int store_form(std::string_view text, std::array<char, LINE_SIZE> &buf, std::string_view &file,
                      std::string_view &stored);
static std::size_t reduce(std::string_view src, std::span<char> dst);
static std::size_t plain_run(std::string_view s, std::size_t i);
static void shift_anchors(int n, int d);
static bool take_next(std::span<char> dst, std::int32_t &id);
static void prog_error();
static int store_full();

// ---- Form conversions ----

int exp_data(std::span<char> src, std::span<char> dst)
{
    return expand(src, dst, 0, Edit_kskip != 0);
}

int exp_data_add(std::span<char> src, std::span<char> dst)
{
    std::size_t end = text_len(dst);
    if (end + 1 >= dst.size()) {
        if (!dst.empty())
            dst[dst.size() - 1] = '\0';
        return -1;
    }
    dst[end] = ' ';
    return expand(src, dst, static_cast<int>(end) + 1, true);
}

int red_data(std::string_view src, std::span<char> dst)
{
    reduce(src, dst);
    return 0;
}

// The file form of src into dst (NUL-terminated, cut to fit); its length.
static std::size_t reduce(std::string_view src, std::span<char> dst)
{
    if (dst.empty())
        return 0;
    std::size_t q = 0;
    for (std::size_t i = 0; i < src.size() && src[i] != '\0' && q + 1 < dst.size();) {
        // Fill bytes (after a TAB or stray) and markers only shape the screen; the
        // plain stretches between them are copied whole.
        std::size_t j = plain_run(src, i);
        std::size_t n = std::min(j - i, dst.size() - 1 - q);
        std::memcpy(dst.data() + q, src.data() + i, n);
        q += n;
        i += n;
        if (i < j)
            break;  // the target is full
        if (i < src.size() && (src[i] == DISP_FILL || src[i] == DISP_MARK))
            ++i;
        else if (i < src.size() && src[i] != '\0' && q + 1 < dst.size())
            dst[q++] = src[i++];  // another control byte is text
    }
    dst[q] = '\0';
    return q;
}

// The end of the stretch of bytes above DISP_MARK that starts at i: eight bytes
// at a time while none of them is DISP_MARK or below, then byte by byte.
static std::size_t plain_run(std::string_view s, std::size_t i)
{
    constexpr std::uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
    std::size_t j = i;
    for (; j + 8 <= s.size(); j += 8) {
        std::uint64_t x;
        std::memcpy(&x, s.data() + j, 8);
        if (((x - ones * (DISP_MARK + 1)) & ~x & highs) != 0)
            break;  // some byte is below DISP_MARK + 1
    }
    while (j < s.size() && static_cast<unsigned char>(s[j]) > DISP_MARK)
        ++j;
    return j;
}

int org_data_pos(int p, std::string_view line)
{
    int marks = 0;
    for (std::size_t i = 0; i < line.size() && static_cast<int>(i) <= p; i++)
        if (line[i] == DISP_MARK)
            marks++;
    return p - marks;
}

int get_lines(int n)
{
    int w = std::max(1, Colm_size);
    return n <= 0 ? 1 : (n + w - 1) / w;
}

int lines_cnt(std::string_view text)
{
    std::size_t n = text.find('\0');
    return get_lines(static_cast<int>(n == std::string_view::npos ? text.size() : n));
}

// ---- Line access ----

std::int32_t get_data(std::span<char> target)
{
    if (Csr_line < 0 || Csr_line >= LINF_SIZE)
        return -1;
    return read_expanded(Linf[Csr_line].id, target);
}

std::int32_t get_data1(std::int32_t id, std::span<char> target)
{
    return read_expanded(id, target);
}

std::int32_t get_data_b(std::span<char> target)
{
    std::array<char, LINE_SIZE> buf;
    std::int32_t id = -1;
    if (!take_next(buf, id))
        return -1;
    exp_data(buf, target);
    return id;
}

std::int32_t get_data_n(std::span<char> target, int &row)
{
    int r = std::clamp(Csr_line, 0, LINF_SIZE - 1);
    while (r < LINF_SIZE && !(Linf[r].flags & LINF_LAST))
        r++;
    row = ++r;
    // A following line that starts on the screen is named by its row, also when
    // it runs on below the bottom; only a line that starts below the screen is Next_no.
    if (r < Scr_size && r < LINF_SIZE) {
        if (Linf[r].flags & LINF_NOLINE)
            return -1;
        if (Linf[r].flags & LINF_TOP)
            return bf_getcmd(Linf[r].id, target) < 0 ? -1 : Linf[r].id;
    }
    std::int32_t id = -1;
    return take_next(target, id) ? id : -1;
}

// ---- Edit primitives ----

int delete_data(std::int32_t id, int n)
{
    if (!line_ok(id)) {
        prog_error();
        return -1;
    }
    bf_delcmd(id);
    Modify_flag = 1;
    int rc = putlog(LOG_DELETE, id, "", Edit_no);
    // Marks follow the text even when the journal could not take the record.
    if (n != -1)
        shift_anchors(n, -1);
    return rc < 0 ? -1 : 0;
}

std::int32_t insert_data(std::int32_t after, std::string_view text, int n)
{
    if (after != BF_FIRSTLINE && !line_ok(after)) {
        prog_error();
        return -1;
    }
    std::array<char, LINE_SIZE> buf;
    std::string_view file, stored;
    if (store_form(text, buf, file, stored) < 0)
        return -1;
    std::int32_t id = bf_inscmd(after, stored);
    if (id < 0)
        return store_full();
    Modify_flag = 1;
    int rc = putlog(LOG_INSERT, after, file, Edit_no);
    if (n != -1)
        shift_anchors(n, 1);
    return rc < 0 ? -1 : id;
}

int update_data(std::int32_t id, std::string_view text)
{
    if (id == BF_FIRSTLINE)
        id = bf_head;
    if (!line_ok(id)) {
        prog_error();
        return -1;
    }
    std::array<char, LINE_SIZE> buf;
    std::string_view file, stored;
    if (store_form(text, buf, file, stored) < 0)
        return -1;
    if (bf_chgcmd(id, stored) < 0)
        return store_full();
    Modify_flag = 1;
    return putlog(LOG_UPDATE, id, file, Edit_no) < 0 ? -1 : 0;
}

int edit_reserve(std::int32_t chunks)
{
    if (bf_reserve(chunks) == 0)
        return 0;
    errmsg("buffer overflowed ");
    return -1;
}

int line_reserve(std::int32_t id, std::string_view text, std::int32_t more)
{
    std::array<char, LINE_SIZE> buf;
    const std::int32_t now = bf_getcmd(id == BF_FIRSTLINE ? bf_head : id, buf);
    if (now < 0)
        return 0;  // no such line: the change itself says so
    std::string_view file, stored;
    if (store_form(text, buf, file, stored) < 0)
        return -1;
    // The rewrite comes first: what it frees counts for the lines after it.
    const std::int64_t need = std::int64_t{bf_chunks(file.size())} - bf_chunks(static_cast<std::size_t>(now)) + more;
    return need <= 0 ? 0 : edit_reserve(static_cast<std::int32_t>(std::min<std::int64_t>(need, INT32_MAX)));
}

std::int32_t text_chunks(std::string_view text)
{
    if (plain_run(text, 0) == text.size())
        return bf_chunks(text.size());
    std::array<char, LINE_SIZE> buf;
    return bf_chunks(reduce(text, buf));
}

// ---- Helpers ----

// The expansion proper: from position p of dst, with or without the row-end marker.
static int expand(std::span<char> src, std::span<char> dst, int p, bool marker)
{
    const int limit = static_cast<int>(std::min<std::size_t>(DISP_MAX, dst.size()));
    const int width = std::max(1, Colm_size), tab = std::max(1, Tab_len);
    auto put = [&](char c) {
        if (static_cast<std::size_t>(p) < dst.size())
            dst[p] = c;
        p++;
    };
    for (std::size_t i = 0; i < src.size() && src[i] != '\0' && p < limit; i++) {
        unsigned char c = static_cast<unsigned char>(src[i]);
        if (c == DISP_MARK) {
            Err_cd = c;
            src[i] = 5;
            if (p < limit)
                dst[p] = '\0';
            return -8;
        }
        if (is_lead_byte(c) && i + 1 < src.size() && is_trail_byte(static_cast<unsigned char>(src[i + 1]))) {
            if (marker && p % width == width - 1)
                put(DISP_MARK);
            put(src[i]);
            put(src[++i]);
        } else if (c == '\t') {
            int k = tab - p % tab - 1;
            put(DISP_TAB);
            while (k-- > 0)
                put(DISP_FILL);
        } else {
            put(src[i]);
        }
    }
    if (p >= limit) {
        if (limit > 0)
            dst[limit - 1] = '\0';
        return -1;
    }
    dst[p] = '\0';
    return 0;
}

// Length of the NUL-terminated text in s (the whole span when it has no NUL).
static std::size_t text_len(std::span<const char> s)
{
    auto it = std::find(s.begin(), s.end(), '\0');
    return static_cast<std::size_t>(it - s.begin());
}

// Reads line id and expands it into target; the id, or -1.
static std::int32_t read_expanded(std::int32_t id, std::span<char> target)
{
    std::array<char, LINE_SIZE> buf;
    if (bf_getcmd(id, buf) < 0)
        return -1;
    exp_data(buf, target);
    return id;
}

// 1 when chunk id exists and is taken.
static int chunk_used(std::int32_t id)
{
    if (id < 0 || id >= bf_nchunk)
        return 0;
    return (bf_map[static_cast<std::size_t>(id) >> 3] >> (id & 7)) & 1;
}

// 1 when id names a line: a chunk in use that is the head or its predecessor's
// successor (a line's later chunk is refused instead of being overwritten).
static int line_ok(std::int32_t id)
{
    if (!chunk_used(id))
        return 0;
    if (id == bf_head)
        return 1;
    std::int32_t p = bf_prev[static_cast<std::size_t>(id)];
    return chunk_used(p) && bf_next[static_cast<std::size_t>(p)] == id;
}

// The file form of a display-form text (in buf when bytes had to be left out) and
// the form the store keeps (an empty line is one NUL); 0, or -1 after a message when
// it is longer than a line may be.
static int store_form(std::string_view text, std::array<char, LINE_SIZE> &buf, std::string_view &file,
                      std::string_view &stored)
{
    if (plain_run(text, 0) == text.size())
        file = text;  // nothing that only shapes the screen: the text is its own file form
    else
        file = std::string_view(buf.data(), reduce(text, buf));
    if (file.size() >= static_cast<std::size_t>(LINE_SIZE - 1)) {
        prog_error();
        return -1;
    }
    stored = file.empty() ? std::string_view("", 1) : file;
    return 0;
}

// Moves the current file's marks and error-list anchors for a line inserted or deleted at n.
static void shift_anchors(int n, int d)
{
    upd_mark_inside(Mark_info, Edit_no, n, d);
    upd_mesg_info_inside(Mesg_info, Edit_no, n, d);
}

// Reads line Next_no (its id into id) into dst and moves Next_no on; false when there is none.
static bool take_next(std::span<char> dst, std::int32_t &id)
{
    if (Next_no == -1)
        return false;
    id = Next_no;
    std::int32_t len = -1;
    std::int32_t next = bf_seqget(0, id, dst, len);
    if (len < 0)
        return false;
    Next_no = next;
    return true;
}

// An edit named a line that is not there, or a text too long: said unless replaying.
static void prog_error()
{
    if (!Log_resave)
        errmsg("program error");
}

// The store could not take the line (it is as it was): said unless replaying; -1.
static int store_full()
{
    if (!Log_resave)
        errmsg("buffer overflowed ");
    return -1;
}

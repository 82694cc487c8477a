// The line store: chunk allocation (next fit over a bitmap), the line chain and
// the operations on lines by id.
#include "store/linestore.h"

#include "host/memory.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <vector>

// ---- State of the store ----------------------------------------------------
std::span<int32_t> bf_next;                     // next line of a line's first chunk
std::span<int32_t> bf_prev;                     // previous line of a line's first chunk
std::span<uint32_t> bf_link;                    // chunk words
std::span<uint8_t> bf_map;                      // allocation bitmap
char *bf_text = nullptr;                        // the chunks' bytes
int32_t bf_npage = 0;                           // pages added
int32_t bf_nchunk = 0;                          // chunks that exist
int32_t bf_nfree = 0;                           // chunks that exist and are free
int32_t bf_head = -1;                           // first line
int32_t bf_tail = -1;                           // last line
int32_t bf_rover = 0;                           // allocation search start
int32_t bf_hint = -1;                           // overriding search start
std::array<int32_t, BF_ALISTSIZE> bf_alist;     // chunks of the current allocation
int32_t bf_page_limit = BF_MAXPAGE;             // pages the store may have

// The address space of the store, set aside for BF_MAXCHUNK chunks at the first
// page; the first Committed chunks of it are usable (kept from one text to the next).
namespace {
struct Space {
    char *text = nullptr;      // 32 bytes per chunk
    int32_t *next = nullptr;   // bf_next
    int32_t *prev = nullptr;   // bf_prev
    uint32_t *link = nullptr;  // bf_link
    uint8_t *map = nullptr;    // bf_map
};
}  // namespace
static Space Room;
static int32_t Committed = 0;
// The least step by which the usable part grows (256 KB of text).
static constexpr int32_t COMMIT_STEP = 64 * BF_PAGECHUNKS;

using Chain = std::array<int32_t, BF_ALISTSIZE>;

static bool in_range(int32_t c);
static bool in_use(int32_t c);
static bool is_line(int32_t id);
static int32_t resolve(int32_t id);
static int32_t collect(int32_t first, Chain &out);
static void fill(const Chain &chain, int32_t k, std::string_view data);
static int32_t bf_store(std::string_view data);
static int32_t bf_alloc(int32_t n);
static int32_t bf_read(int32_t id, std::span<char> buf);
static int32_t bf_unlink(int32_t id);
static int32_t bf_release(const Chain &chain, int32_t from, int32_t to);
static int32_t bf_addpage();
static char *chunk_at(int32_t c);
static bool make_usable(int32_t chunks);
static void show_chunks();
static bool counts_ok(std::string *why);
static bool line_ok(int32_t id, std::string *why);
[[noreturn]] static void bf_fatal(const std::string &why);

// After every change, debug and sanitizer builds check the state around it.
#if defined(MIVO_CHECKED) || !defined(NDEBUG)
static void bf_verify(int32_t id)
{
    std::string why;
    if (!counts_ok(&why) || (id >= 0 && !line_ok(id, &why)))
        bf_fatal(why);
}
#define BF_VERIFY(id) bf_verify(id)
#else
#define BF_VERIFY(id) ((void)0)
#endif

// ---- Public operations -----------------------------------------------------

void bf_init()
{
    // The usable room stays for the next text, often this one again; only the
    // bitmap must read as free.
    if (Room.map != nullptr)
        std::fill_n(Room.map, bf_nchunk / 8, uint8_t{0});
    bf_npage = bf_nchunk = bf_nfree = 0;
    show_chunks();
    bf_rover = 0;
    bf_hint = -1;
    bf_head = bf_tail = -1;
}

void bf_reset()
{
    bf_init();
    bf_page_limit = BF_MAXPAGE;
}

int32_t bf_setcmd(std::string_view data)
{
    if (data.size() >= static_cast<std::size_t>(BF_LINEMAX))
        return -1;
    const int32_t id = bf_store(data);
    if (id < 0)
        return -1;
    if (bf_head == -1) {
        bf_head = id;
        bf_prev[id] = -1;
    } else {
        bf_next[bf_tail] = id;
        bf_prev[id] = bf_tail;
    }
    bf_next[id] = -1;
    bf_tail = id;
    BF_VERIFY(id);
    return id;
}

int32_t bf_inscmd(int32_t after, std::string_view data)
{
    if (data.size() >= static_cast<std::size_t>(BF_LINEMAX))
        return -1;
    if (after == BF_LASTLINE)
        after = bf_tail;
    if (after != BF_FIRSTLINE && !is_line(after))
        return -1;
    const int32_t id = bf_store(data);
    if (id < 0)
        return -1;
    int32_t succ;
    if (after == BF_FIRSTLINE) {
        succ = bf_head;
        bf_prev[id] = -1;
        bf_head = id;
    } else {
        succ = bf_next[after];
        bf_prev[id] = after;
        bf_next[after] = id;
    }
    bf_next[id] = succ;
    if (succ != -1)
        bf_prev[succ] = id;
    else
        bf_tail = id;
    BF_VERIFY(id);
    return id;
}

int32_t bf_getcmd(int32_t id, std::span<char> buf)
{
    if (id == BF_FIRSTLINE)
        id = bf_head;
    if (!is_line(id))
        return -1;
    return bf_read(id, buf);
}

int32_t bf_seqget(int32_t dir, int32_t id, std::span<char> buf, int32_t &len)
{
    id = resolve(id);
    if (!is_line(id))
        return -1;
    const int32_t n = bf_read(id, buf);
    if (n < 0)
        return -1;
    len = n;
    return dir == 0 ? bf_next[id] : bf_prev[id];
}

int32_t bf_delcmd(int32_t id)
{
    if (!is_line(id))
        return -1;
    Chain chain{};
    const int32_t h = collect(id, chain);
    if (h < 0)
        return -1;
    bf_hint = bf_release(chain, 0, h);
    const int32_t r = bf_unlink(id);
    BF_VERIFY(r >= 0 ? r : bf_tail);
    return r;
}

// Rewrites in place when the new text fits the present chain; otherwise frees
// the chain and allocates anew from the line's own first chunk, which is free
// and so is taken first: the id stays.
int32_t bf_chgcmd(int32_t id, std::string_view data)
{
    if (id == BF_FIRSTLINE)
        id = bf_head;
    if (!is_line(id) || data.size() >= static_cast<std::size_t>(BF_LINEMAX))
        return -1;
    if (data.empty())
        data = std::string_view("", 1); // an empty text is stored as one NUL byte
    Chain chain{};
    const int32_t h = collect(id, chain);
    if (h < 0)
        return -1;
    const int32_t k = bf_chunks(data.size());
    if (k <= h) {
        fill(chain, k, data);
        if (k < h)
            bf_hint = bf_release(chain, k, h);
    } else {
        // Make sure of the room before anything is freed.
        if (k - h >= bf_nfree && bf_addpage() < 0)
            return -1;
        bf_release(chain, 0, h);
        bf_hint = id;
        const int32_t first = bf_store(data);
        bf_hint = -1;
        if (first != id)
            bf_fatal("rewritten line moved from " + std::to_string(id) + " to " + std::to_string(first));
    }
    BF_VERIFY(id);
    return id;
}

int32_t bf_getno(int32_t start, int32_t count)
{
    int32_t id = resolve(start);
    if (!is_line(id))
        return -1;
    for (; count > 0 && id != -1; --count)
        id = bf_next[id];
    for (; count < 0 && id != -1; ++count)
        id = bf_prev[id];
    return id;
}

int32_t bf_chunks(std::size_t n)
{
    return n == 0 ? 1 : static_cast<int32_t>((n + BF_CHUNK - 1) / BF_CHUNK);
}

// The allocation rule adds a page only when a request would leave no chunk free,
// so allocations of k chunks in all from nfree free chunks add exactly the pages
// that keep at least one chunk free: ceil((k + 1 - nfree) / 128) when k >= nfree.
int32_t bf_reserve(int32_t chunks)
{
    if (chunks < 0)
        return -1;
    const int64_t short_by = static_cast<int64_t>(chunks) + 1 - bf_nfree;
    const int64_t pages = short_by > 0 ? (short_by + BF_PAGECHUNKS - 1) / BF_PAGECHUNKS : 0;
    if (pages == 0)
        return 0;
    if (bf_npage + pages > bf_page_limit)
        return -1;
    return make_usable(static_cast<int32_t>((bf_npage + pages) * BF_PAGECHUNKS)) ? 0 : -1;
}

// Full check: pages and addresses, bitmap and counts, the line chain, and that
// every chunk in use belongs to exactly one line.
bool bf_settle()
{
    // A fresh read takes each line's chunks from the lowest free one on, and adds
    // a page whenever a line needs as many chunks as are free or more.
    int32_t at = 0, npage = 0, nfree = 0;
    Chain chain{};
    for (int32_t id = bf_head; id >= 0; id = bf_next[id]) {
        const int32_t h = id == at ? collect(id, chain) : -1;
        if (h < 0)
            return false;
        for (int32_t i = 0; i < h; ++i)
            if (chain[i] != at + i)
                return false;
        if (h >= nfree) {
            ++npage;
            nfree += BF_PAGECHUNKS;
        }
        nfree -= h;
        at += h;
    }
    // Nothing else in use, and the pages a fresh read would have are to be had.
    if (at != bf_nchunk - bf_nfree || npage > bf_page_limit || !make_usable(npage * BF_PAGECHUNKS))
        return false;
    bf_npage = npage;
    bf_nchunk = npage * BF_PAGECHUNKS;
    bf_nfree = nfree;
    show_chunks();
    bf_rover = at > 0 ? at - 1 : 0;
    bf_hint = -1;
    BF_VERIFY(-1);
    return true;
}

int32_t bf_check(std::string *why)
{
    auto fail = [why](const std::string &s) {
        if (why)
            *why = s;
        return -1;
    };
    if (!counts_ok(why))
        return -1;
    const auto n = static_cast<std::size_t>(bf_nchunk);
    if (bf_next.size() != n || bf_prev.size() != n || bf_link.size() != n || bf_map.size() != n / 8 ||
        bf_nchunk > Committed || (bf_nchunk > 0 && bf_text == nullptr))
        return fail("arrays do not match the chunk count");
    int32_t used = 0;
    for (uint8_t b : bf_map)
        used += std::popcount(b);
    if (used != bf_nchunk - bf_nfree)
        return fail("free count " + std::to_string(bf_nfree) + " does not match the bitmap");
    if (bf_rover < 0 || (bf_nchunk > 0 ? bf_rover >= bf_nchunk : bf_rover != 0))
        return fail("rover out of range: " + std::to_string(bf_rover));
    std::vector<uint8_t> owned(static_cast<std::size_t>(bf_nchunk), 0);
    int32_t lines = 0, last = -1, inlines = 0;
    for (int32_t id = bf_head; id != -1; last = id, id = bf_next[id]) {
        if (++lines > bf_nchunk || !line_ok(id, why))
            return lines > bf_nchunk ? fail("line chain does not end") : -1;
        Chain chain{};
        const int32_t h = collect(id, chain);
        for (int32_t i = 0; i < h; ++i) {
            if (owned[chain[i]]++)
                return fail("chunk " + std::to_string(chain[i]) + " in two lines");
        }
        inlines += h;
    }
    if (last != bf_tail)
        return fail("tail is " + std::to_string(bf_tail) + ", chain ends at " + std::to_string(last));
    if (inlines != used)
        return fail(std::to_string(used - inlines) + " chunks in use belong to no line");
    return 0;
}

// ---- Helpers ---------------------------------------------------------------

static bool in_range(int32_t c)
{
    return c >= 0 && c < bf_nchunk;
}

static bool in_use(int32_t c)
{
    return (bf_map[c >> 3] >> (c & 7)) & 1;
}

// A line id: an existing chunk in use whose neighbours point back at it. The
// link test turns away most ids of chunks that are not a line's first.
static bool is_line(int32_t id)
{
    if (!in_range(id) || !in_use(id))
        return false;
    const int32_t p = bf_prev[id], n = bf_next[id];
    const bool prev_ok = p == -1 ? bf_head == id : in_range(p) && bf_next[p] == id;
    const bool next_ok = n == -1 ? bf_tail == id : in_range(n) && bf_prev[n] == id;
    return prev_ok && next_ok;
}

// -101 names the first line, -102 the last.
static int32_t resolve(int32_t id)
{
    if (id == BF_FIRSTLINE)
        return bf_head;
    if (id == BF_LASTLINE)
        return bf_tail;
    return id;
}

// Collects the chain of chunks from first; returns the count, -1 when broken.
static int32_t collect(int32_t first, Chain &out)
{
    int32_t c = first;
    for (int32_t n = 0; n < BF_LINECHUNKS; ++n) {
        if (!in_range(c) || !in_use(c))
            return -1;
        out[n] = c;
        const uint32_t w = bf_link[c];
        if (w & BF_LAST)
            return (w & ~BF_LAST) <= static_cast<uint32_t>(BF_CHUNK) ? n + 1 : -1;
        c = static_cast<int32_t>(w);
    }
    return -1;
}

// Writes data into the first k chunks of chain: all full but the last, whose
// word holds its byte count.
static void fill(const Chain &chain, int32_t k, std::string_view data)
{
    std::size_t off = 0;
    for (int32_t i = 0; i < k; ++i) {
        const std::size_t m = std::min<std::size_t>(BF_CHUNK, data.size() - off);
        std::copy_n(data.data() + off, m, chunk_at(chain[i]));
        off += m;
        bf_link[chain[i]] = i + 1 < k ? static_cast<uint32_t>(chain[i + 1])
                                      : static_cast<uint32_t>(m) | BF_LAST;
    }
}

// Allocates and fills the chunks of one line; returns its first chunk or -1.
static int32_t bf_store(std::string_view data)
{
    const int32_t k = bf_chunks(data.size());
    if (bf_alloc(k) < 0)
        return -1;
    fill(bf_alist, k, data);
    return bf_alist[0];
}

// Takes n free chunks into bf_alist by a next-fit search over the bitmap from
// bf_hint (or bf_rover), wrapping at the end; returns n or -1.
static int32_t bf_alloc(int32_t n)
{
    if (n < 1 || n > BF_LINECHUNKS)
        return -1;
    if (n >= bf_nfree && bf_addpage() < 0)
        return -1;
    int32_t start = bf_hint != -1 ? bf_hint : bf_rover;
    if (start < 0 || start >= bf_nchunk)
        start = 0;
    const int32_t nbytes = bf_nchunk / 8;
    int32_t byte = start / 8, bit = start % 8, taken = 0;
    for (int32_t step = 0; step <= nbytes && taken < n; ++step) {
        uint8_t &m = bf_map[byte];
        // The free chunks of this byte from the start bit on, lowest first.
        for (unsigned fr = ~static_cast<unsigned>(m) & (0xFFu << bit) & 0xFFu; fr != 0 && taken < n; fr &= fr - 1) {
            const int b = std::countr_zero(fr);
            m = static_cast<uint8_t>(m | (1u << b));
            bf_alist[taken++] = byte * 8 + b;
        }
        bit = 0;
        if (++byte >= nbytes)
            byte = 0;
    }
    if (taken < n) // only with a free count that disagrees with the bitmap
        bf_fatal("allocation found " + std::to_string(taken) + " of " + std::to_string(n) + " chunks");
    const int32_t p = bf_alist[n - 1];
    if (bf_hint > bf_rover) {
        bf_hint = -1;
        bf_rover = p;
    } else if (bf_hint == -1) {
        bf_rover = p;
    } else {
        bf_hint = p;
    }
    bf_nfree -= n;
    return n;
}

// Copies the line at id and a NUL into buf; returns the byte count or -1.
static int32_t bf_read(int32_t id, std::span<char> buf)
{
    Chain chain{};
    const int32_t h = collect(id, chain);
    if (h < 0)
        return -1;
    const int32_t len = BF_CHUNK * (h - 1) + static_cast<int32_t>(bf_link[chain[h - 1]] & ~BF_LAST);
    if (buf.size() <= static_cast<std::size_t>(len))
        return -1;
    for (int32_t i = 0; i < h; ++i)
        std::copy_n(chunk_at(chain[i]), std::min(BF_CHUNK, len - BF_CHUNK * i), buf.data() + BF_CHUNK * i);
    buf[len] = '\0';
    return len;
}

// Takes line id out of the chain; returns the following line, -102 when it
// was the last of several, -1 when the store is now empty.
static int32_t bf_unlink(int32_t id)
{
    const int32_t n = bf_next[id], p = bf_prev[id];
    if (p != -1 && n != -1) {
        bf_next[p] = n;
        bf_prev[n] = p;
        return n;
    }
    if (p != -1) {
        bf_tail = p;
        bf_next[p] = -1;
        return BF_LASTLINE;
    }
    if (n != -1) {
        bf_head = n;
        bf_prev[n] = -1;
        return n;
    }
    bf_head = bf_tail = -1;
    bf_next[0] = bf_prev[0] = -1;  // chunk 0 exists: id was in use
    return -1;
}

// Frees chain[from..to); returns the smallest of bf_hint and the freed ids
// when bf_hint is set, else -1.
static int32_t bf_release(const Chain &chain, int32_t from, int32_t to)
{
    int32_t low = bf_hint;
    for (int32_t i = from; i < to; ++i) {
        const int32_t c = chain[i];
        bf_map[c >> 3] = static_cast<uint8_t>(bf_map[c >> 3] & ~(1u << (c & 7)));
        ++bf_nfree;
        if (bf_hint != -1)
            low = std::min(low, c);
    }
    return low;
}

// Adds a page of 128 chunks with the next ids; -1 when the page limit is reached
// or the system has no memory.
static int32_t bf_addpage()
{
    if (bf_npage >= bf_page_limit || !make_usable(bf_nchunk + BF_PAGECHUNKS))
        return -1;
    ++bf_npage;
    bf_nchunk += BF_PAGECHUNKS;
    bf_nfree += BF_PAGECHUNKS;
    show_chunks();
    return 0;
}

// Address of chunk c.
static char *chunk_at(int32_t c)
{
    return bf_text + static_cast<std::size_t>(c) * BF_CHUNK;
}

// Makes the first `chunks` chunks usable, growing the usable part by a 32nd
// at least, so that a growing text asks the system seldom; false when the
// address space or the memory is not to be had (nothing changes then).
static bool make_usable(int32_t chunks)
{
    if (chunks <= Committed)
        return true;
    if (Room.text == nullptr) {
        const auto n = static_cast<std::size_t>(BF_MAXCHUNK);
        Space r{static_cast<char *>(mem_reserve(n * BF_CHUNK)), static_cast<int32_t *>(mem_reserve(n * 4)),
                static_cast<int32_t *>(mem_reserve(n * 4)), static_cast<uint32_t *>(mem_reserve(n * 4)),
                static_cast<uint8_t *>(mem_reserve(n / 8))};
        if (!r.text || !r.next || !r.prev || !r.link || !r.map)
            return false;  // the stretches set aside stay unused
        Room = r;
    }
    int32_t want = std::max(chunks, Committed + std::max(COMMIT_STEP, Committed / 32));
    want = std::min((want + COMMIT_STEP - 1) / COMMIT_STEP * COMMIT_STEP, BF_MAXCHUNK);
    const auto from = static_cast<std::size_t>(Committed), to = static_cast<std::size_t>(want);
    if (mem_commit(Room.text, from * BF_CHUNK, to * BF_CHUNK) != 0 || mem_commit(Room.next, from * 4, to * 4) != 0 ||
        mem_commit(Room.prev, from * 4, to * 4) != 0 || mem_commit(Room.link, from * 4, to * 4) != 0 ||
        mem_commit(Room.map, from / 8, to / 8) != 0)
        return false;  // what was made usable stays so; the next attempt asks again
    Committed = want;
    bf_text = Room.text;
    return true;
}

// Points the arrays at the chunks that exist.
static void show_chunks()
{
    const auto n = static_cast<std::size_t>(bf_nchunk);
    bf_next = std::span<int32_t>(Room.next, Room.next ? n : 0);
    bf_prev = std::span<int32_t>(Room.prev, Room.prev ? n : 0);
    bf_link = std::span<uint32_t>(Room.link, Room.link ? n : 0);
    bf_map = std::span<uint8_t>(Room.map, Room.map ? n / 8 : 0);
}

// The counters agree with each other and the ends of the chain are sound.
static bool counts_ok(std::string *why)
{
    auto fail = [why](const std::string &s) {
        if (why)
            *why = s;
        return false;
    };
    if (bf_npage < 0 || bf_npage > bf_page_limit || bf_nchunk != BF_PAGECHUNKS * bf_npage)
        return fail("page and chunk counts disagree");
    if (bf_nfree < 0 || bf_nfree > bf_nchunk)
        return fail("free count out of range: " + std::to_string(bf_nfree));
    if (bf_hint != -1)
        return fail("hint left set: " + std::to_string(bf_hint));
    if ((bf_head == -1) != (bf_tail == -1))
        return fail("only one end of the chain is set");
    if (bf_head != -1 && (!is_line(bf_head) || bf_prev[bf_head] != -1))
        return fail("head " + std::to_string(bf_head) + " is not a first line");
    if (bf_tail != -1 && (!is_line(bf_tail) || bf_next[bf_tail] != -1))
        return fail("tail " + std::to_string(bf_tail) + " is not a last line");
    return true;
}

// Line id is linked both ways and has a sound chain of chunks.
static bool line_ok(int32_t id, std::string *why)
{
    const std::string at = "line " + std::to_string(id) + ": ";
    if (!is_line(id)) {
        if (why)
            *why = at + "not a linked line in use";
        return false;
    }
    Chain chain{};
    if (collect(id, chain) < 0) {
        if (why)
            *why = at + "broken chunk chain";
        return false;
    }
    return true;
}

[[noreturn]] static void bf_fatal(const std::string &why)
{
    std::fprintf(stderr, "\nline store damaged: %s\n", why.c_str());
    std::abort();
}

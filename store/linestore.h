// The line store: the text of the file being edited, a doubly linked chain of
// lines, each line a chain of 32-byte chunks in 4096-byte pages. A line is named
// by its id (its first chunk); ids are handed out deterministically (next fit).
// Pages are added as the text needs them, up to what the line limits allow. The
// pages and the arrays indexed by chunk lie in address space set aside once for
// the largest text and taken from the system as the text grows, so a small text
// costs little and growing never copies.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "store/limits.h"

inline constexpr int32_t BF_CHUNK = 32;          // bytes per chunk
inline constexpr int32_t BF_PAGECHUNKS = 128;    // chunks per page
inline constexpr int32_t BF_PAGESIZE = BF_CHUNK * BF_PAGECHUNKS; // bytes per page
inline constexpr int32_t BF_LINEMAX = TEXT_LINE_MAX;      // a stored line is shorter than this
inline constexpr int32_t BF_LINECHUNKS = 49;     // chunks of the longest line
inline constexpr int32_t BF_TEXTLINES = TEXT_LINES_MAX;   // lines of the longest text
// Pages at most: the longest text of the longest lines, one more such line (the
// end marker of a file read, or a longer line being rewritten) and no more.
inline constexpr int32_t BF_MAXPAGE =
    ((BF_TEXTLINES + 1) * BF_LINECHUNKS + BF_PAGECHUNKS - 1) / BF_PAGECHUNKS;
inline constexpr int32_t BF_MAXCHUNK = BF_MAXPAGE * BF_PAGECHUNKS; // chunk ids below this
inline constexpr int32_t BF_ALISTSIZE = 50;      // size of the allocation list
inline constexpr uint32_t BF_LAST = 0x8000000;   // chunk word: last chunk of its line
inline constexpr int32_t BF_FIRSTLINE = -101;    // special id: the first line
inline constexpr int32_t BF_LASTLINE = -102;     // special id: the last line
static_assert(BF_MAXCHUNK < static_cast<int32_t>(BF_LAST), "a chunk index must fit the chunk word");

// For the first chunk of a line: id of the next line, or -1 (one entry per chunk that exists).
extern std::span<int32_t> bf_next;
// For the first chunk of a line: id of the previous line, or -1.
extern std::span<int32_t> bf_prev;
// Chunk word: BF_LAST | bytes used in the last chunk, else the index of the next chunk.
extern std::span<uint32_t> bf_link;
// Allocation bitmap: chunk i in use when bit (i % 8) of byte (i / 8) is set.
extern std::span<uint8_t> bf_map;
// The bytes of the chunks, page after page: chunk c is the 32 bytes at bf_text + 32 * c.
extern char *bf_text;
// Pages added.
extern int32_t bf_npage;
// Chunks that exist (128 * bf_npage).
extern int32_t bf_nchunk;
// Chunks that exist and are free.
extern int32_t bf_nfree;
// Id of the first line, -1 when the store is empty.
extern int32_t bf_head;
// Id of the last line, -1 when the store is empty.
extern int32_t bf_tail;
// Where the next allocation search starts (the last chunk taken).
extern int32_t bf_rover;
// Overriding search start while a line is rewritten longer, -1 = none.
extern int32_t bf_hint;
// The chunk ids taken by the current allocation, in order.
extern std::array<int32_t, BF_ALISTSIZE> bf_alist;
// Pages the store may have: BF_MAXPAGE; tests lower it to fill the store quickly.
extern int32_t bf_page_limit;

// Frees every page and leaves the store empty; called before each file and at the end.
void bf_init();
// Empties the store as bf_init does and puts back the page limit a run starts with.
void bf_reset();
// Appends a line after the last line; returns its id, -1 when too long or the store is full.
int32_t bf_setcmd(std::string_view data);
// Inserts a line after `after` (-101: before the first line, -102: after the last); returns its id or -1.
int32_t bf_inscmd(int32_t after, std::string_view data);
// Copies line id (or -101) and a NUL into buf; returns the byte count, -1 for an invalid id or a too small buf.
int32_t bf_getcmd(int32_t id, std::span<char> buf);
// As bf_getcmd, length into len; returns the next (dir 0) or previous line's id, -1 at the end or for an invalid id.
int32_t bf_seqget(int32_t dir, int32_t id, std::span<char> buf, int32_t &len);
// Deletes line id; returns the following id, -102 when it was the last of several, -1 when now empty or invalid.
int32_t bf_delcmd(int32_t id);
// Replaces the text of line id (or -101) keeping its id; returns the id, -1 when invalid, too long or full.
int32_t bf_chgcmd(int32_t id, std::string_view data);
// Walks count lines forward (or -count back) from start (id, -101, -102); returns the id reached or -1.
int32_t bf_getno(int32_t start, int32_t count);
// Chunks a line of n bytes takes (an empty line takes one).
int32_t bf_chunks(std::size_t n);
// Makes sure that allocations of `chunks` chunks in all, from now on, find their pages
// (taken from the system now and numbered only when needed, so ids stay as they would be);
// 0, or -1 when the page limit or the system's memory does not allow it (the text is unchanged).
int32_t bf_reserve(int32_t chunks);
// When the lines already lie where a fresh read of them in order puts them, gives the
// store the page count, free count and search start that read leaves, and returns
// true; false (nothing changed) when they lie elsewhere.
bool bf_settle();
// Checks every invariant of the store; returns 0, or -1 with the first fault in *why.
int32_t bf_check(std::string *why = nullptr);

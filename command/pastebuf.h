// Paste buffers: numbered lists of text records (the common buffer, the user's
// buffers 1 to 20, macros, histories, file lists, listings), what the common
// buffer holds, and the last-change record that RETRIEVE uses to undo a change.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "store/limits.h"

// Buffer numbers 0 to 34; 0 typed by the user means the common buffer.
constexpr int BUF_COUNT = 35;
// Records held by all buffers together: room for the whole-line buffers (1 to 20 and
// the common buffer) and the last-change buffer's pairs all holding the longest text
// (TEXT_LINES_MAX lines) at once. The records themselves are taken as they are added.
constexpr int BUF_RECORD_MAX = 1 << 22;
// Longest line the buffers are sized for, and the room a read of a line needs.
constexpr int BUF_LINE_MAX = TEXT_LINE_MAX;
constexpr int BUF_LINE_SIZE = BUF_LINE_MAX + 1;

// Buffer numbers with a fixed use.
constexpr int BUF_USER_LAST = 20;  // 1 to 20: the user's buffers of whole lines
constexpr int BUF_TAGS = 22;       // tag list, one record per tag name
constexpr int BUF_MACRO = 23;      // macro definitions "/name/command"
constexpr int BUF_FILES = 24;      // text files found by the L command
constexpr int BUF_CMDHIST = 25;    // command history
constexpr int BUF_SERHIST = 27;    // search-pattern history
constexpr int BUF_COMMON = 28;     // the common buffer: whole lines or one block
constexpr int BUF_LASTCHG = 29;    // old versions of lines of the last change
constexpr int BUF_DIFF = 32;       // texts of the error and difference listing
constexpr int BUF_CLIPERR = 33;    // clipboard lines taken as an error listing
constexpr int BUF_JOURNAL = 34;    // journal names and files added during the run

// Values of past_kind.
constexpr int PAST_EMPTY = 0;
constexpr int PAST_LINES = 1;
constexpr int PAST_BLOCK = 2;
// Bits of past_flags.
constexpr int PAST_MULTI = 1;   // the block spans more than one line
constexpr int PAST_COPY = 2;    // set with PAST_MULTI by the screen editor's block copy
constexpr int PAST_EOL = 4;     // the block runs to the end of its line
constexpr int PAST_SINGLE = 8;  // the block lies within one line

// Origins of the common buffer's block (set_buf_info, get_buf_cmd).
constexpr int BLK_FROM_X = 4;            // saved by the x command
constexpr int BLK_FROM_REMOVE = 64;      // selected with REMOVE in the screen editor
constexpr int BLK_FROM_SCREEN = 0x10000; // saved otherwise by the screen editor

// The last change, kept so that RETRIEVE can restore what it changed.
struct LastChange {
    int32_t del_saved;   // 1 when deleted lines were left in the common buffer (d)
    uint32_t cmd;        // command bits of the last change; 0 = nothing to restore
    int32_t line1;       // first line of the change
    int32_t line2;       // last line of the change
    int32_t line3;       // m: the line the moved lines came from or went before
    int32_t colm;        // column of a block paste
    int32_t id;          // id of the line whose old text is held in text
    int32_t id2;         // id of the last line of a pasted block
    std::array<char, BUF_LINE_SIZE> text;  // old text of a single replaced line
};

// Record counts of each buffer; the next record of buffer b gets Buf_cnt[b] + 1.
extern std::array<int32_t, BUF_COUNT> Buf_cnt;
// What the common buffer holds: PAST_EMPTY, PAST_LINES or PAST_BLOCK.
extern int past_kind;
// PAST_* flags describing the common buffer's block.
extern int past_flags;
// The last-change record.
extern LastChange Resave;
// Records the store may hold: BUF_RECORD_MAX; tests lower it to fill the store quickly.
extern int Buf_record_limit;
// Reason of the last failed add: -1 no memory or invalid key, -5 store full.
extern int32_t Err_cd;

// Empties every buffer and resets the read cursor, content state, last change and record limit; flag 1 at the end of the run. Returns 0.
int buff_init(int free_flag);
// Adds text (0x08 bytes left out) to buffer no; returns the stored copy, null with Err_cd set on failure.
const char *put_buff(int no, std::string_view text);
// Adds the stored form of line id (the line store) to buffer no; as put_buff, Err_cd -1 for an invalid id.
const char *put_buff2(int no, int32_t id);
// Reads record 1 (mode 0), n (mode 2) or the one at the read cursor into dest; mode -1 returns the cursor; -2 when missing.
int get_buff(int no, std::span<char> dest, int mode, int n);
// As above, into a string (for records of any length).
int get_buff(int no, std::string &dest, int mode, int n);
// As above, as a view of the stored text itself (NUL-terminated, valid until the buffer is dropped).
int get_buff(int no, std::string_view &dest, int mode, int n);
// The sum of size(length) over the first n records of buffer no (fewer when it has fewer), in order;
// for sizing in advance what pasting them needs.
std::int64_t buf_sum(int no, int n, std::int32_t (*size)(std::size_t length));
// Drops every record of buffer no and sets its count to 0; returns 0 (-1 for an invalid number).
int del_buff(int no);
// Records the block description of buffer no (origin kept for the common buffer only); -1 for an invalid number.
int set_buf_info(int no, int start, int length, int origin);
// The block length for the common buffer, BUF_LINE_MAX for the others; -1 for an invalid number.
int get_buf_size(int no);
// The block origin for the common buffer, else 0.
int get_buf_cmd(int no);
// Copies text into Resave.text, cut to the record's room.
void resave_set_text(std::string_view text);
// Checks the store's internal consistency; 0 when sound, -1 otherwise.
int buff_check();

// The edit journal: writing, replaying and dropping the change records of a file.
#include "store/journal.h"

#include <array>
#include <span>
#include <charconv>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "command/marks.h"
#include "command/pastebuf.h"
#include "files/edinf.h"
#include "screen/message.h"
#include "store/limits.h"
#include "store/mem.h"
#include "store/linestore.h"
#include "store/lines.h"

int Log_resave = 0;

void journal_reset()
{
    Log_resave = 0;
}

// A file may have no more lines than this.
static constexpr int MAX_LINES = TEXT_LINES_MAX;

// Bytes of a record's length before its text.
static constexpr std::uint32_t LEN_BYTES = 2;
// Block sizes: the first small (most journals hold a few records), doubling up to the largest.
static constexpr std::uint32_t BLOCK_MIN = 1024;
static constexpr std::uint32_t BLOCK_MAX = 64 * 1024;

static std::span<char> new_record(Journal &list, std::size_t n);
static char *block_bytes(const Log_block *b);
static int replay_one(const char *name, std::string_view value);
static bool parse_num(std::string_view s, std::size_t &pos, long &out);
static std::int32_t map_id(const std::vector<std::int32_t> &map, std::int32_t id);

int putlog(int type, std::int32_t id, std::string_view text, int n)
{
    if (Log_resave)
        return 0;
    Edinf_rec *r = edinf_at(n);
    if (r == nullptr || r->log_name == nullptr || text.size() > static_cast<std::size_t>(LINE_SIZE)) {
        errmsg("cannot write LOG data ");
        return -1;
    }
    // "type id text\n", written straight into the journal's block: a big paste
    // writes one record per line.
    char head[32];
    char *h = std::to_chars(head, head + 12, type).ptr;
    *h++ = ' ';
    h = std::to_chars(h, h + 12, id).ptr;
    *h++ = ' ';
    const std::size_t hlen = static_cast<std::size_t>(h - head);
    std::span<char> value = new_record(r->journal, hlen + text.size() + 1);
    if (value.empty()) {
        errmsg("cannot write LOG data ");
        return -1;
    }
    std::memcpy(value.data(), head, hlen);
    std::memcpy(value.data() + hlen, text.data(), text.size());
    value.back() = '\n';
    r->log_seq++;
    return 0;
}

int log_add(Journal &list, std::string_view value)
{
    std::span<char> rec = new_record(list, value.size());
    if (rec.empty() && !value.empty())
        return -1;
    std::copy(value.begin(), value.end(), rec.begin());
    return 0;
}

std::vector<std::string_view> log_records(const Journal &list)
{
    std::vector<std::string_view> out;
    out.reserve(static_cast<std::size_t>(list.count));
    for (const Log_block *b = list.head; b != nullptr; b = b->next) {
        const char *data = block_bytes(b);
        for (std::uint32_t at = 0; at + LEN_BYTES <= b->used;) {
            std::uint16_t len;
            std::memcpy(&len, data + at, LEN_BYTES);
            out.emplace_back(data + at + LEN_BYTES, len);
            at += LEN_BYTES + len;
        }
    }
    return out;
}

void log_clear(Journal &list)
{
    for (Log_block *b = list.head; b != nullptr;) {
        Log_block *next = b->next;
        freeMem(b);
        b = next;
    }
    list = Journal{};
}

int log_start(int n)
{
    Edinf_rec *r = edinf_at(n);
    if (r == nullptr)
        return -1;
    if (r->log_name != nullptr) {
        Log_resave = 1;
        int rc = resavelog(r->log_name, r->journal);
        Log_resave = 0;
        if (rc < 0)
            return -1;
    } else {
        const char *name = put_buff(BUF_JOURNAL, std::to_string(n) + ".log");
        if (name == nullptr) {
            message(1, "buffer full. Please write and quit.\n");
            return -1;
        }
        // The name lives in the paste-buffer store for the whole run.
        r->log_name = const_cast<char *>(name);
    }
    if (Total_lines > MAX_LINES) {
        errmsg(msgf("\"%s\f: too many lines ", Ed_file));
        return -1;
    }
    return 0;
}

int resavelog(const char *name, const Journal &list)
{
    if (name == nullptr)
        return -1;
    if (Total_lines > MAX_LINES) {
        errmsg(msgf("\"%s\f: too many lines ", name));
        return -1;
    }
    for (std::string_view value : log_records(list)) {
        int rc = replay_one(name, value);
        if (rc == 1)
            break;  // a record without its line end ends the replay
        if (rc < 0)
            return -1;
    }
    return 0;
}

int cancelLog(const void *key, int n)
{
    Edinf_rec *r = edinf_at(n);
    if (key == nullptr || r == nullptr)
        return 0;
    log_clear(r->journal);
    del_mark_outside(Mark_info, n, 1, 1000000);
    return 0;
}

int log_rebase()
{
    // After most writes the lines already lie as a fresh read puts them (a
    // substitute keeps each line's chunks): then nothing moves.
    if (bf_settle())
        return 0;
    Snapshot snap = store_snapshot();
    std::vector<std::int32_t> map(static_cast<std::size_t>(bf_nchunk), -1);
    bf_init();
    for (std::size_t i = 0; i < snap.ids.size(); i++) {
        // A fresh store always takes back lines that fitted in a fragmented one.
        std::int32_t id = bf_setcmd(snap.line(i));
        map[static_cast<std::size_t>(snap.ids[i])] = id;
    }
    remap_line_ids(map);
    return 0;
}

Snapshot store_snapshot()
{
    Snapshot snap;
    snap.bytes.reserve(static_cast<std::size_t>(bf_nchunk - bf_nfree) * BF_CHUNK);
    std::array<char, LINE_SIZE> buf{};
    for (std::int32_t id = bf_head; id >= 0;) {
        std::int32_t len = -1;
        std::int32_t next = bf_seqget(0, id, buf, len);
        if (len < 0)
            break;
        snap.bytes.append(buf.data(), static_cast<std::size_t>(len));
        snap.ends.push_back(static_cast<std::uint32_t>(snap.bytes.size()));
        snap.ids.push_back(id);
        id = next;
    }
    return snap;
}

std::string_view Snapshot::line(std::size_t i) const
{
    const std::uint32_t from = i == 0 ? 0 : ends.at(i - 1);
    return std::string_view(bytes).substr(from, ends.at(i) - from);
}

void remap_line_ids(const std::vector<std::int32_t> &map)
{
    for (Linf_rec &e : Linf)
        e.id = map_id(map, e.id);
    Prev_no = map_id(map, Prev_no);
    Next_no = map_id(map, Next_no);
    Resave.id = map_id(map, Resave.id);
    Resave.id2 = map_id(map, Resave.id2);
}

// ---- Helpers ----

// Room for a record of n bytes at the journal's end, its length written before
// it; empty when n does not fit a record's length.
static std::span<char> new_record(Journal &list, std::size_t n)
{
    if (n > 0xFFFF)
        return {};
    const std::uint32_t need = LEN_BYTES + static_cast<std::uint32_t>(n);
    Log_block *b = list.tail;
    if (b == nullptr || b->size - b->used < need) {
        const std::uint32_t size = std::max(need, std::min(BLOCK_MAX, std::max(BLOCK_MIN, b == nullptr ? 0 : 2 * b->size)));
        auto *fresh = static_cast<Log_block *>(getmem(sizeof(Log_block) + size));
        fresh->size = size;
        (b == nullptr ? list.head : b->next) = fresh;
        list.tail = b = fresh;
    }
    char *at = block_bytes(b) + b->used;
    const auto len = static_cast<std::uint16_t>(n);
    std::memcpy(at, &len, LEN_BYTES);
    b->used += need;
    list.count++;
    return {at + LEN_BYTES, n};
}

// The bytes of a block, right after its header.
static char *block_bytes(const Log_block *b)
{
    return reinterpret_cast<char *>(const_cast<Log_block *>(b) + 1);
}

// Applies one record "type id text\n"; 0, 1 when it has no line end (replay stops),
// -1 after a message.
static int replay_one(const char *name, std::string_view value)
{
    std::size_t pos = 0;
    long type = 0, id = 0;
    parse_num(value, pos, type);
    std::size_t b1 = value.find(' ');
    std::size_t b2 = b1 == std::string_view::npos ? b1 : value.find(' ', b1 + 1);
    std::size_t end = value.rfind('\n');
    if (end == std::string_view::npos) {
        errmsg(msgf("\"%s\f: invalid log file", name));
        return 1;
    }
    pos = b1 + 1;
    if (b2 == std::string_view::npos || b2 >= end || !parse_num(value, pos, id) ||
        (type != LOG_UPDATE && type != LOG_INSERT && type != LOG_DELETE)) {
        errmsg(msgf("\"%s\f: invalid log file", name));
        return -1;
    }
    // The text runs to the record's own line end, its last byte.
    std::string_view text = value.substr(b2 + 1, end - b2 - 1);
    std::int32_t lid = static_cast<std::int32_t>(id);
    int rc = -1;
    if (type == LOG_UPDATE) {
        rc = update_data(lid, text);
    } else if (type == LOG_INSERT) {
        if (Total_lines < MAX_LINES) {
            Total_lines++;
            rc = insert_data(lid, text, -1) < 0 ? -1 : 0;
        }
    } else if (Total_lines > 0) {
        Total_lines--;
        rc = delete_data(lid, -1);
    }
    if (rc < 0) {
        errmsg(msgf("\"%s\f: unmatch log file", name));
        return -1;
    }
    return 0;
}

// Reads an optionally signed decimal number at pos, moving pos past it; false when none.
static bool parse_num(std::string_view s, std::size_t &pos, long &out)
{
    if (pos >= s.size())
        return false;
    auto [ptr, ec] = std::from_chars(s.data() + pos, s.data() + s.size(), out);
    if (ec != std::errc())
        return false;
    pos = static_cast<std::size_t>(ptr - s.data());
    return true;
}

// The new id of a line after the rebuild; negative markers (-1, -101) stay as they are.
static std::int32_t map_id(const std::vector<std::int32_t> &map, std::int32_t id)
{
    if (id < 0)
        return id;
    if (static_cast<std::size_t>(id) >= map.size())
        return -1;
    return map[static_cast<std::size_t>(id)];
}

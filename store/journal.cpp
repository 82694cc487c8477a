// The edit journal: writing, replaying and dropping the change records of a file.
#include "store/journal.h"

#include <array>
#include <charconv>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "command/marks.h"
#include "command/pastebuf.h"
#include "files/edinf.h"
#include "lists/names.h"
#include "screen/message.h"
#include "store/mem.h"
#include "store/linestore.h"
#include "store/lines.h"

int Log_resave = 0;

void journal_reset()
{
    Log_resave = 0;
}

// A file may have no more lines than this.
static constexpr int MAX_LINES = 99999;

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
    // "type id text\n", written once into the block the list keeps: a big paste
    // writes one record per line.
    char head[32];
    char *h = std::to_chars(head, head + 12, type).ptr;
    *h++ = ' ';
    h = std::to_chars(h, h + 12, id).ptr;
    *h++ = ' ';
    const std::size_t hlen = static_cast<std::size_t>(h - head);
    char *value = static_cast<char *>(getmem(hlen + text.size() + 2));
    std::memcpy(value, head, hlen);
    std::memcpy(value + hlen, text.data(), text.size());
    value[hlen + text.size()] = '\n';
    // The name "log_name.seq".
    r->log_seq++;
    std::array<char, 64> name;
    const std::size_t nlen = std::min(std::strlen(r->log_name), name.size() - 16);
    std::memcpy(name.data(), r->log_name, nlen);
    name[nlen] = '.';
    char *e = std::to_chars(name.data() + nlen + 1, name.data() + name.size(), r->log_seq).ptr;
    std::string_view nm(name.data(), static_cast<std::size_t>(e - name.data()));
    // Names are unique by construction: append at the list's tail without a search
    // (the append position is kept while no other list is appended to).
    if (add_list3(&r->journal, nm, value, 0, 0, 0) < 0 && add_list3(&r->journal, nm, value, 0, 0, 1) < 0) {
        freeMem(value);
        errmsg("cannot write LOG data ");
        return -1;
    }
    return 0;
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

int resavelog(const char *name, const Name_info &list)
{
    if (name == nullptr)
        return -1;
    if (Total_lines > MAX_LINES) {
        errmsg(msgf("\"%s\f: too many lines ", name));
        return -1;
    }
    for (const Name_info *p = &list; p != nullptr; p = p->next) {
        if (p->name == nullptr)
            continue;  // a hole left by a deletion
        std::string_view value = p->value != nullptr ? std::string_view(p->value) : std::string_view();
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
    del_allname2(&r->journal);
    del_mark_outside(Mark_info, n, 1, 1000000);
    return 0;
}

int log_rebase()
{
    std::vector<std::int32_t> old_ids;
    std::vector<std::string> lines = store_snapshot(old_ids);
    std::vector<std::int32_t> map(static_cast<std::size_t>(bf_nchunk), -1);
    bf_init();
    for (std::size_t i = 0; i < lines.size(); i++) {
        // A fresh store always takes back lines that fitted in a fragmented one.
        std::int32_t id = bf_setcmd(lines[i]);
        map[static_cast<std::size_t>(old_ids[i])] = id;
    }
    remap_line_ids(map);
    return 0;
}

std::vector<std::string> store_snapshot(std::vector<std::int32_t> &ids)
{
    std::vector<std::string> lines;
    std::array<char, LINE_SIZE> buf{};
    for (std::int32_t id = bf_head; id >= 0;) {
        std::int32_t len = -1;
        std::int32_t next = bf_seqget(0, id, buf, len);
        if (len < 0)
            break;
        lines.emplace_back(buf.data(), static_cast<std::size_t>(len));
        ids.push_back(id);
        id = next;
    }
    return lines;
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

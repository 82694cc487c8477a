// Paste buffers: one list of records per buffer number, so that record k of a
// buffer is found by index and a sequential read costs O(1) per record; a shared
// count enforces the limit of records across all buffers. The texts of a buffer
// lie one after another in blocks of its own that never move: records are only
// added to a buffer or dropped with all of it, so a record costs its bytes and
// an index entry, and a whole-file yank asks the system for memory seldom.
#include "command/pastebuf.h"

#include "codes/sjis.h"
#include "store/linestore.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <deque>
#include <memory>
#include <new>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

// ---- Globals ----------------------------------------------------------------

// Record counts of each buffer.
std::array<int32_t, BUF_COUNT> Buf_cnt{};
// Content kind of the common buffer.
int past_kind = PAST_EMPTY;
// Block flags of the common buffer.
int past_flags = 0;
// The last-change record.
LastChange Resave{};
// Records the store may hold.
int Buf_record_limit = BUF_RECORD_MAX;
// Failure reason of the last add. The line-form module reports its failed
// expansions here too; the definition is weak so that its own prevails.
[[gnu::weak]] int32_t Err_cd = 0;

// ---- Store state ------------------------------------------------------------

namespace {

// The block description of a buffer (only the common buffer's is used).
struct BlockInfo {
    int start;   // column at which the block began
    int length;  // block length in bytes
    int origin;  // BLK_FROM_* of the common buffer, 0 for the others
};

}  // namespace

// The texts of one buffer's records, each ended by a NUL, in blocks that stay
// where they are until the buffer is dropped.
class Texts {
public:
    // A copy of text (its NUL added) in the blocks; may throw std::bad_alloc.
    std::string_view keep(std::string_view text)
    {
        const std::size_t n = text.size() + 1;
        char *p;
        if (n > BLOCK_MAX / 4) {
            blocks_.push_back(std::make_unique_for_overwrite<char[]>(n));  // a long text has its own
            p = blocks_.back().get();
        } else {
            if (n > left_) {
                const std::size_t size = std::max(n, std::min(BLOCK_MAX, std::max(BLOCK_MIN, 2 * last_)));
                blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
                at_ = blocks_.back().get();
                left_ = last_ = size;
            }
            p = at_;
            at_ += n;
            left_ -= n;
        }
        std::memcpy(p, text.data(), text.size());
        p[text.size()] = '\0';
        return std::string_view(p, text.size());
    }

private:
    static constexpr std::size_t BLOCK_MIN = 1024;       // the first block of a buffer
    static constexpr std::size_t BLOCK_MAX = 64 * 1024;  // blocks grow twice as big up to this
    std::vector<std::unique_ptr<char[]>> blocks_;
    char *at_ = nullptr;    // free part of the current block
    std::size_t left_ = 0;
    std::size_t last_ = 0;  // size of the current block
};

// Records of each buffer; record k (from 1) is element k - 1, a view of its text.
static std::array<std::deque<std::string_view>, BUF_COUNT> Records;
// The texts of each buffer's records.
static std::array<Texts, BUF_COUNT> Record_texts;
// Tag-buffer records by the text before their first ";" (keys not starting
// with a blank only, as a key looked up never does): index in Records[BUF_TAGS].
static std::unordered_map<std::string, std::size_t> Tag_index;
// Records held by all buffers.
static int Record_total = 0;
// Sequence number the next sequential read looks for (shared by all buffers).
static int32_t Read_pos = 1;
// Block descriptions, one per buffer number.
static std::array<BlockInfo, BUF_COUNT> Block_info{};

static bool valid_no(int no);
static std::string_view stored_copy(std::string_view text, std::string &work);
static std::size_t blank_len(std::string_view s);
static std::optional<std::string_view> tag_key(std::string_view text);
static std::optional<std::string_view> index_key(std::string_view text);
static const char *append_record(int no, std::string_view text);
static const char *put_tag(std::string_view text);
static const std::string_view *find_record(int no, int mode, int n, int32_t &seq);

static int check_counts();
static int check_tags();

// Checked builds verify the store after every change: the counts always, the
// tag keys when the tag buffer changed.
#ifdef MIVO_CHECKED
#define CHECK_STORE(no) assert(check_counts() == 0 && ((no) != BUF_TAGS || check_tags() == 0))
#else
#define CHECK_STORE(no) ((void)0)
#endif

// ---- Public -----------------------------------------------------------------

int buff_init(int free_flag)
{
    (void)free_flag;  // the containers free their records either way
    for (auto &r : Records)
        r = std::deque<std::string_view>();
    for (auto &t : Record_texts)
        t = Texts();
    Tag_index = std::unordered_map<std::string, std::size_t>();
    Buf_cnt.fill(0);
    Record_total = 0;
    Read_pos = 1;
    Block_info.fill(BlockInfo{});
    past_kind = PAST_EMPTY;
    past_flags = 0;
    Resave = LastChange{};
    Buf_record_limit = BUF_RECORD_MAX;
    return 0;
}

const char *put_buff(int no, std::string_view text)
{
    if (!valid_no(no)) {
        Err_cd = -1;
        return nullptr;
    }
    const char *p = nullptr;
    try {
        std::string work;
        std::string_view copy = stored_copy(text, work);
        p = no == BUF_TAGS ? put_tag(copy) : append_record(no, copy);
    } catch (const std::bad_alloc &) {
        Err_cd = -1;
        p = nullptr;
    }
    CHECK_STORE(no);
    return p;
}

const char *put_buff2(int no, int32_t id)
{
    std::array<char, BF_LINEMAX + 1> line;  // bf_getcmd fills it (no zeroing per yanked line)
    int32_t len = bf_getcmd(id, line);
    if (len < 0) {
        Err_cd = -1;
        return nullptr;
    }
    return put_buff(no, std::string_view(line.data(), static_cast<std::size_t>(len)));
}

int get_buff(int no, std::span<char> dest, int mode, int n)
{
    std::string_view rec;
    const int rc = get_buff(no, rec, mode, n);
    if (rc == 0 && mode != -1 && !dest.empty()) {
        std::size_t len = std::min(rec.size(), dest.size() - 1);
        std::memcpy(dest.data(), rec.data(), len);
        dest[len] = '\0';
    }
    return rc;
}

int get_buff(int no, std::string &dest, int mode, int n)
{
    std::string_view rec;
    const int rc = get_buff(no, rec, mode, n);
    if (rc == 0 && mode != -1)
        dest = rec;
    return rc;
}

int get_buff(int no, std::string_view &dest, int mode, int n)
{
    if (mode == -1)
        return Read_pos;
    int32_t seq = 0;
    const std::string_view *rec = find_record(no, mode, n, seq);
    if (rec == nullptr)
        return -2;
    dest = *rec;
    Read_pos = seq + 1;
    return 0;
}

std::int64_t buf_sum(int no, int n, std::int32_t (*size)(std::size_t length))
{
    if (!valid_no(no))
        return 0;
    const auto &recs = Records.at(no);
    const std::size_t k = std::min(recs.size(), static_cast<std::size_t>(std::max(n, 0)));
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < k; i++)
        sum += size(recs[i].size());
    return sum;
}

int del_buff(int no)
{
    if (!valid_no(no))
        return -1;
    auto &recs = Records.at(no);
    Record_total -= static_cast<int>(recs.size());
    recs = std::deque<std::string_view>();
    Record_texts.at(no) = Texts();
    if (no == BUF_TAGS)
        Tag_index.clear();
    Buf_cnt.at(no) = 0;
    CHECK_STORE(no);
    return 0;
}

int set_buf_info(int no, int start, int length, int origin)
{
    if (!valid_no(no))
        return -1;
    BlockInfo &b = Block_info.at(no);
    b.start = start;
    b.length = length;
    if (no == BUF_COMMON)
        b.origin = origin;
    return 0;
}

int get_buf_size(int no)
{
    if (!valid_no(no))
        return -1;
    return no == BUF_COMMON ? Block_info.at(no).length : BUF_LINE_MAX;
}

int get_buf_cmd(int no)
{
    return no == BUF_COMMON ? Block_info.at(no).origin : 0;
}

void resave_set_text(std::string_view text)
{
    std::size_t len = std::min(text.size(), Resave.text.size() - 1);
    std::copy_n(text.begin(), len, Resave.text.begin());
    Resave.text.at(len) = '\0';
}

int buff_check()
{
    return check_counts() == 0 && check_tags() == 0 ? 0 : -1;
}

// ---- Helpers ----------------------------------------------------------------

static bool valid_no(int no)
{
    return no >= 0 && no < BUF_COUNT;
}

// The text as a record holds it: up to its first NUL, without 0x08 fillers (in
// work when there are any to leave out).
static std::string_view stored_copy(std::string_view text, std::string &work)
{
    text = text.substr(0, text.find('\0'));
    if (text.find('\x08') == std::string_view::npos)
        return text;
    work.reserve(text.size());
    for (char c : text)
        if (c != '\x08')
            work.push_back(c);
    return work;
}

// Length of the blanks (space, TAB, the double-byte space) that begin s.
static std::size_t blank_len(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        if (s[i] == ' ' || s[i] == '\t')
            i++;
        else if (s.substr(i, 2) == std::string_view(k_sp))
            i += 2;
        else
            break;
    }
    return i;
}

// The key of a tag record: the text before the first ";" without leading
// blanks. None when there is no ";" or the key is empty. (A ";" is never a
// trail byte, so the byte search is safe in Shift-JIS.)
static std::optional<std::string_view> tag_key(std::string_view text)
{
    std::size_t semi = text.find(';');
    if (semi == std::string_view::npos)
        return std::nullopt;
    std::string_view key = text.substr(0, semi);
    key.remove_prefix(blank_len(key));
    if (key.empty())
        return std::nullopt;
    return key;
}

// The key under which a stored tag record can be found: the text before its
// first ";", when that does not begin with a blank (no key looked up does).
static std::optional<std::string_view> index_key(std::string_view text)
{
    std::size_t semi = text.find(';');
    if (semi == std::string_view::npos || semi == 0)
        return std::nullopt;
    std::string_view key = text.substr(0, semi);
    if (blank_len(key) != 0)
        return std::nullopt;
    return key;
}

// Appends a record to buffer no; null with Err_cd -5 when the store is full.
// May throw std::bad_alloc, leaving the store unchanged.
static const char *append_record(int no, std::string_view text)
{
    if (Record_total >= Buf_record_limit) {
        Err_cd = -5;
        return nullptr;
    }
    auto &recs = Records.at(no);
    recs.push_back(std::string_view());  // room first: keeping the text cannot fail after it
    try {
        recs.back() = Record_texts.at(no).keep(text);
    } catch (...) {
        recs.pop_back();
        throw;
    }
    Buf_cnt.at(no)++;
    Record_total++;
    return recs.back().data();
}

// Adds a tag record, replacing the record of the same key when there is one.
static const char *put_tag(std::string_view text)
{
    auto key = tag_key(text);
    if (!key) {
        Err_cd = -1;
        return nullptr;
    }
    auto &tags = Records.at(BUF_TAGS);
    auto it = Tag_index.find(std::string(*key));
    if (it != Tag_index.end()) {
        std::size_t i = it->second;
        // The old text stays in the blocks until the buffer is dropped.
        std::string_view kept = Record_texts.at(BUF_TAGS).keep(text);
        // The new text keeps the key's index entry only when it has no leading blanks.
        if (!index_key(kept))
            Tag_index.erase(it);
        tags.at(i) = kept;
        return kept.data();
    }
    auto own = index_key(text);
    std::optional<decltype(it)> entry;
    if (own)
        entry = Tag_index.emplace(std::string(*own), tags.size()).first;
    const char *p = nullptr;
    try {
        p = append_record(BUF_TAGS, text);
    } catch (...) {
        if (entry)
            Tag_index.erase(*entry);
        throw;
    }
    if (p == nullptr && entry)
        Tag_index.erase(*entry);
    return p;
}

// The record a read in this mode looks for, and its sequence number; null when missing.
static const std::string_view *find_record(int no, int mode, int n, int32_t &seq)
{
    seq = mode == 0 ? 1 : mode == 2 ? n : Read_pos;
    if (!valid_no(no))
        return nullptr;
    const auto &recs = Records.at(no);
    if (seq < 1 || static_cast<std::size_t>(seq) > recs.size())
        return nullptr;
    return &recs[static_cast<std::size_t>(seq) - 1];
}

// The counts agree with the records held and stay within the limit.
static int check_counts()
{
    int total = 0;
    for (int no = 0; no < BUF_COUNT; no++) {
        if (Buf_cnt.at(no) != static_cast<int32_t>(Records.at(no).size()))
            return -1;
        total += Buf_cnt.at(no);
    }
    return total == Record_total && total <= Buf_record_limit ? 0 : -1;
}

// Every findable tag record is indexed under its key, and nothing else is.
static int check_tags()
{
    const auto &tags = Records.at(BUF_TAGS);
    std::size_t indexed = 0;
    for (std::size_t i = 0; i < tags.size(); i++) {
        auto key = index_key(tags[i]);
        if (!key)
            continue;
        auto it = Tag_index.find(std::string(*key));
        if (it == Tag_index.end() || it->second != i)
            return -1;
        indexed++;
    }
    return indexed == Tag_index.size() ? 0 : -1;
}

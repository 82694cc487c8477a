// Tests of the line store: lines in and out, the chain, the id contract
// (next-fit allocation from bf_rover and bf_hint), and the page limit.
#include "store/linestore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

class LineStore : public ::testing::Test {
protected:
    void SetUp() override { bf_reset(); }
    void TearDown() override { bf_reset(); }
};

// n bytes of every value, NUL and bytes above 0x7F included.
std::string bytes(std::size_t n, int seed = 0)
{
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((seed + 37 * i) % 256);
    return s;
}

std::optional<std::string> text_of(int32_t id)
{
    std::array<char, BF_LINEMAX + 1> buf{};
    const int32_t n = bf_getcmd(id, buf);
    if (n < 0)
        return std::nullopt;
    EXPECT_EQ(buf[n], '\0');
    return std::string(buf.data(), n);
}

// The whole text, walked forward with bf_seqget.
std::vector<std::string> all_lines()
{
    std::vector<std::string> out;
    std::array<char, BF_LINEMAX + 1> buf{};
    int32_t id = BF_FIRSTLINE, len = -1;
    while (bf_head != -1 && id != -1) {
        id = bf_seqget(0, id, buf, len);
        out.emplace_back(buf.data(), len);
    }
    return out;
}

// Ids in chain order.
std::vector<int32_t> all_ids()
{
    std::vector<int32_t> out;
    for (int32_t id = bf_getno(BF_FIRSTLINE, 0); id != -1; id = bf_getno(id, 1))
        out.push_back(id);
    return out;
}

void expect_sound()
{
    std::string why;
    EXPECT_EQ(bf_check(&why), 0) << why;
}

TEST_F(LineStore, AppendedLinesGetIdsByChunkCountAndReadBackExactly)
{
    const std::vector<std::size_t> lengths = {0, 1, 32, 33, 1567};
    const std::vector<int32_t> ids = {0, 1, 2, 3, 5};
    for (std::size_t i = 0; i < lengths.size(); ++i)
        EXPECT_EQ(bf_setcmd(bytes(lengths[i], int(i))), ids[i]) << "length " << lengths[i];
    EXPECT_EQ(bf_npage, 1);
    EXPECT_EQ(bf_nfree, 128 - (1 + 1 + 1 + 2 + 49));
    for (std::size_t i = 0; i < lengths.size(); ++i)
        EXPECT_EQ(text_of(ids[i]), bytes(lengths[i], int(i)));
    EXPECT_EQ(bf_head, 0);
    EXPECT_EQ(bf_tail, 5);
    expect_sound();
}

TEST_F(LineStore, OverlongLinesAreRefusedAndChangeNothing)
{
    ASSERT_EQ(bf_setcmd("a"), 0);
    const int32_t nfree = bf_nfree, rover = bf_rover;
    const std::string tooLong = bytes(BF_LINEMAX);
    EXPECT_EQ(bf_setcmd(tooLong), -1);
    EXPECT_EQ(bf_inscmd(BF_FIRSTLINE, tooLong), -1);
    EXPECT_EQ(bf_chgcmd(0, tooLong), -1);
    EXPECT_EQ(bf_nfree, nfree);
    EXPECT_EQ(bf_rover, rover);
    EXPECT_EQ(all_lines(), std::vector<std::string>{"a"});

    // The longest line fits in 49 chunks, both appended and rewritten.
    EXPECT_EQ(bf_setcmd(bytes(1567)), 1);
    EXPECT_EQ(bf_nfree, nfree - 49);
    EXPECT_EQ(bf_chgcmd(0, bytes(1567, 9)), 0);
    EXPECT_EQ(text_of(0), bytes(1567, 9));
    expect_sound();
}

TEST_F(LineStore, WalkingAndSequentialReading)
{
    EXPECT_EQ(bf_getno(BF_FIRSTLINE, 0), -1);
    EXPECT_EQ(bf_getno(BF_LASTLINE, 0), -1);
    int32_t len = 777;
    std::array<char, BF_LINEMAX + 1> buf{};
    EXPECT_EQ(bf_seqget(0, BF_FIRSTLINE, buf, len), -1);
    EXPECT_EQ(len, 777);

    const int32_t a = bf_setcmd("alpha"), b = bf_setcmd(bytes(40)), c = bf_setcmd("");
    struct Walk { int32_t start, count, want; };
    const Walk walks[] = {
        {BF_FIRSTLINE, 0, a}, {BF_FIRSTLINE, 2, c}, {BF_FIRSTLINE, 3, -1},
        {BF_LASTLINE, 0, c}, {BF_LASTLINE, -2, a}, {BF_LASTLINE, -3, -1},
        {b, 1, c}, {b, -1, a}, {a, -1, -1}, {c, 1, -1},
    };
    for (const Walk &w : walks)
        EXPECT_EQ(bf_getno(w.start, w.count), w.want) << w.start << " " << w.count;
    // Invalid starts: free chunk, beyond the chunks, negative.
    for (int32_t bad : {5, 127, 128, 999999, -5, -1})
        EXPECT_EQ(bf_getno(bad, 0), -1) << bad;

    // The last line read forwards ends the walk but still delivers its text.
    EXPECT_EQ(bf_seqget(0, BF_LASTLINE, buf, len), -1);
    EXPECT_EQ(len, 0);
    EXPECT_EQ(bf_seqget(7, BF_FIRSTLINE, buf, len), -1);
    EXPECT_EQ(std::string(buf.data(), len), "alpha");
    EXPECT_EQ(bf_seqget(0, b, buf, len), c);
    EXPECT_EQ(std::string(buf.data(), len), bytes(40));
    EXPECT_EQ(bf_seqget(1, b, buf, len), a);

    len = 777;
    EXPECT_EQ(bf_seqget(0, 100, buf, len), -1);
    EXPECT_EQ(len, 777);
}

TEST_F(LineStore, ReadingIntoATooSmallBufferFails)
{
    const int32_t id = bf_setcmd("12345");
    std::array<char, 5> small{};
    std::array<char, 6> fits{};
    EXPECT_EQ(bf_getcmd(id, small), -1);
    EXPECT_EQ(bf_getcmd(id, fits), 5);
    EXPECT_EQ(std::string(fits.data()), "12345");
}

TEST_F(LineStore, DeletingReturnsTheFollowingLine)
{
    // Only line: the store is empty afterwards.
    const int32_t only = bf_setcmd("x");
    EXPECT_EQ(bf_delcmd(only), -1);
    EXPECT_EQ(bf_head, -1);
    EXPECT_EQ(bf_tail, -1);
    EXPECT_EQ(bf_nfree, bf_nchunk);
    EXPECT_EQ(bf_getno(BF_FIRSTLINE, 0), -1);
    EXPECT_EQ(text_of(only), std::nullopt);
    expect_sound();

    // Last of two, then first of two, then a middle line.
    bf_init();
    int32_t a = bf_setcmd("a"), b = bf_setcmd("b");
    EXPECT_EQ(bf_delcmd(b), BF_LASTLINE);
    EXPECT_EQ(bf_tail, a);
    b = bf_setcmd("b");
    EXPECT_EQ(bf_delcmd(a), b);
    EXPECT_EQ(bf_head, b);
    EXPECT_EQ(bf_getno(BF_FIRSTLINE, 0), b);
    a = bf_inscmd(BF_FIRSTLINE, "a");
    const int32_t c = bf_setcmd("c");
    EXPECT_EQ(bf_delcmd(b), c);
    EXPECT_EQ(all_lines(), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(bf_getno(a, 1), c);
    EXPECT_EQ(bf_getno(c, -1), a);

    // A deleted id is gone for every operation and a second delete changes nothing.
    const int32_t nfree = bf_nfree;
    EXPECT_EQ(text_of(b), std::nullopt);
    EXPECT_EQ(bf_delcmd(b), -1);
    EXPECT_EQ(bf_chgcmd(b, "zz"), -1);
    EXPECT_EQ(bf_inscmd(b, "zz"), -1);
    EXPECT_EQ(bf_nfree, nfree);
    EXPECT_EQ(all_lines(), (std::vector<std::string>{"a", "c"}));
    expect_sound();
}

TEST_F(LineStore, InsertingLinksTheNewLineInPlace)
{
    // Before the first line of an empty store: head and tail.
    const int32_t b = bf_inscmd(BF_FIRSTLINE, "b");
    EXPECT_EQ(bf_head, b);
    EXPECT_EQ(bf_tail, b);
    const int32_t a = bf_inscmd(BF_FIRSTLINE, "a");
    const int32_t d = bf_inscmd(b, "d");
    const int32_t c = bf_inscmd(b, "c");
    const int32_t e = bf_inscmd(BF_LASTLINE, "e");
    EXPECT_EQ(all_lines(), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(all_ids(), (std::vector<int32_t>{a, b, c, d, e}));
    EXPECT_EQ(bf_head, a);
    EXPECT_EQ(bf_tail, e);
    EXPECT_EQ(bf_getno(BF_LASTLINE, -4), a);

    // After an id that is not a line nothing is allocated.
    const int32_t nfree = bf_nfree;
    for (int32_t bad : {-1, -7, 60, 128, 131072})
        EXPECT_EQ(bf_inscmd(bad, "x"), -1) << bad;
    EXPECT_EQ(bf_nfree, nfree);
    expect_sound();

    // After bf_init no id is valid, whatever the arrays still hold.
    bf_init();
    EXPECT_EQ(text_of(a), std::nullopt);
    EXPECT_EQ(bf_inscmd(BF_LASTLINE, "x"), -1);
    EXPECT_EQ(bf_npage, 0);
}

TEST_F(LineStore, RewritingKeepsIdPlaceAndNeighbours)
{
    struct Case { std::size_t from, to; };
    const Case cases[] = {
        {10, 20}, {20, 10}, {32, 33}, {33, 32}, {1, 1567}, {1567, 1}, {100, 64}, {64, 100},
    };
    for (const Case &k : cases) {
        bf_init();
        const int32_t a = bf_setcmd("before");
        const int32_t id = bf_setcmd(bytes(k.from, 1));
        const int32_t z = bf_setcmd("after");
        EXPECT_EQ(bf_chgcmd(id, bytes(k.to, 2)), id) << k.from << " -> " << k.to;
        EXPECT_EQ(text_of(id), bytes(k.to, 2));
        EXPECT_EQ(all_ids(), (std::vector<int32_t>{a, id, z}));
        const int32_t used = 1 + 1 + int32_t((k.to + 31) / 32);
        EXPECT_EQ(bf_nchunk - bf_nfree, used) << k.from << " -> " << k.to;
        expect_sound();
    }
}

TEST_F(LineStore, EmptyRewriteStoresOneNulByte)
{
    bf_setcmd("first");
    ASSERT_EQ(bf_chgcmd(BF_FIRSTLINE, ""), 0);
    EXPECT_EQ(text_of(0), std::string(1, '\0'));
    // Appending an empty text stores an empty line.
    const int32_t id = bf_setcmd("");
    EXPECT_EQ(text_of(id), std::string());
}

// The scenarios below follow the allocation rules by hand; comments give the
// chunks each step takes.

TEST_F(LineStore, ChunksFreedBelowTheRoverWaitForTheSearchToComeRound)
{
    const int32_t a = bf_setcmd(bytes(33));  // 0,1
    const int32_t b = bf_setcmd(bytes(33));  // 2,3
    bf_setcmd("c");                          // 4
    bf_setcmd("d");                          // 5, rover 5
    ASSERT_EQ(a, 0);
    ASSERT_EQ(b, 2);
    ASSERT_EQ(bf_chgcmd(b, "b"), b);         // frees 3
    ASSERT_EQ(bf_chgcmd(a, "a"), a);         // frees 1
    EXPECT_EQ(bf_inscmd(a, "e"), 6);         // search from 5: 1 and 3 are behind it
    // A longer rewrite searches from its own id: 0 then 1; the rover stays.
    EXPECT_EQ(bf_chgcmd(a, bytes(33, 3)), a);
    EXPECT_EQ(bf_rover, 6);
    EXPECT_EQ(bf_inscmd(a, "f"), 7);
    EXPECT_EQ(bf_chgcmd(a, bytes(100, 4)), a);  // 0,1 and 3,8: the free chunks from 0 on
    EXPECT_EQ(bf_inscmd(a, "g"), 9);
    EXPECT_EQ(text_of(a), bytes(100, 4));
    expect_sound();
}

TEST_F(LineStore, LongerRewriteBeyondTheRoverMovesTheRover)
{
    bf_setcmd(bytes(320));                    // X 0..9
    const int32_t g = bf_setcmd("g");         // 10
    const int32_t k = bf_setcmd("k");         // 11
    bf_setcmd("m");                           // 12
    const int32_t q = bf_setcmd("q");         // 13
    bf_setcmd(bytes(1567));                   // 14..62
    bf_setcmd(bytes(1567));                   // 63..111
    ASSERT_EQ(bf_rover, 111);
    ASSERT_EQ(bf_delcmd(0), g);
    ASSERT_GE(bf_delcmd(k), 0);
    ASSERT_GE(bf_delcmd(q), 0);
    // 17 chunks from 111: 112..127, then wrapped to 0.
    EXPECT_EQ(bf_setcmd(bytes(544)), 112);
    EXPECT_EQ(bf_rover, 0);
    // Growing g (10) takes 10 and 11; 10 lies beyond the rover, so the rover
    // moves to 11 and the next search finds 13 rather than 1.
    EXPECT_EQ(bf_chgcmd(g, bytes(33)), g);
    EXPECT_EQ(bf_rover, 11);
    EXPECT_EQ(bf_inscmd(g, "z"), 13);
    EXPECT_EQ(bf_npage, 1);
    expect_sound();
}

TEST_F(LineStore, APageIsAddedWhenTheRequestIsNotSmallerThanTheFreeCount)
{
    for (int32_t i = 0; i < 127; ++i)
        ASSERT_EQ(bf_setcmd("x"), i);
    EXPECT_EQ(bf_npage, 1);
    EXPECT_EQ(bf_nfree, 1);
    // One chunk wanted, one free: a page is added first, yet chunk 127 is taken.
    EXPECT_EQ(bf_setcmd("x"), 127);
    EXPECT_EQ(bf_npage, 2);
    EXPECT_EQ(bf_setcmd("x"), 128);
    expect_sound();
}

// ---- Id determinism -------------------------------------------------------

// One change as the edit journal keeps it: type 1 replace, 2 insert after, 3 delete.
struct Change {
    int type;
    int32_t id;
    std::string text;
    int32_t result;
};

std::vector<std::string> sample_file(int seed)
{
    std::mt19937 rng(static_cast<unsigned>(seed));
    std::vector<std::string> lines;
    for (int i = 0; i < 300; ++i)
        lines.push_back(bytes(rng() % 4 == 0 ? rng() % 1568 : rng() % 80, i));
    return lines;
}

void load(const std::vector<std::string> &lines)
{
    bf_init();
    for (const std::string &s : lines)
        ASSERT_GE(bf_setcmd(s), 0);
}

// Random edits by line position; each change is recorded by id.
std::vector<Change> random_edits(int seed, int count)
{
    std::mt19937 rng(static_cast<unsigned>(seed));
    std::vector<Change> log;
    for (int i = 0; i < count; ++i) {
        const int32_t lines = static_cast<int32_t>(all_ids().size());
        const int type = lines == 0 ? 2 : int(rng() % 3) + 1;
        const std::size_t len = rng() % 5 == 0 ? rng() % 1568 : rng() % 100;
        Change c{type, -1, bytes(len, i), 0};
        if (type == 2 && (lines == 0 || rng() % 10 == 0))
            c.id = BF_FIRSTLINE;
        else
            c.id = bf_getno(BF_FIRSTLINE, int32_t(rng() % std::max(lines, 1)));
        c.result = type == 1 ? bf_chgcmd(c.id, c.text)
                 : type == 2 ? bf_inscmd(c.id, c.text)
                             : bf_delcmd(c.id);
        if (type == 3)
            c.text.clear();
        log.push_back(c);
    }
    return log;
}

TEST_F(LineStore, ReplayingTheSameChangesByIdGivesTheSameIds)
{
    const std::vector<std::string> file = sample_file(1);
    load(file);
    const std::vector<int32_t> loaded = all_ids();
    const std::vector<Change> log = random_edits(2, 3000);
    const std::vector<int32_t> ids = all_ids();
    const std::vector<std::string> text = all_lines();
    const int32_t pages = bf_npage;
    expect_sound();

    // Leave the store in a quite different state first: bf_init must forget it.
    load(sample_file(3));
    random_edits(4, 500);
    for (int i = 0; i < 200; ++i)
        bf_setcmd(bytes(1500, i));

    load(file);
    EXPECT_EQ(all_ids(), loaded);
    for (std::size_t i = 0; i < log.size(); ++i) {
        const Change &c = log[i];
        const int32_t r = c.type == 1 ? bf_chgcmd(c.id, c.text)
                        : c.type == 2 ? bf_inscmd(c.id, c.text)
                                      : bf_delcmd(c.id);
        ASSERT_EQ(r, c.result) << "change " << i << " type " << c.type << " id " << c.id;
    }
    EXPECT_EQ(all_ids(), ids);
    EXPECT_EQ(all_lines(), text);
    EXPECT_EQ(bf_npage, pages);
    expect_sound();
}

// The allocation rules modelled chunk by chunk, to check the bitmap search and
// the rover and hint bookkeeping over long random edit runs.
struct Model {
    std::vector<bool> used;
    int32_t rover = 0, hint = -1, npage = 0;
    std::vector<std::vector<int32_t>> lines; // chunk lists in text order

    int32_t nfree() const { return int32_t(std::count(used.begin(), used.end(), false)); }
    static int32_t chunks(std::size_t n) { return n == 0 ? 1 : int32_t((n + 31) / 32); }

    bool addpage()
    {
        if (npage == bf_page_limit)
            return false;
        used.resize(used.size() + BF_PAGECHUNKS, false);
        ++npage;
        return true;
    }
    std::optional<std::vector<int32_t>> alloc(int32_t n)
    {
        if (n >= nfree() && !addpage())
            return std::nullopt;
        const int32_t total = int32_t(used.size());
        int32_t c = hint != -1 ? hint : rover;
        if (c >= total)
            c = 0;
        std::vector<int32_t> got;
        for (; int32_t(got.size()) < n; c = (c + 1) % total)
            if (!used[c]) {
                used[c] = true;
                got.push_back(c);
            }
        const int32_t p = got.back();
        if (hint > rover) {
            hint = -1;
            rover = p;
        } else if (hint == -1) {
            rover = p;
        } else {
            hint = p;
        }
        return got;
    }
    void release(const std::vector<int32_t> &cs, std::size_t from)
    {
        for (std::size_t i = from; i < cs.size(); ++i)
            used[cs[i]] = false;
    }
    int32_t insert(int32_t pos, std::size_t n) // pos -1: before the first line
    {
        auto got = alloc(chunks(n));
        if (!got)
            return -1;
        lines.insert(lines.begin() + (pos + 1), *got);
        return got->front();
    }
    void erase(int32_t pos)
    {
        release(lines[pos], 0);
        lines.erase(lines.begin() + pos);
    }
    int32_t rewrite(int32_t pos, std::size_t n)
    {
        std::vector<int32_t> &cs = lines[pos];
        const int32_t k = chunks(n == 0 ? 1 : n), h = int32_t(cs.size()), id = cs.front();
        if (k <= h) {
            release(cs, std::size_t(k));
            cs.resize(std::size_t(k));
            return id;
        }
        if (k - h >= nfree() && !addpage())
            return -1;
        release(cs, 0);
        hint = id;
        cs = *alloc(k);
        hint = -1;
        return cs.front();
    }
};

TEST_F(LineStore, IdsFollowTheNextFitRulesOverLongEditRuns)
{
    for (int seed = 1; seed <= 4; ++seed) {
        bf_init();
        Model m;
        std::mt19937 rng(static_cast<unsigned>(seed));
        for (int step = 0; step < 2500; ++step) {
            const int32_t count = int32_t(m.lines.size());
            // Keep the text between a few and a few hundred lines so that
            // the search wraps often and holes appear everywhere.
            const unsigned roll = rng() % 10;
            const int type = count == 0 ? 2 : count > 300 ? (roll < 6 ? 3 : 1) : int(roll % 3) + 1;
            const std::size_t len = rng() % 4 == 0 ? rng() % 1568 : rng() % 70;
            const int32_t pos = count == 0 ? -1 : int32_t(rng() % count) - (type == 2 && rng() % 8 == 0);
            const int32_t id = pos < 0 ? BF_FIRSTLINE : bf_getno(BF_FIRSTLINE, pos);
            int32_t want = 0, got = 0;
            if (type == 1) {
                want = m.rewrite(pos, len);
                got = bf_chgcmd(id, bytes(len, step));
            } else if (type == 2) {
                want = m.insert(pos, len);
                got = bf_inscmd(id, bytes(len, step));
            } else {
                m.erase(pos);
                want = pos + 1 < count ? m.lines[pos].front() : count == 1 ? -1 : BF_LASTLINE;
                got = bf_delcmd(id);
            }
            ASSERT_EQ(got, want) << "seed " << seed << " step " << step << " type " << type;
            ASSERT_EQ(bf_rover, m.rover) << "seed " << seed << " step " << step;
            ASSERT_EQ(bf_nfree, m.nfree()) << "seed " << seed << " step " << step;
            ASSERT_EQ(bf_npage, m.npage);
        }
        expect_sound();
    }
}

// ---- The page limit ------------------------------------------------------

// A text of exactly k chunks.
std::string of_chunks(int32_t k)
{
    return bytes(std::size_t(k - 1) * 32 + 1, k);
}

// The page limit lowered, so that the store fills quickly.
class FullStore : public LineStore {
protected:
    static constexpr int32_t LIMIT = 1024;
    void SetUp() override
    {
        LineStore::SetUp();
        bf_page_limit = LIMIT;
    }
};

TEST_F(FullStore, TheLastPageLimitRefusesAndLeavesTheStoreIntact)
{
    std::vector<std::string> expect;
    for (int i = 0;; ++i) {
        std::string s = bytes(1567, i);
        if (bf_setcmd(s) < 0)
            break;
        expect.push_back(std::move(s));
        ASSERT_LT(i, 3000);
    }
    ASSERT_EQ(bf_npage, LIMIT);
    ASSERT_LE(bf_nfree, 49);
    ASSERT_GE(bf_nfree, 3);
    const std::vector<int32_t> ids = all_ids();
    const int32_t nfree = bf_nfree, rover = bf_rover;

    // No page can be added, so a request for as many chunks as are free, or
    // more, fails and changes nothing.
    EXPECT_EQ(bf_inscmd(BF_FIRSTLINE, bytes(1567)), -1);
    EXPECT_EQ(bf_inscmd(ids[10], of_chunks(nfree)), -1);
    EXPECT_EQ(bf_setcmd(of_chunks(nfree)), -1);
    EXPECT_EQ(bf_nfree, nfree);
    EXPECT_EQ(bf_rover, rover);
    EXPECT_EQ(all_ids(), ids);
    EXPECT_EQ(all_lines(), expect);
    expect_sound();

    // A smaller line still fits; growing it past the free chunks fails and
    // keeps its text.
    const int32_t s = bf_inscmd(ids[0], "s");
    ASSERT_GE(s, 0);
    EXPECT_EQ(bf_chgcmd(s, of_chunks(bf_nfree + 1)), -1);
    EXPECT_EQ(text_of(s), "s");
    EXPECT_EQ(bf_npage, LIMIT);
    expect.insert(expect.begin() + 1, "s");
    EXPECT_EQ(all_lines(), expect);
    expect_sound();

    // Deleting makes room again.
    ASSERT_GE(bf_delcmd(ids[5]), 0);
    EXPECT_GE(bf_inscmd(ids[0], bytes(1567)), 0);
    expect_sound();
}

// Ids and chunk words beyond the first 131,072 chunks: the store grows as far as
// the text needs, and a second read of the same text hands out the same ids.
TEST_F(LineStore, GrowsPastAHundredThousandChunksWithTheSameIds)
{
    constexpr int LINES = 150000;  // 2 chunks each: 300,000 chunks
    auto fill = [] {
        bf_init();
        for (int i = 0; i < LINES; ++i)
            if (bf_setcmd(bytes(40, i)) != 2 * i)
                return false;
        return bf_setcmd(bytes(1567, 7)) == 2 * LINES;
    };
    ASSERT_TRUE(fill());
    EXPECT_EQ(bf_npage, (2 * LINES + 49 + 127) / 128);
    const std::vector<int32_t> ids = all_ids();
    EXPECT_EQ(text_of(2 * (LINES - 1)), bytes(40, LINES - 1));
    EXPECT_EQ(text_of(2 * LINES), bytes(1567, 7));
    // Changes far up the store keep ids and neighbours.
    const int32_t id = 2 * 140000;
    EXPECT_EQ(bf_chgcmd(id, bytes(1000, 1)), id);
    const int32_t x = bf_inscmd(id, "x");
    ASSERT_GE(x, 0);
    EXPECT_EQ(bf_getno(id, 1), x);
    EXPECT_EQ(text_of(x), "x");
    EXPECT_EQ(text_of(id), bytes(1000, 1));
    expect_sound();
    ASSERT_TRUE(fill());
    EXPECT_EQ(all_ids(), ids);
    expect_sound();
}

TEST_F(FullStore, AReservationAsksNoMoreThanTheAllocationsWillTake)
{
    for (int i = 0; bf_setcmd(bytes(1567, i)) >= 0; ++i)
        ASSERT_LT(i, 3000);
    ASSERT_EQ(bf_npage, LIMIT);
    const int32_t nfree = bf_nfree;
    ASSERT_GE(nfree, 2);
    const std::vector<int32_t> ids = all_ids();

    // As many chunks as are free would need a page first: refused, nothing changes.
    EXPECT_EQ(bf_reserve(nfree), -1);
    EXPECT_EQ(bf_reserve(1000000), -1);
    EXPECT_EQ(bf_npage, LIMIT);
    EXPECT_EQ(bf_nfree, nfree);
    EXPECT_EQ(all_ids(), ids);
    // One fewer fits, and the lines then go in.
    ASSERT_EQ(bf_reserve(nfree - 1), 0);
    for (int32_t k = 0; k < nfree - 1; ++k)
        ASSERT_GE(bf_inscmd(BF_FIRSTLINE, "r"), 0) << k;
    EXPECT_EQ(bf_nfree, 1);
    expect_sound();
}

TEST_F(LineStore, AReservationLeavesTheIdsAsTheyWouldBe)
{
    // Lines appended, some deleted (holes below the rover), then a run of inserts
    // that needs new pages: with or without a reservation first, the same ids.
    auto run = [](bool reserve) {
        bf_init();
        std::vector<int32_t> got;
        for (int i = 0; i < 300; ++i)
            bf_setcmd(bytes(static_cast<std::size_t>(i % 90), i));
        for (int i = 0; i < 40; ++i)
            bf_delcmd(bf_getno(BF_FIRSTLINE, 3 * i));
        int32_t chunks = 0;
        for (int i = 0; i < 500; ++i)
            chunks += bf_chunks(static_cast<std::size_t>(i % 200));
        if (reserve && bf_reserve(chunks) != 0)
            return std::vector<int32_t>{-7};
        int32_t after = bf_getno(BF_FIRSTLINE, 10);
        for (int i = 0; i < 500; ++i)
            got.push_back(after = bf_inscmd(after, bytes(static_cast<std::size_t>(i % 200), i)));
        got.push_back(bf_npage);
        return got;
    };
    const std::vector<int32_t> plain = run(false);
    EXPECT_EQ(run(true), plain);
    expect_sound();
}

// ---- The checker itself --------------------------------------------------

TEST_F(LineStore, TheCheckerFindsDamage)
{
    struct Damage { const char *what; void (*apply)(); };
    const Damage damages[] = {
        {"free count", [] { ++bf_nfree; }},
        {"bitmap bit", [] { bf_map[15] = static_cast<uint8_t>(bf_map[15] | 0x80); }},
        {"cleared bit of a line", [] { bf_map[0] = static_cast<uint8_t>(bf_map[0] & ~2u); }},
        {"back link", [] { bf_prev[bf_tail] = -1; }},
        {"tail", [] { bf_tail = bf_head; }},
        {"chunk word", [] { bf_link[bf_head] = 200; }},
        {"left hint", [] { bf_hint = 3; }},
    };
    for (const Damage &d : damages) {
        bf_init();
        bf_setcmd("a");
        bf_setcmd(bytes(40));
        bf_setcmd("c");
        expect_sound();
        d.apply();
        std::string why;
        EXPECT_EQ(bf_check(&why), -1) << d.what;
        EXPECT_FALSE(why.empty()) << d.what;
        bf_hint = -1; // so that bf_init in a checked build starts clean
    }
}

} // namespace

// Speed of the search keys over a large file: a forward search from the first line
// for a word that stands only on the last line of a 99,000-line, 4 MB Shift-JIS file
// (with CR LF line ends) held in the line store, as plain text, wildcard pattern and
// regular expression.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "files/edinf.h"
#include "search/engine.h"
#include "search/findfile.h"
#include "search/regex.h"
#include "store/linestore.h"

namespace {

constexpr int LINES = 99000;

// Appends words (ASCII and Shift-JIS) until the line is exactly n bytes long.
void fill_line(std::string &s, std::size_t n, std::mt19937 &rng)
{
    static const char *words[] = {"int ", "return ", "value ", "\x82\xA0\x82\xA2 ", "\x83\x5C\x83\x74\x83\x67 ",
                                  "count ", "if ", "(x) ", "\x8A\xBF\x8E\x9A ", "buffer ", "\x95\x5C ", "{}; "};
    while (s.size() < n) {
        const std::string w = words[rng() % std::size(words)];
        if (s.size() + w.size() <= n)
            s += w;
        else
            s += std::string(n - s.size(), '.');
    }
}

// Fills the line store once: lines of 32 bytes and every fifth of 64, so that the text
// with its line ends comes to about 4 MB and fits the store's chunks.
void load_text()
{
    static bool done = false;
    if (done)
        return;
    std::mt19937 rng(11);
    bf_init();
    std::size_t bytes = 0;
    for (int i = 1; i <= LINES; ++i) {
        std::string s;
        if (i == LINES)
            s = "last line: needle_42 ";
        fill_line(s, i % 5 == 0 ? 64 : 32, rng);
        bytes += s.size() + 2;
        if (bf_setcmd(s) < 0) {
            std::fprintf(stderr, "line store full at line %d\n", i);
            std::abort();
        }
    }
    Total_lines = LINES;
    Tab_len = 8;
    Colm_size = 72;
    std::fprintf(stderr, "text: %d lines, %zu bytes with CR LF\n", LINES, bytes);
    done = true;
}

void search_last_line(benchmark::State &state, int regexp, const char *req)
{
    load_text();
    Regexp = regexp;
    if (set_find_req(req, 0) != 0)
        state.SkipWithError("request refused");
    std::array<char, BF_LINEMAX + 1> first{};
    const int32_t len = bf_getcmd(0, first);
    const std::string_view cur(first.data(), static_cast<std::size_t>(len));
    for (auto _ : state) {
        int col = 0;
        int32_t id = -1;
        const int rc = find_in_file(FIND_KEY_REQ, cur, 0, 1, 0, col, id);
        if (rc != LINES)
            state.SkipWithError("not found on the last line");
        benchmark::DoNotOptimize(col);
    }
    Regexp = 0;
}

void BM_FindPlain(benchmark::State &state)
{
    search_last_line(state, 0, "needle_42");
}

void BM_FindWildcard(benchmark::State &state)
{
    search_last_line(state, 0, "needle*42");
}

void BM_FindRegex(benchmark::State &state)
{
    search_last_line(state, 1, "needle_[0-9]+");
}

} // namespace

BENCHMARK(BM_FindPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindWildcard)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindRegex)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

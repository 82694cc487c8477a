// Speed of the pattern matchers: patterns that make a plain backtracking matcher blow
// up, run on one 1500-byte line, and a plain, wildcard and regular-expression scan over
// many lines of mixed ASCII and Shift-JIS text.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "search/regex.h"
#include "search/wild.h"

namespace {

// Holds nothing but 'a', so a pattern that also needs a 'b', 'c' or 'x' can't match here, and a
// plain backtracking matcher would try every way of sharing the 1500 bytes among its stars before
// failing.
const std::string &long_line()
{
    static const std::string line(1500, 'a');
    return line;
}

// 4000 lines of words and Shift-JIS text; about one line in a hundred holds "needle".
const std::vector<std::string> &many_lines()
{
    static const std::vector<std::string> lines = [] {
        // The second byte of "\x83\x5C" equals an ASCII backslash, so the text includes a
        // double-byte character whose tail looks like an ordinary symbol.
        const char *words[] = {"int", "return", "value", "\x82\xA0\x82\xA2", "\x83\x5C\x83\x74\x83\x67",
                               "count", "if", "(x)", "\x8A\xBF\x8E\x9A", "buffer"};
        // The fixed seed gives the same lines on every run, which keeps timings comparable.
        std::mt19937 rng(7);
        std::vector<std::string> out;
        for (int i = 0; i < 4000; ++i) {
            std::string s;
            // The check comes before each append, so a line ends up 70 to 76 bytes long: at most
            // 69, plus a six-byte word and its space.
            while (s.size() < 70) {
                s += words[rng() % std::size(words)];
                s += ' ';
            }
            if (rng() % 100 == 0)
                s += "needle_42";
            out.push_back(s);
        }
        return out;
    }();
    return lines;
}

void regex_fwd(benchmark::State &state, const char *pat)
{
    // Compiled once outside the loop, so the timing covers matching alone.
    const std::string code = regchk(0, pat, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(regcomp(code, long_line(), 0, nullptr));
}

void regex_bak(benchmark::State &state, const char *pat)
{
    const std::string code = regchk(0, pat, 0);
    // 1500 is the length of long_line(), so the backward search starts at its end; change both
    // together.
    for (auto _ : state)
        benchmark::DoNotOptimize(regcomp_bak(code, long_line(), 1500, nullptr));
}

void BM_WildManyStars(benchmark::State &state)
{
    // The literal is split because a hex escape takes in every hex digit after it: "\x02a" would
    // be the single byte 0x2A.
    const std::string pat = "\x02" "a\x02" "a\x02" "a\x02" "a\x02" "a\x02" "a\x02" "a\x02" "b\x02";
    for (auto _ : state)
        benchmark::DoNotOptimize(match(pat, long_line(), nullptr));
}

void BM_WildManyStarsBack(benchmark::State &state)
{
    const std::string pat = "\x02" "a\x02" "a\x02" "a\x02" "a\x02" "a\x02" "a\x02" "a\x02" "b\x02";
    for (auto _ : state)
        benchmark::DoNotOptimize(match_b(pat, long_line(), 1500));
}

void BM_ScanPlain(benchmark::State &state)
{
    for (auto _ : state)
        for (const std::string &l : many_lines())
            benchmark::DoNotOptimize(match_fix("needle", l, nullptr));
    // One pass counts as 4000 items, so the reported rate is lines per second.
    state.SetItemsProcessed(state.iterations() * static_cast<long>(many_lines().size()));
}

void BM_ScanWild(benchmark::State &state)
{
    const std::string pat = "\x02" "ne\x01" "dle\x02" "42\x02";
    for (auto _ : state)
        for (const std::string &l : many_lines())
            benchmark::DoNotOptimize(match(pat, l, nullptr));
    state.SetItemsProcessed(state.iterations() * static_cast<long>(many_lines().size()));
}

void BM_ScanRegex(benchmark::State &state)
{
    const std::string code = regchk(0, "<ne+dle_\\d+", 0);
    for (auto _ : state)
        for (const std::string &l : many_lines())
            benchmark::DoNotOptimize(regcomp(code, l, 0, nullptr));
    state.SetItemsProcessed(state.iterations() * static_cast<long>(many_lines().size()));
}

} // namespace

// Seven stars compete for the same bytes, and the final 'b' is never found.
BENCHMARK_CAPTURE(regex_fwd, many_stars, "a*a*a*a*a*a*a*b");
BENCHMARK_CAPTURE(regex_bak, many_stars, "a*a*a*a*a*a*a*b");
BENCHMARK_CAPTURE(regex_fwd, class_stars, "[a-z]*\\w*[^b]*[a-z]*\\w*.*[a-z]*x");
BENCHMARK_CAPTURE(regex_bak, class_stars, "[a-z]*\\w*[^b]*[a-z]*\\w*.*[a-z]*x");
BENCHMARK_CAPTURE(regex_fwd, group_stars, "(a)*(a)*(a)*(a)*(a)*c");
BENCHMARK(BM_WildManyStars);
BENCHMARK(BM_WildManyStarsBack);
BENCHMARK(BM_ScanPlain);
BENCHMARK(BM_ScanWild);
BENCHMARK(BM_ScanRegex);

BENCHMARK_MAIN();

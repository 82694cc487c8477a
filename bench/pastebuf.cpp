// Yanking n lines into a paste buffer and reading them back in order, the way
// the line commands fill and paste the common buffer.
#include "command/pastebuf.h"

#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

// Lines of a typical source file, 20 to 79 bytes long.
static std::vector<std::string> make_lines(int n)
{
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; i++)
        lines.push_back("    line " + std::to_string(i) + std::string(static_cast<std::size_t>(10 + i % 60), 'x'));
    return lines;
}

static void BM_YankAndReadBack(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<std::string> lines = make_lines(n);
    std::array<char, BUF_LINE_SIZE> line{};
    buff_init(0);
    for (auto _ : state) {
        del_buff(BUF_COMMON);
        for (const std::string &s : lines)
            if (put_buff(BUF_COMMON, s) == nullptr)
                state.SkipWithError("put_buff failed");
        int read = 0;
        for (int rc = get_buff(BUF_COMMON, line, 0, 0); rc == 0; rc = get_buff(BUF_COMMON, line, 1, 0))
            read++;
        if (read != n)
            state.SkipWithError("records lost");
        benchmark::DoNotOptimize(line.data());
    }
    buff_init(1);
    state.SetComplexityN(n);
}
BENCHMARK(BM_YankAndReadBack)->Arg(15000)->Arg(30000)->Arg(60000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

BENCHMARK_MAIN();

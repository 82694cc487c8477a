// The line commands on a 30,000-line file: 1,$y and then p before the first line,
// which leaves 60,000 lines (every insertion journaled, as in the editor).
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "command/linecmd.h"
#include "command/pastebuf.h"
#include "edit_setup.h"
#include "files/edinf.h"
#include "scratch_file.h"
#include "store/journal.h"
#include "store/linestore.h"

namespace {

constexpr int FILE_LINES = 30000;

// The benchmark's text: lines of 28 to 61 bytes (two store chunks each, so that
// 60,000 fit); no line end after the last line, so that no end marker is added.
std::string bench_text()
{
    std::ostringstream out;
    for (int i = 1; i <= FILE_LINES; i++)
        out << (i > 1 ? "\n" : "") << "    line " << i << " of the text\t"
            << std::string(static_cast<std::size_t>(5 + i % 30), 'x');
    return out.str();
}

// The file and its record, made once for the run; the file goes when the run ends.
int file_no()
{
    static bench::ScratchFile file("linecmd.txt", bench_text());
    static int n = [] {
        Colm_size = 72;
        Tab_len = 8;
        return bench::edit_file(file.path());
    }();
    return n;
}

void BM_YankAllThenPaste(benchmark::State &state)
{
    int n = file_no();
    for (auto _ : state) {
        state.PauseTiming();
        bench::first_read(n, FILE_LINES);
        state.ResumeTiming();
        if (yank_lines(1, Total_lines, 0, 0, LC_INNER) != FILE_LINES)
            state.SkipWithError("yank failed");
        if (paste_lines(1, 0, LC_INNER) != FILE_LINES)
            state.SkipWithError("paste failed");
        if (Total_lines != 2 * FILE_LINES)
            state.SkipWithError("wrong line count");
    }
    cancelLog(Edinf[n]->log_name, n);
    bf_init();
    buff_init(1);
}
BENCHMARK(BM_YankAllThenPaste)->Unit(benchmark::kMillisecond);

// The paste alone: 30,000 lines from the common buffer before the first line.
void BM_PasteAll(benchmark::State &state)
{
    int n = file_no();
    for (auto _ : state) {
        state.PauseTiming();
        bench::first_read(n, FILE_LINES);
        if (yank_lines(1, Total_lines, 0, 0, LC_INNER) != FILE_LINES)
            state.SkipWithError("yank failed");
        state.ResumeTiming();
        if (paste_lines(1, 0, LC_INNER) != FILE_LINES)
            state.SkipWithError("paste failed");
    }
    cancelLog(Edinf[n]->log_name, n);
    bf_init();
    buff_init(1);
}
BENCHMARK(BM_PasteAll)->Unit(benchmark::kMillisecond);

// The yank alone: 30,000 lines into the common buffer.
void BM_YankAll(benchmark::State &state)
{
    int n = file_no();
    bench::first_read(n, FILE_LINES);
    for (auto _ : state)
        if (yank_lines(1, Total_lines, 0, 0, LC_INNER) != FILE_LINES)
            state.SkipWithError("yank failed");
    cancelLog(Edinf[n]->log_name, n);
    bf_init();
    buff_init(1);
}
BENCHMARK(BM_YankAll)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

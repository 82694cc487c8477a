// The line commands on a 30,000-line file: 1,$y and then p before the first line,
// which leaves 60,000 lines (every insertion journaled, as in the editor).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "command/linecmd.h"
#include "command/pastebuf.h"
#include "files/edinf.h"
#include "files/readtext.h"
#include "store/journal.h"
#include "store/linestore.h"

namespace {

constexpr int FILE_LINES = 30000;

// The benchmark's text file, removed when the run ends.
std::string bench_file;

// The file and its record, made once for the run.
int file_no()
{
    static int n = [] {
        char tmpl[] = "/tmp/mivo_bench_linecmd_XXXXXX";
        int fd = mkstemp(tmpl);
        if (fd < 0)
            std::abort();
        close(fd);
        bench_file = tmpl;
        std::atexit([] { unlink(bench_file.c_str()); });
        std::ofstream out(bench_file, std::ios::binary);
        // Lines of 28 to 61 bytes (two store chunks each, so that 60,000 fit); no line
        // end after the last line, so that no end marker is added.
        for (int i = 1; i <= FILE_LINES; i++)
            out << (i > 1 ? "\n" : "") << "    line " << i << " of the text\t"
                << std::string(static_cast<std::size_t>(5 + i % 30), 'x');
        out.close();
        buff_init(0);
        Colm_size = 72;
        Tab_len = 8;
        int no = add_edinf(bench_file, 0, 0, 0);
        Edit_no = no;
        set_edinf(no);
        return no;
    }();
    return n;
}

// Reads the file as on a first visit, with an empty journal.
void first_read(int n)
{
    cancelLog(Edinf[n]->log_name, n);
    Modify_flag = 0;
    if (set_text(n, 0) != 0 || Total_lines != FILE_LINES)
        std::abort();
}

void BM_YankAllThenPaste(benchmark::State &state)
{
    int n = file_no();
    for (auto _ : state) {
        state.PauseTiming();
        first_read(n);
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

// The yank alone: 30,000 lines into the common buffer.
void BM_YankAll(benchmark::State &state)
{
    int n = file_no();
    first_read(n);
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

// Writing a 30,000-line Shift-JIS text to a new file with the w command: as it
// is stored, and converted to EUC and to UTF-8. Each write is flushed to the disk.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "edit_setup.h"
#include "files/edinf.h"
#include "files/readtext.h"
#include "files/writetext.h"
#include "scratch_file.h"

namespace {

constexpr int FILE_LINES = 30000;

// The benchmark's text: kanji, kana, half-width kana and ASCII, about 50 bytes
// a line, with CR LF.
std::string bench_text()
{
    std::ostringstream out;
    for (int i = 1; i <= FILE_LINES; i++)
        out << "\x8A\xBF\x8E\x9A\x82\xC6\x82\xA9\x82\xC8 " << i << "\t\xB6\xC0\xB6\xC5 text of the benchmark\r\n";
    return out.str();
}

// Makes the Shift-JIS file and edits it, once for the run; the path to write to,
// beside it in the same scratch directory, which goes when the run ends.
const std::string &target()
{
    static bench::ScratchFile file("text.txt", bench_text());
    static const std::string out = [] {
        int n = bench::edit_file(file.path(), CODE_SJIS);
        if (set_text(n, 0) != 0)
            std::abort();
        return file.dir() + "/out.txt";
    }();
    return out;
}

void write_new(benchmark::State &state, const char *code)
{
    const std::string &out = target();
    // The message of each write would flood the report.
    int saved = dup(2);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    for (auto _ : state) {
        state.PauseTiming();
        unlink(out.c_str());
        state.ResumeTiming();
        if (write_cmd(0, 0, false, out, false, false, code) != 0) {
            state.SkipWithError("write failed");
            break;
        }
    }
    dup2(saved, 2);
    close(saved);
    close(null);
    state.counters["lines"] = Total_lines;
}

void BM_WriteShiftJis(benchmark::State &state) { write_new(state, ""); }
void BM_WriteEuc(benchmark::State &state) { write_new(state, "-E"); }
void BM_WriteUtf8(benchmark::State &state) { write_new(state, "-U"); }

BENCHMARK(BM_WriteShiftJis)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteEuc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteUtf8)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

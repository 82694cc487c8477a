// The edit journal at its largest: a 99,000-line file, one update_data per line,
// and the replay of those records after a fresh read of the file. Then switching
// back to a big file left with 50,000 changed lines (every other line, the first
// byte each), as the file loop does it: the fresh read and the replay (set_text),
// beside the read alone, on the 4 MB, 99,000-line and the 60 MB, 99,999-line
// files of the pty benchmarks.
#include <benchmark/benchmark.h>

#include <array>
#include <map>
#include <memory>
#include <cstdlib>
#include <sstream>
#include <string>

#include "edit_setup.h"
#include "pty_testfile.h"
#include "files/edinf.h"
#include "files/readtext.h"
#include "scratch_file.h"
#include "store/journal.h"
#include "store/linestore.h"
#include "store/lines.h"

namespace {

constexpr int FILE_LINES = 99000;
constexpr int READ_LINES = FILE_LINES + 1;  // with the end marker for the final line end

// The benchmark's text: FILE_LINES numbered lines.
std::string bench_text()
{
    std::ostringstream out;
    for (int i = 1; i <= FILE_LINES; i++)
        out << "line " << i << " of the benchmark text\n";
    return out.str();
}

// The file and its record, made once for the run; the file goes when the run ends.
int file_no()
{
    static bench::ScratchFile file("journal.txt", bench_text());
    static int n = [] {
        Colm_size = 72;
        Tab_len = 8;
        return bench::edit_file(file.path());
    }();
    return n;
}

// Reads the file fresh without replay: the state the replay starts from.
void fresh_read(int n)
{
    Total_lines = read_text(Edinf[n]->name, n, 0, -1);
    if (Total_lines <= 0)
        std::abort();
}

// Changes the first count lines, one update_data each.
void update_lines(int count)
{
    std::array<char, DISP_SIZE> disp;
    std::int32_t id = bf_head;
    for (int i = 0; i < count && id >= 0; i++) {
        get_data1(id, disp);
        disp[0] = 'L';
        if (update_data(id, disp.data()) != 0)
            std::abort();
        id = bf_getno(id, 1);
    }
}

// Writing the records: count update_data calls on a freshly read file.
void BM_JournalUpdates(benchmark::State &state)
{
    int n = file_no();
    for (auto _ : state) {
        state.PauseTiming();
        bench::first_read(n, READ_LINES);
        state.ResumeTiming();
        update_lines(static_cast<int>(state.range(0)));
    }
    state.SetComplexityN(state.range(0));
}

// The replay of count records onto a fresh read of the file.
void BM_Replay(benchmark::State &state)
{
    int n = file_no();
    bench::first_read(n, READ_LINES);
    update_lines(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        fresh_read(n);
        state.ResumeTiming();
        Log_resave = 1;
        int rc = resavelog(Edinf[n]->log_name, Edinf[n]->journal);
        Log_resave = 0;
        if (rc != 0)
            std::abort();
    }
    state.SetComplexityN(state.range(0));
}

// Switching back to the file: the fresh read and the replay together.
void BM_ReadAndReplay(benchmark::State &state)
{
    int n = file_no();
    bench::first_read(n, READ_LINES);
    update_lines(FILE_LINES);
    for (auto _ : state)
        if (set_text(n, 0) != 0)
            std::abort();
}

// The big files by size in MiB, each with its record; made on first use.
int big_file_no(int mib)
{
    static std::map<int, std::pair<std::unique_ptr<pty_bench::SizedFile>, int>> files;
    auto &f = files[mib];
    if (!f.first) {
        const std::size_t lines = mib == 4 ? 99000 : 99999;
        f.first = std::make_unique<pty_bench::SizedFile>(lines, static_cast<std::size_t>(mib) << 20,
                                                         "big" + std::to_string(mib) + ".txt", lines < 99999);
        Colm_size = 72;
        Tab_len = 8;
        f.second = bench::edit_file(f.first->path());
    }
    return f.second;
}

constexpr int CHANGED = 50000;

// Changes every other line from the first, CHANGED in all, one update_data each.
void change_every_other()
{
    std::array<char, DISP_SIZE> disp;
    std::int32_t id = bf_head;
    for (int i = 0; i < CHANGED && id >= 0; i++) {
        get_data1(id, disp);
        disp[0] = disp[0] == 'X' ? 'Y' : 'X';
        if (update_data(id, disp.data()) != 0)
            std::abort();
        id = bf_getno(id, 2);
    }
}

// Switching back to the big file: its fresh read and the replay of CHANGED records.
void BM_SwitchBack(benchmark::State &state)
{
    int n = big_file_no(static_cast<int>(state.range(0)));
    bench::first_read(n, state.range(0) == 4 ? 99001 : 99999);  // the 4 MB file ends with a line end
    const int before = Edinf[n]->log_seq;
    change_every_other();
    for (auto _ : state)
        if (set_text(n, 0) != 0)
            std::abort();
    state.counters["records"] = Edinf[n]->log_seq - before;
}

// The fresh read of the big file alone, without a journal to replay.
void BM_ReadBig(benchmark::State &state)
{
    int n = big_file_no(static_cast<int>(state.range(0)));
    cancelLog(Edinf[n]->log_name, n);
    for (auto _ : state)
        fresh_read(n);
}

}  // namespace

BENCHMARK(BM_SwitchBack)->Arg(4)->Arg(60)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBig)->Arg(4)->Arg(60)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JournalUpdates)->RangeMultiplier(3)->Range(1000, FILE_LINES)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_Replay)->RangeMultiplier(3)->Range(1000, FILE_LINES)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_ReadAndReplay)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

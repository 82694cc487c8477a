// Switching between two 3 MB Shift-JIS files that both have unsaved changes: the
// file switched to is read from disk again and its journal replayed. BM_Switch
// times one switch for a growing number of changed lines in each file (the time
// must stay linear in them); switch_files plays the same on a real terminal, mivo
// (n) against vim (:bn with hidden buffers), after deleting the first lines of both.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "edit_setup.h"
#include "files/edinf.h"
#include "files/readtext.h"
#include "pty_scenario.h"
#include "pty_testfile.h"
#include "store/journal.h"
#include "store/linestore.h"
#include "store/lines.h"

namespace {

// About 3 MB each (40 bytes a line on average).
constexpr size_t File_lines = 75000;
constexpr int Read_lines = static_cast<int>(File_lines) + 1;  // with the end marker

// The two files, in one private directory, made on first use.
struct Pair {
    pty_bench::TestFile a{File_lines, "sw-a.txt"};
    std::string b = a.dir() + "/sw-b.txt";
    Pair()
    {
        std::string text = bench::read_all(a.path());
        std::size_t p = text.find(pty_bench::First_marker);
        if (p != std::string::npos)
            text[p] = 'T';  // another first line, so that the screens differ
        std::FILE *f = std::fopen(b.c_str(), "wb");
        if (f == nullptr || std::fwrite(text.data(), 1, text.size(), f) != text.size())
            std::abort();
        std::fclose(f);
    }
};
const Pair &pair()
{
    static Pair p;
    return p;
}

// Changes count lines spread evenly over the current file, one update_data each.
void change_lines(int count)
{
    if (count <= 0)
        return;
    const int stride = std::max(1, Total_lines / count);
    std::array<char, DISP_SIZE> disp;
    std::int32_t id = bf_head;
    for (int done = 0, no = 1; done < count && id >= 0; no++) {
        std::int32_t next = bf_getno(id, 1);
        if ((no - 1) % stride == 0) {
            get_data1(id, disp);
            disp[0] = 'X';
            if (update_data(id, disp.data()) != 0)
                std::abort();
            done++;
        }
        id = next;
    }
}

// Makes file n current and reads it as the file loop does after n.
void switch_to(int n)
{
    if (Edinf_rec *cur = edinf_at(Edit_no))
        cur->modified = static_cast<std::uint8_t>(Modify_flag);
    Edit_no = n;
    set_edinf(n);
    if (set_text(n, 0) != 0 || Total_lines != Read_lines)
        std::abort();
}

// Both files read, count lines changed in each; the number of the first.
int two_changed_files(int count)
{
    free_edinf();
    int a = bench::edit_file(pair().a.path());
    bench::first_read(a, Read_lines);
    change_lines(count);
    int b = add_edinf(pair().b, CODE_SJIS, 0, 0);
    switch_to(b);
    change_lines(count);
    return a;
}

// One switch (the read of 3 MB and the replay) with count changed lines in each file.
void BM_Switch(benchmark::State &state)
{
    const int count = static_cast<int>(state.range(0));
    const int a = two_changed_files(count), b = a + 1;
    for (auto _ : state)
        switch_to(Edit_no == a ? b : a);
    state.counters["changed_lines"] = count;
}

// The part of a switch that grows with the changes: the replay after the read.
void BM_SwitchReplay(benchmark::State &state)
{
    const int count = static_cast<int>(state.range(0));
    const int a = two_changed_files(count), b = a + 1;
    for (auto _ : state) {
        const int n = Edit_no == a ? b : a;
        state.PauseTiming();
        Edinf[Edit_no]->modified = static_cast<std::uint8_t>(Modify_flag);
        Edit_no = n;
        set_edinf(n);
        Total_lines = read_text(Edinf[n]->name, n, 0, -1);
        state.ResumeTiming();
        Log_resave = 1;
        if (resavelog(Edinf[n]->log_name, Edinf[n]->journal) != 0)
            std::abort();
        Log_resave = 0;
    }
    state.SetComplexityN(count);
}

// ---- On a real terminal, against vim ----

struct Peer {
    std::vector<std::string> argv;  // command line; the two file names are appended
    std::string command_key;        // opens the command line
    std::string prompt;             // its prompt, "" where it cannot be told apart
    std::string delete_fmt;         // deletes the first %d lines, with Enter
    std::string deleted;            // shown after it
    std::string next;               // switches to the other file, with Enter
    std::string quit_keys;          // ends without saving
};

const Peer Mivo{{MIVO_BIN}, "\x1bOP", "command:", "1,%dd\r", "", "n\r", "\x1bOPQ!\ry"};
const Peer Vim{{"vim", "-u", "NONE", "-N", "-n", "-i", "NONE", "--cmd", "set fileencodings=cp932", "--cmd",
                "set hidden"},
               ":", "", "1,%dd\r", "fewer lines", "bn\r", ":qa!\r"};

// Opens both files, deletes the first count lines of each (switching once between),
// then switches back and forth, timing each switch.
void switch_files(benchmark::State &state, const Peer &peer)
{
    if (!pty_bench::can_run(peer.argv.at(0))) {
        state.SkipWithError((peer.argv.at(0) + " is not installed").c_str());
        return;
    }
    const int count = static_cast<int>(state.range(0));
    char del[32];
    std::snprintf(del, sizeof del, peer.delete_fmt.c_str(), count);
    using pty_bench::Step;
    std::vector<Step> steps{{"", pty_bench::First_marker, 1}};
    auto command = [&](const std::string &text, const std::string &done) {
        steps.push_back({peer.command_key, peer.prompt, 1, true});
        steps.push_back({text, done, 1});
    };
    command(del, peer.deleted);
    command(peer.next, "sw-b.txt");
    command(del, peer.deleted);
    std::vector<std::size_t> switches;
    for (int i = 0; i < 4; i++) {
        command(peer.next, i % 2 == 0 ? "sw-a.txt" : "sw-b.txt");
        switches.push_back(steps.size() - 1);
    }
    auto argv = peer.argv;
    argv.push_back(pair().a.path());
    argv.push_back(pair().b);
    pty_bench::PtyOptions opt;
    opt.cwd = pair().a.dir();
    pty_bench::ScenarioResult r;
    for (auto _ : state) {
        r = pty_bench::run_scenario(argv, steps, peer.quit_keys, opt);
        if (!r.error.empty()) {
            state.SkipWithError(r.error.c_str());
            return;
        }
        state.SetIterationTime(r.seconds);
    }
    double worst = 0, sum = 0;
    for (std::size_t s : switches) {
        double t = r.steps.at(s).seconds;
        worst = std::max(worst, t);
        sum += t;
    }
    state.counters["switch_ms"] = sum / static_cast<double>(switches.size()) * 1e3;
    state.counters["worst_switch_ms"] = worst * 1e3;
    state.counters["changed_lines"] = count;
}

}  // namespace

BENCHMARK(BM_Switch)->Arg(0)->Arg(1000)->Arg(4000)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwitchReplay)->Arg(1000)->Arg(4000)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond)->Complexity(
    benchmark::oN);
BENCHMARK_CAPTURE(switch_files, mivo, Mivo)->Arg(1000)->Arg(30000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK_CAPTURE(switch_files, vim, Vim)->Arg(1000)->Arg(30000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

BENCHMARK_MAIN();

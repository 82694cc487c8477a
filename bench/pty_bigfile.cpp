// Whole-session benchmarks on a real terminal, mivo against vim, on big files of
// the kind users have (line lengths spread around their mean): open a file and
// go to its last line (4 MB of 99,000 lines, 60 MB of 99,999), the open time over
// the file size (1, 4, 16 and 60 MB, 99,999 lines each), the memory peak after
// the open, and writing every line to a new file, which must then hold the same
// bytes as the file read. Besides the wall time of each step, the processor time
// the program took (cpu_*), which a loaded machine does not blur.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pty_scenario.h"
#include "pty_testfile.h"
#include "scratch_file.h"

namespace {

constexpr size_t MiB = 1 << 20;
constexpr char New_name[] = "copy.txt";  // the file the write step makes, beside the source

// A program to run the scenarios on.
struct Peer {
    std::vector<std::string> argv;  // command line, the file name is appended
    std::string goto_keys;          // keys up to the step that shows the last line
    std::string goto_prompt;        // what the screen shows after them, "" when nothing is waited for
    std::string goto_last;          // keys that go to the last line
    std::string command_key;        // bytes that open the command line
    std::string prompt;             // text of its prompt, "" where it cannot be told apart
    std::string write_all;          // command that writes every line to New_name, with Enter
    std::string written;            // what the screen shows after it
    std::string quit_keys;          // bytes that end the program without saving
};

// mivo goes to the last line by searching for the word that stands only there.
const Peer Mivo{{MIVO_BIN}, "\x1b[15~", "search(>)", std::string(pty_bench::Search_word) + "\r",  // FIND_FWD is F5
                "\x1bOP", "command:", std::string("1,$w ") + New_name + "\r", "lines written",  // COMMAND is F1
                "\x1bOPQ!\r"};
// vim keeps a missing final line end as it is (nofixendofline), as mivo does.
const Peer Vim{{"vim", "-u", "NONE", "-N", "-n", "-i", "NONE", "--cmd", "set fileencodings=cp932 nofixendofline"},
               "", "", "G",
               ":", "", std::string("w ") + New_name + "\r", "written", ":q!\r"};

// The test file of lines lines and about mib MiB, made on first use; it goes when
// the run ends. A file at the line limit has no line end after its last line (the
// line end would count as one more line).
const pty_bench::SizedFile &source(size_t lines, size_t mib)
{
    static std::map<std::pair<size_t, size_t>, std::unique_ptr<pty_bench::SizedFile>> files;
    auto &f = files[{lines, mib}];
    if (!f)
        f = std::make_unique<pty_bench::SizedFile>(lines, mib * MiB,
                                                   "sjis-" + std::to_string(mib) + "mb-" + std::to_string(lines) + ".txt",
                                                   lines < 99999);
    return *f;
}

// Starts peer on the file in a terminal with room for slow steps; false with an
// error set on state when it cannot.
bool start(benchmark::State &state, const Peer &peer, const pty_bench::SizedFile &file, pty_bench::PtySession &s)
{
    if (std::string why = pty_bench::cannot_run(peer.argv.at(0), file); !why.empty()) {
        state.SkipWithError(why.c_str());
        return false;
    }
    auto argv = peer.argv;
    argv.push_back(file.path());
    pty_bench::PtyOptions opt;
    opt.cwd = file.dir();
    opt.limit = std::chrono::milliseconds(120000);
    if (s.start(argv, opt) != 0) {
        state.SkipWithError("cannot start");
        return false;
    }
    return true;
}

// Plays one step; false with an error set on state when it failed.
bool play(benchmark::State &state, pty_bench::PtySession &s, const std::string &keys, const std::string &marker,
          pty_bench::StepResult &r)
{
    r = s.step(keys, marker, marker.empty() ? pty_bench::Wait::Output : pty_bench::Wait::Marker);
    if (r.timed_out || (!marker.empty() && !r.marker_seen) || !s.running()) {
        state.SkipWithError(("the step waiting for \"" + marker + "\" failed").c_str());
        return false;
    }
    return true;
}

// Quits peer; false with an error set on state when it did not end well.
bool quit(benchmark::State &state, const Peer &peer, pty_bench::PtySession &s)
{
    if (s.finish(peer.quit_keys) != 0) {
        state.SkipWithError("the program did not end well");
        return false;
    }
    return true;
}

// Open the file, note the memory peak, go to the last line, quit.
void open_to_last(benchmark::State &state, const Peer &peer)
{
    const auto &file = source(static_cast<size_t>(state.range(0)), static_cast<size_t>(state.range(1)));
    for (auto _ : state) {
        pty_bench::PtySession s;
        pty_bench::StepResult open, prompt, last;
        if (!start(state, peer, file, s) || !play(state, s, "", pty_bench::First_marker, open))
            return;
        const long peak = pty_bench::peak_kib(s.pid());
        const double cpu_open = pty_bench::cpu_seconds(s.pid());
        if (!peer.goto_keys.empty() && !play(state, s, peer.goto_keys, peer.goto_prompt, prompt))
            return;
        if (!play(state, s, peer.goto_last, pty_bench::Last_marker, last))
            return;
        const double cpu_last = pty_bench::cpu_seconds(s.pid());
        if (!quit(state, peer, s))
            return;
        state.SetIterationTime(open.seconds + prompt.seconds + last.seconds);
        state.counters["open_ms"] = open.seconds * 1e3;
        state.counters["last_ms"] = last.seconds * 1e3;
        state.counters["total_ms"] = (open.seconds + prompt.seconds + last.seconds) * 1e3;
        state.counters["peak_MiB"] = peak / 1024.0;
        state.counters["cpu_open_ms"] = cpu_open * 1e3;
        state.counters["cpu_total_ms"] = cpu_last * 1e3;
    }
}

// Open the file until its first page shows, note the memory peak, quit.
void open_size(benchmark::State &state, const Peer &peer)
{
    const auto &file = source(static_cast<size_t>(state.range(0)), static_cast<size_t>(state.range(1)));
    for (auto _ : state) {
        pty_bench::PtySession s;
        pty_bench::StepResult open;
        if (!start(state, peer, file, s) || !play(state, s, "", pty_bench::First_marker, open))
            return;
        const long peak = pty_bench::peak_kib(s.pid());
        const double cpu = pty_bench::cpu_seconds(s.pid());
        if (!quit(state, peer, s))
            return;
        state.SetIterationTime(open.seconds);
        state.counters["open_ms"] = open.seconds * 1e3;
        state.counters["cpu_open_ms"] = cpu * 1e3;
        state.counters["peak_MiB"] = peak / 1024.0;
    }
}

// Open the file, write every line to a new file, quit; the new file must hold
// the bytes of the source.
void write_all(benchmark::State &state, const Peer &peer)
{
    const auto &file = source(static_cast<size_t>(state.range(0)), static_cast<size_t>(state.range(1)));
    const std::string target = file.dir() + "/" + New_name;
    const std::string expected = bench::read_all(file.path());
    std::error_code ec;
    for (auto _ : state) {
        std::filesystem::remove(target, ec);
        pty_bench::PtySession s;
        pty_bench::StepResult open, prompt, write;
        if (!start(state, peer, file, s) || !play(state, s, "", pty_bench::First_marker, open) ||
            !play(state, s, peer.command_key, peer.prompt, prompt))
            return;
        const double cpu_before = pty_bench::cpu_seconds(s.pid());
        if (!play(state, s, peer.write_all, peer.written, write))
            return;
        const double cpu = pty_bench::cpu_seconds(s.pid()) - cpu_before;
        if (!quit(state, peer, s))
            return;
        const std::string got = bench::read_all(target);
        std::filesystem::remove(target, ec);
        if (got != expected) {
            state.SkipWithError(("the written file has " + std::to_string(got.size()) + " bytes, the source " +
                                 std::to_string(expected.size()) + (got.size() == expected.size() ? ", others" : ""))
                                    .c_str());
            return;
        }
        state.SetIterationTime(write.seconds);
        state.counters["write_ms"] = write.seconds * 1e3;
        state.counters["cpu_write_ms"] = cpu * 1e3;
    }
}

// Arguments: lines, MiB.
void last_line_files(benchmark::internal::Benchmark *b)
{
    b->Args({99000, 4})->Args({99999, 60});
}
void size_curve(benchmark::internal::Benchmark *b)
{
    b->Args({99999, 1})->Args({99999, 4})->Args({99999, 16})->Args({99999, 60});
}

}  // namespace

#define PEERS(fn, args)                                                                                          \
    BENCHMARK_CAPTURE(fn, mivo, Mivo)->Apply(args)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1); \
    BENCHMARK_CAPTURE(fn, vim, Vim)->Apply(args)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)

PEERS(open_to_last, last_line_files);
PEERS(open_size, size_curve);
PEERS(write_all, last_line_files);

BENCHMARK_MAIN();

// Whole-session benchmarks on a real terminal, mivo against vim: open the 4 MB,
// 99,000-line Shift-JIS test file, then page down to its last line (a page at a
// time, or with the page key held down), or move the cursor 200 lines down from
// the top, and quit. Counts the bytes each key costs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "pty_scenario.h"
#include "pty_testfile.h"

namespace {

// A program to run the scenarios on.
struct Peer {
    std::vector<std::string> argv;  // command line, the file name is appended
    std::string page_key;           // bytes of one page-down key
    std::string quit_keys;          // bytes that end the program without saving
};

const Peer Mivo{{MIVO_BIN}, "\x1b[5~", "\x1bOPQ\r"};  // NEXT_PAGE is PageUp; F1, Q
const Peer Vim{{"vim", "-u", "NONE", "-N", "-n", "-i", "NONE", "--cmd", "set fileencodings=cp932"},
               "\x06", ":q!\r"};
// vim showing line numbers as mivo does, so that both draw the same screen.
const Peer Vim_number{{"vim", "-u", "NONE", "-N", "-n", "-i", "NONE", "--cmd", "set fileencodings=cp932 number"},
               "\x06", ":q!\r"};
const std::string Down_key = "\x1b[B";
constexpr int Downs = 200;

// The peer's command line on the test file, or false with an error set on state
// when the program is not installed.
bool command_line(benchmark::State &state, const Peer &peer, std::vector<std::string> &argv)
{
    if (!pty_bench::can_run(peer.argv.at(0))) {
        state.SkipWithError((peer.argv.at(0) + " is not installed").c_str());
        return false;
    }
    argv = peer.argv;
    argv.push_back(pty_bench::test_file());
    return true;
}

// Runs steps on peer once per iteration; the result of the last run, or an
// error message set on state.
bool play(benchmark::State &state, const Peer &peer, const std::vector<pty_bench::Step> &steps,
          pty_bench::ScenarioResult &r)
{
    std::vector<std::string> argv;
    if (!command_line(state, peer, argv))
        return false;
    for (auto _ : state) {
        r = pty_bench::run_scenario(argv, steps, peer.quit_keys);
        if (!r.error.empty()) {
            state.SkipWithError(r.error.c_str());
            return false;
        }
        state.SetIterationTime(r.seconds);
    }
    return true;
}

// Counters of the steps played from the Step at index from on: their count, bytes
// per step, most bytes of one, and the time they took.
void key_counters(benchmark::State &state, const pty_bench::ScenarioResult &r, size_t from,
                  const char *name)
{
    size_t n = 0, bytes = 0, most = 0;
    double busy = 0;
    for (size_t i = 0; i < r.steps.size(); ++i) {
        if (r.step_of[i] < from)
            continue;
        ++n;
        bytes += r.steps[i].bytes;
        most = std::max(most, r.steps[i].bytes);
        busy += r.steps[i].seconds;
    }
    const std::string s = name;
    state.counters["open_ms"] = r.steps.at(0).seconds * 1e3;
    state.counters["open_bytes"] = static_cast<double>(r.steps.at(0).bytes);
    state.counters[s + "s"] = static_cast<double>(n);
    state.counters["bytes_per_" + s] = n ? static_cast<double>(bytes) / n : 0;
    state.counters["max_" + s + "_bytes"] = static_cast<double>(most);
    state.counters[s + "_ms"] = n ? busy * 1e3 / n : 0;
}

// Page keys each program needs from the first page to the last line, as the
// page-by-page run found them.
std::map<std::string, int> Presses;

// The page-by-page scenario: each page key waits until the page is drawn.
std::vector<pty_bench::Step> page_steps(const Peer &peer)
{
    return {{"", pty_bench::First_marker, 1},
            {peer.page_key, pty_bench::Last_marker, static_cast<int>(pty_bench::Test_lines)}};
}

// Open the file, page down until its last line shows, quit.
void pagedown_to_end(benchmark::State &state, const Peer &peer)
{
    pty_bench::ScenarioResult r;
    if (!play(state, peer, page_steps(peer), r))
        return;
    key_counters(state, r, 1, "page");
    Presses[peer.argv.back()] = static_cast<int>(r.steps.size() - 1);
}

// Open the file, hold the page key down until the last line shows (the keys come
// in one burst, as many as the page-by-page run needed), quit.
void pagedown_held(benchmark::State &state, const Peer &peer)
{
    std::vector<std::string> argv;
    if (!command_line(state, peer, argv))
        return;
    int &presses = Presses[peer.argv.back()];
    if (presses == 0) {  // not run page by page yet: count the presses that way
        auto r = pty_bench::run_scenario(argv, page_steps(peer), peer.quit_keys);
        if (!r.error.empty()) {
            state.SkipWithError(r.error.c_str());
            return;
        }
        presses = static_cast<int>(r.steps.size() - 1);
    }
    std::string keys;
    for (int i = 0; i < presses; ++i)
        keys += peer.page_key;
    for (auto _ : state) {
        auto t0 = pty_bench::Clock::now();
        pty_bench::PtySession s;
        if (s.start(argv) != 0) {
            state.SkipWithError("cannot start");
            return;
        }
        auto open = s.step("", pty_bench::First_marker, pty_bench::Wait::Marker);
        auto held = s.burst(keys, pty_bench::Last_marker);
        int status = s.finish(peer.quit_keys);
        double seconds = pty_bench::detail::since(t0, pty_bench::Clock::now());
        if (!open.marker_seen || held.timed_out || status != 0) {
            state.SkipWithError("the run failed");
            return;
        }
        state.SetIterationTime(seconds);
        state.counters["open_ms"] = open.seconds * 1e3;
        state.counters["held_ms"] = held.seconds * 1e3;
        state.counters["held_bytes"] = static_cast<double>(held.bytes);
        state.counters["presses"] = presses;
    }
}

// Open the file, move the cursor 200 lines down from the top, quit.
void down_200(benchmark::State &state, const Peer &peer)
{
    std::vector<pty_bench::Step> steps{{"", pty_bench::First_marker, 1}};
    for (int i = 0; i < Downs; ++i)
        steps.push_back({Down_key, "", 1, true});
    pty_bench::ScenarioResult r;
    if (play(state, peer, steps, r))
        key_counters(state, r, 1, "down");
}

}  // namespace

BENCHMARK_CAPTURE(pagedown_to_end, mivo, Mivo)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK_CAPTURE(pagedown_to_end, vim, Vim)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK_CAPTURE(down_200, mivo, Mivo)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK_CAPTURE(down_200, vim, Vim)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK_CAPTURE(pagedown_held, mivo, Mivo)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK_CAPTURE(pagedown_held, vim, Vim)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK_CAPTURE(pagedown_to_end, vim_number, Vim_number)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK_CAPTURE(down_200, vim_number, Vim_number)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

BENCHMARK_MAIN();

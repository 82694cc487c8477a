// Whole-session benchmark on a real terminal, mivo against vim: open the 4 MB
// Shift-JIS test file, redraw the screen with the redraw key (F10 in mivo, Ctrl-L
// in vim), then resize the window from 80 x 24 to 60 x 20 and back. Counts the
// bytes and the time of each redraw, so that a resize can be set beside a full
// redraw by key.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "pty_scenario.h"
#include "pty_testfile.h"

namespace {

// A program to run the scenario on.
struct Peer {
    std::vector<std::string> argv;  // command line, the file name is appended
    std::string redraw_key;         // bytes of the key that redraws the whole screen
    std::string quit_keys;          // bytes that end the program without saving
};

const Peer Mivo{{MIVO_BIN}, "\x1b[21~", "\x1bOPQ\r"};  // DISP is F10; F1, Q
const Peer Vim{{"vim", "-u", "NONE", "-N", "-n", "-i", "NONE", "--cmd", "set fileencodings=cp932 number"},
               "\x0c", ":q!\r"};

// Puts a step's bytes and time on the state under a name.
void count(benchmark::State &state, const std::string &name, const pty_bench::StepResult &r)
{
    state.counters[name + "_bytes"] = static_cast<double>(r.bytes);
    state.counters[name + "_ms"] = r.seconds * 1e3;
}

// Open, redraw by key at 80 x 24, resize to 60 x 20, redraw by key there, resize
// back to 80 x 24, quit.
void resize_redraw(benchmark::State &state, const Peer &peer)
{
    if (!pty_bench::can_run(peer.argv.at(0))) {
        state.SkipWithError((peer.argv.at(0) + " is not installed").c_str());
        return;
    }
    std::vector<std::string> argv = peer.argv;
    argv.push_back(pty_bench::test_file());
    for (auto _ : state) {
        pty_bench::PtySession s;
        if (s.start(argv) != 0) {
            state.SkipWithError("cannot start");
            return;
        }
        auto open = s.step("", pty_bench::First_marker, pty_bench::Wait::Marker);
        auto key80 = s.step(peer.redraw_key);
        pty_bench::StepResult small, key60, big;
        bool resized = s.resize(20, 60) == 0;
        if (resized) {
            small = s.step("");
            key60 = s.step(peer.redraw_key);
            resized = s.resize(24, 80) == 0;
            big = s.step("");
        }
        int status = s.finish(peer.quit_keys);
        if (!open.marker_seen || !resized || key80.timed_out || small.timed_out || big.timed_out || status != 0) {
            state.SkipWithError("the run failed");
            return;
        }
        state.SetIterationTime(small.seconds + big.seconds);
        count(state, "key_80x24", key80);
        count(state, "resize_60x20", small);
        count(state, "key_60x20", key60);
        count(state, "resize_80x24", big);
    }
}

}  // namespace

BENCHMARK_CAPTURE(resize_redraw, mivo, Mivo)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK_CAPTURE(resize_redraw, vim, Vim)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

BENCHMARK_MAIN();

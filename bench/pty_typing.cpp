// Whole-session benchmarks on a real terminal, mivo against vim: typing in insert
// mode in the middle of a long line (one key a step: the bytes each typed ASCII and
// Japanese character costs and how long the editor takes for it), and a burst of
// 10,000 typed characters as a terminal paste delivers them (lines of 50 characters
// ended by Enter), timed until the last one is shown.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "pty_scenario.h"
#include "pty_testfile.h"
#include "scratch_file.h"

namespace {

constexpr int Line_no = 12;          // the long line
constexpr int Column = 35;           // where the typing starts in it
constexpr int Typed = 60;            // characters of each kind typed one by one
constexpr int Burst_chars = 10000;   // characters of the paste
constexpr int Burst_line = 50;       // characters between two Enters in the paste
constexpr char Top_marker[] = "TOPLINE";
constexpr char Burst_marker[] = "PASTEEND";

// A program to run the scenarios on.
struct Peer {
    std::vector<std::string> argv;  // command line, the file name is appended
    std::string to_place;           // keys that put the cursor on Column of line Line_no
    std::string insert;             // keys that start insert mode
    std::string mode_shown;         // what the screen shows then
    std::string quit_keys;          // bytes that end the program without saving
};

std::string repeat(const std::string &s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

const Peer Mivo{{MIVO_BIN}, repeat("\x1b[B", Line_no - 1) + repeat("\x1b[C", Column), "\x1b[2~\x1b[2~",
                "insert mode", "\x1bOPQ!\r"};  // Insert twice: continuous insert; F1 Q! quits
const Peer Vim{{"vim", "-u", "NONE", "-N", "-n", "-i", "NONE", "--cmd", "set fileencodings=cp932"},
               std::to_string(Line_no) + "G" + std::to_string(Column + 1) + "|", "i", "INSERT",
               "\x1b:q!\r"};

// 40 lines, Shift-JIS with CR LF; line Line_no holds 70 columns of mixed text.
std::string test_text()
{
    std::string t;
    for (int i = 1; i <= 40; ++i) {
        std::string l = i == 1 ? std::string(Top_marker) : "line " + std::to_string(i) + " of the file";
        if (i == Line_no) {
            l.clear();
            for (int k = 0; l.size() < 70; ++k)
                l += k % 3 == 2 ? std::string("words") : std::string("text ");
        }
        t += l + "\r\n";
    }
    return t;
}

bool runnable(benchmark::State &state, const Peer &peer)
{
    if (!pty_bench::can_run(peer.argv.at(0))) {
        state.SkipWithError((peer.argv.at(0) + " is not installed").c_str());
        return false;
    }
    return true;
}

// Starts peer on the file at path and puts it in insert mode at Column of line
// Line_no; false, with the error set on state, when that fails.
bool start_typing(benchmark::State &state, const Peer &peer, const std::string &path, pty_bench::PtySession &s)
{
    auto argv = peer.argv;
    argv.push_back(path);
    if (s.start(argv) != 0) {
        state.SkipWithError("cannot start");
        return false;
    }
    auto open = s.step("", Top_marker, pty_bench::Wait::Marker);
    s.step(peer.to_place, "", pty_bench::Wait::Output);
    auto mode = s.step(peer.insert, peer.mode_shown, pty_bench::Wait::Marker);
    if (!open.marker_seen || !mode.marker_seen) {
        state.SkipWithError("the file or the insert mode did not show");
        return false;
    }
    return true;
}

// Bytes and seconds of steps [from, to): mean bytes, mean and largest milliseconds.
void counters(benchmark::State &state, const std::vector<pty_bench::StepResult> &s, size_t from, size_t to,
              const std::string &name)
{
    double bytes = 0, ms = 0, most = 0;
    std::vector<double> all;
    for (size_t i = from; i < to && i < s.size(); ++i) {
        bytes += static_cast<double>(s[i].bytes);
        ms += s[i].seconds * 1e3;
        most = std::max(most, s[i].seconds * 1e3);
        all.push_back(s[i].seconds * 1e3);
    }
    double n = static_cast<double>(to - from);
    std::sort(all.begin(), all.end());
    state.counters[name + "_bytes"] = bytes / n;
    state.counters[name + "_ms"] = ms / n;
    state.counters[name + "_median_ms"] = all.empty() ? 0 : all[all.size() / 2];
    state.counters[name + "_max_ms"] = most;
}

// Time the program has spent running on a CPU so far, in seconds (from the
// scheduler's own count, which is exact where the tick count is not); -1 if unknown.
double cpu_seconds(pid_t pid)
{
    std::string s = pty_bench::detail::read_small_file("/proc/" + std::to_string(pid) + "/schedstat");
    return s.empty() ? -1 : std::strtod(s.c_str(), nullptr) / 1e9;
}

// Open the file, go to the middle of the long line, start insert mode, type Typed
// ASCII letters and then Typed Japanese characters (UTF-8, as a terminal sends
// them), one key a step; quit. Besides bytes and step times, the editor's own CPU
// time per key.
void type_in_line(benchmark::State &state, const Peer &peer)
{
    if (!runnable(state, peer))
        return;
    bench::ScratchFile file("typing.txt", test_text());
    const char *kana[] = {"\xe3\x81\x82", "\xe6\x97\xa5", "\xe6\x9c\xac", "\xe3\x82\xab", "\xe8\xaa\x9e"};
    for (auto _ : state) {
        pty_bench::PtySession s;
        auto t0 = pty_bench::Clock::now();
        if (!start_typing(state, peer, file.path(), s))
            return;
        std::vector<pty_bench::StepResult> steps;
        double c0 = cpu_seconds(s.pid());
        for (int i = 0; i < Typed; ++i)
            steps.push_back(s.step(std::string(1, static_cast<char>('a' + i % 26)), "", pty_bench::Wait::Output));
        double c1 = cpu_seconds(s.pid());
        for (int i = 0; i < Typed; ++i)
            steps.push_back(s.step(kana[i % 5], "", pty_bench::Wait::Output));
        double c2 = cpu_seconds(s.pid());
        int status = s.finish(peer.quit_keys);
        bool late = std::any_of(steps.begin(), steps.end(), [](const auto &r) { return r.timed_out; });
        if (late || status != 0) {
            state.SkipWithError("the run failed");
            return;
        }
        state.SetIterationTime(pty_bench::detail::since(t0, pty_bench::Clock::now()));
        counters(state, steps, 0, Typed, "ascii");
        counters(state, steps, Typed, 2 * Typed, "japanese");
        if (c0 >= 0 && c2 >= 0) {
            state.counters["ascii_cpu_us"] = (c1 - c0) * 1e6 / Typed;
            state.counters["japanese_cpu_us"] = (c2 - c1) * 1e6 / Typed;
        }
    }
}

// Open the file, go to the middle of the long line, start insert mode, and send
// Burst_chars characters at once (lines of Burst_line ended by CR) as fast as the
// terminal takes them; timed until the last of them shows and the editor is idle.
void paste_burst(benchmark::State &state, const Peer &peer)
{
    if (!runnable(state, peer))
        return;
    bench::ScratchFile file("typing.txt", test_text());
    std::string burst;
    for (int i = 0; burst.size() < static_cast<size_t>(Burst_chars - 8); ++i)
        burst += (i + 1) % Burst_line == 0 ? '\r' : static_cast<char>('a' + i % 26);
    burst += Burst_marker;
    for (auto _ : state) {
        pty_bench::PtySession s;
        auto t0 = pty_bench::Clock::now();
        if (!start_typing(state, peer, file.path(), s))
            return;
        auto pasted = s.burst(burst, Burst_marker);
        int status = s.finish(peer.quit_keys);
        if (pasted.timed_out || status != 0) {
            state.SkipWithError("the run failed");
            return;
        }
        state.SetIterationTime(pty_bench::detail::since(t0, pty_bench::Clock::now()));
        state.counters["burst_ms"] = pasted.seconds * 1e3;
        state.counters["burst_bytes"] = static_cast<double>(pasted.bytes);
    }
}

// The floor under every key latency: cat on the same kind of terminal, one key a
// step, echoed by the terminal and written back by cat.
void terminal_floor(benchmark::State &state)
{
    if (!pty_bench::can_run("cat")) {
        state.SkipWithError("cat is not installed");
        return;
    }
    for (auto _ : state) {
        pty_bench::PtySession s;
        if (s.start({"cat"}) != 0) {
            state.SkipWithError("cannot start");
            return;
        }
        std::vector<pty_bench::StepResult> steps;
        for (int i = 0; i < Typed; ++i)
            steps.push_back(s.step(std::string(1, static_cast<char>('a' + i % 26)), "", pty_bench::Wait::Output));
        s.finish("\x04");
        double total = 0;
        for (const auto &r : steps)
            total += r.seconds;
        state.SetIterationTime(total);
        counters(state, steps, 0, steps.size(), "key");
    }
}

}  // namespace

BENCHMARK(terminal_floor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK_CAPTURE(type_in_line, mivo, Mivo)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK_CAPTURE(type_in_line, vim, Vim)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK_CAPTURE(paste_burst, mivo, Mivo)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK_CAPTURE(paste_burst, vim, Vim)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

BENCHMARK_MAIN();

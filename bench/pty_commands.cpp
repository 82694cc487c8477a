// Whole-session benchmarks on a real terminal, mivo against vim, of line commands
// on a 30,000-line Shift-JIS file (CR LF, about 1.2 MB) and a 49,000-line one: yank
// every line and paste them before the first (twice the lines afterwards), or write
// every line to a new file, which must then hold the same bytes as the file read.
// Each step is timed until the editor is done with it, in wall time and in the
// processor time the editor took (cpu_*, which a loaded machine does not blur);
// quitting discards the changes.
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

constexpr char New_name[] = "copy.txt";  // the file the write step makes, beside the source

// A program to run the scenarios on.
struct Peer {
    std::vector<std::string> argv;  // command line, the file name is appended
    std::string command_key;        // bytes that open the command line
    std::string prompt;             // text of its prompt, "" where it cannot be told apart
    std::string yank_all;           // command that copies every line, with Enter
    std::string yanked;             // what the screen shows after it
    bool paste_is_command;          // pasting is typed on the command line
    std::string paste;              // keys that put the copied lines before the cursor line
    std::string pasted;             // what the screen shows after it
    std::string write_all;          // command that writes every line to New_name, with Enter
    std::string written;            // what the screen shows after it
    std::string quit_keys;          // bytes that end the program without saving
};

const Peer Mivo{{MIVO_BIN}, "\x1bOP", "command:",  // COMMAND is F1
                "1,$y\r", "lines yanked", true, "p\r", "lines pasted",
                std::string("1,$w ") + New_name + "\r", "lines written", "\x1bOPQ!\r"};  // Q! gives up the changes
const Peer Vim{{"vim", "-u", "NONE", "-N", "-n", "-i", "NONE", "--cmd", "set fileencodings=cp932"},
               ":", "",
               "%y\r", "lines yanked", false, "P", "more lines",
               std::string("w ") + New_name + "\r", "written", ":q!\r"};

// The source file of lines lines, made on first use in a private directory.
const pty_bench::TestFile &source(size_t lines)
{
    static std::map<size_t, std::unique_ptr<pty_bench::TestFile>> files;
    auto &f = files[lines];
    if (!f)
        f = std::make_unique<pty_bench::TestFile>(lines, "sjis-" + std::to_string(lines / 1000) + "k.txt");
    return *f;
}

// The steps that open the command line and run cmd in it, waiting for done.
void add_command(std::vector<pty_bench::Step> &steps, const Peer &peer, const std::string &cmd,
                 const std::string &done)
{
    steps.push_back({peer.command_key, peer.prompt, 1, true});
    steps.push_back({cmd, done, 1});
}

// Whether peer can be run; sets an error on state when not.
bool runnable(benchmark::State &state, const Peer &peer, const pty_bench::TestFile &source)
{
    std::string why = pty_bench::cannot_run(peer.argv.at(0), source);
    if (!why.empty())
        state.SkipWithError(why.c_str());
    return why.empty();
}

// Runs one scenario on peer in the source's directory; false with an error set
// on state when it failed.
bool run_once(benchmark::State &state, const Peer &peer, const pty_bench::TestFile &source,
              const std::vector<pty_bench::Step> &steps, pty_bench::ScenarioResult &r)
{
    auto argv = peer.argv;
    argv.push_back(source.path());
    pty_bench::PtyOptions opt;
    opt.cwd = source.dir();
    r = pty_bench::run_scenario(argv, steps, peer.quit_keys, opt);
    if (!r.error.empty()) {
        state.SkipWithError(r.error.c_str());
        return false;
    }
    return true;
}

// Plays one step of the yank and paste, noting the processor time it took into
// cpu; false with an error set on state when it failed.
bool timed_step(benchmark::State &state, pty_bench::PtySession &s, const std::string &keys,
                const std::string &marker, pty_bench::StepResult &r, double &cpu)
{
    const double before = pty_bench::cpu_seconds(s.pid());
    r = s.step(keys, marker, marker.empty() ? pty_bench::Wait::Output : pty_bench::Wait::Marker);
    cpu = pty_bench::cpu_seconds(s.pid()) - before;
    if (r.timed_out || (!marker.empty() && !r.marker_seen) || !s.running()) {
        state.SkipWithError(("the step waiting for \"" + marker + "\" failed").c_str());
        return false;
    }
    return true;
}

// Open the file, yank every line, paste them before line 1, quit without saving.
void yank_paste_all(benchmark::State &state, const Peer &peer)
{
    const auto &file = source(static_cast<size_t>(state.range(0)));
    if (!runnable(state, peer, file))
        return;
    auto argv = peer.argv;
    argv.push_back(file.path());
    pty_bench::PtyOptions opt;
    opt.cwd = file.dir();
    for (auto _ : state) {
        pty_bench::PtySession s;
        if (s.start(argv, opt) != 0) {
            state.SkipWithError("cannot start");
            return;
        }
        pty_bench::StepResult open, key, yank, paste;
        double cpu_open = 0, cpu_key = 0, cpu_yank = 0, cpu_paste = 0;
        if (!timed_step(state, s, "", pty_bench::First_marker, open, cpu_open) ||
            !timed_step(state, s, peer.command_key, peer.prompt, key, cpu_key) ||
            !timed_step(state, s, peer.yank_all, peer.yanked, yank, cpu_yank))
            return;
        if (peer.paste_is_command && !timed_step(state, s, peer.command_key, peer.prompt, key, cpu_key))
            return;
        if (!timed_step(state, s, peer.paste, peer.pasted, paste, cpu_paste))
            return;
        if (s.finish(peer.quit_keys) != 0) {
            state.SkipWithError("the program did not end well");
            return;
        }
        state.SetIterationTime(yank.seconds + paste.seconds);
        state.counters["open_ms"] = open.seconds * 1e3;
        state.counters["yank_ms"] = yank.seconds * 1e3;
        state.counters["paste_ms"] = paste.seconds * 1e3;
        state.counters["cpu_yank_ms"] = cpu_yank * 1e3;
        state.counters["cpu_paste_ms"] = cpu_paste * 1e3;
        state.counters["paste_bytes"] = static_cast<double>(paste.bytes);
    }
}

// Open the file, write every line to a new file, quit; the new file must hold
// the bytes of the source.
void write_all(benchmark::State &state, const Peer &peer)
{
    const auto &file = source(static_cast<size_t>(state.range(0)));
    if (!runnable(state, peer, file))
        return;
    const std::string target = file.dir() + "/" + New_name;
    const std::string expected = bench::read_all(file.path());
    std::vector<pty_bench::Step> steps{{"", pty_bench::First_marker, 1}};
    add_command(steps, peer, peer.write_all, peer.written);
    const size_t write = steps.size() - 1;
    pty_bench::ScenarioResult r;
    std::error_code ec;
    for (auto _ : state) {
        std::filesystem::remove(target, ec);
        bool ok = run_once(state, peer, file, steps, r);
        std::string got = ok ? bench::read_all(target) : std::string();
        std::filesystem::remove(target, ec);
        if (!ok)
            return;
        if (got.size() != expected.size() || got != expected) {
            std::string why = "the written file has " + std::to_string(got.size()) +
                              " bytes, the source " + std::to_string(expected.size());
            if (got.size() == expected.size())
                why = "the written file differs from the source";
            state.SkipWithError(why.c_str());
            return;
        }
        state.SetIterationTime(r.seconds);
    }
    state.counters["open_ms"] = r.steps.at(0).seconds * 1e3;
    state.counters["write_ms"] = r.steps.at(write).seconds * 1e3;
    state.counters["write_bytes"] = static_cast<double>(r.steps.at(write).bytes);
}

}  // namespace

BENCHMARK_CAPTURE(yank_paste_all, mivo, Mivo)->Arg(30000)->Arg(49000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK_CAPTURE(yank_paste_all, vim, Vim)->Arg(30000)->Arg(49000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK_CAPTURE(write_all, mivo, Mivo)->Arg(30000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK_CAPTURE(write_all, vim, Vim)->Arg(30000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

BENCHMARK_MAIN();

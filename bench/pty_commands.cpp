// Whole-session benchmarks on a real terminal, mivo against vim, of line commands
// on a 30,000-line Shift-JIS file (CR LF, about 1.2 MB): yank every line and paste
// them before the first (60,000 lines afterwards), or write every line to a new
// file, which must then hold the same bytes as the file read. Each step is timed
// until the editor is done with it; quitting discards the changes.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pty_scenario.h"
#include "pty_testfile.h"
#include "scratch_file.h"

namespace {

constexpr size_t Lines = 30000;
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

// The source file, made on first use in a private directory.
const pty_bench::TestFile &source()
{
    static pty_bench::TestFile f(Lines, "sjis-30k.txt");
    return f;
}

// The steps that open the command line and run cmd in it, waiting for done.
void add_command(std::vector<pty_bench::Step> &steps, const Peer &peer, const std::string &cmd,
                 const std::string &done)
{
    steps.push_back({peer.command_key, peer.prompt, 1, true});
    steps.push_back({cmd, done, 1});
}

// Whether peer can be run; sets an error on state when not.
bool runnable(benchmark::State &state, const Peer &peer)
{
    if (source().path().empty()) {
        state.SkipWithError("cannot make the test file");
        return false;
    }
    if (!pty_bench::can_run(peer.argv.at(0))) {
        state.SkipWithError((peer.argv.at(0) + " is not installed").c_str());
        return false;
    }
    return true;
}

// Runs one scenario on peer in the source's directory; false with an error set
// on state when it failed.
bool run_once(benchmark::State &state, const Peer &peer, const std::vector<pty_bench::Step> &steps,
              pty_bench::ScenarioResult &r)
{
    auto argv = peer.argv;
    argv.push_back(source().path());
    pty_bench::PtyOptions opt;
    opt.cwd = source().dir();
    r = pty_bench::run_scenario(argv, steps, peer.quit_keys, opt);
    if (!r.error.empty()) {
        state.SkipWithError(r.error.c_str());
        return false;
    }
    return true;
}

// Open the file, yank every line, paste them before line 1, quit without saving.
void yank_paste_all(benchmark::State &state, const Peer &peer)
{
    if (!runnable(state, peer))
        return;
    std::vector<pty_bench::Step> steps{{"", pty_bench::First_marker, 1}};
    add_command(steps, peer, peer.yank_all, peer.yanked);
    const size_t yank = steps.size() - 1;
    if (peer.paste_is_command)
        add_command(steps, peer, peer.paste, peer.pasted);
    else
        steps.push_back({peer.paste, peer.pasted, 1});
    const size_t paste = steps.size() - 1;
    pty_bench::ScenarioResult r;
    for (auto _ : state) {
        if (!run_once(state, peer, steps, r))
            return;
        state.SetIterationTime(r.seconds);
    }
    // Every step was played once (no repeats), so results and steps line up.
    state.counters["open_ms"] = r.steps.at(0).seconds * 1e3;
    state.counters["yank_ms"] = r.steps.at(yank).seconds * 1e3;
    state.counters["paste_ms"] = r.steps.at(paste).seconds * 1e3;
    state.counters["paste_bytes"] = static_cast<double>(r.steps.at(paste).bytes);
}

// Open the file, write every line to a new file, quit; the new file must hold
// the bytes of the source.
void write_all(benchmark::State &state, const Peer &peer)
{
    if (!runnable(state, peer))
        return;
    const std::string target = source().dir() + "/" + New_name;
    const std::string expected = bench::read_all(source().path());
    std::vector<pty_bench::Step> steps{{"", pty_bench::First_marker, 1}};
    add_command(steps, peer, peer.write_all, peer.written);
    const size_t write = steps.size() - 1;
    pty_bench::ScenarioResult r;
    std::error_code ec;
    for (auto _ : state) {
        std::filesystem::remove(target, ec);
        bool ok = run_once(state, peer, steps, r);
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

BENCHMARK_CAPTURE(yank_paste_all, mivo, Mivo)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK_CAPTURE(yank_paste_all, vim, Vim)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK_CAPTURE(write_all, mivo, Mivo)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK_CAPTURE(write_all, vim, Vim)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

BENCHMARK_MAIN();

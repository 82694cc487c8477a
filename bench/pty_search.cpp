// Whole-session benchmarks on a real terminal, mivo against vim: open the 4 MB,
// 99,000-line Shift-JIS test file, search forward from the first line for a word
// that stands only on the last line, wait until that line shows, quit.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "pty_scenario.h"
#include "pty_testfile.h"
#include "scratch_file.h"

namespace {

// A program to run the scenario on.
struct Peer {
    std::vector<std::string> argv;  // command line, the file name is appended
    std::string find_key;           // bytes that open the forward search prompt
    std::string prompt;             // text of that prompt, "" where it cannot be told apart
    std::string quit_keys;          // bytes that end the program without saving
};

const Peer Mivo{{MIVO_BIN}, "\x1b[15~", "search(>)", "\x1bOPQ\r"};  // FIND_FWD is F5; F1, Q
const Peer Mivo_regexp{{"mivo-regexp"}, "\x1b[15~", "search(>)", "\x1bOPQ\r"};
const Peer Vim{{"vim", "-u", "NONE", "-N", "-n", "-i", "NONE", "--cmd", "set fileencodings=cp932"},
               "/", "", ":q!\r"};

// A copy of mivo whose mivo.ini switches patterns to regular expressions: the
// configuration is read from beside the binary, so the copy gets its own. Both
// live in a scratch directory that goes when the run ends.
std::string regexp_mivo()
{
    static std::string path = [] {
        namespace fs = std::filesystem;
        fs::path bin(MIVO_BIN);
        std::string text = bench::read_all((bin.parent_path() / "mivo.ini").string());
        auto at = text.find(";set regexp");
        if (at != std::string::npos)
            text.erase(at, 1);
        static bench::ScratchFile ini("mivo.ini", text);
        if (ini.path().empty())
            return std::string();
        fs::path copy = fs::path(ini.dir()) / "mivo";
        std::error_code ec;
        fs::copy_file(bin, copy, fs::copy_options::overwrite_existing, ec);
        return ec ? std::string() : copy.string();
    }();
    return path;
}

// The command line that runs peer on file; empty (the benchmark skipped) when it cannot run.
std::vector<std::string> peer_command(benchmark::State &state, const Peer &peer, const std::string &file)
{
    if (peer.argv.at(0) != "mivo-regexp" && !pty_bench::can_run(peer.argv.at(0))) {
        state.SkipWithError((peer.argv.at(0) + " is not installed").c_str());
        return {};
    }
    auto argv = peer.argv;
    if (argv.at(0) == "mivo-regexp")
        argv.at(0) = regexp_mivo();
    if (argv.at(0).empty() || file.empty()) {
        state.SkipWithError("cannot make the copy of mivo or the file");
        return {};
    }
    argv.push_back(file);
    return argv;
}

// Runs the steps once per iteration, each iteration timed by `timed` (a step
// index, or -1 for the whole run); the last result, or none after a failure.
std::optional<pty_bench::ScenarioResult> run_timed(benchmark::State &state, const std::vector<std::string> &argv,
                                                   const std::vector<pty_bench::Step> &steps, const Peer &peer,
                                                   int timed)
{
    pty_bench::ScenarioResult r;
    for (auto _ : state) {
        r = pty_bench::run_scenario(argv, steps, peer.quit_keys);
        if (!r.error.empty()) {
            state.SkipWithError(r.error.c_str());
            return std::nullopt;
        }
        state.SetIterationTime(timed < 0 ? r.seconds : r.steps.at(static_cast<std::size_t>(timed)).seconds);
    }
    return r;
}

// Open the file, search for pattern, see the last line, quit.
void search_to_end(benchmark::State &state, const Peer &peer, const char *pattern)
{
    auto argv = peer_command(state, peer, pty_bench::test_file());
    if (argv.empty())
        return;
    const std::vector<pty_bench::Step> steps{
        {"", pty_bench::First_marker, 1},
        {peer.find_key, peer.prompt, 1, true},
        {std::string(pattern) + "\r", pty_bench::Last_marker, 1},
    };
    auto run = run_timed(state, argv, steps, peer, -1);
    if (!run)
        return;
    const pty_bench::ScenarioResult &r = *run;
    state.counters["open_ms"] = r.steps.at(0).seconds * 1e3;
    state.counters["prompt_ms"] = r.steps.at(1).seconds * 1e3;
    state.counters["search_ms"] = r.steps.at(2).seconds * 1e3;
    state.counters["search_bytes"] = static_cast<double>(r.steps.at(2).bytes);
}

// A file whose every line keeps a heavy regular expression busy: "bx" and 1500
// letters a; the pattern's only match is on the last line.
const std::string &heavy_file()
{
    static bench::ScratchFile file = [] {
        std::string text = "HEAVY-START\n";
        for (int i = 0; i < 1500; ++i)  // 2.3 MB: the line store takes at most 4 MB
            text += "bx" + std::string(1500, 'a') + "\n";
        return bench::ScratchFile("heavy.txt", text + "abc\n");
    }();
    return file.path();
}

// 100 a* and b[^x]: on each line every start runs the chain of stars.
std::string heavy_pattern()
{
    std::string p;
    for (int i = 0; i < 100; ++i)
        p += "a*";
    return p + "b[^x]";
}

// Open the heavy file, start the search, type Ctrl-C once it runs: the time from
// Ctrl-C to the report that the search was interrupted.
void interrupt_search(benchmark::State &state, const Peer &peer)
{
    auto argv = peer_command(state, peer, heavy_file());
    if (argv.empty())
        return;
    const std::vector<pty_bench::Step> steps{
        {"", "HEAVY-START", 1},
        {peer.find_key, peer.prompt, 1, true},
        {heavy_pattern() + "\r", "", 1, false},  // under way: nothing is drawn while it runs
        {"\x03", "Interrupt", 1},
    };
    auto r = run_timed(state, argv, steps, peer, 3);
    if (!r)
        return;
    state.counters["stop_ms"] = r->steps.at(3).seconds * 1e3;
}

}  // namespace

BENCHMARK_CAPTURE(interrupt_search, mivo_regexp, Mivo_regexp)
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK_CAPTURE(interrupt_search, vim_regexp, Vim)
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

BENCHMARK_CAPTURE(search_to_end, mivo_plain, Mivo, pty_bench::Search_word)
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK_CAPTURE(search_to_end, mivo_wild, Mivo, pty_bench::Search_wild)
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK_CAPTURE(search_to_end, vim_plain, Vim, pty_bench::Search_word)
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
// The same regular expression for both: one any-character element in the word.
BENCHMARK_CAPTURE(search_to_end, mivo_regexp, Mivo_regexp, "ZEB.AWORD")
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK_CAPTURE(search_to_end, vim_regexp, Vim, "ZEB.AWORD")
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

BENCHMARK_MAIN();

// Whole-session benchmark on a real terminal, mivo against vim, of a substitute on
// a 30,000-line Shift-JIS file (CR LF) with a word on every line: every occurrence
// of the word put in brackets (mivo 1,$s /word/[\%]/, vim :%s/word/[&]/g), undone
// (mivo RETRIEVE, vim u) and done again, then the file written, which must then hold
// the expected bytes. Each step is timed until the editor is done with it;
// the peak resident memory of each editor is read before it quits.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pty_scenario.h"
#include "pty_testfile.h"
#include "scratch_file.h"

namespace {

constexpr size_t Lines = 30000;
const std::string Word_sjis = "\x92\x75\x8a\xb7";  // 置換, stored in the file
const std::string Word_utf8 = "置換";              // as typed at the terminal

// A program to run the scenario on.
struct Peer {
    std::vector<std::string> argv;  // command line, the file name is appended
    std::string command_key;        // bytes that open the command line
    std::string prompt;             // text of its prompt, "" where it cannot be told apart
    std::string subst;              // the substitute command, with Enter
    std::string substituted;        // what the screen shows after it
    std::string write;              // the write command, with Enter
    std::string written;            // what the screen shows after it
    std::string undo;               // keys that undo the substitute, "" when not timed
    std::string undone;             // what the screen shows after them
    std::string quit_keys;          // bytes that end the program without saving
};

const Peer Mivo{{MIVO_BIN}, "\x1bOP", "command:",  // COMMAND is F1
                "1,$s /" + Word_utf8 + "/[\\%]/\r", "[" + Word_utf8 + "]", "w\r", "lines written",
                "\x12", pty_bench::First_marker,  // RETRIEVE is Ctrl-r; line 1 comes back into view
                "\x1bOPQ!\r"};
const Peer Vim{{"vim", "-u", "NONE", "-N", "-n", "-i", "NONE", "--cmd", "set fileencodings=cp932"},
               ":", "",
               "%s/" + Word_utf8 + "/[&]/g\r", "substitutions", "w\r", "written",
               "u", "changes", ":q!\r"};

// The text: line n is "nnnnn ", the word, then filler (Shift-JIS, as the other
// pty benchmarks use) up to 40 bytes, CR LF; the first line holds First_marker.
std::string source_text()
{
    std::string filler = pty_bench::make_test_text(Lines);
    std::string text;
    size_t at = 0;
    for (size_t n = 1; n <= Lines; ++n) {
        size_t eol = filler.find("\r\n", at);
        std::string line = filler.substr(at, eol - at);
        at = eol + 2;
        line.insert(6, Word_sjis);
        text += line + "\r\n";
    }
    return text;
}

// The text the substitute must leave: every word in brackets.
std::string expected_text(const std::string &text)
{
    std::string out;
    size_t at = 0;
    for (size_t p; (p = text.find(Word_sjis, at)) != std::string::npos; at = p + Word_sjis.size())
        out += text.substr(at, p - at) + "[" + Word_sjis + "]";
    return out + text.substr(at);
}

// The source file in a private directory, made on first use.
const bench::ScratchFile &source()
{
    static bench::ScratchFile f("subst-30k.txt", source_text());
    return f;
}

// The steps that open the command line and run cmd in it, waiting for done.
void add_command(std::vector<pty_bench::Step> &steps, const Peer &peer, const std::string &cmd,
                 const std::string &done)
{
    steps.push_back({peer.command_key, peer.prompt, 1, true});
    steps.push_back({cmd, done, 1});
}

// Open the file, substitute, undo the substitute and substitute again, write, quit.
void subst_write(benchmark::State &state, const Peer &peer)
{
    if (source().path().empty()) {
        state.SkipWithError("cannot make the test file");
        return;
    }
    if (!pty_bench::can_run(peer.argv.at(0))) {
        state.SkipWithError((peer.argv.at(0) + " is not installed").c_str());
        return;
    }
    const std::string original = source_text();
    const std::string expected = expected_text(original);
    size_t words = 0;
    for (size_t p = 0; (p = original.find(Word_sjis, p)) != std::string::npos; p += Word_sjis.size())
        ++words;
    if (words != Lines) {
        state.SkipWithError("the word is not once on every line");
        return;
    }
    std::vector<pty_bench::Step> steps{{"", pty_bench::First_marker, 1}};
    add_command(steps, peer, peer.subst, peer.substituted);
    const size_t subst = steps.size() - 1;
    size_t undo = 0;
    if (!peer.undo.empty()) {
        // Undone at once, then done again: the write must give the substitute's result.
        steps.push_back({peer.undo, peer.undone, 1});
        undo = steps.size() - 1;
        add_command(steps, peer, peer.subst, peer.substituted);
    }
    add_command(steps, peer, peer.write, peer.written);
    const size_t write = steps.size() - 1;
    pty_bench::ScenarioResult r;
    for (auto _ : state) {
        {
            std::FILE *f = std::fopen(source().path().c_str(), "wb");  // each run starts from the source
            if (f == nullptr || std::fwrite(original.data(), 1, original.size(), f) != original.size()) {
                state.SkipWithError("cannot write the test file");
                if (f != nullptr)
                    std::fclose(f);
                return;
            }
            std::fclose(f);
        }
        auto argv = peer.argv;
        argv.push_back(source().path());
        pty_bench::PtyOptions opt;
        opt.cwd = source().dir();
        opt.limit = std::chrono::milliseconds(60000);
        r = pty_bench::run_scenario(argv, steps, peer.quit_keys, opt);
        if (!r.error.empty()) {
            state.SkipWithError(r.error.c_str());
            return;
        }
        std::string got = bench::read_all(source().path());
        if (got != expected) {
            state.SkipWithError(("the written file differs from the expected one (" + std::to_string(got.size()) +
                                 " bytes, expected " + std::to_string(expected.size()) + ")")
                                    .c_str());
            return;
        }
        state.SetIterationTime(r.seconds);
    }
    state.counters["open_ms"] = r.steps.at(0).seconds * 1e3;
    state.counters["subst_ms"] = r.steps.at(subst).seconds * 1e3;
    state.counters["write_ms"] = r.steps.at(write).seconds * 1e3;
    if (undo > 0)
        state.counters["undo_ms"] = r.steps.at(undo).seconds * 1e3;
    state.counters["peak_kb"] = static_cast<double>(r.peak_kb);
}

}  // namespace

BENCHMARK_CAPTURE(subst_write, mivo, Mivo)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK_CAPTURE(subst_write, vim, Vim)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

BENCHMARK_MAIN();

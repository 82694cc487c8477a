// Whole-session benchmark on a real terminal: open a 4 MB, 99,000-line Shift-JIS
// file, page down to its last line, quit. Run on vim as the reference peer; an
// editor under test is one more Peer with its own page and quit keys.
#include "pty_scenario.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr size_t Test_lines = 99000;
constexpr size_t Test_bytes = 4 * 1024 * 1024;
constexpr char First_marker[] = "START-OF-TEST-FILE";  // on line 1 only
constexpr char Last_marker[] = "END-OF-TEST-FILE";     // on the last line only

// A program to run the scenario on.
struct Peer {
    std::vector<std::string> argv;  // command line, the file name is appended
    std::string page_key;           // bytes of one page-down key
    std::string quit_keys;          // bytes that end the program without saving
};

// Small deterministic generator, so that every run sees the same file.
struct Lcg {
    uint64_t s = 0x9E3779B97F4A7C15u;
    unsigned next(unsigned n)
    {
        s = s * 6364136223846793005u + 1442695040888963407u;
        return static_cast<unsigned>((s >> 33) % n);
    }
};

// Appends one run of text of at most room bytes: hiragana, kanji, katakana,
// half-width katakana (all Shift-JIS) or an ASCII word.
void append_run(std::string &line, size_t room, Lcg &g)
{
    unsigned kind = g.next(10);
    unsigned count = 1 + g.next(4);
    for (unsigned i = 0; i < count && room > 0; ++i) {
        if (kind < 6 && room >= 2) {
            unsigned char lead, trail;
            if (kind < 3) {          // hiragana
                lead = 0x82, trail = static_cast<unsigned char>(0x9F + g.next(0x53));
            } else if (kind < 5) {   // level-1 kanji: rows with every cell used
                lead = static_cast<unsigned char>(0x89 + g.next(0x0F));
                trail = static_cast<unsigned char>(0x40 + g.next(0xBC));
                if (trail >= 0x7F)
                    ++trail;         // 0x7F is no trail byte
            } else {                 // katakana
                lead = 0x83, trail = static_cast<unsigned char>(0x40 + g.next(0x3F));
            }
            line += static_cast<char>(lead);
            line += static_cast<char>(trail);
            room -= 2;
        } else if (kind == 6) {      // half-width katakana
            line += static_cast<char>(0xA6 + g.next(0x38));
            room -= 1;
        } else {                     // lower-case ASCII, never a marker
            line += static_cast<char>('a' + g.next(26));
            room -= 1;
        }
    }
    if (kind >= 7 && room > 0)
        line += ' ';
}

// The test text: Test_lines lines with CR LF, Test_bytes bytes in all; every line
// starts with its number and fits in 80 columns.
std::string make_test_text()
{
    std::string text;
    text.reserve(Test_bytes);
    Lcg g;
    char num[16];
    for (size_t i = 0; i < Test_lines; ++i) {
        size_t left = Test_lines - i;
        size_t budget = (Test_bytes - text.size()) / left;
        size_t len = left == 1 ? Test_bytes - text.size()
                               : std::clamp<size_t>(budget + g.next(41) - 20, 28, 78);
        std::snprintf(num, sizeof num, "%05zu ", i + 1);
        std::string line = num;
        if (i == 0)
            line += std::string(First_marker) + " ";
        if (left == 1)
            line += std::string(Last_marker) + " ";
        while (line.size() + 2 < len)
            append_run(line, len - 2 - line.size(), g);
        text += line + "\r\n";
    }
    return text;
}

// The test file, written once into a private directory that goes at exit.
class TestFile {
public:
    TestFile()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "mivo-bench-XXXXXX").string();
        if (!mkdtemp(tmpl.data()))
            return;
        dir_ = tmpl;
        path_ = dir_ + "/sjis-4mb.txt";
        std::ofstream(path_, std::ios::binary) << make_test_text();
    }
    ~TestFile()
    {
        std::error_code ec;
        if (!dir_.empty())
            std::filesystem::remove_all(dir_, ec);
    }
    const std::string &path() const { return path_; }

private:
    std::string dir_, path_;
};

const std::string &test_file()
{
    static TestFile f;
    return f.path();
}

bool in_path(const std::string &prog)
{
    return std::system(("command -v " + prog + " >/dev/null 2>&1").c_str()) == 0;
}

// Open the file, page down until its last line shows, quit.
void pagedown_to_end(benchmark::State &state, const Peer &peer)
{
    if (!in_path(peer.argv.at(0))) {
        state.SkipWithError((peer.argv.at(0) + " is not installed").c_str());
        return;
    }
    auto argv = peer.argv;
    argv.push_back(test_file());
    const std::vector<pty_bench::Step> steps{
        {"", First_marker, 1},
        {peer.page_key, Last_marker, static_cast<int>(Test_lines)},
    };
    pty_bench::ScenarioResult r;
    for (auto _ : state) {
        r = pty_bench::run_scenario(argv, steps, peer.quit_keys);
        if (!r.error.empty()) {
            state.SkipWithError(r.error.c_str());
            return;
        }
        state.SetIterationTime(r.seconds);
    }
    size_t pages = 0, page_bytes = 0, most = 0;
    double busy = 0;
    for (size_t i = 0; i < r.steps.size(); ++i) {
        busy += r.steps[i].seconds;
        if (r.step_of[i] == 1) {
            ++pages;
            page_bytes += r.steps[i].bytes;
            most = std::max(most, r.steps[i].bytes);
        }
    }
    state.counters["open_ms"] = r.steps.at(0).seconds * 1e3;
    state.counters["open_bytes"] = static_cast<double>(r.steps.at(0).bytes);
    state.counters["pages"] = static_cast<double>(pages);
    state.counters["bytes_per_page"] = pages ? static_cast<double>(page_bytes) / pages : 0;
    state.counters["max_page_bytes"] = static_cast<double>(most);
    state.counters["busy_ms"] = busy * 1e3;
}

const Peer Vim{{"vim", "-u", "NONE", "-N", "-n", "-i", "NONE", "--cmd", "set fileencodings=cp932"},
               "\x06", ":q!\r"};

}  // namespace

BENCHMARK_CAPTURE(pagedown_to_end, vim, Vim)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

BENCHMARK_MAIN();

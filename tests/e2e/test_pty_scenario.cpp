// The benchmarks' pseudo-terminal runner proved on small programs: what each
// step sends arrives, each step's output is counted to that step, exits and
// failures are reported.
#include "bench/pty_scenario.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

using namespace pty_bench;

// A one-process terminal program: raw mode, "ready", then for each byte read
// "<byte:count>" (" LAST" after the fifth); "q" ends it with the status given.
std::vector<std::string> counter(int status)
{
    // Raw mode is set before "ready" is written, so a caller that waits for that marker knows its
    // keys will be neither echoed nor held back until a line end. Reading one byte at a time gives
    // each key its own count even when several arrive together: "bc" after "a" yields
    // "<b:2><c:3>".
    return {"python3", "-c",
            "import os, sys, tty\n"
            "tty.setraw(0)\n"
            "os.write(1, b'ready\\r\\n')\n"
            "n = 0\n"
            "while True:\n"
            "    c = os.read(0, 1)\n"
            "    if c == b'q': sys.exit(" + std::to_string(status) + ")\n"
            "    n += 1\n"
            "    os.write(1, b'<%s:%d>' % (c, n) + (b' LAST' if n == 5 else b''))\n"};
}

class PtyScenario : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip raised in SetUp keeps the test body from running, so the tests need no check of
        // their own.
        if (std::system("command -v python3 >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "python3 is not installed";
    }
};

TEST_F(PtyScenario, ProgramGetsTerminalSizeLocaleDirectoryAndEnvironment)
{
    auto dir = std::filesystem::temp_directory_path();
    PtySession s;
    PtyOptions opt;
    opt.cwd = dir.string();
    opt.env = {"EXTRA=given"};
    // The closing "]" is printed last, so it can serve as the marker for the whole line; cat then
    // keeps the program alive on the terminal.
    ASSERT_EQ(s.start({"sh", "-c",
                       "echo \"[$TERM|$LANG|$LC_ALL|$EXTRA|$(stty size)|$(pwd)]\"; exec cat"},
                      opt),
              0);
    StepResult r = s.step("", "]", Wait::Marker);
    EXPECT_TRUE(r.marker_seen);
    EXPECT_NE(s.output().find("[xterm-256color|C.UTF-8|C.UTF-8|given|24 80|" + dir.string() + "]"),
              std::string::npos)
        << s.output();
    EXPECT_EQ(r.bytes, s.output().size());
}

TEST_F(PtyScenario, EachStepCountsItsOwnOutput)
{
    PtySession s;
    ASSERT_EQ(s.start(counter(3)), 0);
    ASSERT_TRUE(s.step("", "ready", Wait::Marker).marker_seen);
    // A baseline taken after the start-up output, so the total below depends only on the three
    // cases: 5 + 10 + 5 bytes, the escape key counting as one byte.
    size_t first = s.total_bytes();
    struct Case {
        const char *keys, *output;
    } cases[] = {{"a", "<a:1>"}, {"bc", "<b:2><c:3>"}, {"\x1b", "<\x1b:4>"}};
    for (auto &c : cases) {
        StepResult r = s.step(c.keys);
        EXPECT_FALSE(r.timed_out) << c.output;
        // An exact match also shows that nothing from the step before is left in the output.
        EXPECT_EQ(s.output(), c.output);
        EXPECT_EQ(r.bytes, std::string(c.output).size());
    }
    EXPECT_EQ(s.total_bytes(), first + 5 + 10 + 5);
    EXPECT_EQ(s.finish("q"), 3);
    EXPECT_FALSE(s.running());
}

TEST_F(PtyScenario, RepeatedStepStopsAtItsMarker)
{
    // The marker comes with the fifth "k", short of the limit of 10, so there are 1 + 5 = 6
    // results, and step_of maps each to its scenario step.
    auto r = run_scenario(counter(0), {{"", "ready"}, {"k", "LAST", 10}}, "q");
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.exit_status, 0);
    ASSERT_EQ(r.steps.size(), 6u);
    EXPECT_EQ(r.step_of, (std::vector<size_t>{0, 1, 1, 1, 1, 1}));
    // Stops before the fifth repeat, whose output is longer by " LAST".
    for (size_t i = 1; i < 5; ++i)
        EXPECT_EQ(r.steps[i].bytes, 5u) << i;
    EXPECT_TRUE(r.steps[5].marker_seen);
    EXPECT_FALSE(r.steps[4].marker_seen);
}

TEST_F(PtyScenario, FailuresAreReported)
{
    {
        // A marker that never shows times out; a program deaf to the quit
        // keys is killed at the limit.
        PtySession s;
        ASSERT_EQ(s.start(counter(0)), 0);
        ASSERT_TRUE(s.step("", "ready", Wait::Marker).marker_seen);
        // Shortened only once the program is ready, so that Python's start-up is not held to 300
        // ms.
        s.set_limit(std::chrono::milliseconds(300));
        StepResult r = s.step("x", "never", Wait::Marker);
        EXPECT_TRUE(r.timed_out);
        EXPECT_FALSE(r.marker_seen);
        // "<x:1>" is counted although the step timed out.
        EXPECT_EQ(r.bytes, 5u);
        EXPECT_EQ(s.finish("x"), -1);
        EXPECT_FALSE(s.running());
    }
    // Steps are numbered from 0 in the errors. A nonzero exit is an error even when every marker
    // was seen, and a program that can't be run shows up as a marker never seen.
    struct Case {
        std::vector<std::string> argv;
        std::vector<Step> steps;
        std::string error;
    } cases[] = {
        {counter(4), {{"", "ready"}}, "exit status 4"},
        {counter(0), {{"", "ready"}, {"k", "never", 3}}, "step 1 never showed \"never\""},
        {{"no-such-program-here"}, {{"", "x"}}, "step 0 never showed \"x\""},
    };
    for (auto &c : cases) {
        auto r = run_scenario(c.argv, c.steps, "q");
        EXPECT_EQ(r.error, c.error) << c.argv.at(0);
    }
}

}  // namespace

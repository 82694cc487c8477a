// Files that are not plain text files, as a user meets them: a FIFO, a device or a
// directory that cannot be searched never holds the editor up when it is read or
// written; an empty file is edited as one empty line; a file another program
// changed is not overwritten without asking.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "files/edinf.h"
#include "files/fatal.h"
#include "files/startup.h"
#include "files_support.h"
#include "screen/editloop.h"
#include "support/harness.h"

namespace {

using harness::cmd;
using harness::keys;
using harness::operator+;

// A run of the program with these arguments, files and keys.
harness::Run on(std::vector<std::string> args, std::map<std::string, std::string> files = {}, harness::Keys k = {})
{
    harness::Run run;
    run.args = std::move(args);
    run.files = std::move(files);
    run.keys = std::move(k);
    return run;
}

// A text longer than a pipe holds: 3000 lines of 60 bytes.
std::string long_text()
{
    std::string t;
    for (int i = 0; i < 3000; ++i)
        t += std::string(59, static_cast<char>('a' + i % 26)) + "\n";
    return t;
}

// In a child: forks a reader that has the FIFO open when this returns, takes at
// most `take` bytes (all with -1) into `out`, then closes it and ends.
void fifo_reader(const std::string &fifo, long take, const std::string &out)
{
    int ready[2];
    if (pipe(ready) != 0)
        _exit(80);
    if (fork() == 0) {
        int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        close(ready[0]);
        if (write(ready[1], "r", 1) != 1)
            _exit(1);
        std::string got;
        char buf[4096];
        while (take < 0 || static_cast<long>(got.size()) < take) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 5000) <= 0)
                break;
            ssize_t n = read(fd, buf, sizeof buf);
            if (n <= 0 && !(n < 0 && errno == EAGAIN))
                break;
            if (n > 0)
                got.append(buf, static_cast<std::size_t>(n));
        }
        close(fd);  // leaves, possibly early
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (o >= 0 && write(o, got.data(), got.size()) < 0)
            _exit(1);
        _exit(0);
    }
    close(ready[1]);
    char c;
    if (read(ready[0], &c, 1) != 1)
        _exit(81);
    close(ready[0]);
}

// A run on t.txt (the long text) whose child starts a reader on the FIFO first.
harness::Result write_to_fifo(const TempDir &d, long take, harness::Keys k)
{
    harness::Run run;
    run.files = {{"t.txt", long_text()}};
    run.keys = std::move(k);
    std::string fifo = d.at("fifo"), out = d.at("got");
    run.body = [fifo, take, out] {
        if (take != 0)
            fifo_reader(fifo, take, out);
        return harness::program({"t.txt"});
    };
    return harness::run(run);
}

TEST(SpecialFiles, AFifoIsWrittenWithoutWaitingForGood)
{
    TempDir d;
    ASSERT_EQ(mkfifo(d.at("fifo").c_str(), 0600), 0);
    const std::string w_fifo = "w! " + d.at("fifo");

    // A reader that takes a little and leaves: the write fails, the editor goes on.
    harness::Result r = write_to_fifo(d, 100, cmd(w_fifo));
    EXPECT_EQ(r.status, harness::SCRIPT_END) << r.err;
    EXPECT_TRUE(harness::rows(r.screen, 24, {"writing error"}));

    // No reader: refused at once.
    r = write_to_fifo(d, 0, cmd(w_fifo));
    EXPECT_EQ(r.status, harness::SCRIPT_END);
    EXPECT_TRUE(harness::rows(r.screen, 24, {"\"" + d.at("fifo") + "\": cannot open"}));

    // A reader that takes everything gets exactly the text.
    r = write_to_fifo(d, -1, cmd(w_fifo));
    EXPECT_TRUE(harness::rows(r.screen, 24, {"\"" + d.at("fifo") + "\" 3001 lines written"}));
    std::string got;
    for (int i = 0; i < 100 && (got = read_file(d.at("got"))).size() < long_text().size(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(got, long_text());
}

TEST(SpecialFiles, ADeviceIsWritten)
{
    harness::Result r = harness::run(on({"t.txt"}, {{"t.txt", "x\n"}}, cmd("w! /dev/null")));
    EXPECT_TRUE(harness::rows(r.screen, 24, {"\"/dev/null\" 2 lines written"}));
}

TEST(SpecialFiles, FifosAndDevicesAreNeverReadAsText)
{
    TempDir d;
    ASSERT_EQ(mkfifo(d.at("fifo").c_str(), 0600), 0);
    // As the file to edit: refused at once, before the screen opens.
    for (const std::string &name : {d.at("fifo"), std::string("/dev/zero")}) {
        harness::Result r = harness::run(on({name}));
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "\"" + name + "\": not a text file \n");
    }
    // Read into the text.
    harness::Result r = harness::run(on({"t.txt"}, {{"t.txt", "x\n"}}, cmd("r " + d.at("fifo"))));
    EXPECT_EQ(r.status, harness::SCRIPT_END);
    EXPECT_TRUE(harness::rows(r.screen, 24, {"\"" + d.at("fifo") + "\": not a text file"}));
    // As the configuration file.
    harness::Run run = on({"t.txt"}, {{"t.txt", "x\n"}});
    std::string ini = d.at("fifo");
    run.body = [ini] {
        const char *argv[] = {"mivo", "t.txt"};
        return run_program(2, argv, ini.c_str());
    };
    r = harness::run(run);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "\"" + ini + "\": not a text file \n");
}

TEST(SpecialFiles, AFileThatCannotBeLookedUpIsNoNewFile)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run as a user for whom a directory is closed";
    harness::Run run;
    run.files = {{"closed/x.txt", "x\n"}, {"t.txt", "t\n"}};
    run.keys = cmd("r closed/x.txt");
    run.body = [] {
        if (chmod("closed", 0700) != 0 || !become(USER_A, GROUP_A, {}))
            return 96;
        // The run's mivo.ini lies where this user cannot read it: the shipped one is used.
        for (const char *name : {"closed/x.txt", "closed/new.txt"}) {
            const char *argv[] = {"mivo", name};
            if (run_program(2, argv, MIVO_SOURCE_DIR "/mivo.ini") != 1)
                return 97;
            harness::fresh_state();
        }
        const char *argv[] = {"mivo", "t.txt"};
        return run_program(2, argv, MIVO_SOURCE_DIR "/mivo.ini");
    };
    harness::Result r = harness::run(run);
    EXPECT_EQ(r.status, harness::SCRIPT_END) << r.err;
    EXPECT_EQ(r.err, "\"closed/x.txt\": cannot open \n\"closed/new.txt\": cannot open \n");
    EXPECT_TRUE(harness::rows(r.screen, 24, {"\"closed/x.txt\": cannot open"}));
}

TEST(SpecialFiles, AnEmptyFileIsOneEmptyLineAndStaysEmpty)
{
    harness::Result r = harness::run(on({"x"}, {{"x", ""}}, cmd("w")));
    EXPECT_EQ(r.status, harness::SCRIPT_END) << r.err;
    EXPECT_EQ(r.files["x"], "");
    EXPECT_TRUE(harness::rows(r.screen, 1, {"     1:"}));
    EXPECT_TRUE(harness::rows(r.screen, 24, {"\"x\" 1 lines written"}));
    r = harness::run(on({"x"}, {{"x", ""}}));
    EXPECT_TRUE(harness::rows(r.screen, 24, {"\"x\" 1 line"}));
}

// A run on t.txt ("a", "b") where another program rewrites the file after it was
// read; then the keys.
harness::Result changed_on_disk(harness::Keys k)
{
    harness::Run run;
    run.files = {{"t.txt", "a\nb\n"}};
    run.keys = std::move(k);
    run.body = [] {
        if (harness::load_files({"t.txt"}) != 0)
            return 97;
        int fd = open("t.txt", O_WRONLY | O_TRUNC);
        if (fd < 0 || write(fd, "theirs\n", 7) != 7 || close(fd) != 0)
            return 98;
        timeval later[2] = {{time(nullptr) + 100, 0}, {time(nullptr) + 100, 0}};
        utimes("t.txt", later);  // changed in another second than the one read
        set_tty(0);
        int next = edit_loop(Ed_file, 1, 0, 1, 0);
        end_run();
        return next == EDIT_END ? 0 : 99;
    };
    return harness::run(run);
}

TEST(SpecialFiles, AFileChangedOnDiskIsNotOverwrittenWithoutAsking)
{
    // The question stays until it is answered.
    harness::Result r = changed_on_disk(cmd("1d") + cmd("w"));
    EXPECT_TRUE(harness::rows(r.screen, 24, {"\"t.txt\": modified by the other, write anyway ? (y/n)"}));

    r = changed_on_disk(cmd("1d") + cmd("w") + keys("x", "n"));
    EXPECT_EQ(r.status, harness::SCRIPT_END) << r.err;
    EXPECT_EQ(r.files["t.txt"], "theirs\n");
    EXPECT_NE(r.term_out.find("modified by the other"), std::string::npos);
    EXPECT_TRUE(harness::rows(r.screen, 24, {""}));

    r = changed_on_disk(cmd("1d") + cmd("w") + keys("y"));
    EXPECT_EQ(r.files["t.txt"], "b\n");
    EXPECT_TRUE(harness::rows(r.screen, 24, {"\"t.txt\" 2 lines written"}));

    // wq: "n" writes nothing and stays; "y" writes and ends the run.
    r = changed_on_disk(cmd("1d") + cmd("wq") + keys("n"));
    EXPECT_EQ(r.status, harness::SCRIPT_END);
    EXPECT_EQ(r.files["t.txt"], "theirs\n");
    r = changed_on_disk(cmd("1d") + cmd("wq") + keys("Y"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.files["t.txt"], "b\n");

    // w! writes without asking; a second w asks no more (the file is ours again).
    r = changed_on_disk(cmd("1d") + cmd("w!") + cmd("1d") + cmd("w"));
    EXPECT_EQ(r.files["t.txt"], "");
    EXPECT_EQ(r.term_out.find("modified by the other"), std::string::npos);
}

}  // namespace

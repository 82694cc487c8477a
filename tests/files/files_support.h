// Helpers of the file tests: a scratch directory, files with given bytes, and
// runs of the built program with its output and exit status.
#pragma once
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "support/fileio.h"  // read_file

// A fresh directory below /tmp (its real path), removed with its contents at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return path_; }
    // Full path of a name inside the directory.
    std::string at(const std::string &name) const { return path_ + "/" + name; }
    // Writes a file of exactly these bytes; returns its full path.
    std::string write(const std::string &name, const std::string &bytes) const;

private:
    std::string path_;
};

// Output and exit status of one run of a program.
struct RunResult {
    int status = -1;  // exit status, -1 when it did not exit normally
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs prog with args in directory cwd under the locale (LC_ALL), stdin from /dev/null,
// without a controlling terminal (a run that passes start-up ends when it opens the screen).
RunResult run_prog(const std::string &prog, const std::vector<std::string> &args, const std::string &cwd,
                   const std::string &locale = "C.UTF-8");
// Whether a run passed start-up and read its first file: it stopped only because
// there was no terminal to edit on.
bool reached_editor(const RunResult &r);

// Users and groups the tests take on when they run as root; they need no account.
constexpr uid_t USER_A = 43210;  // owns the files of the other-user cases
constexpr uid_t USER_B = 43211;  // saves them
constexpr gid_t GROUP_A = 43220;
constexpr gid_t GROUP_B = 43221;
// Runs fn in a forked child as uid with gid and the supplementary groups (the
// child's working directory and environment as the caller's); fn's result, or -1
// when the child could not take on the user.
int as_user(uid_t uid, gid_t gid, const std::vector<gid_t> &groups, const std::function<int()> &fn);
// Makes this (child) process uid with gid and the groups; false when it cannot.
bool become(uid_t uid, gid_t gid, const std::vector<gid_t> &groups);

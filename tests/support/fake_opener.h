// An xdg-open of the test's own: a shell script put first on PATH while the object
// lives, so that the open command runs it (with the file name as $1).
#pragma once
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class FakeOpener {
public:
    explicit FakeOpener(const std::string &script)
    {
        char tmpl[] = "/tmp/mivo-opener-XXXXXX";
        const char *d = mkdtemp(tmpl);
        dir_ = d ? d : "/tmp";
        std::string path = dir_ + "/xdg-open";
        std::ofstream(path) << "#!/bin/sh\n" << script << "\n";
        chmod(path.c_str(), 0755);
        const char *old = std::getenv("PATH");
        old_path_ = old ? old : "";
        setenv("PATH", (dir_ + ":" + old_path_).c_str(), 1);
    }
    ~FakeOpener()
    {
        setenv("PATH", old_path_.c_str(), 1);
        std::filesystem::remove_all(dir_);
    }
    FakeOpener(const FakeOpener &) = delete;
    FakeOpener &operator=(const FakeOpener &) = delete;
    // The directory holding the script (a place for the script's own notes).
    const std::string &dir() const { return dir_; }

private:
    std::string dir_, old_path_;
};

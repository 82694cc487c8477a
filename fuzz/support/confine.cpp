// Confinement of targets whose commands write files: a private mount namespace in
// which every mount is read-only except the scratch directory and the folders the
// fuzzer itself writes (corpus, artifacts), so that a generated "w /some/path" or
// "w ../x" can change nothing outside.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/fuzz.h"

namespace fs = std::filesystem;

namespace fuzz {

namespace {

// Options of libFuzzer whose value is a path.
constexpr std::string_view Path_options[] = {"-artifact_prefix=", "-exact_artifact_path=", "-dict=",
                                             "-merge_control_file=", "-features_dir=", "-seed_inputs="};

std::string absolute(std::string_view p)
{
    if (p.empty() || p[0] == '/')
        return std::string(p);
    return (fs::current_path() / p).lexically_normal().string();
}

// The folder a path option writes into.
std::string folder_of(std::string_view option, const std::string &value)
{
    if (option == "-artifact_prefix=" && !value.empty() && value.back() == '/')
        return value;
    return fs::path(value).parent_path().string();
}

bool write_proc(const char *path, const std::string &text)
{
    int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return ok;
}

// A mount namespace of our own: directly as root, else inside a user namespace.
bool own_namespace()
{
    if (unshare(CLONE_NEWNS) == 0)
        return true;
    uid_t uid = getuid();
    gid_t gid = getgid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return false;
    write_proc("/proc/self/setgroups", "deny");
    return write_proc("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
           write_proc("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
}

bool read_only_except(const std::vector<std::string> &writable)
{
    if (!own_namespace() || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
    for (const std::string &d : writable)
        if (mount(d.c_str(), d.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0)
            return false;
    struct mount_attr ro {};
    ro.attr_set = MOUNT_ATTR_RDONLY;
    if (mount_setattr(AT_FDCWD, "/", AT_RECURSIVE, &ro, sizeof ro) != 0)
        return false;
    struct mount_attr rw {};
    rw.attr_clr = MOUNT_ATTR_RDONLY;
    for (const std::string &d : writable)
        if (mount_setattr(AT_FDCWD, d.c_str(), AT_RECURSIVE, &rw, sizeof rw) != 0)
            return false;
    return true;
}

}  // namespace

bool enter_scratch(int *argc, char ***argv, bool read_only_outside)
{
    static std::vector<std::string> args;
    static std::vector<char *> ptrs;
    std::vector<std::string> writable{scratch()};
    bool prefix_given = false;
    bool first_dir = true;
    for (int i = 0; i < *argc; ++i) {
        std::string a = (*argv)[i];
        if (i > 0 && !a.empty() && a[0] != '-') {
            a = absolute(a);  // a corpus folder or an input
            if (first_dir && fs::is_directory(a))
                writable.push_back(a);  // libFuzzer adds what it finds to the first folder only
            first_dir = first_dir && !fs::is_directory(a);
        }
        for (std::string_view opt : Path_options) {
            if (a.compare(0, opt.size(), opt) != 0 || opt == "-seed_inputs=")
                continue;
            std::string value = absolute(std::string_view(a).substr(opt.size()));
            if (opt == "-artifact_prefix=" && a.back() == '/')
                value += '/';
            a = std::string(opt) + value;
            prefix_given = prefix_given || opt == "-artifact_prefix=" || opt == "-exact_artifact_path=";
            if (opt != "-dict=")
                writable.push_back(folder_of(opt, value));
        }
        args.push_back(a);
    }
    if (!prefix_given) {
        std::string here = fs::current_path().string() + '/';
        args.insert(args.begin() + 1, "-artifact_prefix=" + here);
        writable.push_back(here);
    }
    if (const char *tmp = std::getenv("TMPDIR"); tmp != nullptr && *tmp != '\0')
        writable.push_back(absolute(tmp));  // the fuzzer's -merge and -fork files
    for (std::string &a : args)
        ptrs.push_back(a.data());
    ptrs.push_back(nullptr);
    *argc = static_cast<int>(args.size());
    *argv = ptrs.data();

    std::vector<std::string> dirs;
    for (const std::string &d : writable)
        if (!d.empty() && fs::is_directory(d))
            dirs.push_back(fs::canonical(d).string());
    bool confined = read_only_outside && read_only_except(dirs);
    if (chdir(scratch().c_str()) != 0)
        fail("cannot enter %s", scratch().c_str());
    return confined;
}

}  // namespace fuzz

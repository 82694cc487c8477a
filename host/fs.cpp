// File-system queries on POSIX: stat, getcwd and /proc/self/exe.
#include "host/fs.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "host/fname.h"

static std::string current_dir();
static int stat_path(std::string_view path, struct stat &st);

std::string full_path(std::string_view name)
{
    std::string joined;
    if (name.empty() || name.front() != '/') {
        joined = sjis_name(current_dir());
        joined += '/';
    }
    joined += name;

    // Split on '/', dropping empty and "." parts and letting ".." take one back.
    std::vector<std::string_view> parts;
    std::string_view rest(joined);
    while (!rest.empty()) {
        std::size_t slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string out;
    for (std::string_view p : parts) {
        out += '/';
        out += p;
    }
    return out.empty() ? std::string("/") : out;
}

int same_file(std::string_view a, std::string_view b)
{
    if (full_path(a) == full_path(b))
        return 1;
    struct stat sa {}, sb {};
    if (stat_path(a, sa) != 0 || stat_path(b, sb) != 0)
        return 0;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino ? 1 : 0;
}

int path_kind(std::string_view path)
{
    struct stat st {};
    if (stat_path(path, st) != 0)
        return FS_NONE;
    return S_ISDIR(st.st_mode) ? FS_DIR : FS_FILE;
}

std::int64_t file_mtime(std::string_view path)
{
    struct stat st {};
    if (stat_path(path, st) != 0)
        return -1;
    return static_cast<std::int64_t>(st.st_mtime);
}

std::string exe_path(const char *argv0)
{
    std::vector<char> buf(4096);
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0)
            break;
        if (static_cast<std::size_t>(n) < buf.size())
            return std::string(buf.data(), static_cast<std::size_t>(n));
        buf.resize(buf.size() * 2);
    }
    return argv0 != nullptr ? std::string(argv0) : std::string();
}

int read_dir(std::string_view dir, std::vector<Dir_entry> &out)
{
    std::string sys = sys_name(dir.empty() ? std::string_view(".") : dir);
    DIR *d = opendir(sys.c_str());
    if (d == nullptr)
        return -1;
    while (const dirent *e = readdir(d)) {
        std::string_view n = e->d_name;
        if (n == "." || n == "..")
            continue;
        struct stat st {};
        std::string path = sys + '/' + std::string(n);
        int kind = stat(path.c_str(), &st) != 0 ? FS_NONE : S_ISDIR(st.st_mode) ? FS_DIR : FS_FILE;
        out.push_back({sjis_name(n), kind});
    }
    closedir(d);
    return 0;
}

int is_regular_file(std::string_view path)
{
    struct stat st {};
    return stat_path(path, st) == 0 && S_ISREG(st.st_mode) ? 1 : 0;
}

// The current directory; "/" when it cannot be had (removed meanwhile).
static std::string current_dir()
{
    std::vector<char> buf(4096);
    while (getcwd(buf.data(), buf.size()) == nullptr) {
        if (errno != ERANGE)
            return "/";
        buf.resize(buf.size() * 2);
    }
    return std::string(buf.data());
}

// stat on a path that is not NUL-terminated; an empty path does not exist.
static int stat_path(std::string_view path, struct stat &st)
{
    if (path.empty())
        return -1;
    return stat(sys_name(path).c_str(), &st);
}

// File-system queries on POSIX: stat, getcwd and /proc/self/exe.
#include "host/fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "host/fname.h"

static std::string current_dir();
static int stat_path(std::string_view path, struct stat &st);
static int kind_of(const struct stat &st);
static int xattr_names(std::string_view path, int fd, std::vector<std::string> &names);
static int copy_xattrs(int fd, const std::string &from);

// Links followed at most (as the system does) before a chain counts as a loop.
static constexpr int LINKS_MAX = 40;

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
        return path.empty() || errno == ENOENT || errno == ENOTDIR ? FS_NONE : FS_UNSEEN;
    return kind_of(st);
}

std::FILE *open_text_file(std::string_view path, int &kind)
{
    // Looked at before it is opened: opening a device may itself do something.
    kind = path_kind(path);
    if (kind != FS_FILE)
        return nullptr;
    std::string p = sys_name(path);
    // O_NONBLOCK: should the name have become a FIFO meanwhile, the open still returns.
    int fd = open(p.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        kind = errno == ENOENT || errno == ENOTDIR ? FS_NONE : FS_UNSEEN;
        return nullptr;
    }
    struct stat st {};
    kind = fstat(fd, &st) == 0 ? kind_of(st) : FS_UNSEEN;
    int flags = fcntl(fd, F_GETFL);
    std::FILE *fp = nullptr;
    if (kind == FS_FILE && flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0)
        fp = fdopen(fd, "rb");
    if (fp == nullptr) {
        close(fd);
        if (kind == FS_FILE)
            kind = FS_UNSEEN;
    }
    return fp;
}

std::int64_t file_mtime(std::string_view path)
{
    struct stat st {};
    if (stat_path(path, st) != 0)
        return -1;
    return static_cast<std::int64_t>(st.st_mtime);
}

std::string link_target(std::string_view name)
{
    std::string p(name);
    for (int i = 0; i < LINKS_MAX; i++) {
        struct stat st {};
        if (p.empty() || lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return p;
        std::vector<char> buf(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        ssize_t n = readlink(p.c_str(), buf.data(), buf.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= buf.size())
            return p;  // changed meanwhile: the name stands as it is
        std::string to(buf.data(), static_cast<std::size_t>(n));
        std::size_t slash = p.rfind('/');
        // A relative link is read from the directory that holds it.
        p = to.front() == '/' || slash == std::string::npos ? to : p.substr(0, slash + 1) + to;
    }
    return {};
}

int copy_attributes(int fd, std::string_view from)
{
    std::string path(from);
    struct stat st {}, mine {};
    if (stat(path.c_str(), &st) != 0 || fstat(fd, &mine) != 0)
        return -1;
    // The owner first: a change of owner clears the set-id bits, which the mode then gives back.
    if ((mine.st_uid != st.st_uid || mine.st_gid != st.st_gid) && fchown(fd, st.st_uid, st.st_gid) != 0)
        return -1;
    if (fchmod(fd, st.st_mode & 07777) != 0)
        return -1;
    // The ACLs last, so that the mode does not change their mask again.
    return copy_xattrs(fd, path);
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

std::string user_config_dir()
{
    // A relative XDG_CONFIG_HOME is not valid and is ignored, as the XDG rules ask.
    const char *xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/')
        return xdg;
    const char *home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0')
        return {};
    std::string dir(home);
    if (dir.back() != '/')
        dir += '/';
    return dir + ".config";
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
        out.push_back({sjis_name(n), stat(path.c_str(), &st) != 0 ? FS_UNSEEN : kind_of(st)});
    }
    closedir(d);
    return 0;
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

// The names of the extended attributes of path (fd < 0) or of the open file fd;
// 0 (none where the file system has none), or -1.
static int xattr_names(std::string_view path, int fd, std::vector<std::string> &names)
{
    std::string p(path);
    names.clear();
    std::vector<char> buf(1024);
    for (;;) {
        ssize_t n = fd >= 0 ? flistxattr(fd, buf.data(), buf.size()) : listxattr(p.c_str(), buf.data(), buf.size());
        if (n < 0 && errno == ERANGE) {
            buf.resize(buf.size() * 4);
            continue;
        }
        if (n < 0)
            return errno == ENOTSUP ? 0 : -1;
        for (std::size_t i = 0; i < static_cast<std::size_t>(n);) {
            std::string name(buf.data() + i);
            i += name.size() + 1;
            names.push_back(name);
        }
        return 0;
    }
}

// Gives fd exactly the extended attributes of the file from (those a default ACL
// of the directory gave it removed); 0, or -1 when one cannot be set or removed.
static int copy_xattrs(int fd, const std::string &from)
{
    std::vector<std::string> want, have;
    if (xattr_names(from, -1, want) < 0 || xattr_names({}, fd, have) < 0)
        return -1;
    for (const std::string &name : have)
        if (std::find(want.begin(), want.end(), name) == want.end() && fremovexattr(fd, name.c_str()) != 0)
            return -1;
    std::vector<char> value;
    for (const std::string &name : want) {
        ssize_t n = getxattr(from.c_str(), name.c_str(), nullptr, 0);
        if (n < 0)
            return -1;
        value.resize(static_cast<std::size_t>(n) + 1);
        n = getxattr(from.c_str(), name.c_str(), value.data(), value.size());
        if (n < 0 || fsetxattr(fd, name.c_str(), value.data(), static_cast<std::size_t>(n), 0) != 0)
            return -1;
    }
    return 0;
}

// The kind of an existing file.
static int kind_of(const struct stat &st)
{
    return S_ISDIR(st.st_mode) ? FS_DIR : S_ISREG(st.st_mode) ? FS_FILE : FS_SPECIAL;
}

// stat on a path that is not NUL-terminated; an empty path does not exist.
static int stat_path(std::string_view path, struct stat &st)
{
    if (path.empty())
        return -1;
    return stat(sys_name(path).c_str(), &st);
}

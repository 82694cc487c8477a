// The output of a written file: a temporary file renamed over the target, the
// target written in place after a backup, appending, a new file, or a FIFO or a
// device written without waiting for good.
#include "files/safewrite.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "files/fatal.h"
#include "host/fname.h"
#include "host/fs.h"

using Clock = std::chrono::steady_clock;

// Output is handed to the system in pieces of about this size.
static constexpr std::size_t OUT_CHUNK = 1 << 16;
// Bytes of the file's name kept in the names of its temporary and backup files.
static constexpr std::size_t STEM_MAX = 64;
// While a FIFO or a device takes nothing, Ctrl-C is looked at this often (ms).
static constexpr int STALL_POLL_MS = 100;
// open_temp: the file is to be written in place instead.
static constexpr int TEMP_IN_PLACE = 1;

static int open_special(Output &o);
static int open_append(Output &o);
static int open_new(Output &o, mode_t mode);
static int open_temp(Output &o, bool exists);
static int open_in_place(Output &o);
static int make_temp(const std::string &dir, const std::string &base, const char *kind, std::string &path);
static int make_backup(Output &o);
static int restore_backup(const Output &o);
static off_t copy_fd(int from, int to);
static int flush(Output &o);
static int wait_writable(const Output &o, Clock::time_point since);
static void drop_temp(Output &o);
static void sync_dir(const std::string &path);
static std::string dir_of(const std::string &path);
static std::string base_of(const std::string &path);

int out_open(Output &o, std::string_view name, int how, mode_t mode)
{
    o = Output{};
    o.how = how;
    o.path = link_target(sys_name(name));
    if (o.path.empty())
        return -1;  // a loop of symbolic links
    if (how == OUT_NEW)
        return open_new(o, mode);
    struct stat st {};
    bool exists = stat(o.path.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode))
        return open_special(o);
    if (how == OUT_APPEND)
        return open_append(o);
    if (exists && st.st_nlink > 1)
        return open_in_place(o);  // a rename would part the names of the file
    int rc = open_temp(o, exists);
    if (rc == TEMP_IN_PLACE && exists)
        return open_in_place(o);
    return rc == 0 ? 0 : -1;
}

int out_put(Output &o, std::string_view data)
{
    o.buf.append(data);
    return o.buf.size() >= OUT_CHUNK ? flush(o) : 0;
}

int out_commit(Output &o)
{
    if (flush(o) < 0 || (o.in_place && ftruncate(o.fd, o.size) != 0) || (!o.special && fsync(o.fd) != 0)) {
        out_abort(o);
        return -1;
    }
    int fd = o.fd;
    o.fd = -1;
    if (close(fd) != 0 || (!o.tmp.empty() && rename(o.tmp.c_str(), o.path.c_str()) != 0)) {
        out_abort(o);
        return -1;
    }
    if (!o.tmp.empty()) {
        o.tmp.clear();
        sync_dir(o.path);  // the rename itself reaches the disk with the directory
    }
    if (!o.backup.empty()) {
        unlink(o.backup.c_str());
        o.backup.clear();
    }
    o.how = OUT_REPLACE;  // done: nothing for a later abort to undo
    o.in_place = false;
    return 0;
}

void out_abort(Output &o)
{
    bool made = o.fd >= 0 && o.how == OUT_NEW;
    if (o.fd >= 0) {
        close(o.fd);
        o.fd = -1;
    }
    drop_temp(o);
    if (made)
        unlink(o.path.c_str());
    if (o.how == OUT_APPEND && !o.special && truncate(o.path.c_str(), o.size0) != 0) {
        // nothing more can be done; the failure is reported
    }
    if (o.in_place && restore_backup(o) == 0) {
        unlink(o.backup.c_str());
        o.backup.clear();
    }
    o.in_place = false;
    o.how = OUT_REPLACE;
    o.buf.clear();
}

// ---- Opening ----

// A FIFO or a device: opened without waiting for a reader (none: the open fails).
static int open_special(Output &o)
{
    o.special = true;
    int append = o.how == OUT_APPEND ? O_APPEND : 0;
    o.fd = open(o.path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | append);
    return o.fd >= 0 ? 0 : -1;
}

static int open_append(Output &o)
{
    o.fd = open(o.path.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC);
    struct stat st {};
    if (o.fd >= 0 && fstat(o.fd, &st) == 0) {
        o.size0 = st.st_size;
        return 0;
    }
    if (o.fd >= 0)
        close(o.fd);
    o.fd = -1;
    o.how = OUT_REPLACE;  // nothing to cut back
    return -1;
}

static int open_new(Output &o, mode_t mode)
{
    o.fd = open(o.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode);
    return o.fd >= 0 ? 0 : -1;
}

// The temporary file beside the file, with the file's owner, group, mode and
// extended attributes, or the mode a new file gets. 0; TEMP_IN_PLACE when the
// directory takes no new file or the attributes cannot be given; -1.
static int open_temp(Output &o, bool exists)
{
    o.fd = make_temp(dir_of(o.path), base_of(o.path), "mivo", o.tmp);
    if (o.fd < 0)
        return TEMP_IN_PLACE;
    int rc = 0;
    if (exists) {
        rc = copy_attributes(o.fd, o.path) == 0 ? 0 : TEMP_IN_PLACE;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        rc = fchmod(o.fd, 0666 & ~mask) == 0 ? 0 : -1;
    }
    if (rc != 0) {
        close(o.fd);
        o.fd = -1;
        drop_temp(o);
    }
    return rc;
}

// The file itself, after its old text was copied to a backup.
static int open_in_place(Output &o)
{
    o.fd = open(o.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    struct stat st {};
    if (o.fd >= 0 && fstat(o.fd, &st) == 0 && S_ISREG(st.st_mode) && make_backup(o) == 0) {
        o.in_place = true;
        return 0;
    }
    if (o.fd >= 0)
        close(o.fd);
    o.fd = -1;
    return -1;
}

// Makes a new file ".base.kind-XXXXXX" in dir (with its '/'); its descriptor and
// path, or -1.
static int make_temp(const std::string &dir, const std::string &base, const char *kind, std::string &path)
{
    path = dir + "." + base.substr(0, STEM_MAX) + "." + kind + "-XXXXXX";
    int fd = mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0)
        path.clear();
    return fd;
}

// Copies the file's text to a backup beside it, or where one can be made (the home
// directory, then the temporary directory); 0, or -1 when no copy could be made.
static int make_backup(Output &o)
{
    int src = open(o.path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (src < 0)
        return -1;
    const char *home = std::getenv("HOME");
    const char *tmp = std::getenv("TMPDIR");
    std::array<std::string, 4> dirs{dir_of(o.path), home && *home ? std::string(home) + "/" : std::string(),
                                    tmp && *tmp ? std::string(tmp) + "/" : std::string(), "/tmp/"};
    for (const std::string &d : dirs) {
        if (d.empty() || lseek(src, 0, SEEK_SET) != 0)
            continue;
        std::string path;
        int fd = make_temp(d, base_of(o.path), "mivo-backup", path);
        if (fd < 0)
            continue;
        bool ok = copy_fd(src, fd) >= 0 && fsync(fd) == 0;
        ok = close(fd) == 0 && ok;
        if (ok) {
            close(src);
            o.backup = path;
            return 0;
        }
        unlink(path.c_str());
    }
    close(src);
    return -1;
}

// Puts the backup's text back into the file written in place; 0 or -1.
static int restore_backup(const Output &o)
{
    int src = open(o.backup.c_str(), O_RDONLY | O_CLOEXEC);
    int dst = open(o.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    off_t n = src >= 0 && dst >= 0 ? copy_fd(src, dst) : -1;
    bool ok = n >= 0 && ftruncate(dst, n) == 0 && fsync(dst) == 0;
    if (src >= 0)
        close(src);
    if (dst >= 0)
        ok = close(dst) == 0 && ok;
    return ok ? 0 : -1;
}

// Copies what is left to read of from to to; the bytes copied, or -1.
static off_t copy_fd(int from, int to)
{
    std::array<char, 65536> buf;
    off_t total = 0;
    for (;;) {
        ssize_t n = read(from, buf.data(), buf.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            return total;
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(to, buf.data() + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return -1;
            done += w;
        }
        total += n;
    }
}

// ---- Writing ----

// Hands the gathered bytes to the system; -1 on a failed write. A FIFO or a device
// that takes nothing for a while is waited for, until Ctrl-C or the stall limit.
static int flush(Output &o)
{
    std::size_t done = 0;
    Clock::time_point since = Clock::now();
    while (done < o.buf.size()) {
        ssize_t n = write(o.fd, o.buf.data() + done, o.buf.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            since = Clock::now();
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN && o.special && wait_writable(o, since) == 0)
            continue;
        return -1;  // also a reader that has gone: EPIPE, as SIGPIPE is ignored
    }
    o.size += static_cast<off_t>(done);
    o.buf.clear();
    return 0;
}

// Waits until a FIFO or a device can take bytes again; -1 after Ctrl-C or when it
// took nothing for OUT_STALL_SECONDS since `since`.
static int wait_writable(const Output &o, Clock::time_point since)
{
    for (;;) {
        if (chk_interrupt() || Clock::now() - since >= std::chrono::seconds(OUT_STALL_SECONDS))
            return -1;
        pollfd p{o.fd, POLLOUT, 0};
        int r = poll(&p, 1, STALL_POLL_MS);
        if (r > 0)
            return 0;  // writable, or an error that the next write reports
        if (r < 0 && errno != EINTR)
            return -1;
    }
}

// ---- Helpers ----

static void drop_temp(Output &o)
{
    if (!o.tmp.empty())
        unlink(o.tmp.c_str());
    o.tmp.clear();
}

// The directory whose sync a replacing write left for later, -1 when none.
static int Pending_dir = -1;

void out_settle()
{
    if (Pending_dir < 0)
        return;
    fsync(Pending_dir);
    close(Pending_dir);
    Pending_dir = -1;
}

// Flushes the directory of path to the disk: the sync is left pending (the file's
// text is on the disk already, the old file intact until the rename lands) and
// runs when the screen has shown the result, or before the run ends.
static void sync_dir(const std::string &path)
{
    out_settle();
    std::string dir = dir_of(path);
    int dfd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0)
        return;
    static const bool at_exit = std::atexit(out_settle) == 0;
    Pending_dir = dfd;
    if (!at_exit)
        out_settle();
}

// The directory part of path with its '/', or "" for a name alone.
static std::string dir_of(const std::string &path)
{
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

static std::string base_of(const std::string &path)
{
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

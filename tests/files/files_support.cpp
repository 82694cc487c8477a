// Scratch directories and program runs for the file tests.
#include "files_support.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

TempDir::TempDir()
{
    // The template lives in a std::string because mkdtemp overwrites the six X characters in
    // place.
    std::string tmpl = "/tmp/mivo-files-XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    char real[PATH_MAX];
    // Tests compare messages that hold full paths, so symbolic links are resolved here once; if
    // realpath fails, the name made by mkdtemp is kept.
    path_ = realpath(tmpl.c_str(), real) != nullptr ? std::string(real) : tmpl;
}

TempDir::~TempDir()
{
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::write(const std::string &name, const std::string &bytes) const
{
    std::string p = at(name);
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!f)
        throw std::runtime_error("cannot write " + p);
    return p;
}

bool reached_editor(const RunResult &r)
{
    // Status 1 alone proves nothing, since usage and file errors end with it too; the exact
    // message tells them apart.
    return r.status == 1 && r.out.empty() && r.err == "cannot use the terminal\n";
}

RunResult run_prog(const std::string &prog, const std::vector<std::string> &args, const std::string &cwd,
                   const std::string &locale)
{
    char out_tmpl[] = "/tmp/mivo-out-XXXXXX";
    char err_tmpl[] = "/tmp/mivo-err-XXXXXX";
    // Output goes to files, not pipes, so a child that prints much cannot block while the parent
    // sits in waitpid.
    int out_fd = mkstemp(out_tmpl);
    int err_fd = mkstemp(err_tmpl);
    RunResult r;
    pid_t pid = fork();
    if (pid == 0) {
        setsid();  // no controlling terminal: a run that gets to the editor stops there
        int in_fd = open("/dev/null", O_RDONLY);
        dup2(in_fd, 0);
        dup2(out_fd, 1);
        dup2(err_fd, 2);
        // The directory changes before execv, so a relative prog is looked up from cwd.
        if (chdir(cwd.c_str()) != 0)
            _exit(127);
        setenv("LC_ALL", locale.c_str(), 1);
        // The user's configuration directory is the run's own: a test may put a
        // mivo.ini there, and the tester's own is never read.
        setenv("XDG_CONFIG_HOME", (cwd + "/.config").c_str(), 1);
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>(prog.c_str()));
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(prog.c_str(), argv.data());
        _exit(127);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    close(out_fd);
    close(err_fd);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.out = read_file(out_tmpl);
    r.err = read_file(err_tmpl);
    unlink(out_tmpl);
    unlink(err_tmpl);
    return r;
}

bool become(uid_t uid, gid_t gid, const std::vector<gid_t> &groups)
{
    // The user is changed last: after setuid to an ordinary user the process may no longer set its
    // groups.
    return setgroups(groups.size(), groups.data()) == 0 && setgid(gid) == 0 && setuid(uid) == 0;
}

int as_user(uid_t uid, gid_t gid, const std::vector<gid_t> &groups, const std::function<int()> &fn)
{
    // Unflushed output would be copied into the child and could appear twice.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0)
        _exit(become(uid, gid, groups) ? fn() : 255);
    int st = 0;
    // 255 is reserved for a failed become, so an fn that returns 255 also gives -1. Only the low
    // eight bits survive: 256 comes back as 0.
    if (pid < 0 || waitpid(pid, &st, 0) != pid || !WIFEXITED(st) || WEXITSTATUS(st) == 255)
        return -1;
    return WEXITSTATUS(st);
}

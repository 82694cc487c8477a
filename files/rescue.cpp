// The emergency save: every file with unsaved changes written to a saved copy
// beside it, and the saved copy found again at a later start.
#include "files/rescue.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "files/edinf.h"
#include "files/readtext.h"
#include "files/writetext.h"
#include "host/fname.h"
#include "host/fs.h"
#include "screen/editline.h"
#include "screen/message.h"

// Numbered copies tried beside a file when earlier saved copies are in the way.
static constexpr int COPIES_MAX = 9;

static bool has_changes(int n);
static int save_one(int n);
static int save_in(const Edinf_rec &r, const std::string &stem, mode_t mode, std::string &saved, bool &as_sjis);
static std::string home_stem(std::string_view name);
static bool exists(const std::string &path);

int rescue_all()
{
    static int running = 0;  // a second end while saving (a second signal) saves nothing twice
    if (running)
        return 0;
    running = 1;
    // What is said now goes to the standard error stream, the screen being gone.
    Is_open_window = 0;
    on_errmsg();
    int failed = 0;
    // The current file first, from the store: the cursor's line written back into it.
    put_edit_line();
    const int current = Edit_no;
    if (has_changes(current))
        failed += save_one(current) < 0;
    for (int n = 0; n < File_cnt; n++) {
        if (n == current || !has_changes(n))
            continue;
        // The file's text as it was left: read again and its journal replayed.
        set_edinf(n);
        Edit_no = n;
        // Changed on disk since it was left, the file no longer holds the lines its
        // journal names: replayed there, it would give a copy that is no one's text.
        const Edinf_rec &r = *Edinf[static_cast<std::size_t>(n)];
        std::int64_t t = r.new_file ? -1 : file_mtime(unquoted(r.name));
        if (t >= 0 && r.mtime != 0 && static_cast<std::uint32_t>(t) != r.mtime) {
            errmsg(msgf("\"%s\f: modified by the other, cannot save ", r.name));
            failed++;
            continue;
        }
        if (reload_text(n) < 0) {
            errmsg(msgf("\"%s\f: cannot save ", Edinf[static_cast<std::size_t>(n)]->name));
            failed++;
            continue;
        }
        failed += save_one(n) < 0;
    }
    return failed;
}

std::string rescue_found(std::string_view name)
{
    std::string beside = name_with_tail(unquoted(name), RESCUE_SUFFIX);
    if (exists(beside))
        return beside;
    std::string home = home_stem(unquoted(name));
    if (home.empty())
        return {};
    home = name_with_tail(home, RESCUE_SUFFIX);
    return exists(home) ? home : std::string();
}

// Whether file n is a live file with unsaved changes (the current one in the store,
// the others in their journals).
static bool has_changes(int n)
{
    const Edinf_rec *r = edinf_at(n);
    if (r == nullptr || r->state == ST_DROPPED || r->log_name == nullptr)
        return false;
    if (n == Edit_no)
        return Modify_flag != 0;
    return r->modified == 1 || r->modified == 3;
}

// Writes the store's text as file n's saved copy and tells where; 0, or -1 after
// "cannot save".
static int save_one(int n)
{
    const Edinf_rec &r = *Edinf[static_cast<std::size_t>(n)];
    std::string name(unquoted(r.name));
    // The copy may be read by whoever may read the file, and no one else.
    struct stat st {};
    mode_t mode = 0600;
    if (stat(sys_name(name).c_str(), &st) == 0)
        mode = st.st_mode & 0666;
    std::string saved;
    bool as_sjis = false;
    std::string home = home_stem(name);
    if (save_in(r, name, mode, saved, as_sjis) == 0 ||
        (!home.empty() && save_in(r, home, mode, saved, as_sjis) == 0)) {
        errmsg(msgf(as_sjis ? "\"%s\f: saved to \"%s\f in Shift-JIS " : "\"%s\f: saved to \"%s\f", name.c_str(),
                    saved.c_str()));
        return 0;
    }
    errmsg(msgf("\"%s\f: cannot save ", name.c_str()));
    return -1;
}

// Writes the copy to stem + ".mivo-save", or the first numbered name free after
// it; 0 with its name in saved, or -1. A text that the file's code cannot hold is
// saved in Shift-JIS (as_sjis) rather than lost.
static int save_in(const Edinf_rec &r, const std::string &stem, mode_t mode, std::string &saved, bool &as_sjis)
{
    for (int k = 0; k <= COPIES_MAX; k++) {
        std::string tail(RESCUE_SUFFIX);
        if (k > 0)
            tail += "." + std::to_string(k);
        std::string path = name_with_tail(stem, tail);
        if (exists(path))
            continue;
        std::string msg;
        as_sjis = false;
        int rc = write_copy(r, path, r.code, mode, msg);
        if (rc < 0 && !msg.empty()) {
            as_sjis = true;
            rc = write_copy(r, path, CODE_SJIS, mode, msg);
        }
        if (rc == 0) {
            saved = path;
            return 0;
        }
        return -1;  // the directory takes no file (or the disk is full)
    }
    return -1;
}

// The home directory joined with the file's name (without its directories), or ""
// when there is no home directory.
static std::string home_stem(std::string_view name)
{
    const char *home = std::getenv("HOME");
    if (home == nullptr || *home == '\0')
        return {};
    std::size_t slash = name.rfind('/');
    std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
    std::string dir = sjis_name(home);
    if (dir.back() != '/')
        dir += '/';
    return dir + std::string(base);
}

// Whether something (even a dangling link) has the name.
static bool exists(const std::string &path)
{
    struct stat st {};
    return lstat(sys_name(path).c_str(), &st) == 0;
}

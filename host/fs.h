// File-system queries of the host: absolute paths, file identity, the kind and
// modification time of a path, and the path of the running executable. Paths are
// names as mivo keeps them (Shift-JIS); they meet the system through host/fname.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Kinds of a path as path_kind reports them.
constexpr int FS_NONE = 0;  // does not exist (or cannot be looked up)
constexpr int FS_FILE = 1;  // exists and is not a directory
constexpr int FS_DIR = 2;   // a directory

// The absolute form of name: joined to the current directory when relative, then
// "." and ".." parts and repeated '/' removed (the file need not exist).
std::string full_path(std::string_view name);
// 1 when the two names are one file: equal absolute forms, or, when both exist,
// the same device and inode; else 0.
int same_file(std::string_view a, std::string_view b);
// FS_NONE, FS_FILE or FS_DIR for the path (symbolic links followed).
int path_kind(std::string_view path);
// Modification time of the path in seconds; -1 when it cannot be looked up.
std::int64_t file_mtime(std::string_view path);
// Path of the running executable (/proc/self/exe, else argv0 as given).
std::string exe_path(const char *argv0);

// One entry of a directory: its name as mivo keeps it and its kind.
struct Dir_entry {
    std::string name;
    int kind;  // FS_FILE or FS_DIR (FS_NONE when it cannot be looked up)
};
// The entries of a directory, "." and ".." left out, in the order the system gives
// them; 0, or -1 when it cannot be read.
int read_dir(std::string_view dir, std::vector<Dir_entry> &out);
// 1 when the path names a regular file (symbolic links followed), else 0.
int is_regular_file(std::string_view path);

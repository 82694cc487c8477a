// File-system queries of the host: absolute paths, file identity, the kind and
// modification time of a path, the path of the running executable and the
// user's configuration directory. Paths are names as mivo keeps them
// (Shift-JIS); they meet the system through host/fname.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// Kinds of a path as path_kind reports them.
constexpr int FS_NONE = 0;     // does not exist
constexpr int FS_FILE = 1;     // a regular file
constexpr int FS_DIR = 2;      // a directory
constexpr int FS_SPECIAL = 3;  // a FIFO, a device or a socket: never read as text
constexpr int FS_UNSEEN = 4;   // cannot be looked up (a directory on the way without search permission)

// The absolute form of name: joined to the current directory when relative, then
// "." and ".." parts and repeated '/' removed (the file need not exist).
std::string full_path(std::string_view name);
// 1 when the two names are one file: equal absolute forms, or, when both exist,
// the same device and inode; else 0.
int same_file(std::string_view a, std::string_view b);
// The kind of the path (symbolic links followed): FS_NONE ... FS_UNSEEN.
int path_kind(std::string_view path);
// Opens a regular file for reading without ever blocking on what it is: a FIFO, a
// device or a socket is not even opened. The stream, or null with kind telling why
// (FS_NONE, FS_DIR, FS_SPECIAL, or FS_UNSEEN when it cannot be opened).
std::FILE *open_text_file(std::string_view path, int &kind);
// Modification time of the path in seconds; -1 when it cannot be looked up.
std::int64_t file_mtime(std::string_view path);
// The file a name stands for: the end of its chain of symbolic links, which need
// not exist yet (a dangling link is written through); the name itself when it is
// no link; "" for a loop of links. Takes and gives names as the system knows them.
std::string link_target(std::string_view name);
// Gives the open file fd the owner, group, permission bits and extended
// attributes (ACLs included, and no others) of the existing file from (a name as
// the system knows it); 0, or -1 when one of them cannot be given by this user.
int copy_attributes(int fd, std::string_view from);
// Path of the running executable (/proc/self/exe, else argv0 as given).
std::string exe_path(const char *argv0);
// The user's configuration directory: $XDG_CONFIG_HOME when it is an absolute
// path, else $HOME/.config, in the system's bytes; "" when neither is set.
std::string user_config_dir();

// One entry of a directory: its name as mivo keeps it and its kind.
struct Dir_entry {
    std::string name;
    int kind;  // as path_kind tells it
};
// The entries of a directory, "." and ".." left out, in the order the system gives
// them; 0, or -1 when it cannot be read.
int read_dir(std::string_view dir, std::vector<Dir_entry> &out);

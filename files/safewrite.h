// The output of a written file, safe in every file-system case. A file is replaced
// through a temporary file beside it that takes the file's owner, group, mode and
// extended attributes and is renamed over it. Where a rename would change what
// users see (more than one hard link, an owner or attribute this user cannot give,
// a directory that takes no new file) the file is written in place instead, after
// a backup copy of its old text that is removed after success. A symbolic link is
// written through to its target, even one that does not exist yet. Appending grows
// a file in place. A FIFO or a device is written directly and never holds the
// editor for good. Whatever fails, the disk is left as it was.
#pragma once
#include <sys/types.h>

#include <string>
#include <string_view>

// How an output is opened.
constexpr int OUT_REPLACE = 0;  // the whole file replaced, or made
constexpr int OUT_APPEND = 1;   // added at the end of an existing file
constexpr int OUT_NEW = 2;      // a file that must not exist yet, made with the mode given

// Seconds a FIFO or a device may take no byte before the write fails.
constexpr int OUT_STALL_SECONDS = 5;

// An open output.
struct Output {
    int fd = -1;
    int how = OUT_REPLACE;
    std::string path;       // the file written (the target of a symbolic link)
    std::string tmp;        // the temporary file renamed over path; empty otherwise
    std::string backup;     // the old text while path is written in place; kept when it could not be put back
    bool in_place = false;  // path is written over its old text and cut to length at the end
    bool special = false;   // a FIFO or a device: written as it is read
    off_t size0 = 0;        // length of path before appending
    off_t size = 0;         // bytes handed to the system
    std::string buf;        // bytes not yet handed to the system
};

// Opens the output for name, as mivo keeps it (mode: permission bits of an OUT_NEW
// file); 0, or -1 with nothing changed on disk. o.path is the name the system knows.
int out_open(Output &o, std::string_view name, int how, mode_t mode = 0666);
// Adds bytes to the output; -1 when handing them to the system failed.
int out_put(Output &o, std::string_view data);
// Finishes the output: on the disk, renamed over the file or cut to its length; 0,
// or -1 with the disk as it was (o.backup then names the old text if it could not
// be put back).
int out_commit(Output &o);
// Gives up the output, leaving the disk as it was (o.backup as for out_commit).
void out_abort(Output &o);
// Syncs the directory of the last replaced file, which out_commit leaves for when
// the screen has shown the result (and for the end of the run at the latest).
void out_settle();

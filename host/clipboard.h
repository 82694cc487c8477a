// The system clipboard, read (never written) through the first available of
// wl-paste (WAYLAND_DISPLAY set), xclip or xsel (DISPLAY set) and
// `tmux save-buffer -` (TMUX set). The tool runs without a shell, with its input
// and error stream on /dev/null, in a process group of its own that is killed
// when it outlasts the time limit; the editor never waits longer than that.
#pragma once
#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

// Longest a clipboard tool may take, in milliseconds.
constexpr int CLIP_TIME_LIMIT_MS = 1000;
// Most bytes of clipboard text taken; the rest is dropped.
constexpr std::size_t CLIP_TEXT_MAX = 16u << 20;

// A clipboard tool started and not yet collected.
struct Clip_job {
    pid_t pid = -1;   // the tool, -1 when none runs
    int fd = -1;      // read end of its output pipe
    std::string out;  // what it wrote so far
    std::chrono::steady_clock::time_point started;  // when it was started
};

// The argument vector of the tool that would be run now (its full path first);
// empty when none is available.
std::vector<std::string> clip_command();
// Starts the clipboard tool without waiting for it; 0, or -1 when none is
// available or it cannot be started (job then holds nothing).
int clip_start(Clip_job &job);
// Collects a started tool, waiting at most limit_ms from now and killing it when
// it is late. 0 with its text in the terminal's character set converted to
// Shift-JIS (characters without a form become the geta mark); -1 when it failed,
// timed out or was not started.
int clip_finish(Clip_job &job, int limit_ms, std::string &text);
// Kills a started tool without taking its text.
void clip_abandon(Clip_job &job);
// Runs the clipboard tool and takes its text as clip_finish does; 0 or -1.
int clip_read(std::string &text);

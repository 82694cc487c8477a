// The command history: every command line accepted is kept in paste buffer 25 for
// the whole run, and CSR_UP and CSR_DOWN bring back older and newer entries while a
// command line is typed. A position moves with browsing; a line equal to the one
// added last is not added again (nor is such a repeat in the search history).
#pragma once
#include <string>
#include <string_view>

// Operations of hist_mng.
constexpr int HIST_ADD = 0;    // add the text as the newest entry (unless it repeats the last added)
constexpr int HIST_NEWER = 1;  // step to the next newer entry
constexpr int HIST_OLDER = 2;  // step to the next older entry ("i": show the entry at the position)
constexpr int HIST_RESET = 3;  // put the position behind the newest entry

// A history kept in a paste buffer.
struct History {
    int buf;             // the paste buffer holding the entries (numbered from 1, oldest first)
    int pos;             // the entry shown or added last: 0 before the oldest, count + 1 behind the newest
    std::string result;  // the entry found by the last step ("" past either end)
};

// The command history (buffer 25).
extern History Cmd_hist;

// One operation on h (HIST_*); HIST_NEWER and HIST_OLDER leave the entry in h.result.
// 0, or -1 after "buffer overflowed " when an entry cannot be added.
int hist_mng(History &h, int op, std::string_view text);
// Adds text as the newest entry of the history in paste buffer buf unless it repeats
// the newest one (the command history and the search history alike); 0, or -1 after
// "buffer overflowed ".
int hist_add(int buf, std::string_view text);
// Empties the command history's state (the entries live in the paste buffers).
void hist_reset();

// The browsing of one command line.
struct Hist_input {
    bool pressed = false;    // CSR_UP or CSR_DOWN was pressed in this line
    bool esc_shown = false;  // the text abandoned with Escape is in the input
    bool recalled = false;   // an entry of the history is in the input
    std::string entry;       // that entry
};

// CSR_UP (up true) or CSR_DOWN in a command line: the text the input shows now.
std::string cmd_hist_browse(Hist_input &in, bool up);
// An accepted command line goes into the history unless it is empty or the entry
// recalled into the input, unchanged; 0, or -1 after a message.
int cmd_hist_accept(const Hist_input &in, std::string_view line);
// A cancelled command line: while a text abandoned with Escape waits, the position
// goes behind the newest entry, so that CSR_UP shows that text first.
void cmd_hist_cancel();

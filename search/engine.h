// The search engine: compiles a pattern as plain text, wildcard pattern or regular
// expression and finds it in a line forwards or backwards; the search history and the
// search request with its options.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "store/limits.h"

// No position given to strcheck: search the whole line.
constexpr int SRCH_NOPOS = -1;
// Pattern modes reported by set_serstr.
constexpr int SRCH_PLAIN = 0;
constexpr int SRCH_WILD = 1;
constexpr int SRCH_REGEX = 2;
// Longest search request, pattern and options included.
constexpr int FIND_REQ_MAX = 256;
// The default range of a search: every line.
constexpr int FIND_LINE_MAX = TEXT_LINES_MAX;

// Results of the search in a file and of the bracket match (a line number is 1 or more).
constexpr int FIND_ILLEGAL = -1;    // illegal pattern (reported), or no partner bracket
constexpr int FIND_NOTFOUND = -2;   // nothing found in the range
constexpr int FIND_CURLINE = -3;    // found in the cursor's line
constexpr int FIND_INTR = -4;       // interrupted
constexpr int FIND_NOBRA = -5;      // the cursor is not on a bracket

// All-files states.
constexpr int FIND_ALL_OFF = 0;
constexpr int FIND_ALL_ARMED = 1;    // the last request had the A option
constexpr int FIND_ALL_RUNNING = 2;  // a walk over the files is under way

// Direction of the last search: 0 forward, 1 backward.
extern int Dir_flag;
// Pattern text of the last search request (empty: none yet).
extern std::string Find_str;
// 1 once a search request was accepted (NEXT_FIND and PREV_FIND need one).
extern int Find_set;
// First line searched (1 unless the request gave another).
extern int Find_line1;
// Last line searched (FIND_LINE_MAX unless the request gave another).
extern int Find_line2;
// Column request of the last search ("" when none): ":expression" or a column number.
extern std::string Find_colm;
// All-files state of the last request (FIND_ALL_*).
extern int Find_all;
// File where the last walk over all files began.
extern int Find_all_file;
// Line number of the cursor where that walk began.
extern int Find_all_line;
// Display column of the cursor where that walk began.
extern int Find_all_colm;
// Forgets the search request, its range and the position in the history.
void engine_reset();

// While one lives (a search or a substitute walking the lines), a heavy regular
// expression also asks between its start positions whether Ctrl-C was typed.
struct StopOnInterrupt {
    StopOnInterrupt();
    ~StopOnInterrupt();
    StopOnInterrupt(const StopOnInterrupt &) = delete;
    StopOnInterrupt &operator=(const StopOnInterrupt &) = delete;
};

// Compiles text (up to delim, 0 = all of it) into buf and sets mode; flag 1 anchors a
// wildcard pattern. The compiled pattern (inside buf), or null for an illegal regular expression.
const char *set_serstr(int flag, std::string_view text, std::string &buf, int &mode, int delim = 0);
// Finds the compiled pattern in line from pos (SRCH_NOPOS: the whole line), dir 0 forward,
// 1 backward; the match start or null, *end set to its last byte where the mode tells it.
const char *strcheck(int mode, int dir, std::string_view pat, std::string_view line, int pos, const char **end);
// Display column of byte offset off of a stored line (offset plus the filler bytes before it).
int rtnpos(std::string_view line, int off);
// Stored offset of display column col of a display-form line (column minus the fillers before it).
int redpos(std::string_view line, int col);

// Search history in paste buffer 27: op 0 adds text and makes it current; 1 and 2 step
// to the next or previous entry, 3 reads the current one (into text), 4 makes the last
// entry current. 0, or -1 (bell) past either end or with nothing to read.
int findstr_mng(int op, std::string &text);
// Takes a search request (pattern[/options][ column]) for direction dir (0 forward);
// 0 and the search state set, or -1 (bell) for a bad range or column request.
int set_find_req(std::string_view req, int dir);
// Shows the prompt of direction dir (find_prompt) with the text in buf and reads the
// request with getstr (column 12, size 256, mode 2, end key FIND_FWD or FIND_BAK as dir
// says); getstr's result (0 accepted, -6 cancelled, or the key code it returned).
using Find_getstr = std::function<int(int dir, std::string &buf)>;

// The prompt text of direction dir.
const char *find_prompt(int dir);
// The request dialogue of FIND_FWD (dir 0) and FIND_BAK (dir 1): direction switches,
// history keys, request check. 0 with the search state set, -6 cancelled, -1 nothing to search (bell).
int find_request(int dir, const Find_getstr &input);
// The accepted prompt text: empty reuses the current history entry, a text that differs
// from recalled is added to the history. 0 with text set to the request, -1 when there is none.
int find_req_text(std::string &text, std::string_view recalled);

// Applies the column request to the found line (display form) at column col; the new
// column, or col itself when there is no request or it fails (reported).
int find_colm_pos(std::string_view line, int col);
// Shows the message of a failed search (FIND_NOTFOUND, FIND_INTR; bell for others but FIND_ILLEGAL).
void find_report(int rc);

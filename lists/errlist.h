// Error and difference lists: the entries of a compiler's error listing or a
// comparison listing that concern the current file, and the walk through them.
// Entries keep pointing at the same text while lines are inserted and deleted.
//
// An error line is matched with the stored error definition (ErrorDef): the format
// and the line are walked together, each directive (%f file, %l line, %c column,
// %e error or warning keyword, %m message) capturing the line's text up to the
// character that follows it in the format. A difference listing is either format 1
// ("add", "change", "delete" lines) or format 2 (the normal output of diff: "3c3",
// "5,7d4", "8a9,10", also written with blanks around the letter).
#pragma once
#include <array>
#include <string>
#include <string_view>

#include "lists/names.h"
#include "store/limits.h"

// Kinds of a listing.
constexpr int LIST_ERR = 0x2000;
constexpr int LIST_DIF = 0x4000;
// Steps of seterr.
constexpr int STEP_NEXT = 0;
constexpr int STEP_PREV = 1;
constexpr int STEP_START = 2;
constexpr int STEP_DROP = 3;
// Longest listing line looked at (longer lines are cut).
constexpr int LISTING_LINE_MAX = TEXT_LINE_LONGEST;
// Longest entry filter text.
constexpr int LIST_FILTER_MAX = 80;
// Longest first part of a difference's message.
constexpr int DIF_MARKER_SHOWN = 78;

// The state of the list being walked.
struct Errlist_state {
    int kind = 0;        // LIST_ERR, LIST_DIF, or 0 when there is no list
    int count = 0;       // entries
    int current = 0;     // entry reached: 0 before the first, count + 1 past the last
    int countdown = 0;   // 2 when read, lowered by each forward step
    int format = 0;      // difference format 1 or 2
    int is_add = 0;      // the current difference is an addition
    int fno = -1;        // number of the file the list belongs to
    int succeeded = 0;   // the last err or dif reached an entry with its first step
    std::string filter;  // entries must hold this text; empty for all
};

// What a step shows: the first part on the message line, the second below it.
struct Err_msg {
    std::string text;    // the entry, or the failure message
    std::string second;  // the text of a difference's first line, or empty
};

// The fields of a matched error line (views into the line).
struct Err_fields {
    std::string_view e, f, l, c, m;
};

// The entries: name the entry number, value the text, data2 the line (-1: none), data3 the file number.
extern Name_info Mesg_info;
// The list being walked.
extern Errlist_state Err_list;

// Moves the line numbers of file fno's entries for change lines (+1 inserted, -1 deleted) at line.
void upd_mesg_info_inside(Name_info &list, int fno, int line, int change);

// Walks format and line together and fills the five fields (those not reached stay empty).
void err_match(std::string_view format, std::string_view line, Err_fields &out);
// Checks the stored error definition; 0, or -1 with the message in msg.
int err_format_check(std::string &msg);
// The entry text of an error line for file cur ("!(12,5): msg" or " (12,5): msg") and
// its line; false when the line is no entry (no match, another file, a bad number,
// or a warning while only errors are taken).
bool err_entry(std::string_view line, std::string_view cur, std::string &text, int &lno);
// The difference format a listing's first line announces: 1, 2, or 0 for none.
int dif_format(std::string_view first);
// The line number of a difference entry line of format fmt; -1 when it is no marker line.
int dif_line_no(std::string_view line, int fmt);
// The clipboard text as an error listing: its lines into the clipboard listing
// buffer (breaks at CR, LF and CR LF, each line cut to a line's length); 0, or -1
// after "cannot save ".
int err_clip_store(std::string_view text);

// Reads a listing (kind LIST_ERR or LIST_DIF; 0 works on the present list) and takes
// a step (STEP_*). cur is the current file's name, listing the listing file (empty:
// the clipboard buffer), filter the entry filter. Returns the line of the entry
// reached, 0 when there is no further entry, -1 on failure with msg.text set.
int seterr(int kind, int step, std::string_view cur, std::string_view listing, std::string_view filter, Err_msg &msg);
// 1 when the current difference is an addition, else 0.
int mesg_is_add();
// The 1-based column an error entry's text names ("!(12,5): ..."), or 0 for none.
int entry_column(std::string_view text);
// Drops the list and puts the walk back to its start state.
void errlist_reset();

// The search keys' work on the line store: the search in the current file from the
// cursor within the line range, the walk over all files, and the bracket match.
#pragma once
#include <cstdint>
#include <functional>
#include <string_view>

#include "search/engine.h"

// Where the search in the cursor's line starts: at the cursor after a request (FIND_FWD,
// FIND_BAK), after the cursor's character (NEXT_FIND), before the cursor (PREV_FIND).
enum Find_kind { FIND_KEY_REQ, FIND_KEY_NEXT, FIND_KEY_PREV };

// Loads file n for an all-files walk (file switching); 0, or -1 when it cannot be read.
using Find_loader = std::function<int(int n)>;

// Searches the current file with the last request: kind says where the search in the
// cursor's line (display form cur, id cur_id, number cur_no, column col) starts. Sets
// found_col (display column) and found_id; returns FIND_CURLINE, the line number found,
// FIND_NOTFOUND, FIND_INTR or FIND_ILLEGAL (reported).
int find_in_file(Find_kind kind, std::string_view cur, int32_t cur_id, int cur_no, int col, int &found_col,
                 int32_t &found_id);
// Searches the whole current file (an all-files walk entering it) in direction Dir_flag;
// the line number found with found_col and found_id, FIND_NOTFOUND, FIND_INTR or FIND_ILLEGAL.
int find_in_whole_file(int &found_col, int32_t &found_id);
// The next file of an all-files walk from file n in direction dir (wrapping, skipping
// dropped files); -1 when there is none other.
int find_next_file(int n, int dir);
// After the current file yielded FIND_NOTFOUND with the A option: searches the other
// files in turn from file Edit_no (cursor at line cur_no, column col), loading each with
// load. The line number found in the file now current (its name shown), or FIND_NOTFOUND
// with the starting file loaded again, FIND_INTR, or FIND_ILLEGAL after "cannot read ".
int find_all_files(const Find_loader &load, int cur_no, int col, int &found_col, int32_t &found_id);

// Where a search key leaves the cursor.
struct Find_pos {
    int line = 0;        // line number of the match, 0 for the cursor's line
    int col = 0;         // display column for the cursor
    int32_t id = -1;     // id of that line
    int reloaded = 0;    // 1 when the walk over all files loaded another file (draw the page anew)
};
// The whole work of FIND_FWD, FIND_BAK, NEXT_FIND and PREV_FIND (key) from the cursor's
// line (display form cur, id cur_id, number cur_no, column col): the request when asked
// for, the search, the walk over all files, the column request. 0 with out set; else
// negative after the message or bell (out set to the start position when reloaded).
int find_key(int key, std::string_view cur, int32_t cur_id, int cur_no, int col, const Find_getstr &input,
             const Find_loader &load, Find_pos &out);

// The partner of the bracket at column col of the cursor's line (display form cur, id
// cur_id, number cur_no): FIND_CURLINE or the line number with found_col; FIND_NOBRA,
// FIND_ILLEGAL (no partner) or FIND_INTR.
int find_bra(std::string_view cur, int32_t cur_id, int cur_no, int col, int &found_col);
// Shows the message of a failed bracket match ("unmatch ", "Interrupt", or the bell).
void find_bra_report(int rc);
// FIND_BRA from the cursor's line: 0 with out set to the partner, else negative after the message or bell.
int find_bra_key(std::string_view cur, int32_t cur_id, int cur_no, int col, Find_pos &out);

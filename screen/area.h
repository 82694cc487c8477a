// Area and tag selection of the screen editor. REMOVE (or ADD_TAG) sets the anchor
// at the cursor; every accepted movement moves the current end and the area, the
// text between anchor and end in text order with both ends included, is shown in
// reverse video. During an area selection CR removes the area into the common
// buffer, COPY copies it there, DO replaces it with the REMOVE-DO string, and
// Escape or REMOVE ends it; during a tag selection CR takes the selected name.
#pragma once
#include <array>
#include <cstdint>

// Operations of area_edit.
constexpr int AREA_REMOVE = 0;    // store the area in the common buffer and remove it
constexpr int AREA_COPY = 1;      // store the area in the common buffer
constexpr int AREA_RETRIEVE = 3;  // remove a pasted block again (RETRIEVE), nothing stored

// The ends of a selection: [0] the anchor, [1] the previous end, [2] the current
// end. Line ids, line numbers and display positions (the first byte of a character).
extern std::array<std::int32_t, 3> Del_elm;
extern std::array<int, 3> Del_line;
extern std::array<int, 3> Del_pos;

// REMOVE or ADD_TAG outside a selection: starts one at the cursor (the bell past
// the end of the data, except on an empty line); 0, or -1 after the bell.
int area_begin(int key);
// After a movement during a selection: the current end follows the cursor and
// the area is shown anew.
void area_follow();
// CR, COPY, DO, Escape, REMOVE or ADD_TAG during a selection; 0, or -1 after a message.
int area_key(int key);
// Stores the text from (line1, pos1) to (line2, pos2), in text order and both
// ends included, in the common buffer (op AREA_REMOVE, AREA_COPY) and removes it
// (AREA_REMOVE, AREA_RETRIEVE); copy marks a block copied by COPY. 0, or -1 after a message.
int area_edit(int op, int line1, int pos1, int line2, int pos2, int copy);
// Forgets a selection (a new run).
void area_reset();

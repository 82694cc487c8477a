// The edit line: the cursor's line held in display form while the screen editor
// works on it, with its marks (loaded, modified, typing count). It is written back
// to the line store before anything else reads the text, and reloaded lazily.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "store/lines.h"

// The cursor's line in display form, NUL-terminated.
extern std::array<char, DISP_SIZE> Edit_line;
// Id of the line held in Edit_line, -1 when none.
extern std::int32_t Edit_id;
// 1 while Edit_line holds the line under the cursor.
extern int Edit_loaded;
// 1 when Edit_line differs from the store and must be written back.
extern int Edit_modified;
// Characters typed in a row since the last other key.
extern int Type_cnt;
// 1 once the last-change record holds this edit line's text as it was loaded
// (set by the first change; a fresh load clears it).
extern int Edit_touched;

// Loads the line under the cursor unless it is loaded; its id, or -1 when the row has no line.
std::int32_t load_edit_line();
// Writes the edit line back when it was modified; 0, or -1 when the store refused.
int put_edit_line();
// Writes the edit line back and forgets it, so that the next use loads the cursor's line.
int drop_edit_line();
// Resets the marks without writing anything back (a new file).
void reset_edit_line();
// The edit line's text (loading it first).
std::string_view edit_text();
// Replaces the edit line's text (display form, shorter than DISP_SIZE) and marks it modified.
void set_edit_text(std::string_view text);

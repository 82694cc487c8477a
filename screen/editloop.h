// The full-screen editor for one file: reads keys, keeps the cursor's line as the
// edit line, dispatches every key function through one table, and answers the
// file loop with the next file to edit or the end of the run.
#pragma once
#include <string>
#include <string_view>

// Result of edit_loop when the run ends after a quit command.
constexpr int EDIT_END = 0x10000000;
// The bit of Ins_mode that keeps a temporary insert past the end of the current key.
constexpr int INS_KEEP = 0x8000;

// 1 while an error or difference list is being walked.
extern int Edit_mode;
// The cursor row is a fresh row made by BOTOM_ADD: 1, or 2 when the text was
// scrolled up to make it; 0 otherwise.
extern int Fresh_row;
// Display column where the last block selection began (for I, O and b).
extern int Blk_colm;
// Puts back the loop state a run starts with (no mode, no fresh row, no pass before).
void editloop_reset();

// Edits the current file from line `line` and display column `column`. first 1 or
// 2 opens the screen with the file's status, other values only place the cursor;
// resume non-zero finishes an interrupted file switch before reading keys.
// Returns the next file's number, EDIT_END, or -1 (end of the run).
int edit_loop(std::string_view name, int line, int column, int first, int resume);
// Carries out one key code as the loop does after reading it; 0 to go on, 1 when
// the loop ends with *result.
int edit_key(int key, int *result);
// The message shown for the byte under the cursor when it is a control code, or
// "" for a byte the text area shows as it is.
std::string code_message(std::string_view line, int pos);

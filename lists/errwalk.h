// The commands err and dif and the walk through their list on the screen: the
// cursor goes to each entry's line (and an error's column), the message line shows
// the entry and the second message line a difference's first line.
#pragma once
#include <string_view>

#include "command/cmd_defs.h"

// Longest text of the second message line ("before:" or "after :" and the line).
constexpr int DIF_SECOND_SHOWN = 72;

// err [-e] [<file>] (Cmd's string holds the words): reads an error listing, or the
// clipboard, and goes to its first entry; 1, or -1 after the bell and a message.
int err_cmd(Cmd_env &env);
// dif <file>: reads a difference listing and goes to its first difference; as err_cmd.
int dif_cmd(Cmd_env &env);
// NEXT_ERR (step STEP_NEXT) and PREV_ERR (STEP_PREV) on the list of the file named
// cur: the screen goes to the entry reached, or a message says why not. Returns the
// number of the list's file when it is not the current one and must be edited
// first, else -1.
int err_walk(int step, std::string_view cur);
// Takes a step that waited for the list's file to be edited (cur its name); 1 when
// there was one, else 0.
int err_resume(std::string_view cur);
// Shows the entry reached last again (message line and second line) while it is
// pending; 1 when there was one, else 0.
int err_show_pending();
// Whether the entry reached last is a difference whose lines can be shown.
bool err_pending_dif();
// Forgets the pending entry text (the next key has come).
void err_forget_pending();
// Ends the walk and drops the list (the end of the run, or a new listing).
void err_drop();

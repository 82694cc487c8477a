// The built-in help: a Japanese text of about 540 lines compiled into the program
// (help_text.cpp, made from help_text.txt by tools/gen_help_text.py), paged on the
// whole screen, with an index of topics to jump to.
//
// The text's lines are of three kinds by their first character: '#' starts a
// topic and names it in the index (never shown), '!' holds a part's title between
// two '!' (shown centred between dashes), anything else is shown as it is. A line
// made of a blank and a key function's name followed by ':' (" FIND_FWD:") names
// that function; before the help is first shown such lines get the key the user
// has bound to the function (" FIND_FWD(F5):", "(NONE)" for none), so that the help
// tells the user's own key layout.
#pragma once
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The help text as compiled in, Shift-JIS, one line each.
extern const std::span<const std::string_view> Help_text;
// The help lines as shown: Help_text completed by help_prepare; empty before.
extern std::vector<std::string> Help;

// Shows the help until the user leaves it (q, Q, HELP, or q in the index); 0.
int help();
// Shows the index of topics and asks for one; the table index of the page to show
// next (the topic's start, or top again for any answer that is no topic), or -1
// to leave the help.
int help_index(int top);
// Completes the title lines and the key function lines of Help from Help_text;
// done once per run, later calls do nothing.
void help_prepare();
// Forgets the prepared lines, as at the start of a run (for tests).
void help_reset();

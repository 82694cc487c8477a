// Error and information messages and the bottom rows of the screen: the message
// line (errors in reverse video, information at a column, the mode indicator), the
// second message line, and the shortening of long messages. Before the screen is
// open errors go to the standard error stream, one line each.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Longest text errmsg and message show (message: less its column).
constexpr int MSG_LIMIT = 158;
// Longest text message2 shows.
constexpr int MSG2_LIMIT = 78;
// Longest saved message text.
constexpr int MSG_SAVE_MAX = 619;

// 1 once the edit loop has opened the screen: errors go to the message line.
extern int Is_open_window;
// What the message line shows: 0 nothing, 1 an error (errmsg), 2 a message (message).
extern int Error_out;
// 1 while the second message line has a saved text.
extern int Error_out2;
// During a selection the key that started it (REMOVE or ADD_TAG), else the flags of
// the last command line with bit 0x80000000 for DO; 0 when nothing.
extern std::uint32_t Do_cmd;
// Whether an area or tag selection is in progress (Do_cmd is REMOVE or ADD_TAG).
bool selecting();

// Shows an error message (Shift-JIS text); returns 1, or 0 when switched off.
int errmsg(std::string_view text);
// Shows an information message at a console column (-1: the column used last);
// 0 for an empty text, else 1.
int message(int column, std::string_view text);
// Shows a status text at column 1 as message does, shortened to MSG_LIMIT bytes.
void show_status(std::string_view text);
// Shows a text on the second message line (1); an empty text clears it (0).
int message2(std::string_view text);
// Clears both message lines and forgets the saved error (the second line's text stays saved).
void clr_errmsg();
// Shows the saved message again, then the second line's saved text.
void errmsg_redisp();
// Forgets the saved error or message text.
void clr_msgbuf();
// Length of the saved error or message text.
int errmsg_size();
// Lets errmsg show its messages (the start state).
void on_errmsg();
// Makes errmsg show nothing.
void off_errmsg();
// The text shortened to about limit bytes: quoted parts (a double quote up to the
// closing byte 0x0C or 0x0B) shown with '"' and cut to their start (0x0C) or end
// (0x0B), "..." where the text was cut.
std::string cutstr(std::string_view text, int limit);

// Shows the insert indicator ("insert", "insert mode"; nothing in overwrite mode);
// flag 1 first ends a temporary insert.
void display_insmode(int flag);
// Shows "Remove" (an area selection is in progress).
void display_delmode();
// Shows "Select tag name " (a tag selection is in progress).
void display_selmode();
// Clears the message line.
void display_resetmode();
// Draws the indicator of the state in force: a selection, else the insert mode.
void display_mode();

// Formats a message as printf does (the program's message formats).
std::string msgf(const char *format, ...) __attribute__((format(printf, 1, 2)));
// The text as a stream shows it: closing quote bytes 0x0C/0x0B as '"', other
// control bytes in caret form, Shift-JIS converted for the terminal.
std::string stream_msg(std::string_view text);
// Puts the message state back as at the start of a run (for tests).
void message_reset();

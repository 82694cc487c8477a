// Start-up and end of a run: the usage text, the configuration file's path, the
// command line that builds the file table, and the loop over the files edited.
#pragma once
#include <array>
#include <string_view>

// 1 when -R was given: files added during the run are read-only as well.
extern int Ro_sticky;
// Forgets the options of an earlier command line (-R, the tag files).
void startup_reset();
// Puts every module's globals back to the values a run starts with, by calling
// each module's reset in turn: main calls it once, the tests before each run.
void reset_run_state();
// Lines of the usage text, in Shift-JIS.
extern const std::array<std::string_view, 17> Usage_text;

// Writes the first line of the usage text (all: every line) to the standard
// output, converted for the terminal; -1 when the write fails.
int put_usage(int all);
// Sets Keyfil to the user's mivo.ini ($XDG_CONFIG_HOME/mivo, by default
// ~/.config/mivo) when it exists, else to mivo.ini beside the running executable.
void set_keyfil(const char *argv0);
// Parses the arguments after the program name into the file table; 0, or -1
// after the messages were written.
int get_args(int argc, const char *const *argv);
// Opens the configuration file and reads its sections; 0, or -1 after a message.
int read_config();
// Edits the files from Edit_no on; returns 0 at the normal end, 1 when a file
// failed to read and no file is left to go back to.
int file_loop();
// Ends the run: restores the console and frees every store and record.
void end_run();
// The whole program for argv from the start state (reset_run_state), as main runs
// it, with the configuration file at keyfil (null: the one set_keyfil finds); the
// exit status.
int run_program(int argc, const char *const *argv, const char *keyfil);

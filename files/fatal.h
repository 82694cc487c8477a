// Around the edges of a run: preparing the console for full-screen editing and
// putting it back, the interrupt flag, and the ends the user did not ask for (the
// program-error exit, a lost terminal, a hangup or termination signal), which save
// every file with unsaved changes first.
#pragma once
#include <csignal>

// 1 after an interrupt (SIGINT, or Ctrl-C typed during a long operation).
extern volatile std::sig_atomic_t Interrupt;
// Forgets an interrupt: the state a run starts with.
void fatal_reset();

// Prepares the console for full-screen editing (flag 1: nothing); ends the run
// with status 1 when there is no terminal to edit on. Returns 0.
int set_tty(int flag);
// Scroll region back to the whole screen, cursor (unless flag is 1) to column 1
// below the message line, and the terminal put back as it was. Returns 0.
int resave_tty(int flag);
// The interrupt signal's handler: sets Interrupt.
void sig_interupt(int sig);
// The program-error exit: restores the console, reports, saves the unsaved files,
// exits with status 1.
[[noreturn]] void sig_progerr();
// The end of a run when keys can no longer be read (the terminal is gone, or a
// SIGHUP or SIGTERM came): restores the console, saves the unsaved files, and ends
// by that signal, else with status 1.
[[noreturn]] void lost_terminal();
// Interrupt, after taking a Ctrl-C typed meanwhile (or a pending hangup or
// termination) as an interrupt; never waits.
int chk_interrupt();
// Interrupt, looking at the terminal as chk_interrupt does once INTR_POLL_MS have
// passed since the last look: cheap enough for every line or step of a long search.
int poll_interrupt();

// "Open with" of the host: hands a file to the application the desktop associates
// with it, through xdg-open run without a shell, its output kept off the screen and
// its wait bounded, so that the editor never hangs on it.
#pragma once
#include <string_view>

// Results of open_with_app.
constexpr int OPEN_STARTED = 0;   // handed over (or still being handed over after the time limit)
constexpr int OPEN_NOTFOUND = 2;  // the file does not exist (xdg-open exit 2)
constexpr int OPEN_NOAPP = 3;     // no application for it (xdg-open exit 3)
constexpr int OPEN_FAILED = 1;    // xdg-open could not be run, or failed otherwise

// Runs "xdg-open name" (name as mivo keeps it) and waits at most the time limit;
// one of the OPEN_* results. An opener still running after the limit is left to
// go on and counts as started.
int open_with_app(std::string_view name);
// Sets the time limit in milliseconds (2000 unless set).
void open_set_limit(int ms);

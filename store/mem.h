// The program's one allocator. Every store and record takes its memory here so
// that running out of memory ends the run in one place, with one message.
#pragma once
#include <cstddef>
#include <string_view>

// Called once when memory runs out, with the report to show: puts the terminal back,
// shows the report and saves the unsaved files (set when editing begins).
extern void (*Before_memory_exit)(const char *report);
// Returns n zero-filled bytes; on exhaustion reports the size and exits with status 1.
void *getmem(std::size_t n);
// Releases a block from getmem; a null pointer is ignored.
void freeMem(void *p);
// Copies s into a fresh NUL-terminated block from getmem.
char *setstr(std::string_view s);

// How the program's heap meets the kernel: memory the heap takes is made ready in
// large steps (transparent huge pages where allowed, pages faulted in at once),
// since touching fresh pages one by one costs far more than the work done in them.
#pragma once
#include <cstddef>

// Sets the heap to grow in large steps and to keep what it has; once at start.
void mem_tune();
// Makes heap memory taken since the last call ready for use; cheap when none was.
void mem_prepare();
// A fresh zero-filled block of n bytes (a multiple of 2 MB) aligned to 2 MB, for
// huge pages where allowed; never given back. Null when the system has no memory.
void *mem_chunk(std::size_t n);

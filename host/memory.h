// How the program's heap meets the kernel: memory the heap takes is made ready in
// large steps (transparent huge pages where allowed, pages faulted in at once),
// since touching fresh pages one by one costs far more than the work done in them.
#pragma once
#include <cstddef>

// Sets the heap to grow in large steps and to keep what it has; once at start.
void mem_tune();
// Makes heap memory taken since the last call ready for use; cheap when none was.
void mem_prepare();
// A fresh zero-filled block of n bytes aligned to 2 MB, for huge pages where
// allowed when huge is set (n then a multiple of 2 MB); never given back. Null when
// the system has no memory.
void *mem_chunk(std::size_t n, bool huge = true);
// Faults in [p, p + n) of a block from mem_chunk with one call, instead of a page at a time.
void mem_ready(void *p, std::size_t n);
// Address space for n bytes, unusable until committed; null when there is none.
// Kept for the whole run.
void *mem_reserve(std::size_t n);
// Makes bytes [from, to) of a stretch from mem_reserve usable (both rounded up to
// whole system pages), zero-filled and taken from the system at once; 0, or -1
// when the system has no memory for them (they stay unusable then).
int mem_commit(void *base, std::size_t from, std::size_t to);

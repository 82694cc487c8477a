// Memory taken straight from the system, for the stores that decide their own
// layout: the small-block pools' chunks (huge pages where allowed, which cost
// far fewer faults than small ones) and the line store's address space, set
// aside once and made usable as the text grows.
#pragma once
#include <cstddef>

// A fresh zero-filled block of n bytes aligned to 2 MB, for huge pages where
// allowed when huge is set (n then a multiple of 2 MB); never given back. Null when
// the system has no memory.
void *mem_chunk(std::size_t n, bool huge = true);
// Address space for n bytes, unusable until committed; null when there is none.
// Kept for the whole run.
void *mem_reserve(std::size_t n);
// Makes bytes [from, to) of a stretch from mem_reserve usable (both rounded up to
// whole system pages), zero-filled and taken from the system at once; 0, or -1
// when the system has no memory for them (they stay unusable then).
int mem_commit(void *base, std::size_t from, std::size_t to);

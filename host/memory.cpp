// Heap growth prepared in bulk: mallopt keeps the heap growing in 4 MB steps
// (never giving memory back in small pieces), and each new stretch is advised
// for huge pages and faulted in with one call.
#include "host/memory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14; older kernels refuse it harmlessly
#endif

namespace {

constexpr std::size_t HEAP_STEP = 4u << 20;  // least growth of the heap
constexpr std::uintptr_t HUGE_PAGE = 2u << 20;
constexpr std::uintptr_t PAGE = 4096;
char *Heap_ready = nullptr;  // the heap is ready up to here
bool Tuned = false;

// Prepares [from, to) of the heap.
void prepare(char *from, char *to)
{
    auto a = reinterpret_cast<std::uintptr_t>(from);
    auto b = reinterpret_cast<std::uintptr_t>(to);
    std::uintptr_t ha = (a + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1), hb = b & ~(HUGE_PAGE - 1);
    if (ha < hb)
        madvise(reinterpret_cast<void *>(ha), hb - ha, MADV_HUGEPAGE);
    std::uintptr_t pa = a & ~(PAGE - 1), pb = (b + PAGE - 1) & ~(PAGE - 1);
    if (pa < pb)
        madvise(reinterpret_cast<void *>(pa), pb - pa, MADV_POPULATE_WRITE);
}

}  // namespace

void mem_tune()
{
    if (Tuned)
        return;
    Tuned = true;
    // Blocks of any size come from the heap, which keeps freed memory for reuse
    // instead of mapping and unmapping it (each time faulting its pages anew).
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_TOP_PAD, static_cast<int>(HEAP_STEP));
    Heap_ready = static_cast<char *>(sbrk(0));
}

void mem_prepare()
{
    if (!Tuned)
        return;
    char *top = static_cast<char *>(sbrk(0));
    if (top == reinterpret_cast<char *>(-1))
        return;
    if (top > Heap_ready)
        prepare(Heap_ready, top);
    Heap_ready = top;
}

void *mem_chunk(std::size_t n, bool huge)
{
    // Twice the size is mapped and cut down to an aligned stretch; its pages are
    // zero and taken from the system only when first touched.
    std::size_t span = n + HUGE_PAGE;
    void *m = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED)
        return nullptr;
    auto a = reinterpret_cast<std::uintptr_t>(m);
    std::uintptr_t start = (a + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
    if (start > a)
        munmap(m, start - a);
    std::uintptr_t end = start + n, mend = a + span;
    if (mend > end)
        munmap(reinterpret_cast<void *>(end), mend - end);
    if (huge)
        madvise(reinterpret_cast<void *>(start), n, MADV_HUGEPAGE);
    return reinterpret_cast<void *>(start);
}

void mem_ready(void *p, std::size_t n)
{
    auto a = reinterpret_cast<std::uintptr_t>(p);
    std::uintptr_t pa = a & ~(PAGE - 1), pb = (a + n + PAGE - 1) & ~(PAGE - 1);
    if (pa < pb)
        madvise(reinterpret_cast<void *>(pa), pb - pa, MADV_POPULATE_WRITE);
}

void *mem_reserve(std::size_t n)
{
    // Without access the stretch costs the system nothing until it is committed.
    void *m = mmap(nullptr, n, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return m == MAP_FAILED ? nullptr : m;
}

int mem_commit(void *base, std::size_t from, std::size_t to)
{
    from = (from + PAGE - 1) & ~(PAGE - 1);
    to = (to + PAGE - 1) & ~(PAGE - 1);
    if (from >= to)
        return 0;
    char *a = static_cast<char *>(base) + from;
    if (mprotect(a, to - from, PROT_READ | PROT_WRITE) != 0)
        return -1;
    // Faulted in with one call; a kernel without the call faults them one by one.
    if (madvise(a, to - from, MADV_POPULATE_WRITE) != 0 && errno != EINVAL) {
        mprotect(a, to - from, PROT_NONE);
        return -1;
    }
    return 0;
}

// Memory from the system with mmap: aligned chunks advised for huge pages, and
// reserved address space committed a stretch at a time, its pages faulted in with
// one call (a 60 MB text would otherwise take some 20,000 faults, one per page).
#include "host/memory.h"

#include <sys/mman.h>

#include <cerrno>
#include <cstdint>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14; older kernels refuse it harmlessly
#endif

namespace {

constexpr std::uintptr_t HUGE_PAGE = 2u << 20;
constexpr std::uintptr_t PAGE = 4096;

}  // namespace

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

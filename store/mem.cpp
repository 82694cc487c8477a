// The allocator: zero-filled blocks, never returns without memory. Small blocks
// (records, names, journal texts: tens of thousands in a big paste) come from
// free lists per size class carved out of large chunks, which costs a fraction
// of a general allocation; large ones come from the C library.
#include "store/mem.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/memory.h"

// Sanitizer builds give every block its own allocation, so that overruns and
// uses after free are caught block by block.
#if defined(__SANITIZE_ADDRESS__)
#define MIVO_POOLS 0
#else
#define MIVO_POOLS 1
#endif

void (*Before_memory_exit)(const char *report) = nullptr;

namespace {

constexpr std::size_t GRAIN = 16;            // size classes step by this (and align to it)
constexpr std::size_t HEADER = 16;           // before each block: its class, 0 for a large block
constexpr std::size_t POOL_MAX = 4096;       // largest block served from the pools (a store page)
constexpr std::size_t CHUNK = 2u << 20;      // pools take memory in chunks of this size (a huge page)
constexpr std::size_t CLASSES = POOL_MAX / GRAIN + 1;

// A free block links to the next free block of its class.
struct FreeBlock {
    FreeBlock *next;
};

std::array<FreeBlock *, CLASSES> Free_lists{};  // per class, blocks to reuse
char *Chunk_at = nullptr;                        // unused part of the current chunk
std::size_t Chunk_left = 0;
constexpr std::size_t FIRST_CHUNK = 512u << 10;  // size of the first chunk, in small pages

[[noreturn]] void out_of_memory(std::size_t n)
{
    std::array<char, 64> report{};
    if (n > 1000)
        std::snprintf(report.data(), report.size(), "\ncannot get the memory of %zu K bytes\n", n / 1024);
    else
        std::snprintf(report.data(), report.size(), "\ncannot get the memory of %zu bytes\n", n);
    // The save may run out again: it is tried once, and the run ends either way.
    static bool leaving = false;
    if (Before_memory_exit != nullptr && !leaving) {
        leaving = true;
        Before_memory_exit(report.data());
    } else {
        std::fputs(report.data(), stderr);
    }
    // Handlers registered with atexit (the terminal restore) still run.
    std::exit(1);
}

// n zero-filled bytes from the C library; a failure reports the size asked for.
void *checked_calloc(std::size_t n, std::size_t asked)
{
    void *p = std::calloc(n ? n : 1, 1);
    if (p == nullptr)
        out_of_memory(asked);
    return p;
}

// A block of class c (c * GRAIN bytes and its header) from the pools.
char *pool_block(std::size_t c)
{
    if (FreeBlock *f = Free_lists[c]) {
        Free_lists[c] = f->next;
        char *b = reinterpret_cast<char *>(f);
        std::memset(b, 0, c * GRAIN);
        return b;
    }
    std::size_t need = HEADER + c * GRAIN;
    if (Chunk_left < need) {  // the rest of the old chunk is left unused
        // The first chunk is small and in small pages: a run that keeps few
        // records (most runs) pays only for the pages it touches. Later ones serve
        // runs with many records (a big paste, a long journal) and go in huge
        // pages, which cost far fewer faults than small ones.
        static bool first = true;
        const std::size_t size = first ? FIRST_CHUNK : CHUNK;
        Chunk_at = static_cast<char *>(mem_chunk(size, !first));
        if (Chunk_at == nullptr)
            out_of_memory(size);
        first = false;
        Chunk_left = size;
    }
    char *b = Chunk_at + HEADER;
    Chunk_at += need;
    Chunk_left -= need;
    return b;
}

}  // namespace

void *getmem(std::size_t n)
{
    if (!MIVO_POOLS)
        return checked_calloc(n, n);
    if (n > SIZE_MAX - HEADER)
        out_of_memory(n);
    std::size_t c = n <= POOL_MAX ? std::max<std::size_t>(1, (n + GRAIN - 1) / GRAIN) : 0;
    char *b;
    if (c != 0)
        b = pool_block(c);
    else
        b = static_cast<char *>(checked_calloc(HEADER + n, n)) + HEADER;
    std::memcpy(b - HEADER, &c, sizeof c);
    return b;
}

void freeMem(void *p)
{
    if (!MIVO_POOLS || p == nullptr) {
        std::free(p);
        return;
    }
    char *b = static_cast<char *>(p);
    std::size_t c;
    std::memcpy(&c, b - HEADER, sizeof c);
    if (c == 0) {
        std::free(b - HEADER);
        return;
    }
    auto *f = reinterpret_cast<FreeBlock *>(b);
    f->next = Free_lists[c];
    Free_lists[c] = f;
}

char *setstr(std::string_view s)
{
    char *p = static_cast<char *>(getmem(s.size() + 1));
    if (!s.empty())
        std::memcpy(p, s.data(), s.size());
    p[s.size()] = '\0';
    return p;
}

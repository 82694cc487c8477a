// The allocator: zero-filled blocks, never returns without memory.
#include "store/mem.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

void *getmem(std::size_t n)
{
    void *p = std::calloc(n ? n : 1, 1);
    if (p == nullptr) {
        if (n > 1000)
            std::fprintf(stderr, "\ncannot get the memory of %d K bytes\n", static_cast<int>(n / 1024));
        else
            std::fprintf(stderr, "\ncannot get the memory of %d bytes\n", static_cast<int>(n));
        // Handlers registered with atexit (the terminal restore) still run.
        std::exit(1);
    }
    return p;
}

void freeMem(void *p)
{
    std::free(p);
}

char *setstr(std::string_view s)
{
    char *p = static_cast<char *>(getmem(s.size() + 1));
    if (!s.empty())
        std::memcpy(p, s.data(), s.size());
    p[s.size()] = '\0';
    return p;
}

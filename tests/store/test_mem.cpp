// The allocator: every block comes zero-filled, also one reused after a free, in
// every size class and above them, and blocks never overlap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "store/mem.h"

namespace {

bool all_zero(const char *p, std::size_t n)
{
    return std::all_of(p, p + n, [](char c) { return c == 0; });
}

TEST(Mem, BlocksAreZeroFilledAlsoWhenReused)
{
    for (std::size_t n : {0u, 1u, 15u, 16u, 17u, 100u, 512u, 4095u, 4096u, 4097u, 70000u}) {
        std::vector<char *> blocks;
        for (int round = 0; round < 3; ++round) {
            for (int k = 0; k < 50; ++k) {
                auto *p = static_cast<char *>(getmem(n));
                ASSERT_NE(p, nullptr);
                ASSERT_TRUE(all_zero(p, n)) << "size " << n << " round " << round;
                std::memset(p, 0x5A, n);  // dirty it for the next round
                blocks.push_back(p);
            }
            for (char *p : blocks)
                freeMem(p);
            blocks.clear();
        }
    }
    freeMem(nullptr);
}

TEST(Mem, LiveBlocksKeepTheirBytes)
{
    // Blocks of mixed sizes filled with their own byte: freeing every other one
    // and allocating again must not disturb the rest.
    std::vector<std::pair<char *, std::size_t>> live;
    for (std::size_t k = 0; k < 600; ++k) {
        std::size_t n = 1 + (k * 37) % 5000;
        auto *p = static_cast<char *>(getmem(n));
        std::memset(p, static_cast<int>(k % 251) + 1, n);
        live.emplace_back(p, n);
    }
    for (std::size_t k = 0; k < live.size(); k += 2) {
        freeMem(live[k].first);
        std::size_t n = live[k].second;
        live[k].first = static_cast<char *>(getmem(n));
        ASSERT_TRUE(all_zero(live[k].first, n));
        std::memset(live[k].first, static_cast<int>(k % 251) + 1, n);
    }
    for (std::size_t k = 0; k < live.size(); ++k) {
        auto [p, n] = live[k];
        char want = static_cast<char>(k % 251 + 1);
        ASSERT_TRUE(std::all_of(p, p + n, [want](char c) { return c == want; })) << "block " << k;
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);
    }
    for (auto [p, n] : live)
        freeMem(p);
}

TEST(Mem, SetstrCopiesWithItsEnd)
{
    char *s = setstr(std::string_view("abc\0def", 7));
    EXPECT_EQ(std::memcmp(s, "abc\0def", 8), 0);
    freeMem(s);
    char *e = setstr("");
    EXPECT_EQ(e[0], '\0');
    freeMem(e);
}

}  // namespace

// SPDX-License-Identifier: MIT
#include "cp/dynvect/arena.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "cp/dynvect/dvect_error.h"

namespace orb {
namespace {

TEST(Arena, ReferencesAreOffsetsFromOneBase) {
    EXPECT_EQ(ArenaPtr(0), nullptr);
    EXPECT_EQ(ArenaRef(nullptr), 0u);
    uint32_t a = ArenaAlloc(12);
    ASSERT_NE(a, 0u);
    EXPECT_EQ(a % 8, 0u);
    EXPECT_EQ(ArenaPtr(a), ArenaBase + a);
    EXPECT_EQ(ArenaRef(ArenaPtr(a)), a);
    ArenaPtr<uint32_t>(a)[2] = 0xDEADBEEF;  // typed form, last word of the block
    EXPECT_EQ(ArenaPtr<const uint32_t>(a)[2], 0xDEADBEEFu);
    EXPECT_TRUE(ArenaContains(ArenaPtr(a), 12));
    EXPECT_FALSE(ArenaContains(&a, 4));
    EXPECT_GE(GetArenaStats().Reserved, size_t{64} << 20);
    ArenaFree(a);
}

TEST(Arena, BlocksDoNotOverlapAndAreFreedAndReused) {
    size_t base = GetArenaStats().InUse;
    std::mt19937 rng(7);
    struct Block {
        uint32_t Ref;
        size_t Size;
        uint8_t Fill;
    };
    std::vector<Block> live;
    // Sizes across every small class and into whole pages.
    for (int k = 0; k < 3000; ++k) {
        size_t size = (k % 10 == 0) ? 16384 + rng() % 200000 : 1 + rng() % 5000;
        uint32_t r = ArenaAlloc(size);
        ASSERT_GE(ArenaBlockSize(r), size);
        uint8_t fill = static_cast<uint8_t>(k);
        std::memset(ArenaPtr(r), fill, size);
        live.push_back({r, size, fill});
        if (rng() % 3 == 0) {  // free a random live block
            size_t v = rng() % live.size();
            ArenaFree(live[v].Ref);
            live.erase(live.begin() + static_cast<long>(v));
        }
    }
    // Every block still holds its own fill: no two live blocks overlap.
    for (const Block& b : live) {
        const uint8_t* p = ArenaPtr(b.Ref);
        for (size_t i = 0; i < b.Size; i += 97) ASSERT_EQ(p[i], b.Fill);
        ASSERT_EQ(p[b.Size - 1], b.Fill);
    }
    for (const Block& b : live) ArenaFree(b.Ref);
    EXPECT_EQ(GetArenaStats().InUse, base);
}

TEST(Arena, FreedSmallBlockIsReusedFirst) {
    uint32_t a = ArenaAlloc(40);
    ArenaFree(a);
    EXPECT_EQ(ArenaAlloc(37), a);  // same size class
    ArenaFree(a);
}

TEST(Arena, FreedPageRunsJoinAndServeALargerBlock) {
    // Blocks larger than everything handed out so far cannot come from a run freed before: both
    // come from the top of the arena, side by side.
    size_t big = GetArenaStats().HighWater + 65536;
    uint32_t a = ArenaAlloc(big);
    uint32_t b = ArenaAlloc(big);
    ASSERT_EQ(b, a + ArenaBlockSize(a));
    ArenaPtr(b)[100] = 0x5A;
    size_t high = GetArenaStats().HighWater;
    ArenaFree(a);
    ArenaFree(b);
    // The two runs are one run again (joined with any free run just below): a block of both sizes
    // takes their place without growing the arena.
    uint32_t c = ArenaAlloc(2 * big);
    EXPECT_LE(c, a);
    EXPECT_GE(c + 2 * big, b);
    EXPECT_EQ(GetArenaStats().HighWater, high);
    // Freed pages come back zeroed from the system.
    EXPECT_EQ(ArenaPtr(b)[100], 0);
    ArenaFree(c);
}

TEST(Arena, ExhaustionIsOutOfRam) {
    ArenaFree(ArenaAlloc(1));  // the region is reserved at the first allocation
    try {
        ArenaAlloc(GetArenaStats().Reserved + 1);
        FAIL() << "no error";
    } catch (const DVectError& e) {
        EXPECT_EQ(e.Code, 1u);
        EXPECT_STREQ(e.what(), "Out of RAM");
    }
    // A block that fits the reservation in principle but not beside what is already in use.
    size_t in = GetArenaStats().Reserved - 65536;
    try {
        uint32_t keep = ArenaAlloc(100000);
        ArenaAlloc(in);
        ArenaFree(keep);
        FAIL() << "no error";
    } catch (const DVectError& e) {
        EXPECT_EQ(e.Code, 1u);
    }
}

}  // namespace
}  // namespace orb

// SPDX-License-Identifier: MIT
#include "cp/dynvect/dbtable.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace orb {
namespace {

// Checks the table against a plain vector of the same records, and the chunk bookkeeping.
void ExpectSame(const DBTable& t, const std::vector<uint32_t>& ref) {
    ASSERT_EQ(t.Len(), static_cast<int32_t>(ref.size()));
    int32_t next = 0;
    for (int32_t c = 0; c < t.ChunkCount(); ++c) {
        // `next` holds the summed lengths of the chunks already walked, so this fails on a gap or
        // overlap between chunks.
        ASSERT_EQ(t.ChunkStart(c), next);
        ASSERT_LE(t.ChunkLen(c), DBTable::ChunkMax);
        // An empty chunk is accepted only when it is the sole one, as in a table whose records
        // have all been erased.
        if (t.ChunkCount() > 1) {
            ASSERT_GT(t.ChunkLen(c), 0);
        }
        for (int32_t k = 0; k < t.ChunkLen(c); ++k)
            ASSERT_EQ(t.ChunkRecords(c)[k].Data_Pointer, ref[next + k]);
        next += t.ChunkLen(c);
    }
    // Indexed access has to find its own way to the chunk, so it is sampled apart from the walk
    // above, at every 37th record.
    for (size_t i = 0; i < ref.size(); i += 37) ASSERT_EQ(t[static_cast<int32_t>(i)].Data_Pointer, ref[i]);
}

TEST(DBTable, SmallTableGrowsByStepRecords) {
    DBTable t;
    EXPECT_EQ(t.Alloc(), 0);
    // 33 inserts with a step of 32 go one record past the first step, hence the capacity of 64
    // below.
    for (int32_t i = 0; i < 33; ++i) {
        t.Insert(i, 32);
        EXPECT_EQ(t[i].Link_Pointer, 0u);
        EXPECT_EQ(t[i].Ref_Count, 0);
    }
    EXPECT_EQ(t.Alloc(), 64);
    EXPECT_EQ(t.ChunkCount(), 1);
}

TEST(DBTable, InsertEraseMoveMatchAPlainArray) {
    DBTable t;
    std::vector<uint32_t> ref;
    std::mt19937 rng(3);
    uint32_t tag = 1;
    // Grow well past several chunks, then shrink, with moves throughout.
    for (int round = 0; round < 3; ++round) {
        for (int k = 0; k < 6000; ++k) {
            // The modulus is size + 1, so `i` can equal the size and append; it also avoids a
            // division by zero while `ref` is empty.
            int32_t i = static_cast<int32_t>(rng() % (ref.size() + 1));
            t.Insert(i, 32);
            t[i].Data_Pointer = tag;
            t.SetKey(i, uint64_t{tag} * 3);
            ref.insert(ref.begin() + i, tag++);
            if (k % 7 == 0) {
                int32_t from = static_cast<int32_t>(rng() % ref.size());
                int32_t to = static_cast<int32_t>(rng() % ref.size());
                // `to` is the record's index after its removal: moving 1 to 3 in a b c d gives a c
                // d b. The vector does the same by erasing first, then inserting.
                t.Move(from, to);
                uint32_t v = ref[from];
                ref.erase(ref.begin() + from);
                ref.insert(ref.begin() + to, v);
            }
        }
        ExpectSame(t, ref);
        // Each round nets 1000 records (6000 in, 5000 out), so `ref` can't run empty here and 3000
        // remain after the last round.
        for (int k = 0; k < 5000; ++k) {
            int32_t i = static_cast<int32_t>(rng() % ref.size());
            t.Erase(i);
            ref.erase(ref.begin() + i);
        }
        ExpectSame(t, ref);
    }
    EXPECT_GT(t.ChunkCount(), 2);
    while (!ref.empty()) {
        t.Erase(0);
        ref.erase(ref.begin());
    }
    ExpectSame(t, ref);
    t.Clear();
    EXPECT_EQ(t.Alloc(), 0);
}

TEST(DBTable, MoveAcrossManyChunksBothWays) {
    DBTable t;
    std::vector<uint32_t> ref;
    for (uint32_t k = 0; k < 5000; ++k) {
        t.Insert(static_cast<int32_t>(k), 32);
        t[static_cast<int32_t>(k)].Data_Pointer = k + 1;
        t.SetKey(static_cast<int32_t>(k), uint64_t{k + 1} * 3);
        ref.push_back(k + 1);
    }
    // Each second move undoes the one before it, so every pair starts from the original order.
    const std::pair<int32_t, int32_t> moves[] = {{0, 4999},  {4999, 0},    {10, 3000},
                                                 {3000, 10}, {1023, 1024}, {1024, 1023}};
    for (auto [from, to] : moves) {
        t.Move(from, to);
        uint32_t v = ref[from];
        ref.erase(ref.begin() + from);
        ref.insert(ref.begin() + to, v);
        ExpectSame(t, ref);
    }
}

}  // namespace
}  // namespace orb

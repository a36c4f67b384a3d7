// SPDX-License-Identifier: MIT
// The world model: row slots and bases, error texts, texel rules and searches through the views,
// and the lifetime of the one world the top arrays serve.
#include <gtest/gtest.h>

#include <string>

#include "world/r3d.h"
#include "world_test_util.h"

using namespace world_test;

namespace {

// For one orientation the rows of all scales lie end to end, so a scale's base is 4096 - (4096 >>
// scale): scale 3 starts at 4096 - 512 = 3584. Y-rows repeat the same layout 4096 slots higher.
TEST(RowSlots, ScaleBasesAndSlots) {
    struct Case {
        int32_t Scale, Base, Rows;
    };
    for (const Case c : {Case{0, 0, 2048}, Case{1, 2048, 1024}, Case{2, 3072, 512}, Case{3, 3584, 256},
                         Case{4, 3840, 128}, Case{5, 3968, 64}, Case{10, 4092, 2}, Case{11, 4094, 1}}) {
        EXPECT_EQ(ScaleBaseOf(c.Scale), c.Base) << c.Scale;
        EXPECT_EQ(ScaleRowsOf(c.Scale), c.Rows) << c.Scale;
        // Going one scale coarser adds the rows of the finer scale to the base.
        if (c.Scale < 11) {
            EXPECT_EQ(ScaleBaseOf(c.Scale + 1), c.Base + c.Rows);
        }
    }
    EXPECT_EQ(RowSlot(XRows, 0, 17), 17);
    EXPECT_EQ(RowSlot(YRows, 0, 17), 4096 + 17);
    EXPECT_EQ(RowSlot(XRows, 1, 0), 2048);
    EXPECT_EQ(RowSlot(YRows, 1, 0), 6144);
    // Halving a scale 0 row number gives the row that covers it one scale coarser: 999 falls in
    // row 499.
    EXPECT_EQ(RowSlot(YRows, 1, 999 >> 1), 6144 + 499);
    // A position along a row is stored as the slot of the crossing row, so x-rows yield values in
    // the y half (4096 + 9) and y-rows yield values in the x half.
    EXPECT_EQ(PositionValue(XRows, 0, 9), 4096u + 9u);
    EXPECT_EQ(PositionValue(YRows, 0, 9), 9u);
    EXPECT_EQ(PositionValue(YRows, 3, 9), 3584u + 9u);
    // These slots are the first and last of a scale or of an orientation, where an off-by-one in
    // the decoding would pick the wrong scale.
    for (int32_t s : {0, 2047, 2048, 4093, 4096, 6143, 6144, 8189}) {
        const SlotRow r = RowOfSlot(s);
        EXPECT_EQ(RowSlot(r.Orientation, r.Scale, r.Row), s);
        // The round trip alone would accept slot 2048 as row 2048 of scale 0; the bound forces row
        // 0 of scale 1.
        EXPECT_LT(r.Row, ScaleRowsOf(r.Scale));
    }
}

TEST(WorldErrors, Texts) {
    const char* texts[] = {"No Error",
                           "Z Range Exceeded",
                           "Pattern Len 0 not allowed in this version",
                           "Pattern Len GT 256 not allowed in this version",
                           "Pattern Len must be power of 2 in this version",
                           "Base Array Size Does Not Match",
                           "Not Enough RAM",
                           "Line Outside Boundaries",
                           "Depth Outside Boundaries",
                           "Cannot Create File",
                           "Cannot Open File",
                           "Cannot Read from File - File Corrupted",
                           "Cannot Write File - Of Of Disk Space?",
                           "File Corrupted or Wrong Type"};
    // The code is the index into the table, so the order of the texts matters as much as their
    // wording.
    for (uint32_t code = 0; code < 14; ++code) EXPECT_STREQ(WorldErrorName(code), texts[code]) << code;
    EXPECT_STREQ(WorldErrorName(14), "Unknown Error");
    EXPECT_STREQ(WorldErrorName(0xFFFFFFFF), "Unknown Error");
    EXPECT_STREQ(WorldError(13).what(), "File Corrupted or Wrong Type");
}

// One x-row at scale 0 and one at scale 5, patterns converted for drawing.
class ViewsTest : public ::testing::Test {
  protected:
    // Builds slot 1 (scale 0) and slot 3969 (scale 5), each with clusters starting at 0, 33 and
    // the row's last position, 2047 or 63. Within a cluster the wall runs come first, then the
    // flats, and the start is given only when the cluster ends.
    ViewsTest() {
        SetWorldFrame(World);
        for (int32_t d : {0, 5}) {
            World.BeginScale(0, d);
            World.BeginRow(1);
            World.BeginCluster();
            World.AddWallRun(0, kWall1, 4);
            World.AddWallRun(3, kWall2, 4);  // a run starting at 3 still shows texel 1 at 5, 9, ...
            // A null pattern of length 0 makes the run open from height 12 up; it is stored as
            // reference 0.
            World.AddWallRun(12, nullptr, 0);
            World.EndHeights();
            World.BeginFlats();
            World.AddFlatSurface(0, kFloor, 4);
            World.AddFlatSurface(50, Long.data(), 256);
            World.EndHeights();
            World.EndCluster(0);
            World.BeginCluster();
            World.AddWallRun(0, kWall1, 1);
            World.EndHeights();
            World.BeginFlats();
            World.AddFlatSurface(0, kFloor, 4);
            World.EndHeights();
            World.EndCluster(33);
            World.BeginCluster();
            World.AddWallRun(0, kWall1, 1);
            World.EndHeights();
            World.BeginFlats();
            // The closing cluster has a wall but no flats, since no positions follow it in the
            // row.
            World.EndCluster((2048 >> d) - 1);
            World.EndRow();
            World.CheckScaleDone();
        }
        testing::internal::CaptureStdout();
        // The tests read texels through the pattern's mask, so conversion has to come after the
        // last row is built and before any view is used.
        r3D::ConvertPatterns(World.Patterns);
        testing::internal::GetCapturedStdout();
    }

    // Each pattern has its own range of values, so a texel read back names both its pattern and
    // its index: 21 can only be kWall2[1].
    static constexpr uint8_t kWall1[4] = {10, 11, 12, 13};
    static constexpr uint8_t kWall2[4] = {20, 21, 22, 23};
    static constexpr uint8_t kFloor[4] = {30, 31, 32, 33};
    // Every texel equals its own index. Members are initialised before the constructor body runs,
    // so the data is ready when the rows are built.
    std::vector<uint8_t> Long = [] {
        std::vector<uint8_t> v(256);
        for (int i = 0; i < 256; ++i) v[i] = static_cast<uint8_t>(i);
        return v;
    }();
    r3D World;
};

TEST_F(ViewsTest, TextureCoordinatesAreAbsolute) {
    const int32_t s = 1;
    const Heights z = WallZs(s, 0);
    const uint32_t* p = WallPatterns(s, 0);
    EXPECT_EQ(FindRun(z, 1), 0);
    for (int32_t h : {5, 9}) {
        ASSERT_EQ(FindRun(z, h), 1);
        // Height 5 gives 5 & 3 = 1, hence 21; counting from the run's start at 3 would give index
        // 2 and 22.
        EXPECT_EQ(WallTexel(PatternTexels(p[FindRun(z, h)]), h), 21) << h;
    }
    // A run's start height belongs to that run, and the last run has no upper neighbour to end it.
    EXPECT_EQ(FindRun(z, 12), 2);
    EXPECT_EQ(FindRun(z, 32766), 2);
    EXPECT_EQ(p[2], 0u);  // open at every height of the run
    // A 4-texel flat pattern shows texel 2 at positions 2, 6, 10, ... whatever the cluster's start.
    for (int32_t c : {2, 6, 34, 38}) {
        const uint32_t v = PositionValue(XRows, 0, c);
        const int32_t k = FindCluster(s, v);
        EXPECT_EQ(k, c < 33 ? 0 : 1);
        // Position 34 lies in the cluster starting at 33, yet shows index 34 & 3 = 2, not 34 - 33
        // = 1. The 4096 in the position value is a multiple of 4 and does not shift the pattern.
        EXPECT_EQ(FlatTexel(PatternTexels(FlatSurfacePatterns(s, k)[0]), v), 32) << c;
    }
    // A one-texel pattern (mask 0) is one colour.
    const uint8_t* solid = PatternTexels(WallPatterns(s, 1)[0]);
    EXPECT_EQ(PatternMask(solid), 0);
    EXPECT_EQ(WallTexel(solid, 777), 10);
}

TEST_F(ViewsTest, ClusterStartsBelongToTheirCluster) {
    const int32_t s = 1;
    EXPECT_EQ(FindCluster(s, PositionValue(XRows, 0, 32)), 0);
    EXPECT_EQ(FindCluster(s, PositionValue(XRows, 0, 33)), 1);
    // The last argument is the cluster at which the downward search begins, here the last one
    // before the closing cluster.
    EXPECT_EQ(FindClusterBackward(s, PositionValue(XRows, 0, 32), 1), 0);
    EXPECT_EQ(FindClusterBackward(s, PositionValue(XRows, 0, 33), 1), 1);
    EXPECT_EQ(FindCluster(s, PositionValue(XRows, 0, 2046)), 1);
    World.BeginScale(0, 0);
    World.BeginRow(1);  // the accessors read the row in CurRow
    EXPECT_EQ(World.ClusterStart(1), 33);
    // The raw start keeps the 4096 of the position value, while ClusterStart returns the bare
    // position.
    EXPECT_EQ(World.RawClusterStart(2), 4096u + 2047u);
    EXPECT_EQ(World.WallRunCount(0), 3);
    EXPECT_EQ(World.FlatSurfaceCount(0), 2);
    EXPECT_EQ(World.RowClusterCount(1), 3);
    // RowClusterCount takes a slot, not a cluster: slot 1 counts its closing cluster too, and slot
    // 2 was never built.
    EXPECT_EQ(World.RowClusterCount(2), 0);
}

TEST_F(ViewsTest, LongFlatPatternsAtCoarseScalesCountInSlotForm) {
    // At scale 5 the x-row bases add 4096 + 3968 = 8064, 128 modulo 256: a 256-texel pattern is
    // shifted by 128 against the bare position, a pattern of at most 2^(12-5) = 128 texels is not.
    const int32_t s = RowSlot(XRows, 5, 1);
    const uint8_t* longFlat = PatternTexels(FlatSurfacePatterns(s, 0)[1]);
    const uint8_t* shortFlat = PatternTexels(FlatSurfacePatterns(s, 0)[0]);
    for (int32_t c : {0, 5, 31}) {
        const uint32_t v = PositionValue(XRows, 5, c);
        // For c = 5 the value is 8064 + 5 = 8069, and 8069 & 255 = 133 = 5 + 128.
        EXPECT_EQ(FlatTexel(longFlat, v), (c + 128) % 256);
        EXPECT_EQ(FlatTexel(shortFlat, v), kFloor[c % 4]);
    }
}

// The top arrays are shared by successive worlds, so each pass checks that the previous world left
// no entry behind before filling them again with a different grid size.
TEST(WorldLifetime, WorldsOneAfterAnotherStartEmpty) {
    for (int i = 0; i < 3; ++i) {
        r3D world;
        for (int32_t s = 0; s < kRowSlots; ++s) {
            ASSERT_EQ(VerPatterns[s] | FlatPatterns[s] | VerZStarts[s] | FlatZStarts[s] | HStarts[s] |
                          HRefsUp[s] | HRefsDown[s],
                      0u);
        }
        BuildGrid(world, 8 << i);
        // Shows that the build really filled the arrays; otherwise the zero check of the next pass
        // would prove nothing.
        EXPECT_NE(HStarts[0], 0u);
    }
}

TEST(WorldLifetimeDeathTest, OnlyOneWorldAtATime) {
#if !defined(ORB_ASSERTIONS)
    // The skip returns from the test, so the death check below is not reached without assertions.
    GTEST_SKIP() << "assertions are compiled out in this build";
#endif
    r3D world;
    // The statement runs in a child process, so its abort leaves this test running; the outer
    // world must still be alive at this point for the assertion to fire.
    EXPECT_DEATH({ r3D second; }, "Assertion failed: !WorldExists");
}

}  // namespace

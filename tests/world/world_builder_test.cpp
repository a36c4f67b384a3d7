// SPDX-License-Identifier: MIT
// The builder: merging of wall runs, absorption of open-edged clusters, copying and placing rows,
// pattern reduction, the test grid, HRefs, and the checks that stop a wrong calling order.
#include <gtest/gtest.h>

#include <vector>

#include "world/r3d.h"
#include "world_test_util.h"

using world_test::SetWorldFrame;

namespace {

const uint8_t kSolidA[] = {50, 51, 52, 53};
const uint8_t kSolidB[] = {60};
const uint8_t kFloor1[] = {70, 71};
const uint8_t kFloor2[] = {80, 81};

class BuilderTest : public ::testing::Test {
  protected:
    BuilderTest() { SetWorldFrame(World); }

    // A cluster with one solid run from 0 and the given floor (or no flats, for a last cluster).
    void SolidCluster(int32_t start, const uint8_t* floor, int32_t floorLen) {
        World.BeginCluster();
        World.AddWallRun(0, kSolidB, 1);
        World.EndHeights();
        World.BeginFlats();
        if (floor != nullptr) {
            World.AddFlatSurface(0, floor, floorLen);
            World.EndHeights();
        }
        World.EndCluster(start);
    }

    std::vector<uint16_t> Zs(Heights z) { return world_test::ZBytes(z); }

    r3D World;
};

TEST_F(BuilderTest, EqualWallRunsMergeAndOpenRunsMerge) {
    const uint8_t same[] = {50, 51, 52, 53, 50, 51, 52, 53};  // reduces to kSolidA
    World.BeginScale(0, 0);
    World.BeginRow(5);
    World.BeginCluster();
    World.AddWallRun(0, kSolidA, 4);
    World.AddWallRun(40, same, 8);  // the same pattern after reduction: continues the run from 0
    World.AddWallRun(60, nullptr, 0);
    World.AddWallRun(80, nullptr, 7);  // open again: merges with the open run from 60
    World.AddWallRun(90, kSolidB, 1);
    World.EndHeights();
    World.BeginFlats();
    World.AddFlatSurface(0, kFloor1, 2);
    World.AddFlatSurface(30, kFloor1, 2);  // flats never merge
    World.EndHeights();
    World.EndCluster(0);
    SolidCluster(2047, nullptr, 0);
    World.EndRow();
    World.CheckScaleDone();

    EXPECT_EQ(World.CurRow, 5);
    EXPECT_EQ(World.WallRunCount(0), 3);
    EXPECT_EQ(Zs(World.WallZList(0)), (std::vector<uint16_t>{0, 60, 90, kHeightEnd}));
    const uint32_t* p = World.WallPatternList(0);
    EXPECT_EQ(world_test::PatternBytes(World, p[0]), std::vector<uint8_t>(kSolidA, kSolidA + 4));
    EXPECT_EQ(p[1], 0u);
    EXPECT_EQ(World.FlatSurfaceCount(0), 2);
    EXPECT_EQ(Zs(World.FlatZList(0)), (std::vector<uint16_t>{0, 30, kHeightEnd}));
    EXPECT_EQ(World.FlatPatternList(0)[0], World.FlatPatternList(0)[1]);  // one shared pattern
    EXPECT_EQ(World.ClusterStart(1), 2047);
    EXPECT_EQ(World.RawClusterStart(1), 4096u + 2047u);
}

TEST_F(BuilderTest, OpenEdgedClustersAreAbsorbedOrGetOneOpenRun) {
    World.BeginScale(1, 0);  // y-rows: starts in the form x + 0
    World.BeginRow(3);
    SolidCluster(0, kFloor1, 2);
    // Open edge, same flats: absorbed, no start value.
    World.BeginCluster();
    World.AddWallRun(0, nullptr, 0);
    World.EndHeights();
    World.BeginFlats();
    World.AddFlatSurface(0, kFloor1, 2);
    World.EndHeights();
    World.EndCluster(10);
    // Open edge, different flats: a cluster of its own with the standard open wall.
    World.BeginCluster();
    World.AddWallRun(0, nullptr, 0);
    World.AddWallRun(50, nullptr, 0);
    World.EndHeights();
    World.BeginFlats();
    World.AddFlatSurface(0, kFloor2, 2);
    World.AddFlatSurface(100, kFloor1, 2);
    World.EndHeights();
    World.EndCluster(20);
    // Open edge, same flats as that one: absorbed again.
    World.BeginCluster();
    World.AddWallRun(0, nullptr, 0);
    World.EndHeights();
    World.BeginFlats();
    World.AddFlatSurface(0, kFloor2, 2);
    World.AddFlatSurface(100, kFloor1, 2);
    World.EndHeights();
    World.EndCluster(30);
    SolidCluster(2047, nullptr, 0);
    World.EndRow();
    World.CheckScaleDone();

    const int32_t s = RowSlot(YRows, 0, 3);
    ASSERT_EQ(World.RowClusterCount(s), 3);
    EXPECT_EQ(ClusterStartValue(s, 0), 0u);
    EXPECT_EQ(ClusterStartValue(s, 1), 20u);
    EXPECT_EQ(ClusterStartValue(s, 2), 2047u);
    EXPECT_EQ(Zs(WallZs(s, 1)), (std::vector<uint16_t>{0, kHeightEnd}));
    EXPECT_EQ(WallPatterns(s, 1)[0], 0u);
    EXPECT_EQ(Zs(FlatZs(s, 1)), (std::vector<uint16_t>{0, 100, kHeightEnd}));
    // The Flat row holds one entry per cluster but the last; the last cluster's empty list adds none.
    EXPECT_EQ(World.Patterns.First->Next->DataLen(FlatPatterns[s]), 2 * 4);
    EXPECT_EQ(World.ZStarts.First->Next->DataLen(FlatZStarts[s]), 2 * 4);
    EXPECT_EQ(World.Patterns.First->Next->DataLen(VerPatterns[s]), 3 * 4);
}

// Wall texels that are not null but have length 0 add an open run, yet they count as a wall given:
// the cluster keeps its own start and its wall lists even when its flats equal its predecessor's.
TEST_F(BuilderTest, EmptyWallTexelsKeepTheClusterWhereNullTexelsLetItBeAbsorbed) {
    World.BeginScale(0, 0);
    World.BeginRow(4);
    SolidCluster(0, kFloor1, 2);
    for (const int32_t start : {10, 20}) {
        World.BeginCluster();
        World.AddWallRun(0, start == 10 ? kSolidA : nullptr, 0);
        EXPECT_EQ(World.WallOpen, start == 10 ? 0 : 1) << start;
        World.EndHeights();
        World.BeginFlats();
        World.AddFlatSurface(0, kFloor1, 2);
        World.EndHeights();
        World.EndCluster(start);
    }
    SolidCluster(2047, nullptr, 0);
    World.EndRow();
    World.CheckScaleDone();

    const int32_t s = RowSlot(XRows, 0, 4);
    ASSERT_EQ(World.RowClusterCount(s), 3);  // the cluster at 20 is absorbed into the one at 10
    EXPECT_EQ(ClusterStartValue(s, 1), 4096u + 10u);
    EXPECT_EQ(Zs(WallZs(s, 1)), (std::vector<uint16_t>{0, kHeightEnd}));
    EXPECT_EQ(WallPatterns(s, 1)[0], 0u);
    EXPECT_EQ(ClusterStartValue(s, 2), 4096u + 2047u);
}

TEST_F(BuilderTest, CopyClusterTakesProfilesAndStartsOfTheOldRow) {
    World.BeginScale(0, 0);
    World.BeginRow(3);
    SolidCluster(0, kFloor1, 2);
    World.BeginCluster();
    World.AddWallRun(0, kSolidA, 4);
    World.EndHeights();
    World.BeginFlats();
    World.AddFlatSurface(0, kFloor2, 2);
    World.EndHeights();
    World.EndCluster(100);
    SolidCluster(2047, nullptr, 0);
    World.EndRow();
    const int32_t s = RowSlot(XRows, 0, 3);
    const uint32_t oldFlat0 = FlatSurfacePatterns(s, 0)[0];
    const uint32_t oldWall2 = RowRefs(VerPatterns[s])[2];

    // Rebuild: cluster 0 copied, a new cluster at 500, then the old last cluster copied.
    World.BeginRow(3);
    EXPECT_EQ(World.CurRowClusters, 3);
    World.CopyCluster(0);
    World.BeginCluster();
    World.AddWallRunRef(0, oldFlat0);  // an existing pattern used for a wall
    World.EndHeights();
    World.BeginFlats();
    World.AddFlatSurfaceRef(0, oldFlat0);
    World.EndHeights();
    World.EndCluster(500);
    World.CopyCluster(2);  // the last: wall lists and start, no flats
    World.EndRow();
    World.CheckScaleDone();

    ASSERT_EQ(World.RowClusterCount(s), 3);
    EXPECT_EQ(ClusterStartValue(s, 0), 4096u);
    EXPECT_EQ(ClusterStartValue(s, 1), 4096u + 500u);
    EXPECT_EQ(ClusterStartValue(s, 2), 4096u + 2047u);
    EXPECT_EQ(FlatSurfacePatterns(s, 0)[0], oldFlat0);
    EXPECT_EQ(WallPatterns(s, 1)[0], oldFlat0);
    EXPECT_EQ(RowRefs(VerPatterns[s])[2], oldWall2);
    EXPECT_EQ(World.Patterns.First->Next->DataLen(FlatPatterns[s]), 2 * 4);
    // The old row was released: the store's reference counts still add up.
    std::ostringstream refs;
    World.Patterns.CheckRefs(refs);
    World.ZStarts.CheckRefs(refs);
    EXPECT_EQ(refs.str().find("\tElement "), std::string::npos) << refs.str();
}

TEST_F(BuilderTest, UnstoredRowIsPlacedInAnyNumberOfSlots) {
    World.BeginScale(1, 2);
    World.BeginRow(-1);
    SolidCluster(0, kFloor1, 2);
    SolidCluster(511, nullptr, 0);
    World.EndRow();
    EXPECT_EQ(World.CurRow, -1);
    for (int32_t s = 0; s < kRowSlots; ++s) ASSERT_EQ(HStarts[s], 0u) << s;
    World.PlaceRow(7);
    World.PlaceRow(9);
    World.CheckScaleDone();
    const int32_t s7 = RowSlot(YRows, 2, 7);
    const int32_t s9 = RowSlot(YRows, 2, 9);
    EXPECT_EQ(s7, 4096 + 3072 + 7);
    EXPECT_NE(VerPatterns[s7], 0u);
    EXPECT_EQ(VerPatterns[s7], VerPatterns[s9]);
    EXPECT_EQ(FlatZStarts[s7], FlatZStarts[s9]);
    EXPECT_EQ(HStarts[s7], HStarts[s9]);
    EXPECT_EQ(HStarts[s7 + 1], 0u);
    EXPECT_EQ(ClusterStartValue(s9, 1), 3072u + 511u);
}

TEST(ReducePattern, HalvesWhileTheHalvesAreEqual) {
    struct Case {
        std::vector<uint8_t> Bytes;
        int32_t Reduced;  // -1: WorldError 4
    };
    const Case cases[] = {
        {{1, 2, 1, 2}, 2},        {{1, 1, 1, 2}, 4}, {{7, 7, 7, 7, 7, 7, 7, 7}, 1},
        {{1, 2, 3, 4, 5, 6}, 6},   // halves differ: left for the conversion to refuse
        {{1, 2, 3, 1, 2, 3}, -1},  // halves equal, then an odd length 3
        {{1, 1, 1}, -1},          {{9}, 1},
    };
    for (const Case& c : cases) {
        int32_t length = static_cast<int32_t>(c.Bytes.size());
        if (c.Reduced < 0) {
            try {
                r3D::ReducePattern(c.Bytes.data(), length);
                ADD_FAILURE() << "no error for length " << c.Bytes.size();
            } catch (const WorldError& e) {
                EXPECT_EQ(e.Code, 4u);
            }
        } else {
            r3D::ReducePattern(c.Bytes.data(), length);
            EXPECT_EQ(length, c.Reduced);
        }
    }
    int32_t length = 8;
    r3D::ReducePattern(nullptr, length);
    EXPECT_EQ(length, 8);
}

TEST_F(BuilderTest, ExistingPatternsOnlyByReference) {
    World.BeginScale(0, 0);
    World.BeginRow(0);
    SolidCluster(0, kFloor1, 2);
    SolidCluster(2047, nullptr, 0);
    World.EndRow();
    // A z list of the row is an element of the store's arena but not a pattern of Patterns.
    const uint32_t notAPattern = RowRefs(FlatZStarts[0])[0];
    World.BeginRow(1);
    World.BeginCluster();
    try {
        World.AddWallRunRef(0, notAPattern);
        FAIL() << "no error";
    } catch (const orb::DVectError& e) {
        EXPECT_EQ(e.Code, 2u);
    }
}

TEST_F(BuilderTest, CursorsOutOfOrderAreDVectErrors) {
    World.BeginScale(0, 0);
    World.BeginRow(0);
    try {
        World.CheckScaleDone();
        FAIL() << "no error";
    } catch (const orb::DVectError& e) {
        EXPECT_EQ(e.Code, 7u);
    }
    try {
        World.BeginRefScale(0, 0);
        World.BeginRefRow();
        World.CheckRefScaleDone();
        FAIL() << "no error";
    } catch (const orb::DVectError& e) {
        EXPECT_EQ(e.Code, 7u);
    }
}

TEST_F(BuilderTest, BeginRowBelowTheRowsIsDVectError8) {
    World.BeginScale(0, 0);
    World.BeginRow(0);
    World.BeginCluster();
    try {
        World.BeginRow(1);  // HStarts has no level below its rows
        FAIL() << "no error";
    } catch (const orb::DVectError& e) {
        EXPECT_EQ(e.Code, 8u);
    }
}

using BuilderDeathTest = BuilderTest;

TEST_F(BuilderDeathTest, HeightsMustStartAtZeroAndRise) {
#if !defined(ORB_ASSERTIONS)
    GTEST_SKIP() << "assertions are compiled out in this build";
#endif
    World.BeginScale(0, 0);
    World.BeginRow(0);
    World.BeginCluster();
    EXPECT_DEATH(World.AddWallRun(5, kSolidB, 1), "Assertion failed: Z_Coordinate == 0, file 3d_coord, line");
    World.AddWallRun(0, kSolidB, 1);
    World.AddWallRun(10, nullptr, 0);
    EXPECT_DEATH(World.AddWallRun(10, kSolidA, 4),
                 "Assertion failed: Z_Coordinate > "
                 "ZStarts.Current->NGetWord\\(ZStarts.Current->New_Len/2-1\\), file 3d_coord");
    EXPECT_DEATH(World.AddWallRun(40000, kSolidA, 4), "Z_Coordinate <= 32766");
}

TEST_F(BuilderDeathTest, GridSizeAbove128Stops) {
#if !defined(ORB_ASSERTIONS)
    GTEST_SKIP() << "assertions are compiled out in this build";
#endif
    EXPECT_DEATH(World.BuildGridWorld(0, 129, 40, 41, 42, 43),
                 "Assertion failed: Grid_Size <= 128, file 3d_coord");
}

// ---------------------------------------------------------------- the test grid

// The wall and floor patterns of x-row r at scale d of the grid world.
struct GridRow {
    std::vector<uint8_t> Wall;
    std::vector<uint8_t> Floor;
};

GridRow GridRowAt(const r3D& world, int32_t orientation, int32_t d, int32_t r) {
    const int32_t s = RowSlot(orientation, d, r);
    return {world_test::PatternBytes(world, WallPatterns(s, 0)[0]),
            world_test::PatternBytes(world, FlatSurfacePatterns(s, 0)[0])};
}

TEST_F(BuilderTest, GridWorldRowsAtSeveralScales) {
    World.BuildGridWorld(0, 16, 40, 41, 42, 43);
    World.BuildGridWorld(1, 16, 40, 41, 42, 43);
    for (int32_t o = XRows; o <= YRows; ++o) {
        for (int32_t d = 0; d <= kWorldMaxScale; ++d) {
            const int32_t rows = 2048 >> d;
            const int32_t period = (16 >> d) > 0 ? 16 >> d : 1;
            for (int32_t r = 0; r < rows; ++r) {
                const int32_t s = RowSlot(o, d, r);
                ASSERT_EQ(World.RowClusterCount(s), 2) << s;
                ASSERT_EQ(ClusterStartValue(s, 0), PositionValue(o, d, 0));
                ASSERT_EQ(ClusterStartValue(s, 1), PositionValue(o, d, rows - 1));
                ASSERT_EQ(world_test::ZBytes(WallZs(s, 1)), (std::vector<uint16_t>{0, kHeightEnd}));
                const GridRow row = GridRowAt(World, o, d, r);
                if (r % period < period / 2) {
                    ASSERT_EQ(row.Wall, std::vector<uint8_t>{42}) << "type A, slot " << s;
                    ASSERT_EQ(row.Floor, std::vector<uint8_t>{40});
                } else if (period == 1) {
                    ASSERT_EQ(row.Wall, std::vector<uint8_t>{43}) << "type B of one texel, slot " << s;
                    ASSERT_EQ(row.Floor, std::vector<uint8_t>{41});
                } else {
                    std::vector<uint8_t> wall(period, 43), floor(period, 41);
                    for (int32_t j = 0; j < period / 2; ++j) wall[j] = 42, floor[j] = 40;
                    ASSERT_EQ(row.Wall, wall) << "type B, slot " << s;
                    ASSERT_EQ(row.Floor, floor);
                }
            }
        }
    }
    // Scale 2 of a 16-grid: period 4, rows 0 and 1 of every 4 type A, rows 2 and 3 type B.
    EXPECT_EQ(GridRowAt(World, XRows, 2, 5).Wall, std::vector<uint8_t>{42});
    EXPECT_EQ(GridRowAt(World, XRows, 2, 6).Wall, (std::vector<uint8_t>{42, 42, 43, 43}));
    // Only the slots of scales 0..10 are filled.
    for (int32_t s : {8190, 8191, 4094, 4095}) EXPECT_EQ(HStarts[s], 0u) << s;
    // Every type-A row of one orientation and scale is one shared element.
    EXPECT_EQ(VerPatterns[RowSlot(XRows, 0, 0)], VerPatterns[RowSlot(XRows, 0, 7)]);
}

TEST_F(BuilderTest, GridOfOneHasOnlyTypeBRows) {
    World.MaxScale = 3;
    World.BuildGridWorld(1, 1, 40, 41, 42, 43);
    for (int32_t d = 0; d <= 3; ++d) {
        for (int32_t r : {0, 1, 2, (2048 >> d) - 1}) {
            const GridRow row = GridRowAt(World, YRows, d, r);
            EXPECT_EQ(row.Wall, std::vector<uint8_t>{43});
            EXPECT_EQ(row.Floor, std::vector<uint8_t>{41});
        }
    }
}

TEST_F(BuilderTest, GridNotAPowerOfTwoIsRefused) {
    // Period 12 at scale 0 and 6 at scale 1 survive the reduction; the conversion refuses them.
    World.MaxScale = 1;
    World.BuildGridWorld(0, 12, 40, 41, 42, 43);
    EXPECT_EQ(GridRowAt(World, XRows, 0, 6).Wall.size(), 12u);
    try {
        testing::internal::CaptureStdout();
        r3D::ConvertPatterns(World.Patterns);
        testing::internal::GetCapturedStdout();
        FAIL() << "no error";
    } catch (const WorldError& e) {
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(e.Code, 4u);
    }
}

TEST_F(BuilderTest, GridNotAPowerOfTwoFailsAtTheFirstOddPeriod) {
    // At scale 2 the period is 3: the reduction meets an odd length.
    try {
        World.BuildGridWorld(0, 12, 40, 41, 42, 43);
        FAIL() << "no error";
    } catch (const WorldError& e) {
        EXPECT_EQ(e.Code, 4u);
    }
}

// ---------------------------------------------------------------- HRefs

TEST_F(BuilderTest, HRefsNameTheNeighbourClusterHoldingEachStart) {
    World.MaxScale = 0;
    World.BeginScale(0, 0);
    const std::vector<std::vector<int32_t>> rows = {{0, 10, 20, 2047}, {0, 10, 15, 2047}, {0, 2047}};
    for (size_t r = 0; r < rows.size(); ++r) {
        World.BeginRow(static_cast<int32_t>(r));
        for (size_t k = 0; k < rows[r].size(); ++k) {
            const uint8_t floor[] = {static_cast<uint8_t>(100 + k)};
            SolidCluster(rows[r][k], k + 1 < rows[r].size() ? floor : nullptr, 1);
        }
        World.EndRow();
    }
    World.CheckScaleDone();
    World.ComputeHRefs();
    auto refs = [](uint32_t row, int32_t n) {
        std::vector<uint16_t> v;
        for (int32_t k = 0; k < n; ++k) v.push_back(HRefRow(row)[k]);
        return v;
    };
    EXPECT_EQ(refs(HRefsUp[0], 4), (std::vector<uint16_t>{0, 1, 2, 3}));
    EXPECT_EQ(refs(HRefsDown[1], 4), (std::vector<uint16_t>{0, 1, 1, 3}));
    EXPECT_EQ(refs(HRefsUp[1], 4), (std::vector<uint16_t>{0, 0, 0, 1}));
    EXPECT_EQ(refs(HRefsDown[2], 2), (std::vector<uint16_t>{0, 3}));
    // Row 2 has no row 3 (empty slot), row 0 no row -1: zeros.
    EXPECT_EQ(refs(HRefsUp[2], 2), (std::vector<uint16_t>{0, 0}));
    EXPECT_EQ(refs(HRefsDown[0], 4), (std::vector<uint16_t>{0, 0, 0, 0}));
}

}  // namespace

// SPDX-License-Identifier: MIT
// A world built in memory, written, loaded and walked through the views gives the same rows,
// clusters, runs and texels.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "world/r3d.h"
#include "world_test_util.h"

using namespace world_test;

namespace {

// Patterns of the test world: lengths 1..256, none reducible.
std::vector<uint8_t> Texels(int32_t length, uint8_t seed) {
    std::vector<uint8_t> v(length);
    for (int32_t i = 0; i < length; ++i) v[i] = static_cast<uint8_t>(40 + (seed * 31 + i * 13) % 216);
    if (length > 1) v[length - 1] = static_cast<uint8_t>(v[0] ^ 1);  // the halves differ
    return v;
}

// A varied world: every row of every scale has border walls, and rows of 64 positions or more get
// a building with windows (open runs between solid ones), an open-edged cluster with other flats and
// one that is absorbed. The layout depends on the row, so rows differ from their neighbours.
void BuildVariedWorld(r3D& world) {
    SetWorldFrame(world);
    const std::vector<uint8_t> border = Texels(4, 1);
    const std::vector<uint8_t> brick = Texels(16, 2);
    const std::vector<uint8_t> glass = Texels(256, 3);
    const std::vector<uint8_t> floorA = Texels(8, 4);
    const std::vector<uint8_t> floorB = Texels(2, 5);
    const std::vector<uint8_t> ceiling = Texels(128, 6);
    const uint8_t plain[] = {200};
    for (int32_t o = XRows; o <= YRows; ++o) {
        for (int32_t d = 0; d <= kWorldMaxScale; ++d) {
            const int32_t rows = 2048 >> d;
            const int32_t length = 2048 >> d;
            world.BeginScale(o, d);
            for (int32_t r = 0; r < rows; ++r) {
                world.BeginRow(r);
                world.BeginCluster();
                world.AddWallRun(0, border.data(), 4);
                world.EndHeights();
                world.BeginFlats();
                world.AddFlatSurface(0, (r % 3 == 0 ? floorA : floorB).data(), r % 3 == 0 ? 8 : 2);
                world.EndHeights();
                world.EndCluster(0);
                if (length >= 64) {
                    const int32_t at = length / 4 + r % 7;
                    world.BeginCluster();
                    world.AddWallRun(0, brick.data(), 16);
                    world.AddWallRun(10, nullptr, 0);  // a window
                    world.AddWallRun(20 + r % 4, glass.data(), 256);
                    world.AddWallRun(60, plain, 1);
                    world.EndHeights();
                    world.BeginFlats();
                    world.AddFlatSurface(0, floorB.data(), 2);
                    world.AddFlatSurface(30, ceiling.data(), 128);
                    world.AddFlatSurface(31 + r % 5, plain, 1);
                    world.EndHeights();
                    world.EndCluster(at);
                    // Open edge, other flats: its own cluster with one open run.
                    world.BeginCluster();
                    world.AddWallRun(0, nullptr, 0);
                    world.EndHeights();
                    world.BeginFlats();
                    world.AddFlatSurface(0, floorA.data(), 8);
                    world.EndHeights();
                    world.EndCluster(at + 5);
                    // Open edge, the same flats: absorbed.
                    world.BeginCluster();
                    world.AddWallRun(0, nullptr, 0);
                    world.EndHeights();
                    world.BeginFlats();
                    world.AddFlatSurface(0, floorA.data(), 8);
                    world.EndHeights();
                    world.EndCluster(at + 9);
                }
                world.BeginCluster();
                world.AddWallRun(0, border.data(), 4);
                world.EndHeights();
                world.BeginFlats();
                world.EndCluster(length - 1);
                world.EndRow();
            }
            world.CheckScaleDone();
        }
    }
    world.ComputeHRefs();
}

TEST(WorldRoundTrip, BuiltWrittenLoadedWorldIsTheSame) {
    const std::string path = TempPath("roundtrip.dat");
    WorldSnap built;
    {
        r3D world;
        BuildVariedWorld(world);
        built = Snapshot(world);
        world.Save(path.c_str());
    }
    ASSERT_EQ(built.size(), 2u * (4096 - 2));  // every slot of scales 0..10
    const RowSnap& wide = built.at(RowSlot(XRows, 0, 3));
    ASSERT_EQ(wide.size(), 4u);  // border, building, open-edged cluster, border (one absorbed)
    EXPECT_EQ(wide[1].WallZ, (std::vector<uint16_t>{0, 10, 23, 60, kHeightEnd}));
    EXPECT_TRUE(wide[1].WallP[1].empty());
    EXPECT_EQ(wide[2].WallZ, (std::vector<uint16_t>{0, kHeightEnd}));

    testing::internal::CaptureStdout();
    r3D world;
    world.Load(path.c_str());
    testing::internal::GetCapturedStdout();
    std::remove(path.c_str());
    ASSERT_EQ(world.CheckTables(), "");
    const WorldSnap loaded = Snapshot(world);
    ASSERT_EQ(loaded.size(), built.size());
    for (const auto& [slot, row] : built) {
        ASSERT_EQ(loaded.at(slot), row) << "slot " << slot;
    }

    // The loaded views give the texels by the texel rules, and the searches find the clusters.
    for (int32_t s :
         {RowSlot(XRows, 0, 3), RowSlot(YRows, 0, 1000), RowSlot(YRows, 4, 17), RowSlot(XRows, 10, 1)}) {
        const RowSnap& row = built.at(s);
        const int32_t n = static_cast<int32_t>(row.size());
        for (int32_t k = 0; k < n; ++k) {
            for (size_t i = 0; i < row[k].WallP.size(); ++i) {
                const uint8_t* p = PatternTexels(WallPatterns(s, k)[i]);
                if (row[k].WallP[i].empty()) {
                    ASSERT_EQ(p, nullptr);
                    continue;
                }
                for (int32_t z : {0, 1, 5, 17, 255, 256, 1000}) {
                    ASSERT_EQ(WallTexel(p, z), row[k].WallP[i][z % row[k].WallP[i].size()]);
                }
            }
            if (k + 1 == n) break;
            for (uint32_t v = row[k].Start; v < row[k + 1].Start; v += 3) {
                ASSERT_EQ(FindCluster(s, v), k);
                ASSERT_EQ(FindClusterForward(s, v, k > 0 ? k - 1 : 0), k);
                ASSERT_EQ(FindClusterBackward(s, v, n - 2), k);
                const uint8_t* f = PatternTexels(FlatSurfacePatterns(s, k)[0]);
                ASSERT_EQ(FlatTexel(f, v), row[k].FlatP[0][v % row[k].FlatP[0].size()]);
            }
            const std::vector<uint16_t>& z = row[k].WallZ;
            for (size_t i = 0; i + 1 < z.size(); ++i) {
                ASSERT_EQ(FindRun(WallZs(s, k), z[i]), static_cast<int32_t>(i));
                if (z[i + 1] != kHeightEnd) {
                    ASSERT_EQ(FindRun(WallZs(s, k), z[i + 1] - 1), static_cast<int32_t>(i));
                }
            }
        }
    }
}

TEST(WorldRoundTrip, GridWorldAgain) {
    WorldSnap built;
    std::string file;
    {
        r3D world;
        BuildGrid(world, 32);
        built = Snapshot(world);
        file = SaveToBytes(world);
    }
    const std::string path = TempPath("grid_roundtrip.dat");
    WriteFile(path, file);
    testing::internal::CaptureStdout();
    r3D world;
    world.Load(path.c_str());
    testing::internal::GetCapturedStdout();
    std::remove(path.c_str());
    EXPECT_EQ(Snapshot(world), built);
}

}  // namespace

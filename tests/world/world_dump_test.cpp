// SPDX-License-Identifier: MIT
// The world dumps: exact texts, the order of the position dump, and arguments outside the world.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "world/r3d.h"
#include "world_test_util.h"

using namespace world_test;

namespace {

// x-rows 0 and 1 of scale 0. Row 0: cluster 0 with the wall runs 0 and 100 and the surfaces 0 and 50,
// its border cluster at 2047. Row 1: one wall run 0 / 200, one more cluster at 600.
class DumpTest : public ::testing::Test {
  protected:
    DumpTest() {
        SetWorldFrame(World);
        World.MaxScale = 0;
        World.BeginScale(0, 0);
        for (int32_t r = 0; r < 2; ++r) {
            World.BeginRow(r);
            World.BeginCluster();
            World.AddWallRun(0, kA, 1);
            // The differing height, 100 against 200, is what makes the texts of cluster 0 in the
            // two rows unequal, which the position test relies on.
            World.AddWallRun(r == 0 ? 100 : 200, kB, 1);
            World.EndHeights();
            World.BeginFlats();
            World.AddFlatSurface(0, kA, 1);
            World.AddFlatSurface(50, kB, 1);
            World.EndHeights();
            World.EndCluster(0);
            // The extra cluster moves row 1's border to index 2, so a reference from row 0's
            // border (index 1) to it cannot be mistaken for a plain copy of the index.
            if (r == 1) {
                World.BeginCluster();
                World.AddWallRun(0, kB, 1);
                World.EndHeights();
                World.BeginFlats();
                World.AddFlatSurface(0, kB, 1);
                World.EndHeights();
                World.EndCluster(600);
            }
            World.BeginCluster();
            World.AddWallRun(0, kA, 1);
            World.EndHeights();
            // A border cluster carries a wall but no flat surfaces, so its flats section is opened
            // and left empty.
            World.BeginFlats();
            World.EndCluster(2047);
            World.EndRow();
        }
        World.CheckScaleDone();
        // References name clusters of the neighbouring row, so both rows must be finished first.
        World.ComputeHRefs();
    }

    static std::string Hex(uint32_t ref) {
        std::ostringstream os;
        os << "0x" << std::hex << ref;
        return os.str();
    }

    std::string Cluster(int32_t s, int32_t k) {
        std::ostringstream os;
        World.DumpCluster(s, k, os);
        return os.str();
    }

    static constexpr uint8_t kA[1] = {42};
    static constexpr uint8_t kB[1] = {43};
    r3D World;
};

TEST_F(DumpTest, ClusterText) {
    const uint32_t* wall = WallPatterns(0, 0);
    const uint32_t* flat = FlatSurfacePatterns(0, 0);
    // Start values carry an offset of 4096: position 0 prints as 4096 and the border at 2047 as
    // 6143. Both height lists end with the terminator 32767, which has no pattern beside it.
    EXPECT_EQ(Cluster(0, 0),
              "HStarts leading to Cluster:\n0:4096 1:6143 \n"
              "HRefsUp leading to Cluster:\n0:0 1:2 \n"
              "VerZStarts at CLuster:\n0:0 1:100 2:32767 \n"
              "VerPatterns at CLuster:\n0:" +
                  Hex(wall[0]) + " 1:" + Hex(wall[1]) +
                  " \n"
                  "FlatZStarts at CLuster:\n0:0 1:50 2:32767 \n"
                  "FlatPatterns at CLuster:\n0:" +
                  Hex(flat[0]) + " 1:" + Hex(flat[1]) + " \n");
    // With equal references, the text above would also match a dump that swapped the two patterns.
    EXPECT_NE(wall[0], wall[1]);
}

TEST_F(DumpTest, OpenRunPrintsAZeroAddress) {
    World.BeginScale(0, 0);
    World.BeginRow(0);
    World.BeginCluster();
    World.AddWallRun(0, kA, 1);
    // A null pattern of length 0 makes an open run, which keeps its height but stores the
    // reference 0.
    World.AddWallRun(10, nullptr, 0);
    World.EndHeights();
    World.BeginFlats();
    World.AddFlatSurface(0, kA, 1);
    World.EndHeights();
    World.EndCluster(0);
    // Takes over the border cluster from the row's previous content, so the rebuilt row still ends
    // at 2047.
    World.CopyCluster(1);
    World.EndRow();
    World.CheckScaleDone();
    EXPECT_NE(Cluster(0, 0).find("VerPatterns at CLuster:\n0:" + Hex(WallPatterns(0, 0)[0]) + " 1:0x0 \n"),
              std::string::npos);
}

TEST_F(DumpTest, SingleEntries) {
    std::ostringstream os;
    World.DumpZStart(0, 0, 1, os);
    // Index 2 is the terminator after the heights 0 and 100, and it may still be dumped.
    World.DumpZStart(0, 0, 2, os);
    // Cluster 1 of row 1 starts at 600, hence 4096 + 600 = 4696.
    World.DumpHStart(1, 1, os);
    World.DumpHRef(0, 1, os);
    // Row 1 is the last row built, so its border has no following row to refer to and holds 0.
    World.DumpHRef(1, 2, os);
    EXPECT_EQ(
        os.str(),
        "ZStarts[0,0,1]= 100\nZStarts[0,0,2]= 32767\nHStarts[1,1]= 4696\nHRefs[0,1]= 2\nHRefs[1,2]= 0\n");
    // Without a stream the dumps print to standard output.
    testing::internal::CaptureStdout();
    World.DumpHStart(0, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "HStarts[0,1]= 6143\n");
}

TEST_F(DumpTest, PositionDumpsTheNonDominantRowFirst) {
    std::ostringstream os;
    // The indices are crossed: row 0 is dumped with cluster 0, then row 1 with cluster 1.
    World.DumpPosition(1, 0, 0, 1, os);
    EXPECT_EQ(os.str(),
              "**** Position Dump **********************************\n"
              "DOM_Coord=1   DOM_Cluster=0   NDO_Coord=0   NDO_Cluster=1   \n"
              "TABLES[iNDO_Coord][iDOM_CLuster]\n" +
                  Cluster(0, 0) + "TABLES[iDOM_Coord][iNDO_CLuster]\n" + Cluster(1, 1));
    // Guards the check above: if these were equal, taking the first cluster from the wrong row
    // would go unnoticed.
    EXPECT_NE(Cluster(0, 0), Cluster(1, 0));
}

TEST_F(DumpTest, ArgumentsOutsideTheWorldAreRefusedBeforePrinting) {
    struct Case {
        int32_t S, K;
        uint32_t Code;
    };
    // Code 7 refuses the row: negative, past the last slot 8191, or never built, like 5. Code 8
    // refuses the cluster; 0,1 and 1,2 are existing borders, refused because they have no flats.
    for (const Case c : {Case{-1, 0, 7}, Case{8192, 0, 7}, Case{5, 0, 7}, Case{0, -1, 8}, Case{0, 1, 8},
                         Case{1, 2, 8}, Case{0, 70000, 8}}) {
        std::ostringstream os;
        try {
            World.DumpCluster(c.S, c.K, os);
            ADD_FAILURE() << c.S << "," << c.K;
        } catch (const WorldError& e) {
            EXPECT_EQ(e.Code, c.Code) << c.S << "," << c.K;
        }
        EXPECT_EQ(os.str(), "");
    }
    std::ostringstream os;
    // The list holds indices 0 to 2 including its terminator, so 3 is the first one outside.
    EXPECT_THROW(World.DumpZStart(0, 0, 3, os), WorldError);
    EXPECT_THROW(World.DumpZStart(0, 2, 0, os), WorldError);
    EXPECT_THROW(World.DumpHStart(4096, 0, os), WorldError);
    EXPECT_THROW(World.DumpPosition(1, 0, 0, 2, os), WorldError);  // row 1 has no cluster 2 with flats
    // The last call's first half, row 0 with cluster 0, is valid by itself, so an empty stream
    // shows that both halves are checked before either is printed.
    EXPECT_EQ(os.str(), "");
}

}  // namespace

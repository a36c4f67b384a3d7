// SPDX-License-Identifier: MIT
// The world check on lists that are long or shared: a cluster of 60 wall runs and 60 surfaces (longer
// than a 64-bit word of per-entry flags reaches) loads, and a defect deep inside such a list is found
// and named; in a row of short lists, a pattern list that is sound for a wall (it has an open run) is
// still refused where a surface uses it, and a list that ends with its block where it is too short.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "world/r3d.h"
#include "world_test_util.h"

using namespace world_test;

namespace {

constexpr uint32_t kNull = 0xFFFFFFFF;  // a null reference in the file
constexpr int32_t kLongSlot = 5;        // x-row 5 of scale 0: the row with the long lists
constexpr int32_t kShortSlot = 7;       // x-row 7 of scale 0: a row of short lists
constexpr int32_t kLong = 60;           // runs and surfaces of cluster 1

// The grid world, with x-row 5 of scale 0 replaced by
//   0 at 0:    the grid's border wall and floor;
//   1 at 100:  wall runs at 0, 10, ..., 590, run i open when i % 5 == 4, else a 2-texel pattern of
//              its own; surfaces at 0, 15, 25, ..., 595, each a 2-texel pattern of its own;
//   2 at 2047: the grid's border wall;
// and x-row 7 by
//   0 at 0:    the grid's border wall and floor;
//   1 at 300:  wall runs 0 (open), 20 (4 texels); surface 0 (1 texel);
//   2 at 2047: the grid's border wall.
const std::string& ListWorldFile() {
    static const std::string file = [] {
        r3D world;
        BuildGrid(world, 16);
        const uint8_t border[] = {42};
        const uint8_t floor[] = {40};
        const auto borderCluster = [&](int32_t start) {
            world.BeginCluster();
            world.AddWallRun(0, border, 1);
            world.EndHeights();
            world.BeginFlats();
            if (start == 0) world.AddFlatSurface(0, floor, 1);
            if (start == 0) world.EndHeights();
            world.EndCluster(start);
        };
        world.BeginScale(XRows, 0);
        world.BeginRow(kLongSlot);
        borderCluster(0);
        world.BeginCluster();
        for (int32_t i = 0; i < kLong; ++i) {
            const uint8_t wall[] = {static_cast<uint8_t>(i), 200};
            if (i % 5 == 4) {
                world.AddWallRun(10 * i, nullptr, 0);
            } else {
                world.AddWallRun(10 * i, wall, 2);
            }
        }
        world.EndHeights();
        world.BeginFlats();
        for (int32_t i = 0; i < kLong; ++i) {
            const uint8_t flat[] = {static_cast<uint8_t>(i), 201};
            world.AddFlatSurface(i == 0 ? 0 : 10 * i + 5, flat, 2);
        }
        world.EndHeights();
        world.EndCluster(100);
        borderCluster(2047);
        world.EndRow();
        world.BeginRow(kShortSlot);
        borderCluster(0);
        world.BeginCluster();
        const uint8_t high[] = {150, 151, 152, 153};
        world.AddWallRun(0, nullptr, 0);
        world.AddWallRun(20, high, 4);
        world.EndHeights();
        world.BeginFlats();
        const uint8_t one[] = {160};
        world.AddFlatSurface(0, one, 1);
        world.EndHeights();
        world.EndCluster(300);
        borderCluster(2047);
        world.EndRow();
        world.CheckScaleDone();
        world.ComputeHRefs();
        return SaveToBytes(world);
    }();
    return file;
}

struct CheckCase {
    const char* Name;
    std::function<void(FileMap&, std::string&)> Edit;
    std::string Result;
};

TEST(WorldCheck, LongAndSharedListsAreJudgedEntryByEntry) {
    const std::string slot5 = ", slot 5 (x-row 5 at scale 0)";
    const std::string slot7 = ", slot 7 (x-row 7 at scale 0)";
    const std::vector<CheckCase> cases = {
        {"sound long lists", [](FileMap&, std::string&) {}, ""},
        {"wall height deep in a long list not rising",
         [](FileMap& m, std::string& f) { PutU32(f, m.ZListOf(0, kLongSlot, 1) + 2 * 58, 5 | 600u << 16); },
         "W13: ZStarts/VerZStarts" + slot5 + ", cluster 1, run 58: height 5 after 570: heights must rise"},
        {"flat heights deep in a long list swapped",
         [](FileMap& m, std::string& f) { PutU32(f, m.ZListOf(1, kLongSlot, 1) + 2 * 58, 596 | 595u << 16); },
         "W13: ZStarts/FlatZStarts" + slot5 +
             ", cluster 1, surface 59: height 595 after 596: heights must rise"},
        {"wall pattern deep in a long list with a bad mask",
         [](FileMap& m, std::string& f) { f[m.PatternOf(0, kLongSlot, 1, 58) - 1] = 2; },
         "W13: Patterns/VerPatterns" + slot5 + ", cluster 1, run 58: pattern mask 0x02 is not 2^k - 1"},
        {"flat pattern at the end of a long list with a bad mask",
         [](FileMap& m, std::string& f) { f[m.PatternOf(1, kLongSlot, 1, 59) - 1] = 6; },
         "W13: Patterns/FlatPatterns" + slot5 + ", cluster 1, surface 59: pattern mask 0x06 is not 2^k - 1"},
        {"open run deep in a long flat list",
         [](FileMap& m, std::string& f) { PutU32(f, m.PatternListOf(1, kLongSlot, 1) + 4 * 57, kNull); },
         "W13: Patterns/FlatPatterns" + slot5 + ", cluster 1, surface 57: surface without a pattern"},
        {"a wall's pattern list with an open run used for a surface",
         [](FileMap& m, std::string& f) {
             // Cluster 1's surface takes its wall's list {open, 4 texels}, which its wall has just
             // used soundly.
             PutU32(f, m.PatternRowEntry(1, kShortSlot, 1), GetU32(f, m.PatternRowEntry(0, kShortSlot, 1)));
         },
         "W13: Patterns/FlatPatterns" + slot7 + ", cluster 1, surface 0: surface without a pattern"},
        {"a wall of two runs whose pattern list is the block's last entry",
         [](FileMap& m, std::string& f) {
             const Record lists = RecordOf(f, kPatternsID + 1);
             PutU32(f, m.PatternRowEntry(0, kShortSlot, 1), lists.Length - 4);
         },
         "W13: Patterns/VerPatterns" + slot7 +
             ", cluster 1: pattern list of 2 entries runs out of its block"},
        {"a z list at the odd last byte of its block",
         [](FileMap& m, std::string& f) {
             // The z-list block grows by one byte (a 0), which cluster 1's wall then names.
             const Record lists = RecordOf(f, kZStartsID);
             f.insert(lists.Payload + lists.Length, 1, '\0');
             PutU32(f, lists.Header + 4, lists.Length + 1);
             PutU32(f, m.ZRowEntry(0, kShortSlot, 1), lists.Length);
         },
         "W13: ZStarts/VerZStarts" + slot7 + ", cluster 1: z list outside its block"},
    };
    for (const CheckCase& c : cases) {
        std::string file = ListWorldFile();
        FileMap map(file);
        c.Edit(map, file);
        EXPECT_EQ(LoadRefusal(file), c.Result) << c.Name;
    }
}

}  // namespace

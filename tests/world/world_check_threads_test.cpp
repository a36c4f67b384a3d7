// SPDX-License-Identifier: MIT
// The check of a large world, whose slots the accepting pass spreads over several threads: the demo
// world loads; damaged copies of it are refused, each by the view of its defect; of several defects
// the one the plain passes meet first is named, wherever the threads met theirs; and a list longer
// than the judged runs reach is still judged entry by entry.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "world/r3d.h"
#include "world_test_util.h"

using namespace world_test;

namespace {

constexpr uint32_t kNull = 0xFFFFFFFF;  // a null reference in the file

const std::string& DemoWorldFile() {
    static const std::string file = [] {
        std::ifstream in(ORB_DEMO_WORLD, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    return file;
}

struct Case {
    const char* Name;
    std::function<void(FileMap&, std::string&)> Edit;
    std::string Result;  // the refusal, or its beginning where `Prefix`
    bool Prefix = false;
};

// Slots far apart, in both orientations and at several scales.
const int32_t kLateY = RowSlot(YRows, 0, 1500);
const int32_t kMidX = RowSlot(XRows, 1, 700);

TEST(WorldCheckThreads, DamagedLargeWorldsAreRefusedAsOnOneThread) {
    ASSERT_GT(DemoWorldFile().size(), 1000000u);
    const std::vector<Case> cases = {
        {"the demo world", [](FileMap&, std::string&) {}, ""},
        // Top entries belong to one slot each: the refusal names it exactly.
        {"a late HStarts row missing",
         [](FileMap& m, std::string&) { m.Put32(m.Top(kHStartsID, 2, kLateY), kNull); },
         "W13: HStarts/HStarts, slot 5596 (y-row 1500 at scale 0): row missing"},
        {"a Flat z row missing at scale 1",
         [](FileMap& m, std::string&) { m.Put32(m.Top(kZStartsID, 3, kRowSlots + kMidX), kNull); },
         "W13: ZStarts/FlatZStarts, slot 2748 (x-row 700 at scale 1): row missing"},
        {"a late HRefsDown row missing",
         [](FileMap& m, std::string&) { m.Put32(m.Top(kHRefsID, 2, kRowSlots + kLateY), kNull); },
         "W13: HRefs/HRefsDown, slot 5596 (y-row 1500 at scale 0): row missing"},
        // Of several defects, the first in the plain passes' order: all starts, then all profiles,
        // then all HRefs, each in slot order.
        {"an HRefs row at slot 1, a Ver z row at slot 0, starts at a late slot",
         [](FileMap& m, std::string&) {
             m.Put32(m.Top(kHRefsID, 2, 1), kNull);
             m.Put32(m.Top(kZStartsID, 3, 0), kNull);
             m.Put32(m.Top(kHStartsID, 2, kLateY), kNull);
         },
         "W13: HStarts/HStarts, slot 5596 (y-row 1500 at scale 0): row missing"},
        {"pattern rows missing at three slots",
         [](FileMap& m, std::string&) {
             m.Put32(m.Top(kPatternsID, 4, kLateY), kNull);
             m.Put32(m.Top(kPatternsID, 4, kRowSlots + kMidX), kNull);
             m.Put32(m.Top(kPatternsID, 4, 7000), kNull);
         },
         "W13: Patterns/FlatPatterns, slot 2748 (x-row 700 at scale 1): row missing"},
        // Elements may be shared by many rows: the slot named is the first that uses the edited one.
        {"starts not rising",
         [](FileMap& m, std::string& f) { m.Put32(m.StartsRow(kLateY) + 4, GetU32(f, m.StartsRow(kLateY))); },
         "W13: HStarts/HStarts, slot ", true},
        {"a wall z list missing", [](FileMap& m, std::string&) { m.Put32(m.ZRowEntry(0, kLateY, 1), kNull); },
         "W13: ZStarts/VerZStarts, slot ", true},
        {"a flat pattern list missing",
         [](FileMap& m, std::string&) { m.Put32(m.PatternRowEntry(1, kMidX, 1), kNull); },
         "W13: Patterns/FlatPatterns, slot ", true},
        {"a pattern mask not 2^k - 1",
         [](FileMap& m, std::string&) { m.Put8(m.PatternOf(1, kMidX, 1, 0) - 1, 2); }, "W13: Patterns/",
         true},
        {"an HRefsUp entry naming no cluster",
         [](FileMap& m, std::string&) { m.Put16(m.RefsRow(0, kLateY) + 2, 0x7FFF); }, "W13: HRefs/", true},
    };
    for (const Case& c : cases) {
        std::string file = DemoWorldFile();
        FileMap map(file);
        c.Edit(map, file);
        const std::string result = LoadRefusal(file);
        if (c.Prefix) {
            EXPECT_EQ(result.substr(0, c.Result.size()), c.Result) << c.Name << ": " << result;
        } else {
            EXPECT_EQ(result, c.Result) << c.Name;
        }
    }
}

// Cluster 1 of x-row 5 has 300 wall runs, longer than the judged runs of fit entries reach (255), each
// with a 2-texel pattern of its own.
std::string LongListWorldFile() {
    r3D world;
    BuildGrid(world, 16);
    const uint8_t border[] = {42};
    const uint8_t floor[] = {40};
    world.BeginScale(XRows, 0);
    world.BeginRow(5);
    for (const int32_t start : {0, 100, 2047}) {
        world.BeginCluster();
        if (start == 100) {
            for (int32_t i = 0; i < 300; ++i) {
                const uint8_t wall[] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8)};
                world.AddWallRun(10 * i, wall, 2);
            }
        } else {
            world.AddWallRun(0, border, 1);
        }
        world.EndHeights();
        world.BeginFlats();
        if (start != 2047) {
            world.AddFlatSurface(0, floor, 1);
            world.EndHeights();
        }
        world.EndCluster(start);
    }
    world.EndRow();
    world.CheckScaleDone();
    world.ComputeHRefs();
    return SaveToBytes(world);
}

TEST(WorldCheckThreads, ListsLongerThanTheJudgedRunsAreJudgedEntryByEntry) {
    const std::string sound = LongListWorldFile();
    EXPECT_EQ(LoadRefusal(sound), "");
    std::string file = sound;
    FileMap map(file);
    map.Put32(map.PatternListOf(0, 5, 1) + 4 * 280, 0);  // offset 0: the mask before it lies outside
    EXPECT_EQ(
        LoadRefusal(file),
        "W13: Patterns/VerPatterns, slot 5 (x-row 5 at scale 0), cluster 1, run 280: pattern outside the "
        "patterns block");
    file = sound;
    map.Put32(map.PatternRowEntry(0, 5, 1), GetU32(file, map.PatternRowEntry(0, 5, 1)) + 4);
    EXPECT_EQ(
        LoadRefusal(file),
        "W13: Patterns/VerPatterns, slot 5 (x-row 5 at scale 0), cluster 1: pattern list of 300 entries runs "
        "out of its block");
}

}  // namespace

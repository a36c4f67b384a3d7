// SPDX-License-Identifier: MIT
// Damaged world files: a small valid world file, edited in place to break one invariant of the
// loaded tables at a time, is refused with WorldError 13 and a detail text that names the table,
// view, slot and cluster of the defect; the valid file loads; slots above MaxScale are not kept.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "world/r3d.h"
#include "world_test_util.h"

using namespace world_test;

namespace {

constexpr uint32_t kNull = 0xFFFFFFFF;  // a null reference in the file
constexpr int32_t kSlot = 5;            // x-row 5 of scale 0: the row with interior clusters

// Texels 0..n-1 of a pattern of n, all different, so that no pattern is reduced or shared.
std::vector<uint8_t> Ramp(int32_t n, uint8_t first) {
    std::vector<uint8_t> v(n);
    for (int32_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(first + i);
    return v;
}

// The grid world, with x-row 5 of scale 0 replaced by a row of four clusters:
//   0 at 0:    the grid's border wall and floor;
//   1 at 100:  wall runs 0 (4 texels), 37 (open), 91 (2 texels); surfaces 0 (8 texels), 45 (1 texel);
//   2 at 300:  wall runs 0 (open), 20 (32 texels, the longest pattern: last in the patterns block);
//              surface 0 (2 texels);
//   3 at 2047: the grid's border wall.
// Its lists and patterns are its own, so an edit of them shows at slot 5 first. Written with the
// given length-prefix widths on the deepest levels of ZStarts, HStarts and HRefs (none by default).
std::string BuildSmallWorldFile(const WorldPrefixes& widths) {
    r3D world;
    SetWorldFrame(world);
    world.BuildGridWorld(0, 16, 40, 41, 42, 43);
    world.BuildGridWorld(1, 16, 40, 41, 42, 43);
    const uint8_t border[] = {42};
    const uint8_t floor[] = {40};
    world.BeginScale(XRows, 0);
    world.BeginRow(kSlot);
    world.BeginCluster();
    world.AddWallRun(0, border, 1);
    world.EndHeights();
    world.BeginFlats();
    world.AddFlatSurface(0, floor, 1);
    world.EndHeights();
    world.EndCluster(0);
    world.BeginCluster();
    world.AddWallRun(0, Ramp(4, 100).data(), 4);
    world.AddWallRun(37, nullptr, 0);
    world.AddWallRun(91, Ramp(2, 110).data(), 2);
    world.EndHeights();
    world.BeginFlats();
    world.AddFlatSurface(0, Ramp(8, 120).data(), 8);
    const uint8_t one[] = {130};
    world.AddFlatSurface(45, one, 1);
    world.EndHeights();
    world.EndCluster(100);
    world.BeginCluster();
    world.AddWallRun(0, nullptr, 0);
    world.AddWallRun(20, Ramp(32, 140).data(), 32);
    world.EndHeights();
    world.BeginFlats();
    world.AddFlatSurface(0, Ramp(2, 180).data(), 2);
    world.EndHeights();
    world.EndCluster(300);
    world.BeginCluster();
    world.AddWallRun(0, border, 1);
    world.EndHeights();
    world.BeginFlats();
    world.EndCluster(2047);
    world.EndRow();
    world.CheckScaleDone();
    world.ComputeHRefs();
    std::ostringstream out(std::ios::binary);
    world.Save(out, widths);
    return out.str();
}
const std::string& SmallWorldFile() {
    static const std::string file = BuildSmallWorldFile(WorldPrefixes{});
    return file;
}
// The same world with its z lists, start rows and HRefs rows at odd and at 2-mod-4 offsets.
const std::vector<std::string>& UnalignedSmallWorldFiles() {
    static const std::vector<std::string> files = {BuildSmallWorldFile(WorldPrefixes{1, 1, 1}),
                                                   BuildSmallWorldFile(WorldPrefixes{2, 2, 2}),
                                                   BuildSmallWorldFile(WorldPrefixes{1, 2, 1})};
    return files;
}

// Loads `bytes` into a fresh world. "" when it loads and is sound; "W<code>: <detail>" for a
// WorldError (what() must be the code's text); "D<code>" for a DVectError.
std::string Refusal(const std::string& bytes) {
    const std::string path = TempPath("damage.dat");
    WriteFile(path, bytes);
    std::string result;
    testing::internal::CaptureStdout();
    try {
        r3D world;
        world.Load(path.c_str());
        result = world.CheckTables();
    } catch (const WorldError& e) {
        EXPECT_STREQ(e.what(), WorldErrorName(e.Code));
        result = "W" + std::to_string(e.Code) + ": " + e.Detail();
    } catch (const orb::DVectError& e) {
        result = "D" + std::to_string(e.Code);
    }
    testing::internal::GetCapturedStdout();
    std::remove(path.c_str());
    return result;
}

TEST(WorldDamage, TheSmallWorldLoads) {
    EXPECT_EQ(Refusal(SmallWorldFile()), "");
    for (const std::string& file : UnalignedSmallWorldFiles()) EXPECT_EQ(Refusal(file), "");
    // The file is laid out as the cases below expect.
    std::string file = SmallWorldFile();
    const FileMap map(file);
    EXPECT_EQ(GetU32(file, map.StartsRow(kSlot) + 4), 4196u);
    EXPECT_EQ(GetU32(file, map.StartsRow(kSlot) + 12), 6143u);
    const Record patterns = map.Level(kPatternsID);
    EXPECT_EQ(map.PatternOf(0, kSlot, 2, 1), patterns.Payload + patterns.Length - 32);
    EXPECT_EQ(map.Get8(map.PatternOf(0, kSlot, 1, 0) - 1), 3);
}

struct DamageCase {
    const char* Name;
    std::function<void(FileMap&, std::string&)> Edit;
    std::string Detail;  // what the refusal says, after "W13: "
};

// One case per invariant of the loaded tables (and a few per table where the table matters).
const std::vector<DamageCase>& DamageCases() {
    static const std::string slot5 = ", slot 5 (x-row 5 at scale 0)";
    static const std::vector<DamageCase> cases = {
        {"MaxScale above 11", [](FileMap&, std::string& f) { PutU32(f, 12, 12); },
         "world header: MaxScale 12 outside 0..11"},
        {"MaxScale below 0", [](FileMap&, std::string& f) { PutU32(f, 12, 0xFFFFFFFF); },
         "world header: MaxScale -1 outside 0..11"},
        // All four tables hold every row of every stored scale.
        {"HStarts row missing", [](FileMap& m, std::string&) { m.Put32(m.Top(kHStartsID, 2, kSlot), kNull); },
         "HStarts/HStarts" + slot5 + ": row missing"},
        {"HStarts row missing at scale 10",
         [](FileMap& m, std::string&) { m.Put32(m.Top(kHStartsID, 2, RowSlot(YRows, 10, 1)), kNull); },
         "HStarts/HStarts, slot 8189 (y-row 1 at scale 10): row missing"},
        {"Ver z row missing", [](FileMap& m, std::string&) { m.Put32(m.Top(kZStartsID, 3, kSlot), kNull); },
         "ZStarts/VerZStarts" + slot5 + ": row missing"},
        {"Ver pattern row missing",
         [](FileMap& m, std::string&) { m.Put32(m.Top(kPatternsID, 4, kSlot), kNull); },
         "Patterns/VerPatterns" + slot5 + ": row missing"},
        {"Flat z row missing",
         [](FileMap& m, std::string&) { m.Put32(m.Top(kZStartsID, 3, kRowSlots + kSlot), kNull); },
         "ZStarts/FlatZStarts" + slot5 + ": row missing"},
        {"Flat pattern row missing",
         [](FileMap& m, std::string&) { m.Put32(m.Top(kPatternsID, 4, kRowSlots + kSlot), kNull); },
         "Patterns/FlatPatterns" + slot5 + ": row missing"},
        {"HRefsUp row missing", [](FileMap& m, std::string&) { m.Put32(m.Top(kHRefsID, 2, kSlot), kNull); },
         "HRefs/HRefsUp" + slot5 + ": row missing"},
        {"HRefsDown row missing",
         [](FileMap& m, std::string&) { m.Put32(m.Top(kHRefsID, 2, kRowSlots + kSlot), kNull); },
         "HRefs/HRefsDown" + slot5 + ": row missing"},
        // HStarts: the right bases, strictly rising, from the first to the last position.
        {"first start off the row's first position",
         [](FileMap& m, std::string&) { m.Put32(m.StartsRow(kSlot), 4097); },
         "HStarts/HStarts" + slot5 + ", cluster 0: starts at 4097, not at the row's first position 4096"},
        {"start with the other orientation's base",
         [](FileMap& m, std::string&) { m.Put32(m.StartsRow(kSlot), 0); },
         "HStarts/HStarts" + slot5 + ", cluster 0: starts at 0, not at the row's first position 4096"},
        {"starts not rising", [](FileMap& m, std::string&) { m.Put32(m.StartsRow(kSlot) + 8, 4196); },
         "HStarts/HStarts" + slot5 + ", cluster 2: start 4196 after 4196: starts must rise"},
        {"start past the last position",
         [](FileMap& m, std::string&) { m.Put32(m.StartsRow(kSlot) + 8, 7000); },
         "HStarts/HStarts" + slot5 + ", cluster 2: start 7000 past the row's last position 6143"},
        {"starts ending with their block",
         [](FileMap& m, std::string&) {
             // Slot 0 (checked first) points at the block's last value, made its first position.
             const Record rows = m.Level(kHStartsID);
             m.Put32(m.Top(kHStartsID, 2, 0), rows.Length - 4);
             m.Put32(rows.Payload + rows.Length - 4, 4096);
         },
         "HStarts/HStarts, slot 0 (x-row 0 at scale 0), cluster 1: row ends with its block before the row's "
         "last position 6143"},
        // Cluster counts: Ver rows of n entries, Flat rows of n - 1, HRefs rows of n, inside their blocks.
        {"Ver z row shorter than the clusters",
         [](FileMap& m, std::string&) {
             m.Put32(m.Top(kZStartsID, 3, kSlot), m.Level(kZStartsID + 1).Length - 8);
         },
         "ZStarts/VerZStarts" + slot5 + ": row of 4 entries runs out of its block"},
        {"Flat pattern row shorter than the clusters",
         [](FileMap& m, std::string&) {
             m.Put32(m.Top(kPatternsID, 4, kRowSlots + kSlot), m.Level(kPatternsID + 2).Length - 8);
         },
         "Patterns/FlatPatterns" + slot5 + ": row of 3 entries runs out of its block"},
        {"HRefs row shorter than the clusters",
         [](FileMap& m, std::string&) {
             m.Put32(m.Top(kHRefsID, 2, kRowSlots + kSlot), m.Level(kHRefsID).Length - 2);
         },
         "HRefs/HRefsDown" + slot5 + ": row of 4 entries runs out of its block"},
        // z lists: present, from 0, rising, below 0x7FFF, terminated inside their block.
        {"z list missing", [](FileMap& m, std::string&) { m.Put32(m.ZRowEntry(0, kSlot, 1), kNull); },
         "ZStarts/VerZStarts" + slot5 + ", cluster 1: z list missing"},
        {"z list not from 0", [](FileMap& m, std::string&) { m.Put16(m.ZListOf(0, kSlot, 1), 5); },
         "ZStarts/VerZStarts" + slot5 + ", cluster 1: z list starts at 5, not 0"},
        {"wall z list not rising", [](FileMap& m, std::string&) { m.Put16(m.ZListOf(0, kSlot, 1) + 4, 30); },
         "ZStarts/VerZStarts" + slot5 + ", cluster 1, run 2: height 30 after 37: heights must rise"},
        {"flat z list not rising", [](FileMap& m, std::string&) { m.Put16(m.ZListOf(1, kSlot, 1) + 2, 0); },
         "ZStarts/FlatZStarts" + slot5 + ", cluster 1, surface 1: height 0 after 0: heights must rise"},
        {"height above 32766", [](FileMap& m, std::string&) { m.Put16(m.ZListOf(0, kSlot, 1) + 4, 0x8000); },
         "ZStarts/VerZStarts" + slot5 + ", cluster 1, run 2: height 32768 above 32766"},
        {"z list without its terminator",
         [](FileMap& m, std::string&) {
             // Slot 5's cluster 1 points at the block's last height, made a list 0 that never ends.
             const Record lists = m.Level(kZStartsID);
             m.Put32(m.ZRowEntry(0, kSlot, 1), lists.Length - 2);
             m.Put16(lists.Payload + lists.Length - 2, 0);
         },
         "ZStarts/VerZStarts" + slot5 +
             ", cluster 1: z list runs out of its block before its 0x7FFF terminator"},
        // One pattern reference per run and surface.
        {"pattern list missing",
         [](FileMap& m, std::string&) { m.Put32(m.PatternRowEntry(0, kSlot, 1), kNull); },
         "Patterns/VerPatterns" + slot5 + ", cluster 1: pattern list missing"},
        {"pattern list shorter than the runs",
         [](FileMap& m, std::string&) {
             m.Put32(m.PatternRowEntry(0, kSlot, 1), m.Level(kPatternsID + 1).Length - 4);
         },
         "Patterns/VerPatterns" + slot5 + ", cluster 1: pattern list of 3 entries runs out of its block"},
        {"flat pattern list shorter than the surfaces",
         [](FileMap& m, std::string&) {
             m.Put32(m.PatternRowEntry(1, kSlot, 1), m.Level(kPatternsID + 1).Length - 4);
         },
         "Patterns/FlatPatterns" + slot5 + ", cluster 1: pattern list of 2 entries runs out of its block"},
        // Flat patterns are never null.
        {"flat surface without a pattern",
         [](FileMap& m, std::string&) { m.Put32(m.PatternListOf(1, kSlot, 1), kNull); },
         "Patterns/FlatPatterns" + slot5 + ", cluster 1, surface 0: surface without a pattern"},
        // Pattern masks are 2^k - 1, and the texels they cover lie in the patterns block.
        {"wall pattern mask not 2^k - 1",
         [](FileMap& m, std::string&) { m.Put8(m.PatternOf(0, kSlot, 1, 0) - 1, 2); },
         "Patterns/VerPatterns" + slot5 + ", cluster 1, run 0: pattern mask 0x02 is not 2^k - 1"},
        {"flat pattern mask not 2^k - 1",
         [](FileMap& m, std::string&) { m.Put8(m.PatternOf(1, kSlot, 1, 0) - 1, 0x80); },
         "Patterns/FlatPatterns" + slot5 + ", cluster 1, surface 0: pattern mask 0x80 is not 2^k - 1"},
        {"pattern texels past the block",
         [](FileMap& m, std::string&) {
             // Run 2 of cluster 1 points at the block's last byte; the byte before it (a texel of the
             // 32-texel pattern, which stays sound) becomes its mask 15.
             const Record texts = m.Level(kPatternsID);
             m.Put32(m.PatternListOf(0, kSlot, 1) + 8, texts.Length - 1);
             m.Put8(texts.Payload + texts.Length - 2, 15);
         },
         "Patterns/VerPatterns" + slot5 +
             ", cluster 1, run 2: pattern of 16 texels runs out of the patterns block"},
        {"pattern mask before the block",
         [](FileMap& m, std::string&) { m.Put32(m.PatternListOf(0, kSlot, 1) + 8, 0); },
         "Patterns/VerPatterns" + slot5 + ", cluster 1, run 2: pattern outside the patterns block"},
        // Border invariant: the last cluster is one solid run from 0 (the first likewise).
        {"last cluster with several runs",
         [](FileMap& m, std::string& f) {
             m.Put32(m.ZRowEntry(0, kSlot, 3), GetU32(f, m.ZRowEntry(0, kSlot, 1)));
             m.Put32(m.PatternRowEntry(0, kSlot, 3), GetU32(f, m.PatternRowEntry(0, kSlot, 1)));
         },
         "Patterns/VerPatterns" + slot5 +
             ", cluster 3: border cluster walled by 3 run(s), the first solid: it must be one solid run from "
             "0"},
        {"first cluster open at 0",
         [](FileMap& m, std::string& f) {
             m.Put32(m.ZRowEntry(0, kSlot, 0), GetU32(f, m.ZRowEntry(0, kSlot, 2)));
             m.Put32(m.PatternRowEntry(0, kSlot, 0), GetU32(f, m.PatternRowEntry(0, kSlot, 2)));
         },
         "Patterns/VerPatterns" + slot5 +
             ", cluster 0: border cluster walled by 2 run(s), the first open: it must be one solid run from "
             "0"},
        // HRefs values name the neighbour row's cluster holding the cluster's start.
        {"HRefsUp naming the wrong cluster",
         [](FileMap& m, std::string&) { m.Put16(m.RefsRow(0, kSlot) + 2, 1); },
         "HRefs/HRefsUp" + slot5 +
             ", cluster 1: names cluster 1 of slot 6 (of 2 clusters), not 0, which holds "
             "start 4196"},
        {"HRefs naming no cluster", [](FileMap& m, std::string&) { m.Put16(m.RefsRow(0, kSlot) + 4, 7); },
         "HRefs/HRefsUp" + slot5 +
             ", cluster 2: names cluster 7 of slot 6 (of 2 clusters), not 0, which holds "
             "start 4396"},
        {"HRefsDown naming the wrong cluster",
         [](FileMap& m, std::string& f) {
             // Slot 5's Up and Down rows are one element; slot 5 gets slot 6's Down row {0, 3} instead.
             m.Put32(m.Top(kHRefsID, 2, kRowSlots + kSlot),
                     GetU32(f, m.Top(kHRefsID, 2, kRowSlots + kSlot + 1)));
         },
         "HRefs/HRefsDown" + slot5 +
             ", cluster 1: names cluster 3 of slot 4 (of 2 clusters), not 0, which holds "
             "start 4196"},
    };
    return cases;
}

TEST(WorldDamage, EachBrokenInvariantIsRefusedWithItsPlace) {
    for (const DamageCase& c : DamageCases()) {
        std::string file = SmallWorldFile();
        FileMap map(file);
        c.Edit(map, file);
        EXPECT_EQ(Refusal(file), "W13: " + c.Detail) << c.Name;
    }
}

// Elements at any byte offset are no defect, and they hide none: the same edits of a file whose lists
// and rows lie at odd offsets are refused with the same words.
TEST(WorldDamage, EachBrokenInvariantIsRefusedWithItsPlaceWhereverTheElementsLie) {
    for (size_t w = 0; w < UnalignedSmallWorldFiles().size(); ++w) {
        for (const DamageCase& c : DamageCases()) {
            std::string file = UnalignedSmallWorldFiles()[w];
            FileMap map(file);
            c.Edit(map, file);
            EXPECT_EQ(Refusal(file), "W13: " + c.Detail) << c.Name << ", widths " << w;
        }
    }
}

TEST(WorldDamage, WrongMagicSaysWhatItFound) {
    std::string file = SmallWorldFile();
    PutU32(file, 0, 0x12345678);
    EXPECT_EQ(Refusal(file), "W13: world header: magic 0x12345678, not 0x00075C17");
}

TEST(WorldDamage, RefusalLeavesTheViewsEmpty) {
    std::string file = SmallWorldFile();
    FileMap(file).Put16(FileMap(file).ZListOf(0, kSlot, 1), 5);
    const std::string path = TempPath("refused.dat");
    WriteFile(path, file);
    testing::internal::CaptureStdout();
    r3D world;
    try {
        world.Load(path.c_str());
        ADD_FAILURE() << "loaded";
    } catch (const WorldError& e) {
        EXPECT_EQ(e.Code, 13u);
        EXPECT_STREQ(e.what(), "File Corrupted or Wrong Type");
        const WorldError copy = e;  // the detail survives copies
        EXPECT_STREQ(copy.Detail(), e.Detail());
        EXPECT_NE(std::string(copy.Detail()).find("cluster 1"), std::string::npos);
    }
    testing::internal::GetCapturedStdout();
    for (int32_t s = 0; s < kRowSlots; ++s) {
        ASSERT_EQ(VerPatterns[s] | FlatPatterns[s] | VerZStarts[s] | FlatZStarts[s] | HStarts[s] |
                      HRefsUp[s] | HRefsDown[s],
                  0u)
            << s;
    }
    std::remove(path.c_str());
    EXPECT_STREQ(WorldError(13).Detail(), "");
}

TEST(WorldDamage, SlotsAboveMaxScaleAreNotKept) {
    // The file stores scales 0..10 but says 9; the scale-10 rows, and a garbage reference among them,
    // are unchecked and must not stay reachable.
    std::string file = SmallWorldFile();
    PutU32(file, 12, 9);
    FileMap map(file);
    const int32_t s10 = RowSlot(XRows, 10, 0);
    map.Put32(map.Top(kHStartsID, 2, s10), map.Level(kHStartsID).Length - 4);
    const std::string path = TempPath("maxscale9.dat");
    WriteFile(path, file);
    testing::internal::CaptureStdout();
    {
        r3D world;
        world.Load(path.c_str());
        EXPECT_EQ(world.MaxScale, 9);
        EXPECT_EQ(world.CheckTables(), "");
        for (int32_t o = XRows; o <= YRows; ++o) {
            EXPECT_NE(HStarts[RowSlot(o, 9, 3)], 0u);
            EXPECT_NE(VerPatterns[RowSlot(o, 9, 3)], 0u);
            for (int32_t s = RowSlot(o, 10, 0); s < OwnBaseOf(o) + kOrientationSlots; ++s) {
                ASSERT_EQ(VerPatterns[s] | FlatPatterns[s] | VerZStarts[s] | FlatZStarts[s] | HStarts[s] |
                              HRefsUp[s] | HRefsDown[s],
                          0u)
                    << s;
            }
        }
        EXPECT_EQ(world.RowClusterCount(s10), 0);
        EXPECT_THROW(world.DumpCluster(s10, 0), WorldError);
    }
    testing::internal::GetCapturedStdout();
    std::remove(path.c_str());
}

}  // namespace

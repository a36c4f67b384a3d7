// SPDX-License-Identifier: MIT
// Loading world files: the header checks, damaged tables, tables that break the world's invariants,
// random damage, and the conversion of built patterns.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>

#include "world/r3d.h"
#include "world_test_util.h"

using namespace world_test;

namespace {

// The bytes of a valid grid world file, built once.
const std::string& GridFile() {
    static const std::string file = [] {
        r3D world;
        BuildGrid(world, 16);
        return SaveToBytes(world);
    }();
    return file;
}

// Loads `bytes` from a file into a fresh world; returns "" on success, else "W<code>" for a
// WorldError or "D<code>: <detail>" for a DVectError. The world is destroyed afterwards.
std::string LoadResult(const std::string& bytes, std::string* printed = nullptr) {
    const std::string path = TempPath("load.dat");
    WriteFile(path, bytes);
    std::string result;
    testing::internal::CaptureStdout();
    try {
        r3D world;
        world.Load(path.c_str());
        if (!world.CheckTables().empty()) result = "loaded but unsound: " + world.CheckTables();
    } catch (const WorldError& e) {
        result = "W" + std::to_string(e.Code);
    } catch (const orb::DVectError& e) {
        EXPECT_STREQ(e.what(), orb::DVectErrorName(e.Code));
        result = "D" + std::to_string(e.Code) + ": " + e.Detail();
    }
    const std::string out = testing::internal::GetCapturedStdout();
    if (printed != nullptr) *printed = out;
    std::remove(path.c_str());
    return result;
}

std::string WithHeader(uint32_t magic, int32_t sizeX, int32_t sizeY, int32_t maxScale) {
    std::string file = GridFile();
    PutU32(file, 0, magic);
    PutU32(file, 4, static_cast<uint32_t>(sizeX));
    PutU32(file, 8, static_cast<uint32_t>(sizeY));
    PutU32(file, 12, static_cast<uint32_t>(maxScale));
    return file;
}

TEST(WorldLoad, MissingFilePrintsTheMessageThenFails) {
    const std::string path = TempPath("missing.dat");
    testing::internal::CaptureStdout();
    try {
        r3D world;
        world.Load(path.c_str());
        FAIL() << "no error";
    } catch (const WorldError& e) {
        EXPECT_EQ(e.Code, 10u);
        EXPECT_STREQ(e.what(), "Cannot Open File");
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "### Restoring 3D structure from: " + path + "\n");
}

TEST(WorldLoad, HeaderChecks) {
    EXPECT_EQ(LoadResult(GridFile().substr(0, 15)), "W11");
    EXPECT_EQ(LoadResult(""), "W11");
    EXPECT_EQ(LoadResult(WithHeader(0, 2048, 2048, 10)), "W13");
    EXPECT_EQ(LoadResult(WithHeader(kWorldMagic + 1, 2048, 2048, 10)), "W13");
    EXPECT_EQ(LoadResult(WithHeader(kWorldMagic, 1024, 1024, 10)), "W5");
    EXPECT_EQ(LoadResult(WithHeader(kWorldMagic, 2048, 1024, 10)), "W5");
    EXPECT_EQ(LoadResult(WithHeader(kWorldMagic, 2048, 2048, 12)), "W13");  // no slots for scale 12
    EXPECT_EQ(LoadResult(WithHeader(kWorldMagic, 2048, 2048, -1)), "W13");
    // A header alone: the first table cannot be read.
    EXPECT_EQ(LoadResult(GridFile().substr(0, 16)),
              "D13: Patterns, level 3 (tag 6632701), record at byte 16: the stream ends inside the record's tag "
              "and length");
}

// Scale 11, the last of the row-slot layout (one row per orientation), is a world's to store.
TEST(WorldLoad, AWorldUpToScale11LoadsAndOneThatLacksItsRowsIsRefused) {
    std::string bytes, eleven;
    {
        r3D world;
        SetWorldFrame(world);
        world.MaxScale = kLoadableMaxScale;
        world.BuildGridWorld(0, 16, 40, 41, 42, 43);
        world.BuildGridWorld(1, 16, 40, 41, 42, 43);
        world.ComputeHRefs();
        bytes = SaveToBytes(world);
    }
    EXPECT_EQ(LoadRefusal(bytes), "");
    {
        r3D ten;
        BuildGrid(ten, 16);
        eleven = SaveToBytes(ten);
    }
    PutU32(eleven, 12, 11);
    EXPECT_NE(LoadRefusal(eleven).find("scale 11"), std::string::npos) << LoadRefusal(eleven);
}

TEST(WorldLoad, RejectedSizesAreStored) {
    const std::string path = TempPath("sizes.dat");
    WriteFile(path, WithHeader(kWorldMagic, 1024, 1024, 7));
    testing::internal::CaptureStdout();
    r3D world;
    EXPECT_THROW(world.Load(path.c_str()), WorldError);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(world.SizeX, 1024);
    EXPECT_EQ(world.SizeY, 1024);
    EXPECT_EQ(world.MaxScale, 7);
    std::remove(path.c_str());
}

TEST(WorldLoad, GridWorldLoadsWithShortTopArrays) {
    const std::string path = TempPath("grid.dat");
    WriteFile(path, GridFile());
    std::string printed;
    {
        testing::internal::CaptureStdout();
        r3D world;
        world.Load(path.c_str());
        printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(world.SizeX, 2048);
        EXPECT_EQ(world.SizeY, 2048);
        EXPECT_EQ(world.MaxScale, 10);
        EXPECT_EQ(world.CheckTables(), "");
        // The top records end at the last filled slot (y-rows of scale 10, slot 8189): the slots behind
        // them stay null.
        EXPECT_LT(RecordOf(GridFile(), kPatternsID + 3).Length, 65536u);
        EXPECT_NE(VerPatterns[8189], 0u);
        for (int32_t s : {8190, 8191}) {
            EXPECT_EQ(VerPatterns[s], 0u);
            EXPECT_EQ(FlatPatterns[s], 0u);
            EXPECT_EQ(HStarts[s], 0u);
            EXPECT_EQ(HRefsDown[s], 0u);
        }
        EXPECT_EQ(world.RowClusterCount(RowSlot(YRows, 10, 1)), 2);
    }
    EXPECT_EQ(printed, "### Restoring 3D structure from: " + path + "\n");
    // Destroying the loaded world left nothing behind in the views.
    for (int32_t s = 0; s < kRowSlots; ++s) ASSERT_EQ(VerPatterns[s] | HStarts[s] | HRefsUp[s], 0u);
    std::remove(path.c_str());
}

// Each refusal of the vector store keeps its code and text and says where: the table, the level
// and its tag, the record's byte in the file, and what is wrong.
TEST(WorldLoad, DamagedTablesAreDVectErrorsThatSayWhere) {
    const std::string& file = GridFile();
    const std::vector<Record> records = Records(file);
    ASSERT_EQ(records.size(), 11u);
    ASSERT_EQ(records[0].Tag, kPatternsID);
    ASSERT_EQ(records[10].Tag, kHRefsID + 1);
    const auto at = [&](size_t i) { return ", record at byte " + std::to_string(records[i].Header) + ": "; };
    const auto edited = [&](auto edit) {
        std::string f = file;
        edit(f);
        return f;
    };
    const Record& zLists = records[4];
    const Record& startRows = records[7];
    const Record& startsTop = records[8];
    ASSERT_EQ(zLists.Tag, kZStartsID);
    ASSERT_EQ(startsTop.Tag, kHStartsID + 1);
    // A top record longer than its static array (HStarts: 32768 bytes).
    std::string tooLong = file.substr(0, startsTop.Payload + startsTop.Length);
    tooLong.append(32768 + 4 - startsTop.Length, '\xFF');
    PutU32(tooLong, startsTop.Header + 4, 32768 + 4);
    tooLong += file.substr(startsTop.Payload + startsTop.Length);

    const struct {
        const char* Name;
        std::string Bytes;
        std::string Result;
    } cases[] = {
        {"the file ends inside a payload", file.substr(0, zLists.Payload + zLists.Length / 2),
         "D13: ZStarts, level 2 (tag 7831034)" + at(4) + "payload of " + std::to_string(zLists.Length) +
             " bytes, but the stream holds only " + std::to_string(zLists.Length / 2) + " more"},
        {"the file one byte short", file.substr(0, file.size() - 1),
         "D13: HRefs, level 0 (tag 4476926)" + at(10) + "payload of " + std::to_string(records[10].Length) +
             " bytes, but the stream holds only " + std::to_string(records[10].Length - 1) + " more"},
        {"the file ends inside a record's head", file.substr(0, records[3].Header + 4),
         "D13: Patterns, level 0 (tag 6632704)" + at(3) + "the stream ends inside the record's tag and length"},
        {"a record with the tag of another", edited([&](std::string& f) { PutU32(f, records[1].Header, kPatternsID); }),
         "D16: Patterns, level 2 (tag 6632702)" + at(1) + "tag 6632701, not 6632702"},
        {"a negative payload length", edited([&](std::string& f) { PutU32(f, zLists.Header + 4, 0xFFFFFFFF); }),
         "D16: ZStarts, level 2 (tag 7831034)" + at(4) + "payload length -1"},
        {"references that are no whole words",
         edited([&](std::string& f) { PutU32(f, records[5].Header + 4, records[5].Length - 2); }),
         "D16: ZStarts, level 1 (tag 7831035)" + at(5) + "payload of " + std::to_string(records[5].Length - 2) +
             " bytes: no whole number of 4-byte references"},
        {"a top record longer than the static array", tooLong,
         "D6: HStarts, level 0 (tag 14546244)" + at(8) + "top array of 32772 bytes, longer than the fixed array "
                                                          "of 32768"},
        {"a top entry past the rows below it",
         edited([&](std::string& f) { PutU32(f, startsTop.Payload + 8, startRows.Length + 64); }),
         "D16: HStarts, level 0 (tag 14546244)" + at(8) + "the reference at payload byte 8 names offset " +
             std::to_string(startRows.Length + 64) + ", past the " + std::to_string(startRows.Length) +
             " bytes of the level below"},
        {"a row entry between two pattern-list entries",
         edited([&](std::string& f) { PutU32(f, records[2].Payload + 4, 6); }),
         "D16: Patterns, level 1 (tag 6632703)" + at(2) +
             "the reference at payload byte 4 names offset 6, which is not on a 4-byte entry of the level below"},
    };
    for (const auto& c : cases) EXPECT_EQ(LoadResult(c.Bytes), c.Result) << c.Name;
}

TEST(WorldLoad, FailedLoadLeavesNothingReachable) {
    // The file ends inside the last table: the first three were read, and are not handed out.
    const std::string& file = GridFile();
    const Record refs = RecordOf(file, kHRefsID);
    const std::string path = TempPath("partial.dat");
    WriteFile(path, file.substr(0, refs.Payload + 2));
    testing::internal::CaptureStdout();
    r3D world;
    try {
        world.Load(path.c_str());
        FAIL() << "no error";
    } catch (const orb::DVectError& e) {
        EXPECT_EQ(e.Code, 13u);
    }
    testing::internal::GetCapturedStdout();
    EXPECT_NE(world.Patterns.Last->ROM_Data, nullptr);  // the levels read keep their blocks
    for (int32_t s = 0; s < kRowSlots; ++s) {
        ASSERT_EQ(VerPatterns[s] | FlatPatterns[s] | VerZStarts[s] | FlatZStarts[s] | HStarts[s], 0u) << s;
    }
    EXPECT_EQ(world.RowClusterCount(0), 0);
    EXPECT_THROW(world.DumpCluster(0, 0), WorldError);
    std::remove(path.c_str());
}

TEST(WorldLoad, ContentThatBreaksTheInvariantsIsRefused) {
    const std::string& file = GridFile();
    // Every z list loses its terminator.
    std::string noEnd = file;
    const Record zLists = RecordOf(file, kZStartsID);
    for (size_t at = zLists.Payload; at + 2 <= zLists.Payload + zLists.Length; at += 2) {
        if (static_cast<uint8_t>(noEnd[at]) == 0xFF && static_cast<uint8_t>(noEnd[at + 1]) == 0x7F)
            noEnd[at] = '\xFE';
    }
    EXPECT_EQ(LoadResult(noEnd), "W13");

    // A pattern whose mask reaches past the patterns block.
    std::string bigMask = file;
    const Record patterns = RecordOf(file, kPatternsID);
    bigMask[patterns.Payload] = '\xFF';
    EXPECT_EQ(LoadResult(bigMask), "W13");

    // A row's first start value moved.
    std::string moved = file;
    const Record starts = RecordOf(file, kHStartsID);
    PutU32(moved, starts.Payload, GetU32(moved, starts.Payload) + 1);
    EXPECT_EQ(LoadResult(moved), "W13");

    // HRefs values out of their neighbour rows.
    std::string badRef = file;
    const Record refs = RecordOf(file, kHRefsID);
    for (size_t at = refs.Payload; at + 2 <= refs.Payload + refs.Length; at += 2) {
        badRef[at] = 7;  // every cluster reference becomes 7: no row has 8 clusters
        badRef[at + 1] = 0;
    }
    EXPECT_EQ(LoadResult(badRef), "W13");
}

// Worlds built with the builder that break one invariant each, written and loaded.
class BrokenWorld : public ::testing::Test {
  protected:
    // Writes the world, destroys it (one world at a time) and loads the file into a new one.
    std::string SaveAndLoad() {
        const std::string file = SaveToBytes(*Built);
        Built.reset();
        return LoadResult(file);
    }
    std::unique_ptr<r3D> Built = std::make_unique<r3D>();
    r3D& World = *Built;
};

TEST_F(BrokenWorld, MissingRowsAtAStoredScale) {
    SetWorldFrame(World);
    World.BuildGridWorld(0, 16, 40, 41, 42, 43);
    World.MaxScale = 9;
    World.BuildGridWorld(1, 16, 40, 41, 42, 43);  // y-rows stop at scale 9
    World.MaxScale = 10;
    World.ComputeHRefs();
    EXPECT_EQ(SaveAndLoad(), "W13");
}

TEST_F(BrokenWorld, OpenBorderWall) {
    BuildGrid(World, 16);
    World.BeginScale(0, 0);
    World.BeginRow(5);
    World.CopyCluster(0);
    World.BeginCluster();
    World.AddWallRun(0, nullptr, 0);
    World.EndHeights();
    World.BeginFlats();
    World.EndCluster(2047);
    World.EndRow();
    World.CheckScaleDone();
    EXPECT_EQ(SaveAndLoad(), "W13");
}

TEST_F(BrokenWorld, RowEndingBeforeTheLastPosition) {
    BuildGrid(World, 16);
    World.BeginScale(1, 3);
    World.BeginRow(2);
    World.CopyCluster(0);
    World.BeginCluster();
    const uint8_t wall[] = {44};
    World.AddWallRun(0, wall, 1);
    World.EndHeights();
    World.BeginFlats();
    World.EndCluster(254);  // scale 3: the last position is 255
    World.EndRow();
    World.CheckScaleDone();
    World.ComputeHRefs();
    EXPECT_EQ(SaveAndLoad(), "W13");
}

TEST_F(BrokenWorld, HRefInRangeButWrong) {
    BuildGrid(World, 16);
    World.BeginRefScale(0, 0);
    World.BeginRefRow();
    World.AddClusterRef(1);  // cluster 0 starts in cluster 0 of the next row, not in its last
    World.AddClusterRef(1);
    World.EndRefRowUp(0);
    World.CheckRefScaleDone();
    EXPECT_EQ(SaveAndLoad(), "W13");
}

TEST_F(BrokenWorld, HRefOfACoincidentStartMayNameTheClusterBefore) {
    BuildGrid(World, 16);
    World.BeginRefScale(0, 0);
    World.BeginRefRow();
    World.AddClusterRef(0);
    World.AddClusterRef(0);  // the last cluster starts where the next row's last does: 1 or 0
    World.EndRefRowUp(0);
    World.CheckRefScaleDone();
    EXPECT_EQ(SaveAndLoad(), "");
}

TEST(WorldLoad, RandomDamageNeverCrashes) {
    // Single-byte changes anywhere in a valid file: each load either succeeds with a sound world or
    // throws; none may read outside the data (the sanitizer build checks that part).
    const std::string& file = GridFile();
    std::mt19937 random(12345);
    int refused = 0;
    for (int trial = 0; trial < 300; ++trial) {
        std::string damaged = file;
        const size_t at = random() % damaged.size();
        damaged[at] = static_cast<char>(damaged[at] ^ (1 + random() % 255));
        const std::string result = LoadResult(damaged);
        ASSERT_TRUE(result.empty() || result[0] == 'W' || result[0] == 'D') << result << " at byte " << at;
        if (!result.empty()) ++refused;
    }
    EXPECT_GT(refused, 100);
}

// ---------------------------------------------------------------- conversion

// A world whose patterns are the given texel strings (as wall runs of one cluster).
void BuildPatterns(r3D& world, const std::vector<std::vector<uint8_t>>& patterns) {
    SetWorldFrame(world);
    world.BeginScale(0, 0);
    world.BeginRow(0);
    world.BeginCluster();
    for (size_t i = 0; i < patterns.size(); ++i) {
        world.AddWallRun(static_cast<int32_t>(10 * i), patterns[i].data(),
                         static_cast<int32_t>(patterns[i].size()));
    }
    world.EndHeights();
    world.BeginFlats();
    world.EndCluster(0);
    world.EndRow();
    world.CheckScaleDone();
}

std::vector<uint8_t> Ramp(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + 1);
    if (n > 1) v[n - 1] ^= 0x80;  // the halves differ, whatever the length
    return v;
}

TEST(ConvertPatterns, WritesTheMaskBeforeEveryPattern) {
    r3D world;
    BuildPatterns(world, {Ramp(1), Ramp(2), Ramp(128), Ramp(256)});
    testing::internal::CaptureStdout();
    r3D::ConvertPatterns(world.Patterns);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\t*** Converted 4 patterns\n");
    const uint32_t* p = WallPatterns(0, 0);
    const uint8_t masks[] = {0, 1, 127, 255};
    for (int i = 0; i < 4; ++i) {
        const uint8_t* texels = PatternTexels(p[i]);
        EXPECT_EQ(PatternMask(texels), masks[i]);
        // The low bytes of the length word keep the length.
        EXPECT_EQ(world.Patterns.Last->DataLen(p[i]) & 0xFFFFFF, masks[i] + 1);
        // Texture coordinates repeat with the pattern's length.
        EXPECT_EQ(WallTexel(texels, 300), texels[300 % (masks[i] + 1)]);
    }
}

TEST(ConvertPatterns, RefusesLengthsThatAreNoPowerOfTwoOrTooLong) {
    struct Case {
        size_t Length;
        uint32_t Code;
    };
    for (const Case c : {Case{6, 4}, Case{12, 4}, Case{512, 3}}) {
        r3D world;
        BuildPatterns(world, {Ramp(2), Ramp(c.Length)});
        testing::internal::CaptureStdout();
        try {
            r3D::ConvertPatterns(world.Patterns);
            ADD_FAILURE() << "no error for length " << c.Length;
        } catch (const WorldError& e) {
            EXPECT_EQ(e.Code, c.Code) << c.Length;
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        // The shorter pattern came first in the level's order and kept its mask.
        EXPECT_EQ(PatternMask(PatternTexels(WallPatterns(0, 0)[0])), 1);
    }
}

TEST(ConvertPatterns, LoadedTableHasNoElementsToConvert) {
    const std::string path = TempPath("convert.dat");
    WriteFile(path, GridFile());
    testing::internal::CaptureStdout();
    r3D world;
    world.Load(path.c_str());
    r3D::ConvertPatterns(world.Patterns);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "### Restoring 3D structure from: " + path + "\n\t*** Converted 0 patterns\n");
    std::remove(path.c_str());
}

TEST(WorldSave, UnwritableFileIsWorldError9) {
    r3D world;
    BuildGrid(world, 16);
    try {
        world.Save("/nonexistent-dir/world.dat");
        FAIL() << "no error";
    } catch (const WorldError& e) {
        EXPECT_EQ(e.Code, 9u);
    }
}

}  // namespace

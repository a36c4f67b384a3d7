// SPDX-License-Identifier: MIT
// The same world written with different length-prefix widths on the deepest levels of ZStarts, HStarts
// and HRefs loads, passes the check, shows its widths again, and draws the very same pictures as the
// file written without prefixes: every camera of a set, in all four views, hashes alike. Widths of 1
// and 2 bytes put z lists, start rows and HRefs rows at odd and at 2-mod-4 offsets of their blocks, so
// this is also where the sanitizer build sees the renderer read unaligned world data.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "cp/fnv1a.h"
#include "render/render_frame.h"
#include "tests/render/render_test_support.h"
#include "tests/render/test_world.h"
#include "world/r3d.h"
#if defined(ORB_DEMO_WORLD_PREFIX1)
#include "tools/bench_path.h"
#endif

namespace {

using rtest::CellType;
using rtest::kUnlimited;
using rtest::TestWorld;

// Each table meets every width, alone and beside the others' different ones.
const std::vector<WorldPrefixes>& Widths() {
    static const std::vector<WorldPrefixes> widths = {
        {1, 1, 1}, {2, 2, 2}, {4, 4, 4}, {1, 2, 4}, {2, 4, 1}, {4, 1, 2}, {0, 1, 0}, {1, 0, 2},
    };
    return widths;
}

// Walls with windows, floating blocks, ledges and a ceiling around (1024, 1024), with patterns of
// several lengths: clusters, lists and rows of many lengths, odd ones among them.
TestWorld FeatureWorld() {
    TestWorld w;
    w.BorderWall = w.AddPattern({60});
    const int ground = w.AddPattern({100, 101, 102, 103, 150, 151, 152, 153});
    const int wall4 = w.AddPattern({200, 201, 202, 203});
    const int wall2 = w.AddPattern({210, 211});
    const int top = w.AddPattern({120});
    const int under = w.AddPattern({130, 131, 132, 133});
    const int open = w.AddType(CellType{ground, {}});
    const int room = w.AddType(CellType{ground, {{0, 40, wall4, top, under}}});
    const int window = w.AddType(CellType{ground, {{0, 8, wall4, top, under}, {16, 40, wall2, top, under}}});
    const int ceiling = w.AddType(CellType{w.AddPattern({160, 161}), {{30, kUnlimited, wall2, top, under}}});
    const int block = w.AddType(CellType{ground, {{12, 22, wall2, top, under}, {26, 29, wall4, top, under}}});
    w.TypeAt = [=](int32_t x, int32_t y) {
        const int dx = x - 1024, dy = y - 1024;
        const int d = std::max(std::abs(dx), std::abs(dy));
        if (d == 24 || d == 25) return ((x + 2 * y) % 13 < 5) ? window : room;
        if (d < 24 && dx > 6 && dy > 6) return ceiling;
        if (d >= 30 && d < 90 && (x / 5 + y / 7) % 4 == 0) return block;
        return open;
    };
    return w;
}

void BuildGridTables(r3D& world) {
    world.SizeX = kWorldSize;
    world.SizeY = kWorldSize;
    world.MaxScale = kWorldMaxScale;
    world.BuildGridWorld(0, 16, 40, 41, 42, 43);
    world.BuildGridWorld(1, 16, 40, 41, 42, 43);
    world.ComputeHRefs();
}

// The world files of one built world: written without prefixes, then with each set of widths.
struct Files {
    std::string Aligned;
    std::vector<std::string> Prefixed;
};

template <typename Build>
Files WriteAll(Build build) {
    Files files;
    r3D world;
    build(world);
    const auto save = [&](const WorldPrefixes& widths) {
        std::ostringstream out(std::ios::binary);
        world.Save(out, widths);
        return out.str();
    };
    files.Aligned = save(WorldPrefixes{});
    for (const WorldPrefixes& widths : Widths()) files.Prefixed.push_back(save(widths));
    return files;
}

// The hash of every camera of the set in view `view`: 16 directions (every octant and slope class) from
// two places at two heights.
uint64_t ViewHash(Orb& orb, int view) {
    std::vector<uint8_t> frame(640 * 480);
    uint64_t h = orb::kFnv1aBasis;
    // x, y, z of the two places.
    for (const std::array<int32_t, 3> place : {std::array<int32_t, 3>{1024, 1024, 5}, {1031, 1100, 35}}) {
        for (int dir = 0; dir < 16; ++dir) {
            const double angle = (dir * 22.5 + 3.0) * std::numbers::pi / 180.0;
            rtest::SetUpView(orb, view, frame.data());
            rtest::SetCamera(orb, place[0], place[1], place[2],
                             static_cast<int32_t>(std::lround(std::cos(angle) * 1048576.0)),
                             static_cast<int32_t>(std::lround(std::sin(angle) * 1048576.0)));
            std::fill(frame.begin(), frame.end(), uint8_t{0});
            RenderFrame(orb);
            h = orb::Fnv1a(frame.data(), frame.size(), h);
        }
    }
    return h;
}

// Loads `file`; the hashes of the four views.
std::array<uint64_t, 4> LoadAndHash(const std::string& file, WorldPrefixes& widthsSeen, bool& someOdd) {
    auto orb = std::make_unique<Orb>();
    std::istringstream in(file, std::ios::binary);
    orb->r3D::Load(in);
    orb->PlaceCamera();
    EXPECT_EQ(orb->CheckTables(), "");
    widthsSeen = LoadedPrefixWidths(*orb);
    // Whether some z list, start row or HRefs row lies at an odd address.
    someOdd = false;
    const orb::DVectLevel* zRows = orb->ZStarts.First->Next;
    for (int32_t q = 0; q + 4 <= zRows->ROM_Len; q += 4) someOdd |= (orb::LoadU32(zRows->ROM_Data + q) & 1) != 0;
    for (int32_t s = 0; s < kRowSlots; ++s) someOdd |= ((::HStarts[s] | HRefsUp[s] | HRefsDown[s]) & 1) != 0;
    std::array<uint64_t, 4> hashes{};
    for (int view = 0; view < 4; ++view) hashes[view] = ViewHash(*orb, view);
    return hashes;
}

void ExpectSamePictures(const Files& files) {
    WorldPrefixes seen;
    bool odd = false;
    const std::array<uint64_t, 4> want = LoadAndHash(files.Aligned, seen, odd);
    EXPECT_EQ(seen, WorldPrefixes{}) << FormatWorldPrefixes(seen);
    EXPECT_FALSE(odd);
    for (size_t i = 0; i < Widths().size(); ++i) {
        const WorldPrefixes& widths = Widths()[i];
        const std::string name = FormatWorldPrefixes(widths);
        ASSERT_NE(files.Prefixed[i], files.Aligned) << name;
        const std::array<uint64_t, 4> got = LoadAndHash(files.Prefixed[i], seen, odd);
        EXPECT_EQ(seen, widths) << name << ": read back as " << FormatWorldPrefixes(seen);
        const bool oddWidth = widths.ZStarts == 1 || widths.HStarts == 1 || widths.HRefs == 1;
        EXPECT_EQ(odd, oddWidth) << name;
        for (int view = 0; view < 4; ++view) EXPECT_EQ(got[view], want[view]) << name << ", view " << view;
    }
}

TEST(PrefixWidthRenderTest, TheGridWorldDrawsAlikeWithEveryWidth) {
    ExpectSamePictures(WriteAll(BuildGridTables));
}

TEST(PrefixWidthRenderTest, AFeatureWorldDrawsAlikeWithEveryWidth) {
    ExpectSamePictures(WriteAll([](r3D& world) { FeatureWorld().BuildTables(world); }));
}

#if defined(ORB_DEMO_WORLD_PREFIX1)
// The hash of view `view`'s frames along the benchmark path through the demo town.
uint64_t PathHash(Orb& orb, int view) {
    std::vector<uint8_t> frame(640 * 480);
    uint64_t h = 0xCBF29CE484222325u;
    for (const BenchCamera& c : BenchPath()) {
        rtest::SetUpView(orb, view, frame.data());
        orb.Place(c.X, c.Y, c.Z, 4);
        orb.SetDirection(c.XAng, c.YAng, 0);
        if (c.Turn != 0) orb.Turn(c.Turn);
        std::fill(frame.begin(), frame.end(), uint8_t{0});
        RenderFrame(orb);
        for (const uint8_t b : frame) h = (h ^ b) * 0x100000001B3u;
    }
    return h;
}

std::array<uint64_t, 4> DemoPathHashes(const char* file, WorldPrefixes& widths) {
    testing::internal::CaptureStdout();
    auto orb = std::make_unique<Orb>();
    orb->Load(file);
    testing::internal::GetCapturedStdout();
    widths = LoadedPrefixWidths(*orb);
    std::array<uint64_t, 4> hashes{};
    for (int view = 0; view < 4; ++view) hashes[view] = PathHash(*orb, view);
    return hashes;
}

TEST(PrefixWidthRenderTest, TheDemoWorldDrawsAlikeWithOneBytePrefixes) {
    WorldPrefixes widths;
    const std::array<uint64_t, 4> aligned = DemoPathHashes(rtest::DemoWorldPath().c_str(), widths);
    EXPECT_EQ(widths, WorldPrefixes{});
    const std::array<uint64_t, 4> odd = DemoPathHashes(ORB_DEMO_WORLD_PREFIX1, widths);
    EXPECT_EQ(widths, (WorldPrefixes{1, 1, 1}));
    for (int view = 0; view < 4; ++view) EXPECT_EQ(odd[view], aligned[view]) << "view " << view;
}
#endif

}  // namespace

// SPDX-License-Identifier: MIT
// The worlds orb-mkworld writes, checked against every invariant the renderer relies on: the demo
// world and grid worlds, in memory and after a round trip through a world file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "authoring/compile/world_invariants.h"
#include "authoring/demo/demo_world.h"
#include "tests/world/shared_list_world.h"
#include "world/r3d.h"
#include "world/start_camera.h"

namespace orb::demo {
namespace {

using namespace orb::compile;

std::string TempFile(const std::string& name) {
    return (std::filesystem::temp_directory_path() / (name + "_" + std::to_string(getpid()) + ".dat"))
        .string();
}

// Checks `world` (built in memory), writes it, loads it into a fresh r3D and checks it again; the
// digest of what a ray reads must survive the trip. Returns the file size.
uintmax_t CheckRoundTrip(std::unique_ptr<r3D>& world, const std::string& path) {
    EXPECT_EQ(CheckWorld(*world), std::vector<std::string>{}) << "in memory";
    const uint64_t built = DigestWorld(*world);
    world->Save(path.c_str());
    world.reset();
    world = std::make_unique<r3D>();
    world->Load(path.c_str());
    EXPECT_EQ(CheckWorld(*world), std::vector<std::string>{}) << "loaded from " << path;
    EXPECT_EQ(DigestWorld(*world), built) << "the loaded world reads differently from the one written";
    const uintmax_t size = std::filesystem::file_size(path);
    std::filesystem::remove(path);
    return size;
}

TEST(WrittenWorlds, DemoWorldKeepsEveryInvariantThroughItsFile) {
    auto world = std::make_unique<r3D>();
    DemoWorldFigures figures;
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(BuildDemoWorld(*world, ORB_TEXTURE_DIR, figures), "");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(figures.Compiled.Rows, 2 * (4096 - 2)) << "every row of scales 0..10 in both orientations";
    const uintmax_t bytes = CheckRoundTrip(world, TempFile("orb_demo_world"));
    EXPECT_LT(bytes, 16u * 1024 * 1024) << "the demo world file must stay under 16 MB";
    ::testing::Test::RecordProperty("build_seconds", std::to_string(seconds));
    ::testing::Test::RecordProperty("file_bytes", std::to_string(bytes));
    ::testing::Test::RecordProperty("clusters", std::to_string(figures.Compiled.Clusters));

    // The start view: the camera cell has open air at eye height and the plaza 34 units below.
    const int32_t s = RowSlot(XRows, 0, kStartCamera.X);
    const int32_t k = FindCluster(s, PositionValue(XRows, 0, kStartCamera.Y));
    const Heights z = FlatZs(s, k);
    int32_t below = -1;
    int32_t i = 0;
    for (; z[i] != kHeightEnd && z[i] <= kStartCamera.Z; ++i) below = z[i];
    EXPECT_EQ(below, kStartCamera.Z - 34) << "the plaza under the camera";
    EXPECT_TRUE(z[i] == kHeightEnd || z[i] > kStartCamera.Z + 60) << "nothing just over the camera's head";
}

TEST(WrittenWorlds, GridWorldsKeepEveryInvariantThroughTheirFiles) {
    for (int32_t g : {1, 2, 16, 128}) {
        SCOPED_TRACE("grid size " + std::to_string(g));
        auto world = std::make_unique<r3D>();
        world->SizeX = world->SizeY = kWorldSize;
        world->MaxScale = kWorldMaxScale;
        world->BuildGridWorld(0, g, 212, 89, 226, 250);
        world->BuildGridWorld(1, g, 212, 89, 226, 250);
        world->ComputeHRefs();
        CheckRoundTrip(world, TempFile("orb_grid_world_" + std::to_string(g)));
    }
}

TEST(WrittenWorlds, TheCheckFindsBrokenWorlds) {
    TextureSet textures;
    ASSERT_EQ(textures.Load(ORB_TEXTURE_DIR, {"wall_brick", "flat_grass", "flat_slab"}), "");
    const std::vector<BlockType> blocks = {{0, 2, 2}};
    ProfileTable table;
    ProfileGrid plain(table, kWorldSize);
    plain.SetGround(0, 0, kWorldSize, kWorldSize, 1);
    ProfileGrid withBlock(table, kWorldSize);
    withBlock.SetGround(0, 0, kWorldSize, kWorldSize, 1);
    withBlock.Fill(500, 600, 520, 620, 0, 40, 0);
    const std::vector<ProfileGrid> a = BuildScalePyramid(std::move(plain), kWorldMaxScale);
    const std::vector<ProfileGrid> b = BuildScalePyramid(std::move(withBlock), kWorldMaxScale);

    // x-rows of one design, y-rows of the other: the block's cells read differently, and without
    // HRefs every slot lacks two views.
    r3D world;
    world.SizeX = world.SizeY = kWorldSize;
    world.MaxScale = kWorldMaxScale;
    CompileOrientation(world, XRows, a, blocks, 0, textures);
    CompileOrientation(world, YRows, b, blocks, 0, textures);
    const std::vector<std::string> noRefs = CheckWorld(world, 1);
    ASSERT_EQ(noRefs.size(), 1u);
    EXPECT_NE(noRefs[0].find("a view has no row"), std::string::npos) << noRefs[0];

    world.ComputeHRefs();
    const std::vector<std::string> defects = CheckWorld(world, 1);
    ASSERT_EQ(defects.size(), 1u);
    EXPECT_EQ(defects[0], "scale 0 cell (500, 600): flat profile differs between its x-row and its y-row");
}

// The shortest of three checks of `world`, in seconds; the defects of the last in `defects`.
double CheckSeconds(const r3D& world, std::vector<std::string>& defects) {
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        defects = CheckWorld(world, 50);
        best =
            std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

void LoadQuietly(r3D& world, const std::string& path) {
    testing::internal::CaptureStdout();
    world.Load(path.c_str());
    testing::internal::GetCapturedStdout();
}

// A world file is outside input: a small file whose one long z list and pattern lists are shared by
// every cluster of every row must not make the check take time that grows with lists x clusters.
// Against the demo world's check in the same run: the shared-list world has about 11 million clusters,
// each cheap to judge once its lists are known, and checks in 1.5-2.5 times the demo's time (also under
// the sanitizers); judging a 2000-height list per cluster took minutes.
TEST(WrittenWorlds, TheCheckOfListsSharedByEveryClusterTakesLinearTime) {
    constexpr double kCheckTimeFactor = 10;
    std::vector<std::string> defects;
    double demo = 0;
    {
        r3D world;
        LoadQuietly(world, ORB_DEMO_WORLD);
        demo = CheckSeconds(world, defects);
        ASSERT_EQ(defects, std::vector<std::string>{});
    }
    std::printf("demo world: checked in %.3f s\n", demo);
    for (const int32_t heights : {20, 200, 2000, 4000}) {
        SCOPED_TRACE(std::to_string(heights) + " heights");
        const std::string file = world_test::SharedListWorld(heights);
        const std::string path = TempFile("orb_shared_list_world_" + std::to_string(heights));
        std::ofstream(path, std::ios::binary).write(file.data(), static_cast<std::streamsize>(file.size()));
        r3D world;
        LoadQuietly(world, path);
        std::filesystem::remove(path);
        const double took = CheckSeconds(world, defects);
        EXPECT_EQ(defects, std::vector<std::string>{});
        std::printf("%d heights shared by every cluster (%zu bytes): checked in %.3f s\n", heights,
                    file.size(), took);
        EXPECT_LE(took, kCheckTimeFactor * demo);
    }
}

}  // namespace
}  // namespace orb::demo

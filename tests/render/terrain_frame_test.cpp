// SPDX-License-Identifier: MIT
// The pictures of the terrain case, pinned: the benchmark's relief (tools/bench_path.h), shaded by slope
// so that every cell has its own colour, seen from the benchmark's 16 terrain poses in all four views.
// A terrain makes every cell a cluster of its own, with a step wall at nearly every cell edge, so the
// walk draws one-cell portions and small walls there that the demo and grid worlds seldom draw: a
// speed-up of those paths that moves a pixel changes a hash here. The frames must be the same with
// and without the skip bounds, and on several threads.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "render/render_frame.h"
#include "render/skip_bounds.h"
#include "render/threaded_renderer.h"
#include "tests/render/camera_frames.h"
#include "tests/render/render_test_support.h"
#include "tests/scratch_dir.h"
#include "tools/bench_path.h"
#include "tools/relief_world.h"
#include "world/r3d.h"

namespace {

// Where orb-bench puts the relief: in the world's middle.
constexpr int32_t kOrigin = (kWorldSize - kReliefSide) / 2;

// Hashes of the 16 poses' frames, one after the other, per view 0..3.
constexpr std::array<uint64_t, 4> kTerrainHashes{17746113179632106041u, 16589858217209227173u,
                                                 10760760720587426251u, 5448834579202004761u};

class TerrainFrameTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        const std::string folder = testing_scratch::ScratchDir("terrain-frame").string();
        const std::string file = folder + "/relief.dat";
        const std::string error =
            BuildReliefWorld(folder, file, kOrigin, kOrigin, orb::authoring::Shading::Slope);
        ASSERT_EQ(error, "");
        World = new Orb();
        World->Load(file.c_str());
        Bounds = new SkipBounds(*World);
    }
    static void TearDownTestSuite() {
        delete Bounds;
        delete World;
        Bounds = nullptr;
        World = nullptr;
    }

    // The hash of view `view`'s frames over the poses, each drawn by `draw`.
    template <typename Draw>
    static uint64_t PosesHash(int view, Draw draw) {
        return rtest::CamerasHash(*World, view, TerrainPoses(kOrigin, kOrigin), draw);
    }

    static Orb* World;
    static SkipBounds* Bounds;
};

Orb* TerrainFrameTest::World = nullptr;
SkipBounds* TerrainFrameTest::Bounds = nullptr;

TEST_F(TerrainFrameTest, EveryViewDrawsThePinnedFramesWithAndWithoutSkipping) {
    for (int view = 0; view < 4; ++view) {
        EXPECT_EQ(PosesHash(view, [](const Orb& orb) { RenderFrame(orb, Bounds); }), kTerrainHashes[view])
            << "view " << view << ", skipping";
        EXPECT_EQ(PosesHash(view, [](const Orb& orb) { RenderFrame(orb); }), kTerrainHashes[view])
            << "view " << view << ", every step walked";
    }
}

TEST_F(TerrainFrameTest, ThreeThreadsDrawTheSameFrames) {
    ThreadedRenderer renderer(3);
    renderer.UseSkipBounds(Bounds);
    EXPECT_EQ(PosesHash(0, [&renderer](const Orb& orb) { renderer.RenderFrame(orb); }), kTerrainHashes[0]);
    renderer.UseSkipBounds(nullptr);
}

}  // namespace

// The pictures of the benchmark path, pinned: every camera of BenchPath() in all four views, over the
// demo world and over the grid world, is drawn into a frame filled with 0, and the FNV-1a hashes of
// the frames (each frame's 640 x 480 bytes, one after the other along the path) must stay what they
// are. Any change of a single pixel anywhere on the path changes the view's hash: a speed-up of the
// renderer must keep all of them, and so must a frame drawn on several threads (OpenMP's team, and a
// team of plain std::threads, which ThreadSanitizer can follow).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "cp/fnv1a.h"
#include "render/render_context.h"
#include "render/render_frame.h"
#include "render/threaded_renderer.h"
#include "render/walk/skip_bounds.h"
#include "tests/render/render_test_support.h"
#include "tools/bench_path.h"

namespace {

// As orb-bench places its cameras.
void SetUpCamera(Orb& orb, const BenchCamera& c) {
    orb.Place(c.X, c.Y, c.Z, 4);
    orb.SetDirection(c.XAng, c.YAng, 0);
    if (c.Turn != 0) orb.Turn(c.Turn);
}

using DrawFrame = std::function<void(const Orb&)>;

// The hash of view `view`'s frames along the path, each drawn by `draw`; also prints each frame's own
// hash on request (ORB_PRINT_FRAME_HASHES set), to find the camera whose picture changed.
uint64_t PathHash(Orb& orb, int view, const DrawFrame& draw) {
    std::vector<uint8_t> frame(640 * 480);
    const bool print = std::getenv("ORB_PRINT_FRAME_HASHES") != nullptr;
    uint64_t h = orb::kFnv1aBasis;
    int index = 0;
    for (const BenchCamera& c : BenchPath()) {
        rtest::SetUpView(orb, view, frame.data());
        SetUpCamera(orb, c);
        std::fill(frame.begin(), frame.end(), uint8_t{0});
        draw(orb);
        h = orb::Fnv1a(frame.data(), frame.size(), h);
        if (print) {
            std::printf("view %d camera %d: %016llx\n", view, index,
                        static_cast<unsigned long long>(orb::Fnv1a(frame.data(), frame.size())));
        }
        ++index;
    }
    return h;
}

// Hashes per view 0..3. The grid world's were recorded from the renderer before its speed-ups and
// hold the renderer's pictures fixed; the demo world's were recorded again whenever the demo world's
// design changed (last: the way east of the tower and the border wall that changes only with height),
// with the grid hashes unchanged.
constexpr std::array<uint64_t, 4> kDemoHashes{11744157027378589086u, 7594671873535468894u,
                                              10362474098945675544u, 2723728113276096815u};
constexpr std::array<uint64_t, 4> kGridHashes{4282734544405763481u, 10325105698892257407u,
                                              7053636513704890549u, 4338333085783947911u};

TEST(FrameHashTest, PathHasItsCameras) {
    EXPECT_GE(BenchPath().size(), 64u);
}

// The world of a test: the demo world file or the grid.
enum class TestWorld { Demo, Grid };

std::unique_ptr<Orb> MakeWorld(TestWorld world) {
    auto orb = std::make_unique<Orb>();
    if (world == TestWorld::Demo) {
        orb->Load(rtest::DemoWorldPath().c_str());
    } else {
        rtest::BuildGrid(*orb, 16);
        orb->PlaceCamera();
    }
    return orb;
}

void ExpectPathHashes(TestWorld world, const DrawFrame& draw) {
    const std::array<uint64_t, 4>& expected = world == TestWorld::Demo ? kDemoHashes : kGridHashes;
    auto orb = MakeWorld(world);
    for (int view = 0; view < 4; ++view) {
        EXPECT_EQ(PathHash(*orb, view, draw), expected[view]) << "view " << view << std::hex;
    }
}

TEST(FrameHashTest, DemoWorld) {
    ExpectPathHashes(TestWorld::Demo, [](const Orb& orb) { RenderFrame(orb); });
}

TEST(FrameHashTest, GridWorld) {
    ExpectPathHashes(TestWorld::Grid, [](const Orb& orb) { RenderFrame(orb); });
}

// The same pictures from a ThreadedRenderer of 1, 2 and 4 threads.
class ThreadedFrameHashTest : public testing::TestWithParam<int> {};

TEST_P(ThreadedFrameHashTest, DemoAndGridWorlds) {
    ThreadedRenderer renderer(GetParam());
    const DrawFrame draw = [&renderer](const Orb& orb) { renderer.RenderFrame(orb); };
    ExpectPathHashes(TestWorld::Demo, draw);
    ExpectPathHashes(TestWorld::Grid, draw);
}

// The same pictures when the walk skips the stretches its skip bounds prove empty, on 1, 2 and 4 threads.
TEST_P(ThreadedFrameHashTest, DemoAndGridWorldsSkippingEmptySteps) {
    ThreadedRenderer renderer(GetParam());
    const DrawFrame draw = [&renderer](const Orb& orb) { renderer.RenderFrame(orb); };
    for (const TestWorld world : {TestWorld::Demo, TestWorld::Grid}) {
        auto orb = MakeWorld(world);
        const SkipBounds bounds(*orb);
        renderer.UseSkipBounds(&bounds);
        const std::array<uint64_t, 4>& expected = world == TestWorld::Demo ? kDemoHashes : kGridHashes;
        for (int view = 0; view < 4; ++view) {
            EXPECT_EQ(PathHash(*orb, view, draw), expected[view]) << "view " << view << std::hex;
        }
        renderer.UseSkipBounds(nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Threads, ThreadedFrameHashTest, testing::Values(1, 2, 4),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param);
                         });

// A team of four std::threads runs the steps of ThreadedRenderer::RenderFrame, taking the chunks from
// one counter: the same sharing of a frame as the OpenMP team, in a form ThreadSanitizer follows
// throughout.
TEST(FrameHashTest, FourStdThreadsRunTheThreadedFrameSteps) {
    constexpr int kThreads = 4;
    ThreadedRenderer renderer(kThreads);
    const DrawFrame draw = [&renderer](const Orb& orb) {
        renderer.BeginFrame(orb);
        const int32_t chunks = renderer.ChunkCount();
        const int32_t rows = orb.vVideo_Range;
        std::atomic<int32_t> nextChunk{0};
        std::atomic<int> drawing{kThreads};
        std::vector<std::thread> team;
        for (int t = 0; t < kThreads; ++t) {
            team.emplace_back([&, t] {
                for (int32_t k = nextChunk++; k < chunks; k = nextChunk++) renderer.DrawChunk(orb, t, k);
                // Every chunk is drawn before any row is copied.
                --drawing;
                while (drawing.load() > 0) std::this_thread::yield();
                renderer.CopyRows(orb, rows * t / kThreads, rows * (t + 1) / kThreads);
            });
        }
        for (std::thread& t : team) t.join();
    };
    ExpectPathHashes(TestWorld::Demo, draw);
    ExpectPathHashes(TestWorld::Grid, draw);
}

}  // namespace

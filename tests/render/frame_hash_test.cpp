// SPDX-License-Identifier: MIT
// The pictures of the benchmark path, pinned: every camera of BenchPath() in all four views, over the
// demo world and over the grid world, is drawn into a frame filled with 0, and the FNV-1a hashes of
// the frames (each frame's 640 x 480 bytes, one after the other along the path) must stay what they
// are. Any change of a single pixel anywhere on the path changes the view's hash: a speed-up of the
// renderer must keep all of them, and so must a frame drawn on several threads (a pool of std::threads,
// which ThreadSanitizer follows).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "render/render_context.h"
#include "render/render_frame.h"
#include "render/skip_bounds.h"
#include "render/threaded_renderer.h"
#include "tests/render/camera_frames.h"
#include "tests/render/render_test_support.h"
#include "tools/bench_path.h"

namespace {

using rtest::SetUpCamera;

using DrawFrame = std::function<void(const Orb&)>;

// The hash of view `view`'s frames along the path, each drawn by `draw`.
uint64_t PathHash(Orb& orb, int view, const DrawFrame& draw) {
    return rtest::CamerasHash(orb, view, BenchPath(), draw);
}

// Hashes per view 0..3. The grid world's were recorded from the renderer before its speed-ups and
// hold the renderer's pictures fixed; the demo world's were recorded again whenever the demo world's
// design changed (last: one sky, the mountain ring's sky the border wall's, instead of bands that met
// the border at a vertical seam), with the grid hashes unchanged.
constexpr std::array<uint64_t, 4> kDemoHashes{15450452283607500678u, 7923847951740978152u,
                                              11788529758020032098u, 17917364297979774365u};
constexpr std::array<uint64_t, 4> kGridHashes{4282734544405763481u, 10325105698892257407u,
                                              7053636513704890549u, 4338333085783947911u};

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
                         [](const testing::TestParamInfo<int>& info) { return std::to_string(info.param); });

// Windows of many alignments and widths, drawn by ThreadedRenderers of 2, 3 and 16 threads, against the
// frame RenderFrame draws on one thread, byte for byte over the whole frame (inside the window and out):
// the chunks of four columns and the cache-line bands of the copy fall differently on each window (one
// starting inside a chunk's columns and inside a cache line, one narrower than a chunk, one of fewer
// chunks than threads, one two rows high, the whole frame; a distance of 540 keeps the tallest within
// the view set-up's height range).
TEST(ThreadedFrameTest, EveryWindowMatchesTheOneThreadFrame) {
    struct Window {
        int32_t hStart, hEnd, vStart, vEnd;
    };
    constexpr std::array<Window, 7> kWindows{{{40, 600, 40, 400},
                                              {0, 640, 0, 479},
                                              {1, 3, 5, 9},
                                              {3, 66, 10, 300},
                                              {61, 130, 0, 479},
                                              {63, 577, 200, 203},
                                              {127, 129, 100, 380}}};
    auto orb = MakeWorld(TestWorld::Demo);
    const BenchCamera camera = BenchPath()[3];
    std::vector<uint8_t> expected(640 * 480);
    std::vector<uint8_t> frame(640 * 480);
    for (const int threads : {2, 3, 16}) {
        ThreadedRenderer renderer(threads);
        for (const Window& w : kWindows) {
            for (std::vector<uint8_t>* f : {&expected, &frame}) {
                std::fill(f->begin(), f->end(), uint8_t{0x5A});
                orb->ViewSetup(f->data(), 640, 480, w.hStart, w.hEnd, w.vStart, w.vEnd, 540, 1.0);
                SetUpCamera(*orb, camera);
                if (f == &expected) {
                    RenderFrame(*orb);
                } else {
                    renderer.RenderFrame(*orb);
                }
            }
            EXPECT_TRUE(frame == expected) << threads << " threads, window columns " << w.hStart << ".."
                                           << w.hEnd << ", rows " << w.vStart << ".." << w.vEnd;
        }
    }
}

// Frames far apart and frames back to back (the pool's threads asleep, sent to sleep by Rest, or still
// spinning when a frame starts), and a renderer made and dropped between frames: every picture as on
// one thread.
TEST(ThreadedFrameTest, FramesAfterPausesAndNewRenderersMatch) {
    auto orb = MakeWorld(TestWorld::Grid);
    std::vector<uint8_t> expected(640 * 480);
    std::vector<uint8_t> frame(640 * 480);
    const std::vector<BenchCamera> path = BenchPath();
    auto renderer = std::make_unique<ThreadedRenderer>(4);
    for (size_t i = 0; i < 12; ++i) {
        const int view = static_cast<int>(i % 4);
        for (std::vector<uint8_t>* f : {&expected, &frame}) {
            std::fill(f->begin(), f->end(), uint8_t{0});
            rtest::SetUpView(*orb, view, f->data());
            SetUpCamera(*orb, path[i * 5 % path.size()]);
            if (f == &expected) {
                RenderFrame(*orb);
            } else {
                renderer->RenderFrame(*orb);
            }
        }
        EXPECT_TRUE(frame == expected) << "frame " << i << ", view " << view;
        if (i % 3 == 1) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (i % 3 == 2) renderer->Rest();
        if (i % 4 == 3) renderer = std::make_unique<ThreadedRenderer>(4);
    }
}

}  // namespace

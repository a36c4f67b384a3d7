// The pictures of the benchmark path, pinned: every camera of BenchPath() in all four views, over the
// demo world and over the grid world, is drawn into a frame filled with 0, and the FNV-1a hashes of
// the frames (each frame's 640 x 480 bytes, one after the other along the path) must stay what they
// are. Any change of a single pixel anywhere on the path changes the view's hash: a speed-up of the
// renderer must keep all of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "cp/fnv1a.h"
#include "render/render_frame.h"
#include "tests/render/render_test_support.h"
#include "tools/bench_path.h"

namespace {

// As orb-bench places its cameras.
void SetUpCamera(Orb& orb, const BenchCamera& c) {
    orb.Place(c.X, c.Y, c.Z, 4);
    orb.SetDirection(c.XAng, c.YAng, 0);
    if (c.Turn != 0) orb.Turn(c.Turn);
}

// The hash of view `view`'s frames along the path; also prints each frame's own hash on request
// (ORB_PRINT_FRAME_HASHES set), to find the camera whose picture changed.
uint64_t PathHash(Orb& orb, int view) {
    std::vector<uint8_t> frame(640 * 480);
    const bool print = std::getenv("ORB_PRINT_FRAME_HASHES") != nullptr;
    uint64_t h = orb::kFnv1aBasis;
    int index = 0;
    for (const BenchCamera& c : BenchPath()) {
        rtest::SetUpView(orb, view, frame.data());
        SetUpCamera(orb, c);
        std::fill(frame.begin(), frame.end(), uint8_t{0});
        RenderFrame(orb);
        h = orb::Fnv1a(frame.data(), frame.size(), h);
        if (print) {
            std::printf("view %d camera %d: %016llx\n", view, index,
                        static_cast<unsigned long long>(orb::Fnv1a(frame.data(), frame.size())));
        }
        ++index;
    }
    return h;
}

// Hashes recorded from the renderer before its speed-ups, per view 0..3.
constexpr std::array<uint64_t, 4> kDemoHashes{6753506588188323370u, 9085678931172726609u,
                                              2069001180130576910u, 18357685676544304249u};
constexpr std::array<uint64_t, 4> kGridHashes{4282734544405763481u, 10325105698892257407u,
                                              7053636513704890549u, 4338333085783947911u};

TEST(FrameHashTest, PathHasItsCameras) {
    EXPECT_GE(BenchPath().size(), 64u);
}

TEST(FrameHashTest, DemoWorld) {
    auto orb = std::make_unique<Orb>();
    orb->Load(rtest::DemoWorldPath().c_str());
    for (int view = 0; view < 4; ++view) {
        EXPECT_EQ(PathHash(*orb, view), kDemoHashes[view]) << "view " << view << std::hex;
    }
}

TEST(FrameHashTest, GridWorld) {
    auto orb = std::make_unique<Orb>();
    rtest::BuildGrid(*orb, 16);
    orb->PlaceCamera();
    for (int view = 0; view < 4; ++view) {
        EXPECT_EQ(PathHash(*orb, view), kGridHashes[view]) << "view " << view << std::hex;
    }
}

}  // namespace

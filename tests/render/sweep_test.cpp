// SPDX-License-Identifier: MIT
// Every pixel, every frame: a sweep of cameras over the demo world, the grid world and a stress world in
// all four views. Each frame is drawn into a frame filled with a value no pattern of the world uses;
// afterwards no such value is left in the window and no byte outside the window (guard bytes included)
// changed. Each frame is then drawn again with the walk skipping what the world's skip bounds prove
// empty, and must come out byte for byte the same.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "render/render_context.h"
#include "render/render_frame.h"
#include "render/skip_bounds.h"
#include "tests/render/render_test_support.h"
#include "tests/render/test_world.h"
#include "tests/scratch_dir.h"

namespace {

using rtest::GuardedFrame;

struct Camera {
    int32_t X, Y, Z, XAng, YAng;
};

// `count` cameras: positions all over the world, heights 1..500, directions cycling through the eight
// axis and diagonal directions, ties of other sizes and random directions.
std::vector<Camera> Cameras(uint32_t seed, int count) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int32_t> pos(1, 2046), height(1, 500), ang(-1048576, 1048576);
    const int32_t F = 1048576;
    const std::array<std::array<int32_t, 2>, 8> axes{
        {{F, 0}, {F, F}, {0, F}, {-F, F}, {-F, 0}, {-F, -F}, {0, -F}, {F, -F}}};
    std::vector<Camera> out;
    for (int i = 0; i < count; ++i) {
        Camera c{pos(rng), pos(rng), height(rng), 0, 0};
        if (i % 10 == 0) c.Z = 1;
        if (i % 10 == 1) c.Z = 500;
        const int kind = i % 3;
        if (kind == 0) {
            c.XAng = axes[i / 3 % 8][0];
            c.YAng = axes[i / 3 % 8][1];
        } else if (kind == 1) {
            const int32_t m = std::uniform_int_distribution<int32_t>(1, F)(rng);
            c.XAng = (i & 4) ? -m : m;
            c.YAng = (i & 8) ? -m : m;
            if (i % 7 == 0) c.YAng += c.YAng > 0 ? -1 : 1;  // one off a tie
        } else {
            do {
                c.XAng = ang(rng);
                c.YAng = ang(rng);
            } while (c.XAng == 0 && c.YAng == 0);
        }
        out.push_back(c);
    }
    return out;
}

class SweepTest : public ::testing::TestWithParam<int> {
  protected:
    void Sweep(uint32_t seed, int count) {
        const SkipBounds bounds(*orb);
        const std::array<bool, 256> used = rtest::UsedTexels(*orb);
        int canary = -1;
        for (int v = 255; v > 0 && canary < 0; --v) {
            if (!used[v]) canary = v;
        }
        ASSERT_GT(canary, 0) << "the world uses every palette index";
        const int view = GetParam();
        for (const Camera& c : Cameras(seed + view, count)) {
            rtest::SetUpView(*orb, view, frame.Frame());
            rtest::SetCamera(*orb, c.X, c.Y, c.Z, c.XAng, c.YAng);
            frame.Fill(static_cast<uint8_t>(canary));
            RenderFrame(*orb);
            const uint8_t* base = frame.All().data();
            const uint8_t* f = frame.Frame();
            long unpainted = 0, outside = 0;
            for (size_t i = 0; i < frame.All().size(); ++i) {
                const ptrdiff_t offset = (base + i) - f;
                const bool inFrame =
                    offset >= 0 && offset < static_cast<ptrdiff_t>(GuardedFrame::kFrameBytes);
                const bool inWindow = inFrame && rtest::InWindow(*orb, static_cast<size_t>(offset));
                if (inWindow) {
                    unpainted += base[i] == canary;
                } else {
                    outside += base[i] != canary;
                }
            }
            EXPECT_EQ(unpainted, 0) << "camera " << c.X << "," << c.Y << "," << c.Z << " dir " << c.XAng
                                    << "," << c.YAng << " view " << view;
            EXPECT_EQ(outside, 0) << "camera " << c.X << "," << c.Y << "," << c.Z << " dir " << c.XAng << ","
                                  << c.YAng << " view " << view;
            ASSERT_EQ(RenderListHead->Next, nullptr);
            int free = 0;
            for (RenderSpan* p = FreeList; p != RenderSpanPoolEnd && free <= kRenderSpanPoolSize; p = p->Next)
                ++free;
            ASSERT_EQ(free, kRenderSpanPoolSize - 1);
            // The same frame with skipping.
            const std::vector<uint8_t> walked(frame.All().begin(), frame.All().end());
            frame.Fill(static_cast<uint8_t>(canary));
            RenderFrame(*orb, &bounds);
            size_t differing = 0;
            for (size_t i = 0; i < walked.size(); ++i) differing += walked[i] != frame.All()[i];
            EXPECT_EQ(differing, 0u) << "bytes differing with skipping: camera " << c.X << "," << c.Y << ","
                                     << c.Z << " dir " << c.XAng << "," << c.YAng << " view " << view;
            if (unpainted + outside > 0) {
                const std::filesystem::path png = testing_scratch::ScratchDir("orb-sweep-test") /
                                                  (std::string(::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".png");
                rtest::WriteFramePng(*orb, f, png.string());
                std::printf("frame written: %s\n", png.c_str());
                return;
            }
        }
    }

    GuardedFrame frame;
    std::unique_ptr<Orb> orb = std::make_unique<Orb>();
};

// 4 views x 150 cameras.
TEST_P(SweepTest, DemoWorld) {
    orb->Load(rtest::DemoWorldPath().c_str());
    Sweep(1000, 150);
}

// 4 views x 110 cameras.
TEST_P(SweepTest, GridWorld) {
    rtest::BuildGrid(*orb, 16);
    orb->PlaceCamera();
    Sweep(2000, 110);
}

// A world made to stress the renderer in a 320 x 320 block at the centre: a cluster boundary at
// almost every cell, one-cell walls of unlimited height, stacks of thin floating slats (dozens of
// spans open in one column), and blocks whose tops reach 32766, just under the list terminator.
void BuildStressWorld(r3D& world) {
    rtest::TestWorld w;
    std::vector<int32_t> p;
    for (int i = 0; i < 8; ++i) {
        p.push_back(w.AddPattern({static_cast<uint8_t>(40 + 20 * i), static_cast<uint8_t>(50 + 20 * i),
                                  static_cast<uint8_t>(45 + 20 * i), static_cast<uint8_t>(55 + 20 * i)}));
    }
    w.BorderWall = p[7];
    const int32_t open = w.AddType({p[0], {}});
    const int32_t wall = w.AddType({p[1], {{0, rtest::kUnlimited, p[2], p[2], p[2]}}});
    std::vector<rtest::SolidSpan> slats;
    for (int32_t z = 6; z < 420; z += 9) slats.push_back({z, z + 2, p[3], p[4], p[5]});
    const int32_t slatted = w.AddType({p[0], slats});
    const int32_t high = w.AddType({p[6], {{32500, 32766, p[3], p[6], p[5]}}});
    const int32_t stacked = w.AddType({p[2],
                                       {{0, 10, p[4], p[5], p[4]},
                                        {12, 30, p[5], p[3], p[6]},
                                        {31, 32, p[6], p[4], p[3]},
                                        {1800, 32766, p[3], p[6], p[2]}}});
    w.TypeAt = [=](int32_t x, int32_t y) {
        if (x < 864 || x >= 1184 || y < 864 || y >= 1184) return open;
        if (x % 9 == 0 || y % 11 == 0) return wall;
        switch ((x * 7 + y * 13) % 5) {
            case 0:
                return open;
            case 1:
                return slatted;
            case 2:
                return high;
            case 3:
                return stacked;
            default:
                return slatted;
        }
    };
    w.Build(world);
}

// 4 views x 60 cameras, also under the sanitizers.
TEST_P(SweepTest, StressWorld) {
    BuildStressWorld(*orb);
    orb->PlaceCamera();
    Sweep(3000, 60);
}

INSTANTIATE_TEST_SUITE_P(Views, SweepTest, ::testing::Values(0, 1, 2, 3));

}  // namespace

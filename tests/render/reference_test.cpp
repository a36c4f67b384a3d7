// SPDX-License-Identifier: MIT
// The column renderer against the slow per-pixel reference renderer, on small worlds made to show each
// feature, for cameras looking in 16 directions (every octant, every slope class) at several heights.
//
// The pictures must agree but for a few pixels on edges: a wrong sign, a missed wall or an off-by-one
// cluster shows as a region of wrong pixels. Each case's limits sit just above the differences it
// measures (noted beside it): the two renderers round a few sight lines differently at cell and row
// boundaries, and nothing else may differ. A scale switch that forgets to take the previous row
// crossing back as pending adds about 200 differing pixels to the far walls.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>

#include "camera/column_routine_id.h"
#include "camera/view_mode_table.h"
#include "cp/fnv1a.h"
#include "render/render_frame.h"
#include "tests/render/reference_renderer.h"
#include "tests/render/render_test_support.h"
#include "tests/render/test_world.h"
#include "tests/scratch_dir.h"

namespace {

using rtest::CellType;
using rtest::GuardedFrame;
using rtest::kUnlimited;
using rtest::TestWorld;

std::vector<uint8_t> Stripes(int length, int half, uint8_t a, uint8_t b) {
    std::vector<uint8_t> p(length);
    for (int i = 0; i < length; ++i) p[i] = (i % (2 * half)) < half ? a : b;
    return p;
}

int Chebyshev(int x, int y) {
    return std::max(std::abs(x - 1024), std::abs(y - 1024));
}

// A far wall ring 900..963 cells out: 64 cells thick, 512 high, 64-unit stripes, so that it looks the
// same at every scale a ray reaches before it.
int FarRing(TestWorld& w) {
    const int far = w.AddPattern(Stripes(128, 64, 180, 190));
    const int top = w.AddPattern({191});
    return w.AddType(CellType{w.AddPattern({170}), {{0, 512, far, top, top}}});
}

// Walls with windows, floating blocks, ledges and a ceiling around the camera at (1024, 1024).
TestWorld FeatureWorld() {
    TestWorld w;
    w.BorderWall = w.AddPattern({60});
    const int ground = w.AddPattern(Stripes(16, 8, 100, 150));
    const int wall4 = w.AddPattern({200, 201, 202, 203});  // texel alignment: height & 3
    const int wall32 = w.AddPattern(Stripes(32, 4, 210, 211));
    const int top = w.AddPattern({120, 121});
    const int under = w.AddPattern({130, 131, 132, 133});
    const int roof = w.AddPattern(Stripes(8, 2, 140, 141));
    const int open = w.AddType(CellType{ground, {}});
    const int room = w.AddType(CellType{ground, {{0, 40, wall4, top, under}}});
    const int window = w.AddType(CellType{ground, {{0, 8, wall4, top, under}, {16, 40, wall4, top, under}}});
    const int ceiling = w.AddType(CellType{w.AddPattern({160, 161}), {{30, kUnlimited, roof, top, roof}}});
    const int block = w.AddType(CellType{ground, {{12, 22, wall32, top, under}}});
    const int high = w.AddType(CellType{ground, {{50, 56, wall4, top, under}}});
    const int step1 = w.AddType(CellType{ground, {{0, 4, wall32, top, under}}});
    const int step2 = w.AddType(CellType{ground, {{0, 9, wall4, top, under}}});
    const int far = FarRing(w);
    w.TypeAt = [=](int32_t x, int32_t y) {
        const int d = Chebyshev(x, y);
        const int dx = x - 1024, dy = y - 1024;
        if (d >= 900 && d < 964) return far;
        if (d == 24 || d == 25) return ((x + 2 * y) % 13 < 5) ? window : room;
        if (d < 24 && dx > 6 && dy > 6) return ceiling;
        if (d >= 30 && d < 60 && (x / 5 + y / 7) % 4 == 0) return block;
        if (d >= 30 && d < 70 && (x / 3 + y / 3) % 9 == 1) return high;
        if (d >= 70 && d < 110)
            return ((x / 6 + y / 4) % 3 == 0) ? step2 : (((x + y) / 5) % 3 == 0 ? step1 : open);
        return open;
    };
    return w;
}

// An open floor out to the far ring, with towers of several heights on the way: far walls across
// several scale switches, the floor switching scale under them.
TestWorld FarWorld() {
    TestWorld w;
    w.BorderWall = w.AddPattern({61});
    const int ground = w.AddPattern(Stripes(64, 32, 102, 152));
    const int tower = w.AddPattern(Stripes(64, 16, 220, 221));
    const int top = w.AddPattern({122});
    const int open = w.AddType(CellType{ground, {}});
    const int low = w.AddType(CellType{ground, {{0, 64, tower, top, top}}});
    const int tall = w.AddType(CellType{ground, {{0, 256, tower, top, top}}});
    const int floating = w.AddType(CellType{ground, {{128, 192, tower, top, top}}});
    const int far = FarRing(w);
    w.TypeAt = [=](int32_t x, int32_t y) {
        const int d = Chebyshev(x, y);
        if (d >= 900 && d < 964) return far;
        if (d >= 256 && d < 832 && ((x / 64) + (y / 64)) % 5 == 0) {
            const int kind = ((x / 64) * 7 + (y / 64) * 3) % 3;
            return kind == 0 ? low : (kind == 1 ? tall : floating);
        }
        return open;
    };
    return w;
}

struct Agreement {
    long Pixels = 0;
    long Different = 0;
    long DifferentInside = 0;  // differing pixels whose four neighbours agree with them in the reference
    std::array<long, kColumnRoutineCount> Columns{};
};

class ReferenceTest : public ::testing::Test {
  protected:
    // Draws the world from every place, at every height, in 16 directions with both renderers. At most
    // maxDifferent pixels may differ in all, and at most maxInside of them inside a region.
    void Check(const TestWorld& world, int view, const std::vector<int>& heights, long maxDifferent,
               long maxInside, const std::vector<std::array<int32_t, 2>>& places = {{1024, 1024}}) {
        limitDifferent = maxDifferent;
        limitInside = maxInside;
        orb = std::make_unique<Orb>();
        world.Build(*orb);
        orb->PlaceCamera();
        Agreement a;
        for (const auto& place : places) {
            for (int h : heights) {
                for (int dir = 0; dir < 16; ++dir) {
                    const double angle = dir * 22.5 * std::numbers::pi / 180.0;
                    const int32_t xa = static_cast<int32_t>(std::lround(std::cos(angle) * 1048576.0));
                    const int32_t ya = static_cast<int32_t>(std::lround(std::sin(angle) * 1048576.0));
                    rtest::SetUpView(*orb, view, fast.Frame());
                    rtest::SetCamera(*orb, place[0], place[1], h, xa, ya);
                    fast.Fill(7);
                    RenderFrame(*orb);
                    rtest::SetUpView(*orb, view, slow.Frame());
                    rtest::SetCamera(*orb, place[0], place[1], h, xa, ya);
                    slow.Fill(7);
                    rtest::ReferenceRender(*orb);
                    Count(a, place, h, dir);
                }
            }
        }
        const double share = static_cast<double>(a.Different) / static_cast<double>(a.Pixels);
        std::printf("agreement: %ld pixels, %ld differ (%.4f%%), %ld of them inside a region\n", a.Pixels,
                    a.Different, 100.0 * share, a.DifferentInside);
        EXPECT_LE(a.Different, maxDifferent);
        EXPECT_LE(a.DifferentInside, maxInside);
        total = a;
    }

    // Counts the differences of one frame; writes both pictures into the test's scratch folder when
    // ORB_DUMP is set, or when the frame alone breaks a limit.
    void Count(Agreement& a, const std::array<int32_t, 2>& place, int h, int dir) {
        const int32_t w = orb->hVideo_Size;
        const uint8_t* f = fast.Frame();
        const uint8_t* s = slow.Frame();
        long different = 0, inside = 0;
        for (size_t i = 0; i < GuardedFrame::kFrameBytes; ++i) {
            if (!rtest::InWindow(*orb, i)) {
                ASSERT_EQ(f[i], 7) << "the column renderer wrote outside the window";
                continue;
            }
            ++a.Pixels;
            if (f[i] == s[i]) continue;
            ++different;
            const bool isInside = rtest::InWindow(*orb, i - 1) && rtest::InWindow(*orb, i + 1) &&
                                rtest::InWindow(*orb, i - w) && rtest::InWindow(*orb, i + w) &&
                                s[i - 1] == s[i] && s[i + 1] == s[i] && s[i - w] == s[i] && s[i + w] == s[i];
            inside += isInside;
        }
        a.Different += different;
        a.DifferentInside += inside;
        for (int32_t c = 0; c < orb->hVideo_Range; ++c) ++a.Columns[orb->ColumnRays[c].Func];
        if (different > limitDifferent || inside > limitInside || std::getenv("ORB_DUMP") != nullptr) {
            const std::string name = (testing_scratch::ScratchDir("orb-reference-test") /
                                      ("x" + std::to_string(place[0]) + "_y" + std::to_string(place[1]) + "_h" +
                                       std::to_string(h) + "_d" + std::to_string(dir)))
                                         .string();
            rtest::WriteFramePng(*orb, f, name + "_fast.png");
            rtest::WriteFramePng(*orb, s, name + "_reference.png");
            std::printf("frames written: %s_{fast,reference}.png\n", name.c_str());
        }
    }

    GuardedFrame fast, slow;
    std::unique_ptr<Orb> orb;
    long limitDifferent = 0, limitInside = 0;
    Agreement total;
};

TEST_F(ReferenceTest, WallsWindowsBlocksLedgesAndCeilingsInEveryOctantAndClass) {
    Check(FeatureWorld(), 3, {10, 35, 60}, 24, 2, {{1024, 1024}, {1101, 1062}});  // measured: 19, 0
    // Every one of the 40 routine entries drew columns.
    for (int i = 0; i < kColumnRoutineCount; ++i) {
        const ColumnRoutineId id = ColumnRoutineFromIndex(i);
        EXPECT_GT(total.Columns[i], 0) << "entry " << i << " (dom " << int(id.Dom) << ", sD " << int(id.SD)
                                       << ", sN " << int(id.SN) << ", class " << int(id.SlopeClass) << ")";
    }
}

TEST_F(ReferenceTest, FarWallsAcrossSeveralScaleSwitches) {
    Check(FarWorld(), 3, {5, 150, 400}, 700, 2);  // measured: 631, 0
}

TEST_F(ReferenceTest, FullSizeViewOfTheFeatureWorld) {
    Check(FeatureWorld(), 0, {20}, 16, 2);  // measured: 12, 0
}

}  // namespace

namespace {

// The golden hashes below were recorded with this start value (one digit short of FNV-1a's usual basis);
// it is kept so that the recorded pictures stay comparable.
constexpr uint64_t kGoldenHashStart = 1469598103934665603ull;

struct GoldenFrame {
    int World;  // 0: the feature world, 1: the far world
    int View;
    int32_t X, Y, Z, XAng, YAng;
    uint64_t Hash;
};

// Frames of the column renderer on the synthetic worlds, as checked in: a change that moves a pixel
// shows here, even where the reference renderer would agree within its limits.
const GoldenFrame kGolden[] = {
    {0, 0, 1024, 1024, 20, 1048576, 0, 0x7fbf4a58d07c6a79ull},
    {0, 3, 1101, 1062, 60, -741455, 741455, 0x712455f8176c00a1ull},
    {0, 1, 1024, 1024, 35, 401273, 968758, 0x68b80993bad25d48ull},
    {1, 2, 1024, 1024, 150, 1048576, 186244, 0xf99e0cf5375efa64ull},
    {1, 3, 1024, 1024, 400, -968758, -401273, 0x3f5fb1c218aeafe7ull},
};

TEST(GoldenFrameTest, SyntheticWorldsDrawTheCheckedInFrames) {
    for (int world = 0; world < 2; ++world) {
        auto orb = std::make_unique<Orb>();
        (world == 0 ? FeatureWorld() : FarWorld()).Build(*orb);
        orb->PlaceCamera();
        GuardedFrame frame;
        for (const GoldenFrame& g : kGolden) {
            if (g.World != world) continue;
            rtest::SetUpView(*orb, g.View, frame.Frame());
            rtest::SetCamera(*orb, g.X, g.Y, g.Z, g.XAng, g.YAng);
            frame.Fill(7);
            RenderFrame(*orb);
            const uint64_t h = orb::Fnv1a(frame.Frame(), GuardedFrame::kFrameBytes, kGoldenHashStart);
            EXPECT_EQ(h, g.Hash) << "world " << g.World << " view " << g.View << " camera " << g.X << ","
                                 << g.Y << "," << g.Z << ": 0x" << std::hex << h;
        }
    }
}

}  // namespace

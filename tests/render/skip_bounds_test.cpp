// SPDX-License-Identifier: MIT
// The skip bounds' build: the masks of every scale, tile and 2 x 2 union, and every row's last cluster,
// are those of a plain reference that marks each cluster's features tile by tile, and they are the
// same on 1, 2, 3 and 8 threads, over the demo world and over a small built world. The number of
// threads follows the world's size and the CPUs the process may run on. A world whose clusters all
// share one long z list takes no longer than twice the demo world.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "camera/orb.h"
#include "render/skip_bounds.h"
#include "tests/one_cpu.h"
#include "tests/render/render_test_support.h"
#include "tests/render/test_world.h"
#include "tests/scratch_dir.h"
#include "tests/world/shared_list_world.h"
#include "world/row_slot.h"
#include "world/world_views.h"

namespace {

using rtest::CellType;
using rtest::kUnlimited;
using rtest::TestWorld;

// The bounds of one scale as the reference computes them.
struct PlainScale {
    std::vector<uint64_t> Masks[kSkipLevels];
    std::vector<uint64_t> Pairs[kSkipLevels];
};

// Marks the features of every cluster of every row at scale s straight into the small tiles they
// reach (rows and cells within the margin), then unites small tiles into large ones and 2 x 2 tiles
// into pairs, reading the world through its plain views. The bands of a height are the bounds' own
// (SkipScale::Bands), so only the gathering is checked here.
PlainScale PlainBounds(const SkipScale& g, int32_t s, std::vector<int32_t>& lastClusters) {
    PlainScale plain;
    const SkipLevel& small = g.Levels[0];
    std::vector<uint64_t>& masks = plain.Masks[0];
    masks.assign(static_cast<size_t>(small.Tiles) * small.Tiles, 0);
    const int32_t last = g.Rows - 1;
    const auto mark = [&](int32_t o, int32_t r, int32_t p0, int32_t p1, uint64_t bands) {
        const int32_t r0 = std::max(0, r - kSkipTileMargin), r1 = std::min(last, r + kSkipTileMargin);
        const int32_t q0 = std::max(0, p0 - kSkipTileMargin), q1 = std::min(last, p1 + kSkipTileMargin);
        for (int32_t b = r0 >> small.TileShift; b <= r1 >> small.TileShift; ++b) {
            for (int32_t a = q0 >> small.TileShift; a <= q1 >> small.TileShift; ++a) {
                // An x-row is a column of tiles (x fixed, y along it), a y-row a row of them.
                const int32_t tx = o == XRows ? b : a, ty = o == XRows ? a : b;
                masks[static_cast<size_t>(tx) * small.Tiles + ty] |= bands;
            }
        }
    };
    for (int32_t o = XRows; o <= YRows; ++o) {
        const uint32_t base = PositionValue(o, s, 0), lastValue = PositionValue(o, s, last);
        for (int32_t r = 0; r < g.Rows; ++r) {
            const int32_t slot = RowSlot(o, s, r);
            for (int32_t k = 0;; ++k) {
                const int32_t start = static_cast<int32_t>(ClusterStartValue(slot, k) - base);
                const Heights walls = WallZs(slot, k);
                const uint32_t* patterns = WallPatterns(slot, k);
                uint64_t wallBands = 0;
                for (int32_t j = 0; walls[j] != kHeightEnd; ++j) {
                    if (patterns[j] != 0) wallBands |= g.Bands(walls[j], walls[j + 1] - 1);
                }
                if (wallBands != 0) mark(o, r, start - 1, start, wallBands);
                if (ClusterStartValue(slot, k) == lastValue) {
                    lastClusters[slot] = k;
                    break;
                }
                const int32_t end = static_cast<int32_t>(ClusterStartValue(slot, k + 1) - base);
                const Heights flats = FlatZs(slot, k);
                uint64_t flatBands = 0;
                for (int32_t i = 0; flats[i] != kHeightEnd; ++i) flatBands |= g.Bands(flats[i], flats[i]);
                if (flatBands != 0) mark(o, r, start, end - 1, flatBands);
            }
        }
    }
    for (int32_t l = 1; l < kSkipLevels; ++l) {
        const SkipLevel& t = g.Levels[l];
        plain.Masks[l].assign(static_cast<size_t>(t.Tiles) * t.Tiles, 0);
        const int32_t shift = t.TileShift - small.TileShift;
        for (int32_t x = 0; x < small.Tiles; ++x) {
            for (int32_t y = 0; y < small.Tiles; ++y) {
                plain.Masks[l][static_cast<size_t>(x >> shift) * t.Tiles + (y >> shift)] |=
                    masks[static_cast<size_t>(x) * small.Tiles + y];
            }
        }
    }
    for (int32_t l = 0; l < kSkipLevels; ++l) {
        const int32_t n = g.Levels[l].Tiles;
        const auto at = [&](int32_t x, int32_t y) { return plain.Masks[l][static_cast<size_t>(x) * n + y]; };
        plain.Pairs[l].assign(plain.Masks[l].size(), 0);
        for (int32_t x = 0; x < n; ++x) {
            for (int32_t y = 0; y < n; ++y) {
                const int32_t x1 = std::min(x + 1, n - 1), y1 = std::min(y + 1, n - 1);
                plain.Pairs[l][static_cast<size_t>(x) * n + y] =
                    at(x, y) | at(x, y1) | at(x1, y) | at(x1, y1);
            }
        }
    }
    return plain;
}

// Compares two builds figure by figure; `what` names the second one.
void ExpectSameBounds(const SkipBounds& expected, const SkipBounds& actual, const char* what) {
    ASSERT_EQ(expected.MaxScale(), actual.MaxScale()) << what;
    for (int32_t s = 0; s <= expected.MaxScale(); ++s) {
        const SkipScale& e = expected.Scale(s);
        const SkipScale& a = actual.Scale(s);
        ASSERT_EQ(e.Rows, a.Rows) << what << ", scale " << s;
        ASSERT_EQ(e.HeightShift, a.HeightShift) << what << ", scale " << s;
        for (int32_t l = 0; l < kSkipLevels; ++l) {
            ASSERT_EQ(e.Levels[l].Tiles, a.Levels[l].Tiles) << what << ", scale " << s << " level " << l;
            EXPECT_TRUE(e.Levels[l].Masks == a.Levels[l].Masks) << what << ", scale " << s << " level " << l;
            EXPECT_TRUE(e.Levels[l].Pairs == a.Levels[l].Pairs) << what << ", scale " << s << " level " << l;
        }
        for (int32_t o = XRows; o <= YRows; ++o) {
            for (int32_t r = 0; r < e.Rows; ++r) {
                const int32_t slot = RowSlot(o, s, r);
                ASSERT_EQ(expected.LastCluster(slot), actual.LastCluster(slot)) << what << ", slot " << slot;
            }
        }
    }
}

// The bounds of the world in its views: the one-thread build is the plain reference's, and 2, 3 and 8
// threads give the same.
void ExpectBuildsAgree(const r3D& world) {
    const SkipBounds one(world, 1);
    std::vector<int32_t> lastClusters(2 * kOrientationSlots, -1);
    size_t marked = 0;
    for (int32_t s = 0; s <= one.MaxScale(); ++s) {
        const SkipScale& g = one.Scale(s);
        const PlainScale plain = PlainBounds(g, s, lastClusters);
        for (int32_t l = 0; l < kSkipLevels; ++l) {
            EXPECT_TRUE(plain.Masks[l] == g.Levels[l].Masks) << "scale " << s << " level " << l;
            EXPECT_TRUE(plain.Pairs[l] == g.Levels[l].Pairs) << "scale " << s << " level " << l;
            for (const uint64_t m : g.Levels[l].Masks) marked += m != 0;
        }
        for (int32_t o = XRows; o <= YRows; ++o) {
            for (int32_t r = 0; r < g.Rows; ++r) {
                const int32_t slot = RowSlot(o, s, r);
                ASSERT_EQ(one.LastCluster(slot), lastClusters[slot]) << "slot " << slot;
            }
        }
    }
    // A world whose bounds hold nothing would agree with any build.
    EXPECT_GT(marked, 0u);
    for (const int threads : {2, 3, 8}) {
        const SkipBounds many(world, threads);
        ExpectSameBounds(one, many, threads == 2 ? "2 threads" : threads == 3 ? "3 threads" : "8 threads");
    }
}

// A small world: open ground with another texture beyond y = 1000, a floating block across every y for
// 1064 <= x < 1070, a tower and a tall back wall.
TestWorld SmallWorld() {
    TestWorld w;
    const int ground = w.AddPattern({100});
    const int ground2 = w.AddPattern({101});
    w.BorderWall = w.AddPattern({60});
    const int blockWall = w.AddPattern({200});
    const int top = w.AddPattern({120});
    const int bottom = w.AddPattern({130});
    const int back = w.AddPattern({90});
    const int open = w.AddType(CellType{ground, {}});
    const int open2 = w.AddType(CellType{ground2, {}});
    const int block = w.AddType(CellType{ground, {{300, 420, blockWall, top, bottom}}});
    const int tower = w.AddType(CellType{ground, {{0, 900, blockWall, top, bottom}}});
    const int wall = w.AddType(CellType{ground, {{0, kUnlimited, back, top, bottom}}});
    w.TypeAt = [=](int32_t x, int32_t y) {
        if (x >= 1100 && x < 1200) return wall;
        if (x >= 1064 && x < 1070) return block;
        if (x >= 900 && x < 940 && y >= 1500 && y < 1530) return tower;
        return y < 1000 ? open2 : open;
    };
    return w;
}

TEST(SkipBoundsBuildTest, DemoWorldSameAsPlainOnAnyThreadCount) {
    const auto orb = std::make_unique<Orb>();
    orb->Load(rtest::DemoWorldPath().c_str());
    ExpectBuildsAgree(*orb);
}

// With all scales, and with scales 0..2 only (a world whose coarsest stored scale is a fine one).
TEST(SkipBoundsBuildTest, BuiltWorldSameAsPlainOnAnyThreadCount) {
    for (const int32_t maxScale : {10, 2}) {
        SCOPED_TRACE(maxScale);
        const auto orb = std::make_unique<Orb>();
        SmallWorld().Build(*orb, maxScale);
        ExpectBuildsAgree(*orb);
    }
}

// Eight threads on one CPU: the helpers mostly start after the calling thread has taken every row, and
// find nothing to do, or take rows in the middle; the bounds are the same either way.
TEST(SkipBoundsBuildTest, ThreadsThatStartLateChangeNothing) {
    const auto orb = std::make_unique<Orb>();
    orb->Load(rtest::DemoWorldPath().c_str());
    const SkipBounds one(*orb, 1);
    const testing_cpus::OnOneCpu pinned;
    ASSERT_TRUE(pinned.Pinned());
    for (int i = 0; i < 3; ++i) {
        const SkipBounds many(*orb, 8);
        ExpectSameBounds(one, many, "8 threads on one CPU");
    }
}

// One thread per so many clusters of a loaded world, at most eight and the CPUs this thread may run on
// (pinned to one CPU: one); a world built in memory has no packed rows to count and takes one.
TEST(SkipBoundsBuildTest, ThreadsFollowTheWorldAndTheCpus) {
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    const int cpus = CPU_COUNT(&allowed);
    {
        const auto orb = std::make_unique<Orb>();
        orb->Load(rtest::DemoWorldPath().c_str());
        const int threads = SkipBuildThreads(*orb);
        EXPECT_GE(threads, 1);
        EXPECT_LE(threads, std::min(cpus, kSkipMaxBuildThreads));
        if (cpus >= 2) {
            EXPECT_GE(threads, 2) << "the demo world is large enough for several threads";
        }
        const testing_cpus::OnOneCpu pinned;
        ASSERT_TRUE(pinned.Pinned());
        EXPECT_EQ(SkipBuildThreads(*orb), 1);
    }
    const auto orb = std::make_unique<Orb>();
    SmallWorld().Build(*orb);
    EXPECT_EQ(SkipBuildThreads(*orb), 1);
}

// The shortest of three builds of the world's bounds, on the threads the build picks for it, in seconds.
double BoundsSeconds(const r3D& world) {
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const SkipBounds bounds(world);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

// Every cluster of every row shares one z list of 1,000 or 32,766 heights (a file of a few hundred
// kilobytes): the bounds read each list once, not once per cluster, and are built within twice the
// demo world's time, with every scale stored and with scale 0 only.
TEST(SkipBoundsBuildTest, ListsSharedByEveryClusterTakeNoLongerThanTheDemoWorld) {
    double demoSeconds = 0;
    {
        const auto demo = std::make_unique<Orb>();  // one world at a time
        demo->Load(rtest::DemoWorldPath().c_str());
        demoSeconds = BoundsSeconds(*demo);
    }
    std::printf("demo world: %.4f s\n", demoSeconds);
    const std::filesystem::path dir = testing_scratch::ScratchDir("orb-skip-bounds-test");
    struct Case {
        int32_t MaxScale, Heights;
    };
    for (const Case c : {Case{0, 1000}, Case{0, 32766}, Case{10, 1000}, Case{10, 32766}}) {
        SCOPED_TRACE(testing::Message() << "MaxScale " << c.MaxScale << ", " << c.Heights << " heights");
        const std::string path = (dir / ("shared" + std::to_string(c.Heights) + ".dat")).string();
        std::ofstream(path, std::ios::binary) << world_test::SharedListWorld(c.Heights, c.MaxScale);
        const auto world = std::make_unique<Orb>();
        testing::internal::CaptureStdout();
        world->Load(path.c_str());
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(world->MaxScale, c.MaxScale);
        const double took = BoundsSeconds(*world);
        std::printf("MaxScale %d, %d heights shared by every cluster: %.4f s\n", c.MaxScale, c.Heights, took);
        EXPECT_LE(took, 2 * demoSeconds);
        // Away from the border, every tile holds the surfaces at every height of the list.
        const SkipBounds bounds(*world, 1);
        const SkipScale& g = bounds.Scale(0);
        EXPECT_EQ(g.Levels[0].Mask(10, 20), g.Bands(0, c.Heights - 1));
    }
    std::filesystem::remove_all(dir);
}

}  // namespace

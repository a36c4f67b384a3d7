// SPDX-License-Identifier: MIT
// The first minute in the demo world: holding Up from the start walks the line of sight to the
// world's edge, with something to see in every frame on the way and a calm sky at the edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "tests/shell/demo_fixture.h"

using namespace orb;
using namespace orb::demo_test;

namespace {

// The share of the view window's pixels (view row 0: columns 40..599, rows 60..419) that its most
// common colour takes.
double DominantShare(const CapturingPresenter::Frame& f) {
    std::array<int, 256> counts{};
    int pixels = 0;
    for (int y = 60; y < 420; ++y) {
        for (int x = 40; x < 600; ++x, ++pixels) ++counts[f.At(x, y)];
    }
    return static_cast<double>(*std::max_element(counts.begin(), counts.end())) / pixels;
}

TEST_F(Demo, HeldUpFromTheStartPassesSightsToACalmEdge) {
    platform::MachineOptions options;
    options.Files.Presented = {{kWorldFileName, ORB_DEMO_WORLD}};
    const Outcome o = Run("Up:40", nullptr, options);
    ASSERT_EQ(o.Status, 0) << o.Stdout;
    ASSERT_EQ(o.Frames.size(), 41u);  // the first help, then one frame per read of Up
    // The walk ends at the east border, where the camera's position is clamped.
    EXPECT_EQ(o.X, (2048 << 8) - 512);
    // The edge is reached when a frame first equals the next: the camera only slides along the
    // border wall from there, and the wall must not change as it does.
    size_t edge = 1;
    while (edge + 1 < o.Frames.size() && o.Frames[edge].Pixels != o.Frames[edge + 1].Pixels) ++edge;
    EXPECT_GE(edge, 15u) << "the walk reaches the edge too soon";
    EXPECT_LE(edge, 22u) << "the edge is never calm";
    for (size_t i = edge; i + 1 < o.Frames.size(); ++i) {
        EXPECT_EQ(o.Frames[i].Pixels, o.Frames[i + 1].Pixels) << "the sky at the edge changes at frame " << i;
    }
    // On the way no single colour (an empty stretch of ground, a wall seen from too near, the sky)
    // fills the view.
    for (size_t i = 1; i < edge; ++i) {
        EXPECT_LT(DominantShare(o.Frames[i]), 0.6) << "frame " << i << " of the walk is nearly empty";
    }
}

}  // namespace

// SPDX-License-Identifier: MIT
// The demo world has one sky: wherever the mountain ring's sky meets the border wall behind it (the
// far scales fold the thin ring into the border), the two show the same colours, so no view from any
// side splits the sky along a vertical line.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "camera/orb.h"
#include "render/render_frame.h"
#include "tests/render/render_test_support.h"

namespace {

// The colours of the sky textures: cube colours from pale cyan (204, 255, 255) to deep blue
// (51, 102, 255), as palette indices 40 + 36 r + 6 g + b of their levels.
constexpr std::array<uint8_t, 6> kSkyColours = {219, 213, 177, 171, 135, 93};

bool IsSky(uint8_t c) {
    for (uint8_t s : kSkyColours) {
        if (c == s) return true;
    }
    return false;
}

// The longest run of rows over which the eight pixels left of a column boundary and the eight right
// of it are all sky yet share no colour, over all boundaries of the window: a vertical seam between
// two skies. One sky texture seen through a window of eight pixels always shows colours on both sides
// in common (its dithering alternates within a few pixels).
int LongestSkySeam(const Orb& orb, const uint8_t* frame, int& seamColumn) {
    constexpr int kWindow = 8;
    const ptrdiff_t origin = orb.Video_Origin - orb.Frame_Address;
    const int stride = orb.hVideo_Size;
    int longest = 0;
    for (int x = kWindow; x + kWindow <= orb.hVideo_Range; ++x) {
        int run = 0;
        for (int up = 0; up < orb.vVideo_Range; ++up) {
            const uint8_t* row = frame + origin - static_cast<ptrdiff_t>(up) * stride;
            bool allSky = true, shared = false;
            for (int i = 0; i < kWindow && allSky; ++i) allSky = IsSky(row[x - 1 - i]) && IsSky(row[x + i]);
            for (int i = 0; i < kWindow && allSky && !shared; ++i) {
                for (int j = 0; j < kWindow && !shared; ++j) shared = row[x - 1 - i] == row[x + j];
            }
            run = allSky && !shared ? run + 1 : 0;
            if (run > longest) longest = run, seamColumn = x;
        }
    }
    return longest;
}

TEST(DemoSky, NoViewFromAnySideSplitsTheSkyAlongAVerticalLine) {
    auto orb = std::make_unique<Orb>();
    orb->Load(rtest::DemoWorldPath().c_str());
    std::vector<uint8_t> frame(640 * 480);
    rtest::SetUpView(*orb, 0, frame.data());
    // From the middle, halfway to each side and near each side, at the start's eye height and above
    // the mountains, looking every way: the ring is seen near and far, across the scale switches.
    struct Place {
        int32_t X, Y;
    };
    const Place places[] = {{1024, 1024}, {1259, 1229}, {860, 1229}, {500, 1024}, {1548, 1024},
                            {1024, 500},  {1024, 1548}, {200, 200},  {1848, 1848}};
    for (const Place& p : places) {
        for (int32_t z : {340, 700}) {
            for (int degrees = 0; degrees < 360; degrees += 30) {
                const double a = degrees * std::numbers::pi / 180.0;
                rtest::SetCamera(*orb, p.X, p.Y, z,
                                 static_cast<int32_t>(std::lround(kFullDirection * std::cos(a))),
                                 static_cast<int32_t>(std::lround(kFullDirection * std::sin(a))));
                RenderFrame(*orb);
                int column = -1;
                const int seam = LongestSkySeam(*orb, frame.data(), column);
                EXPECT_LT(seam, 16) << "a seam of " << seam << " rows at column " << column << " seen from ("
                                    << p.X << ", " << p.Y << ", " << z << ") at " << degrees << " degrees";
            }
        }
    }
}

}  // namespace

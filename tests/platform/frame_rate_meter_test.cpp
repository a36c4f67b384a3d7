// SPDX-License-Identifier: MIT
// The window title's frame rate: per burst of frames, idle after a second without one.
#include <gtest/gtest.h>

#include <vector>

#include "platform/frame_rate_meter.h"

using orb::platform::FrameRateMeter;

namespace {

TEST(FrameRateMeter, BurstsIdleAndNewBursts) {
    FrameRateMeter meter;
    EXPECT_EQ(meter.Rate(0), FrameRateMeter::kIdle);  // nothing shown yet
    // 30 frames a second from t = 10 s for 2.5 s.
    uint64_t t = 10000;
    for (int i = 0; i < 75; ++i, t += 33) meter.Frame(t);
    const uint64_t last = t - 33;
    EXPECT_EQ(meter.Rate(last), 30);
    // A key released: within a second the rate stays; after a second the title says idle.
    EXPECT_EQ(meter.Rate(last + 999), 30);
    EXPECT_EQ(meter.Rate(last + 1000), FrameRateMeter::kIdle);
    // The next burst has no rate of the last one: unknown until its first second has passed.
    t = last + 5000;
    meter.Frame(t);
    EXPECT_EQ(meter.Rate(t), FrameRateMeter::kUnknown);
    for (int i = 0; i < 11; ++i) meter.Frame(t += 100);
    EXPECT_EQ(meter.Rate(t), 10);
    // A single frame (a help page) is a burst that goes idle a second later.
    meter.Frame(t + 4000);
    EXPECT_EQ(meter.Rate(t + 4000), FrameRateMeter::kUnknown);
    EXPECT_EQ(meter.Rate(t + 5000), FrameRateMeter::kIdle);
}

}  // namespace

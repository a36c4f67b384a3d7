// SPDX-License-Identifier: MIT
#include "platform/frame_rate_meter.h"

namespace orb::platform {

namespace {

constexpr uint64_t kSecond = 1000;

}  // namespace

void FrameRateMeter::Frame(uint64_t nowMs) {
    if (!AnyFrame_ || nowMs - LastFrame_ >= kSecond) {
        // A new burst: its own windows, nothing of the rate of the last one.
        WindowStart_ = nowMs;
        WindowFrames_ = 0;
        Rate_ = kUnknown;
    }
    AnyFrame_ = true;
    LastFrame_ = nowMs;
    // The frame that closes a window belongs to the next one, so that at a steady pace each window
    // of a second counts the frames of one second.
    if (nowMs - WindowStart_ >= kSecond) {
        Rate_ = static_cast<int>(WindowFrames_ * kSecond / (nowMs - WindowStart_));
        WindowStart_ = nowMs;
        WindowFrames_ = 0;
    }
    ++WindowFrames_;
}

int FrameRateMeter::Rate(uint64_t nowMs) const {
    if (!AnyFrame_ || nowMs - LastFrame_ >= kSecond) return kIdle;
    return Rate_;
}

}  // namespace orb::platform

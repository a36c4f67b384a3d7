// SPDX-License-Identifier: MIT
// The frame rate a window's title shows.
//
// The demo draws only while a key is held, so frames come in bursts with pauses between them. The
// meter counts the frames of a burst over windows of a second and reports the last full window's
// rate; a second without a frame makes it idle, and the next frame starts a new burst whose rate is
// not known until its first second has passed.
#pragma once

#include <cstdint>

namespace orb::platform {

class FrameRateMeter {
  public:
    static constexpr int kIdle = -1;     // no frame for a second (or none yet)
    static constexpr int kUnknown = -2;  // a burst began less than a second ago

    // A frame was shown at `nowMs` (milliseconds of a steady clock, never going back).
    void Frame(uint64_t nowMs);

    // Frames per second at `nowMs`, or kIdle, or kUnknown.
    int Rate(uint64_t nowMs) const;

  private:
    bool AnyFrame_ = false;
    uint64_t LastFrame_ = 0;    // ms of the last frame
    uint64_t WindowStart_ = 0;  // ms at which the current window of the burst began
    int WindowFrames_ = 0;      // frames of the current window
    int Rate_ = kUnknown;       // the last full window's rate in this burst
};

}  // namespace orb::platform

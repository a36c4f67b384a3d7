// SPDX-License-Identifier: MIT
// Shared pieces of the renderer's tests: worlds, views and frames with guard bytes.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "camera/orb.h"

namespace rtest {

// The demo world file (built by orb-mkworld into the build directory).
std::string DemoWorldPath();

// A frame of 640 x 480 bytes with guard bytes before and after it, all set to one value.
class GuardedFrame {
  public:
    static constexpr size_t kFrameBytes = 640 * 480;
    static constexpr size_t kGuardBytes = 4096;

    GuardedFrame() : Bytes(kFrameBytes + 2 * kGuardBytes) {}
    uint8_t* Frame() { return Bytes.data() + kGuardBytes; }
    const uint8_t* Frame() const { return Bytes.data() + kGuardBytes; }
    void Fill(uint8_t v) { std::fill(Bytes.begin(), Bytes.end(), v); }
    // All bytes, guards included.
    const std::vector<uint8_t>& All() const { return Bytes; }

  private:
    std::vector<uint8_t> Bytes;
};

// Sets up view `view` (a ViewModeTable row) on `frame`; returns nothing, throws what ViewSetup throws.
void SetUpView(Orb& orb, int view, uint8_t* frame);

// Places the camera (whole units, as Place) and sets its direction.
void SetCamera(Orb& orb, int32_t x, int32_t y, int32_t z, int32_t xAng, int32_t yAng);

// True when byte offset i of a frame set up for `orb`'s view lies in the rendered window.
bool InWindow(const Orb& orb, size_t i);

// Every palette index that some wall or flat pattern of the world's views uses.
std::array<bool, 256> UsedTexels(const r3D& world);

// Builds the grid world (both orientations, period `grid`, scales 0..maxScale) with HRefs and
// converted patterns into an empty world.
void BuildGrid(r3D& world, int32_t grid, int32_t maxScale = 10);

// Writes the view's frame as an indexed PNG with the demo palette (for looking at a failure).
void WriteFramePng(const Orb& orb, const uint8_t* frame, const std::string& path);

}  // namespace rtest

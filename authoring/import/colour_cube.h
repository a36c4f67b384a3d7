// SPDX-License-Identifier: MIT
// The display's colour cube: palette entries kCubeBase (40) .. 255 hold a 6 x 6 x 6 cube of colours,
// entry 40 + 36 r + 6 g + b showing red, green and blue levels r, g, b (0..5) of 51 steps.
#pragma once

#include <cstdint>

#include "bmp/bmp.h"

namespace orb::authoring {

// The cube index nearest to an 8-bit colour, level by level as BMP::MapToCube takes it.
constexpr uint8_t CubeIndex(uint8_t red, uint8_t green, uint8_t blue) {
    return static_cast<uint8_t>(kCubeBase + 36 * CubeLevel(red) + 6 * CubeLevel(green) + CubeLevel(blue));
}

}  // namespace orb::authoring

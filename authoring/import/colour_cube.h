// The display's colour cube: palette entries 40..255 hold a 6 x 6 x 6 cube of colours, entry
// 40 + 36 r + 6 g + b showing red, green and blue levels r, g, b (0..5) of 51 steps.
#pragma once

#include <cstdint>

namespace orb::authoring {

inline constexpr uint8_t kFirstCubeIndex = 40;

// The cube index nearest to an 8-bit colour, level by level as BMP::MapToCube takes it: each
// component becomes (component * 5 + 128) / 256, which rounds to the nearest of the six levels.
constexpr uint8_t CubeIndex(uint8_t red, uint8_t green, uint8_t blue) {
    const auto level = [](uint8_t c) { return (c * 5 + 128) / 256; };
    return static_cast<uint8_t>(kFirstCubeIndex + 36 * level(red) + 6 * level(green) + level(blue));
}

}  // namespace orb::authoring

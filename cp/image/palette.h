// SPDX-License-Identifier: MIT
// Palette colours as the VGA DAC holds them, and the palette the VGA BIOS loads with every mode.
#pragma once

#include <array>
#include <cstdint>

namespace orb {

// One DAC entry: 6-bit components (0..63).
struct DacColour {
    uint8_t R = 0, G = 0, B = 0;
};

// One colour with 8-bit components, as image files and screens take them.
struct Rgb8 {
    uint8_t R = 0, G = 0, B = 0;
};

// 8-bit component of a 6-bit DAC value, spreading 0..63 over 0..255: 0 -> 0, 63 -> 255.
inline uint8_t DacTo8Bit(uint8_t v) {
    return static_cast<uint8_t>((v << 2) | (v >> 4));
}

// The 256 DAC entries widened to 8 bits.
std::array<Rgb8, 256> WidenPalette(const DacColour* dac);

// The palette the VGA BIOS sets with a mode: the 16 text colours, 16 greys, then three intensities of
// hue rings (saturated, medium, pale), 248..255 black.
std::array<DacColour, 256> DefaultVgaPalette();

}  // namespace orb

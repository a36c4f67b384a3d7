// Indexed PNG output of the emulated display's frames (screenshots and recordings).
#pragma once

#include <cstdint>
#include <string>

#include "platform/presenter.h"

namespace orb::platform {

// 8-bit component of a 6-bit DAC value: 0 -> 0, 63 -> 255.
inline uint8_t DacTo8Bit(uint8_t v) {
    return static_cast<uint8_t>((v << 2) | (v >> 4));
}

// Writes width x height palette indices (rows of `width` bytes) as an 8-bit indexed PNG whose pixel
// values are the indices and whose palette is the 256 DAC colours as displayed. False when the file
// cannot be written.
bool WriteIndexedPng(const std::string& path, const uint8_t* pixels, int width, int height,
                     const DacColour* palette);

}  // namespace orb::platform

// SPDX-License-Identifier: MIT
#include "tools/orb-render-png.h"

#include "cp/image/indexed_png.h"

// Builds the demo's 256 colours by overwriting the upper part of the default VGA palette with a
// colour cube, and passes pixels and a palette on to the shared PNG writer.
std::array<RgbColour, 256> DemoPalette() {
    std::array<orb::DacColour, 256> dac = orb::DefaultVgaPalette();
    for (int r = 0; r < 6; ++r) {
        for (int g = 0; g < 6; ++g) {
            for (int b = 0; b < 6; ++b) {
                // The 6 x 6 x 6 = 216 entries end exactly at 255; division rounds down, so r = 1
                // gives 63 / 5 = 12.
                dac[40 + 36 * r + 6 * g + b] =
                    orb::DacColour{static_cast<uint8_t>(63 * r / 5), static_cast<uint8_t>(63 * g / 5),
                                   static_cast<uint8_t>(63 * b / 5)};
            }
        }
    }
    return orb::WidenPalette(dac.data());
}

bool WriteIndexedPng(const std::string& path, const uint8_t* pixels, int width, int height,
                     const std::array<RgbColour, 256>& palette, std::string& error) {
    return orb::WriteIndexedPng(path, pixels, width, height, palette.data(), &error);
}

// SPDX-License-Identifier: MIT
#include "cp/image/palette.h"

namespace orb {

namespace {

// One ring of 24 hues: the colour walks blue -> magenta -> red -> yellow -> green -> cyan -> blue,
// each component moving through the five levels lo, a, b, c, hi.
void AddHueRing(std::array<DacColour, 256>& p, int& at, const uint8_t (&lv)[5]) {
    const uint8_t lo = lv[0], hi = lv[4];
    auto put = [&](uint8_t r, uint8_t g, uint8_t b) { p[at++] = DacColour{r, g, b}; };
    for (int i = 0; i < 4; ++i) put(lv[i], lo, hi);  // red rises with blue full
    for (int i = 4; i > 0; --i) put(hi, lo, lv[i]);  // blue falls with red full
    for (int i = 0; i < 4; ++i) put(hi, lv[i], lo);  // green rises with red full
    for (int i = 4; i > 0; --i) put(lv[i], hi, lo);  // red falls with green full
    for (int i = 0; i < 4; ++i) put(lo, hi, lv[i]);  // blue rises with green full
    for (int i = 4; i > 0; --i) put(lo, lv[i], hi);  // green falls with blue full
}

}  // namespace

std::array<Rgb8, 256> WidenPalette(const DacColour* dac) {
    std::array<Rgb8, 256> out{};
    for (int i = 0; i < 256; ++i)
        out[i] = Rgb8{DacTo8Bit(dac[i].R), DacTo8Bit(dac[i].G), DacTo8Bit(dac[i].B)};
    return out;
}

std::array<DacColour, 256> DefaultVgaPalette() {
    std::array<DacColour, 256> p{};
    // The 16 colours of the text modes: bit 0 blue, 1 green, 2 red, 3 bright; colour 6 is brown.
    for (int i = 0; i < 16; ++i) {
        const uint8_t base = (i & 8) ? 21 : 0;
        const uint8_t on = (i & 8) ? 63 : 42;
        p[i] = DacColour{static_cast<uint8_t>(i & 4 ? on : base), static_cast<uint8_t>(i & 2 ? on : base),
                         static_cast<uint8_t>(i & 1 ? on : base)};
    }
    p[6].G = 21;
    const uint8_t greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    for (int i = 0; i < 16; ++i) p[16 + i] = DacColour{greys[i], greys[i], greys[i]};
    // Three intensities, each with a saturated, a medium and a pale ring.
    const uint8_t rings[9][5] = {{0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
                                 {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
                                 {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
    int at = 32;
    for (const auto& ring : rings) AddHueRing(p, at, ring);
    // 248..255 stay black.
    return p;
}

}  // namespace orb

// SPDX-License-Identifier: MIT
#include "authoring/import/shading.h"

#include <algorithm>
#include <cmath>

#include "authoring/import/colour_cube.h"

namespace orb::authoring {

namespace {

// The direction towards the light: south-west, 45 degrees up.
constexpr double kLightX = -0.5, kLightY = -0.5, kLightZ = 0.70710678118654752;

}  // namespace

std::optional<Shading> ShadingNamed(const std::string& name) {
    if (name == "none") return Shading::None;
    if (name == "slope") return Shading::Slope;
    if (name == "faces") return Shading::Faces;
    return std::nullopt;
}

uint8_t ShadedCube(const uint8_t* rgb, double brightness) {
    uint8_t c[3];
    for (int k = 0; k < 3; ++k) c[k] = static_cast<uint8_t>(std::min(255L, std::lround(rgb[k] * brightness)));
    return CubeIndex(c[0], c[1], c[2]);
}

uint8_t DitheredCube(const uint8_t* rgb, double brightness, int32_t u, int32_t v) {
    // Thresholds 0..15 in the order that spreads each count of set texels evenly over the square.
    static constexpr int kBayer[kDitherSide][kDitherSide] = {
        {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    const double threshold = (kBayer[v & 3][u & 3] + 0.5) / 16.0;
    // Each channel's value in levels (0..5): the level below it and the fraction towards the next.
    int lo[3];
    double fraction[3];
    for (int k = 0; k < 3; ++k) {
        const double x = std::min(255.0, rgb[k] * brightness) / 51.0;
        lo[k] = static_cast<int>(x);
        fraction[k] = x - lo[k];
    }
    // Channels between two levels whose fractions lie near one another step up together (at their
    // mean), so that a grey or a muted colour dithers between two shades of itself instead of picking
    // up coloured specks; a channel on a level stays there.
    double mean = 0;
    int between = 0;
    for (int k = 0; k < 3; ++k) {
        if (fraction[k] > 0) mean += fraction[k], ++between;
    }
    if (between > 0) mean /= between;
    int level[3];
    for (int k = 0; k < 3; ++k) {
        const double f = fraction[k] > 0 && std::abs(fraction[k] - mean) <= 0.25 ? mean : fraction[k];
        level[k] = std::min(5, lo[k] + (f > threshold ? 1 : 0));
    }
    return static_cast<uint8_t>(kCubeBase + 36 * level[0] + 6 * level[1] + level[2]);
}

double SlopeBrightness(double dzdx, double dzdy) {
    // The surface's normal is (-dzdx, -dzdy, 1), unnormalised; level ground gets kLightZ.
    const double lit =
        (-dzdx * kLightX - dzdy * kLightY + kLightZ) / std::sqrt(dzdx * dzdx + dzdy * dzdy + 1.0);
    return std::clamp(lit / kLightZ, 0.5, 1.3);
}

}  // namespace orb::authoring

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

double SlopeBrightness(double dzdx, double dzdy) {
    // The surface's normal is (-dzdx, -dzdy, 1), unnormalised; level ground gets kLightZ.
    const double lit =
        (-dzdx * kLightX - dzdy * kLightY + kLightZ) / std::sqrt(dzdx * dzdx + dzdy * dzdy + 1.0);
    return std::clamp(lit / kLightZ, 0.5, 1.3);
}

}  // namespace orb::authoring

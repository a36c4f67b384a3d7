// SPDX-License-Identifier: MIT
// Shading baked into the colours of imported content before they are mapped to the colour cube, so
// that a hill reads as a hill and a model as a solid: the renderer draws patterns as they are.
//
// A terrain is lit by the slope of each cell ("slope"), the light coming from the south-west, 45
// degrees above the horizon. Voxel models and scene shapes are shaded by the direction each face
// looks ("faces"), at the fixed brightnesses below. A brightness of exactly 1 keeps a colour's own cube
// index, so a flat top or a level terrain looks as it does unshaded.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace orb::authoring {

enum class Shading : uint8_t { None, Slope, Faces };

// "none", "slope" or "faces"; nothing for any other text.
std::optional<Shading> ShadingNamed(const std::string& name);

// Brightness of a face by the way it looks. Sides by direction d: 0 +x (east), 1 +y (north), 2 -x
// (west), 3 -y (south); the sides alternate between two brightnesses, so that the two sides seen
// together from any corner differ, and each differs from the top. The colour cube has six levels a
// channel, 51 apart, so a shaded face is dithered between the two levels around each channel's
// value (DitheredCube): its texels average the set brightness.
inline constexpr double kTopBrightness = 1.0;
inline constexpr double kBottomBrightness = 0.5;
inline constexpr double kSideBrightness[4] = {0.65, 0.8, 0.65, 0.8};

// Side of the square of ordered thresholds that dithering repeats.
inline constexpr int32_t kDitherSide = 4;

// The cube index of an 8-bit colour scaled by `brightness` (each channel rounded and held to 255).
uint8_t ShadedCube(const uint8_t* rgb, double brightness);

// The same colour dithered for texel (u, v) of a texture: each channel takes the cube level above
// its value where the value's fraction between two levels passes the ordered threshold of (u, v)
// (a 4 x 4 Bayer matrix), the level below elsewhere, so that every 4 x 4 block averages the value.
uint8_t DitheredCube(const uint8_t* rgb, double brightness, int32_t u, int32_t v);

// The brightness of a terrain cell whose height rises by dzdx units per cell eastwards and dzdy
// northwards: the light falling on the slope against the light falling on level ground, held to
// 0.5 .. 1.3 (level ground: exactly 1).
double SlopeBrightness(double dzdx, double dzdy);

}  // namespace orb::authoring

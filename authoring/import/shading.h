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
// (west), 3 -y (south). The colour cube has six levels a channel, 51 apart, so faces land on
// different levels only when their brightnesses lie far apart: a mid grey of 150 keeps level 3 at 1,
// drops to level 2 at 0.8 and to level 1 at 0.5. The sides alternate between those two, so that the
// two sides seen together from any corner differ, and each differs from the top.
inline constexpr double kTopBrightness = 1.0;
inline constexpr double kBottomBrightness = 0.35;
inline constexpr double kSideBrightness[4] = {0.5, 0.8, 0.5, 0.8};

// The cube index of an 8-bit colour scaled by `brightness` (each channel rounded and held to 255).
uint8_t ShadedCube(const uint8_t* rgb, double brightness);

// The brightness of a terrain cell whose height rises by dzdx units per cell eastwards and dzdy
// northwards: the light falling on the slope against the light falling on level ground, held to
// 0.5 .. 1.3 (level ground: exactly 1).
double SlopeBrightness(double dzdx, double dzdy);

}  // namespace orb::authoring

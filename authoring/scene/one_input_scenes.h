// SPDX-License-Identifier: MIT
// Scenes of one input, for building a world from a height image or a model without a scene file.
// Each stands where it is placed, with a camera that sees it (CameraSeeing,
// CameraOffCorner).
#pragma once

#include <string>

#include "authoring/scene/scene.h"

namespace orb::authoring {

// How a world of one input looks: shaded (a terrain by its slopes, a model by the way its faces look)
// unless Shade is false; a terrain laid edge to edge over the whole world when Repeat is set.
struct OneInputLook {
    bool Shade = true;
    bool Repeat = false;
};

// A terrain from a height image (and a colour image, or grey when `colourFile` is empty; a height
// image of another size is resampled to the colour image's), centred on the world, on a ground of
// its own edge colours (or repeated), and a camera above its highest point, just off its corner, that looks
// at its centre.
std::string HeightmapScene(const std::string& heightFile, const std::string& colourFile, double heightScale,
                           Scene& scene, const OneInputLook& look = {});

// A .vox model at the given scale standing on the ground at the world's centre, and a camera at half
// its height (at least a person's eye) that looks at it from outside.
std::string ModelScene(const std::string& voxFile, int32_t scale, Scene& scene,
                       const OneInputLook& look = {});

// Sets the scene's camera to see the content in the cells x0 <= x < x1, y0 <= y < y1: standing off
// the south-west corner (1.2 times the content's size away from its centre along each axis, at least
// 48 cells beyond its corner; inside the world when the content fills it), at height `eye`, looking
// at the centre.
void CameraSeeing(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t eye, Scene& scene);

// How far beyond a terrain's corner, along each axis, its camera stands.
inline constexpr int32_t kTerrainStandOff = 24;

// Sets the scene's camera to walk onto the terrain in the same cells: kTerrainStandOff cells beyond
// its south-west corner along each axis (inside the world), at height `eye`, looking at its centre.
// A large terrain is not seen whole from anywhere low; from its corner it stretches ahead.
void CameraOffCorner(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t eye, Scene& scene);

}  // namespace orb::authoring

// SPDX-License-Identifier: MIT
// Scenes of one input, for building a world from a height image or a model without a scene file.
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
// its own edge colours (or repeated); the demo's start stands at its fixed cell a person's eye above
// the terrain there.
std::string HeightmapScene(const std::string& heightFile, const std::string& colourFile, double heightScale,
                           Scene& scene, const OneInputLook& look = {});

// A .vox model at the given scale standing on the ground in front of the demo's start, which looks
// east at it from 1.2 times its size (at least 48 cells, at most what the world's east part leaves)
// away, at half its height.
std::string ModelScene(const std::string& voxFile, int32_t scale, Scene& scene,
                       const OneInputLook& look = {});

}  // namespace orb::authoring

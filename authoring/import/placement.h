// SPDX-License-Identifier: MIT
// Where voxel content (a .vox model, a stack of slices) lands in the world.
#pragma once

#include <cstdint>

namespace orb::authoring {

// Voxels placed in the world: voxel (x, y, z) of the source fills the cells X + s x .. X + s x + s - 1
// (likewise y) and the heights Z + s z .. Z + s z + s - 1, s = Scale, after turning the source
// Turns quarter turns anticlockwise seen from above about its own corner.
struct Placement {
    int32_t X = 0, Y = 0, Z = 0;
    int32_t Scale = 1;
    int32_t Turns = 0;
};

}  // namespace orb::authoring

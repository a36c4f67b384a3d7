// SPDX-License-Identifier: MIT
// Voxel sets (from .vox models or slice stacks) painted into the cells of a world grid.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "authoring/import/placement.h"
#include "authoring/import/vox_file.h"

namespace orb::authoring {

class BlockSet;
class ColumnPainter;

// One voxel with the block type it is made of.
struct BlockVoxel {
    int32_t X, Y, Z;  // 0 <= X < SizeX ... of its set
    uint8_t Block;
};

// Paints voxels (sorted by X, then Y, then Z, no two at one place) of a set of sizeX x sizeY cells:
// turned at.Turns quarter turns anticlockwise about the set's corner, then voxel (x, y, z) fills
// the cells at.X + s x .. + s - 1 (likewise y) from height at.Z + s z for s units, s = at.Scale;
// heights below 0 are cut. Returns "" or the error (a height above 32766); a set reaching outside
// the grid adds one note naming `label`.
std::string PaintVoxels(ColumnPainter& painter, const std::vector<BlockVoxel>& voxels, int32_t sizeX,
                        int32_t sizeY, const Placement& at, const std::string& label,
                        std::vector<std::string>& notes);

// The voxels of a .vox file with its colours' block types (BlockSet::ColourBlock of each palette
// colour's cube index, or with `faces` BlockSet::FacedColourBlock of the colour: shaded by the way
// each face looks). `sizeX`, `sizeY` receive the footprint. Returns "" or the error.
std::string VoxBlockVoxels(const VoxFile& file, BlockSet& blocks, std::vector<BlockVoxel>& voxels,
                           int32_t& sizeX, int32_t& sizeY, bool faces = false);

}  // namespace orb::authoring

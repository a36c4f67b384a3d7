// SPDX-License-Identifier: MIT
// The world compiler: turns a designed world (a pyramid of column-profile grids, its block types and
// its textures) into the rows of an r3D through the world builder.
//
// For every scale d and orientation, each row of the grid of scale d becomes one row of clusters:
//
//   - the wall at the edge between the cells at positions c-1 and c is solid where exactly one of
//     the two columns is solid (the face of a solid seen from the open side), textured with the side
//     texture of that column's block; where both or neither are solid it is open;
//   - the flat surfaces of a cell are the ground at height 0 and every face of its spans that meets
//     open air: the bottom of a span (seen from below: a ceiling) and its top (a floor or roof);
//   - a cluster starts wherever the cell's profile differs from its predecessor's (the builder
//     absorbs a start whose wall is open and whose surfaces equal the previous ones);
//   - the first and the last cluster of every row (positions 0 and Size-1) stand behind the border
//     walls: one solid run from 0 with the border texture, and the last cluster has no flats.
//
// Textures are taken at the level that matches the scale (TextureSet::LevelOf). Wall patterns run up
// the picture's column (row coordinate mod size); flat patterns run along the row and are rotated
// for the slot form of the positions (position + crossing base + scale base), so that every cell
// shows the same texel from its x-row and its y-row at every scale.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "authoring/compile/profile_grid.h"
#include "authoring/compile/texture_set.h"

class r3D;

namespace orb::compile {

// What a block type looks like: texture indices (into the TextureSet) of its sides, its top face
// and its bottom face. A block may give each side its own texture by the way the face looks
// (Facing[d] for a face looking towards +x, +y, -x, -y as d = 0..3; -1 keeps Side), which is how
// shading by face direction is baked in.
struct BlockType {
    uint8_t Side;
    uint8_t Top;
    uint8_t Bottom;
    int16_t Facing[4] = {-1, -1, -1, -1};

    // The texture of a side face looking towards direction d (0 +x, 1 +y, 2 -x, 3 -y).
    uint8_t SideLooking(int d) const { return Facing[d] < 0 ? Side : static_cast<uint8_t>(Facing[d]); }
};

// One wall run or flat surface before it becomes patterns: from height Z, texture Texture (-1: an
// open wall run).
struct ProfileFace {
    uint16_t Z;
    int16_t Texture;

    bool operator==(const ProfileFace&) const = default;
};

// The wall runs of the edge between two neighbouring columns of a row of `orientation` (XRows: the
// row runs north, `before` is the southern cell; YRows: it runs east, `before` is the western cell),
// from height 0 up, neighbours with the same texture joined. Open runs have Texture -1.
std::vector<ProfileFace> WallRunsBetween(const ColumnProfile& before, const ColumnProfile& after,
                                         const std::vector<BlockType>& blocks, int32_t orientation);

// The flat surfaces of one column: the ground at 0, then each span face that meets open air.
std::vector<ProfileFace> SurfacesOf(const ColumnProfile& profile, const std::vector<BlockType>& blocks);

// Called while compiling: orientation, scale, rows done and rows of the scale.
using CompileProgress = std::function<void(int32_t orientation, int32_t scale, int32_t done, int32_t rows)>;

struct CompiledFigures {
    int64_t Clusters = 0;  // clusters written, all scales and orientations
    int64_t Rows = 0;      // rows written
};

// Builds every row of scales 0..grids.size()-1 in both orientations into `world` (which must be
// empty, with SizeX = SizeY = 2048 >> 0 = grids[0].Size() and MaxScale = grids.size() - 1 set by the
// caller). grids[d] is the grid of scale d, of Size 2048 >> d. Writes no HRefs (see
// r3D::ComputeHRefs).
CompiledFigures CompileWorld(r3D& world, const std::vector<ProfileGrid>& grids,
                             const std::vector<BlockType>& blocks, uint8_t borderTexture,
                             TextureSet& textures, const CompileProgress& progress = {});

// The same for the rows of one orientation (XRows or YRows) only.
CompiledFigures CompileOrientation(r3D& world, int32_t orientation, const std::vector<ProfileGrid>& grids,
                                   const std::vector<BlockType>& blocks, uint8_t borderTexture,
                                   TextureSet& textures, const CompileProgress& progress = {});

}  // namespace orb::compile

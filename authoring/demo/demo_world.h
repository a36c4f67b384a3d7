// SPDX-License-Identifier: MIT
// The demo world: a walled town in a ring of mountains, with a citadel plateau at its centre.
//
// The design is code: PaintDemoWorld lays boxes of block types into the scale-0 profile grid, and
// BuildDemoWorld runs the whole pipeline (textures, design, scale pyramid, rows, HRefs) into an r3D.
//
// Map (x east, y north, heights in world units; a storey is 64 units, a person's eye 34 units):
//   - the camera's start (1259, 1229) stands 34 units above the citadel plaza (top 306), looking east
//     across the plaza through a triumphal arch, over a bridge on arches, to the spire of the east
//     tower; a marble palace with rooms behind its windows on the right, a covered arcade on the left,
//     a floating obelisk above the plaza;
//   - the plateau descends west by a great staircase and south by garden terraces;
//   - around it the lower town: streets of brick, plaster and timber houses with windows, rooms and
//     stepped roofs, parks with trees;
//   - landmarks: the east tower, a cathedral with two spires to the north, a keep to the south, a
//     watch tower to the west, a floating island with a temple in the north-west sky;
//   - a city wall with towers and gates, a moat, meadows with trees, and mountains with snow caps
//     under a banded sky on the world's border;
//   - east of the tower, on the start's line of sight to the border: a gatehouse in the city wall, a
//     bridge and a tree-lined road, floating stones at eye height, and a beacon tower in a gorge
//     between two snowy peaks, with the calm sky of the border wall at its end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "authoring/compile/profile_grid.h"
#include "authoring/compile/texture_set.h"
#include "authoring/compile/world_compiler.h"

class r3D;

namespace orb::demo {

// The textures of the demo world (file base names in assets/textures/), in texture-index order.
const std::vector<std::string>& DemoTextureNames();
// Its block types; span Block values index this table.
const std::vector<compile::BlockType>& DemoBlocks();
// Texture of the border walls.
uint8_t DemoBorderTexture();

// Lays the demo world into a 2048 x 2048 scale-0 grid.
void PaintDemoWorld(compile::ProfileGrid& grid);

struct DemoWorldFigures {
    compile::CompiledFigures Compiled;
    size_t Profiles = 0;  // distinct column profiles over all scales
};

// The whole demo world into `world` (freshly constructed): reads the textures from textureDir,
// paints, reduces, compiles every row of scales 0..10 in both orientations and computes HRefs.
// Nothing is optimised: DVect::Optimize would fold a pattern into a longer one that begins with the
// same texels, which changes its mask and so the texture (and the store already shares every
// duplicate).
// Sets SizeX = SizeY = 2048 and MaxScale = 10. Returns "" or the texture error; world model errors
// are thrown.
std::string BuildDemoWorld(r3D& world, const std::string& textureDir, DemoWorldFigures& figures,
                           const compile::CompileProgress& progress = {});

}  // namespace orb::demo

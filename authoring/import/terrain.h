// SPDX-License-Identifier: MIT
// Terrain from a height image: every pixel becomes one column of solid ground.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orb::authoring {

class BlockSet;
class ColumnPainter;
struct Picture;

// Height of a grey value: value x scale for an 8-bit image; a 16-bit image counts in 1/256 steps of
// that, so the two depths of one map give the same terrain. Rounded to the nearest unit.
int32_t TerrainHeight(uint32_t grey, int32_t greyBits, double scale);

// Paints `heights` with its pixel (i, j) (j counted from the top row) on cell (x + i, y + H - 1 - j),
// solid from height 0 up to z + TerrainHeight (a column that ends at or below 0 is left out). The column's block is the cube colour of
// `colours` at the same pixel, or `block` when colours is null. `label` names the terrain in
// messages; a terrain reaching outside the grid adds one note. Returns "" or the error (a height
// above 32766, the colour image's size, too many colours).
std::string PaintTerrain(ColumnPainter& painter, BlockSet& blocks, const Picture& heights, const Picture* colours,
                         int32_t block, double scale, int32_t x, int32_t y, int32_t z, const std::string& label,
                         std::vector<std::string>& notes);

}  // namespace orb::authoring

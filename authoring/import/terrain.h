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

// How a terrain is painted.
struct TerrainLook {
    const Picture* Heights = nullptr;
    const Picture* Colours = nullptr;  // a colour image, or null: Block on every column
    int32_t Block = -1;
    // Lights each column by its slope (shading.h) before its colour meets the cube: the colour
    // image's pixel, or without one PlainColour (then needed).
    bool Slope = false;
    const uint8_t* PlainColour = nullptr;
    double Scale = 1.0;           // world units per grey step (TerrainHeight)
    int32_t X = 0, Y = 0, Z = 0;  // the image's south-west cell; Z raises the whole terrain
    // Repeat: the image is laid edge to edge over the whole world from (X, Y), wrapping (its slopes
    // wrap too). EdgeGround: the world's ground outside the image takes the colour of the image's
    // nearest edge pixel.
    bool Repeat = false;
    bool EdgeGround = false;
    std::string Label;  // names the terrain in messages
};

// Paints the terrain: pixel (i, j) (j counted from the top row) stands on cell (X + i, Y + H - 1 - j),
// solid from height 0 up to Z + TerrainHeight (a column that ends at or below 0 is left out). A
// height image of another size than its colour image is first resampled to the colour image's size
// (bilinear between pixel centres), when both have the same shape. A terrain reaching outside the
// grid adds one note. Returns "" or the error (a height above 32766, the images' shapes, too many
// colours).
std::string PaintTerrain(ColumnPainter& painter, BlockSet& blocks, const TerrainLook& look,
                         std::vector<std::string>& notes);

}  // namespace orb::authoring

// SPDX-License-Identifier: MIT
#include "authoring/import/terrain.h"

#include <cmath>
#include <unordered_map>

#include "authoring/compile/column_profile.h"
#include "authoring/import/block_set.h"
#include "authoring/import/column_painter.h"
#include "authoring/import/image_file.h"

namespace orb::authoring {

int32_t TerrainHeight(uint32_t grey, int32_t greyBits, double scale) {
    const double steps = greyBits == 16 ? grey / 256.0 : grey;
    return static_cast<int32_t>(std::lround(steps * scale));
}

std::string PaintTerrain(ColumnPainter& painter, BlockSet& blocks, const Picture& heights,
                         const Picture* colours, int32_t block, double scale, int32_t x, int32_t y, int32_t z,
                         const std::string& label, std::vector<std::string>& notes) {
    if (colours != nullptr && (colours->Width != heights.Width || colours->Height != heights.Height)) {
        return label + ": the colour image is " + std::to_string(colours->Width) + " x " +
               std::to_string(colours->Height) + ", the height image " + std::to_string(heights.Width) +
               " x " + std::to_string(heights.Height);
    }
    // The highest column first, so that an error is found before anything is painted.
    uint32_t highest = 0;
    for (uint16_t g : heights.Grey) highest = std::max<uint32_t>(highest, g);
    if (z + TerrainHeight(highest, heights.GreyBits, scale) > compile::kHighestTop) {
        return label + ": the height image reaches height " +
               std::to_string(z + TerrainHeight(highest, heights.GreyBits, scale)) + ", above 32766";
    }
    std::string error;
    int32_t blockOf[256];
    for (int32_t& b : blockOf) b = -1;
    // Run lists by (top, block): a terrain has few distinct columns.
    std::unordered_map<uint32_t, uint32_t> runs;
    bool clipped = false;
    for (int32_t j = 0; j < heights.Height; ++j) {
        const int32_t cy = y + heights.Height - 1 - j;
        for (int32_t i = 0; i < heights.Width; ++i) {
            const int32_t top = z + TerrainHeight(heights.GreyAt(i, j), heights.GreyBits, scale);
            const int32_t bottom = 0;  // terrain is ground: solid from the floor of the world
            if (top <= bottom) continue;
            int32_t b = block;
            if (colours != nullptr) {
                const uint8_t cube = colours->CubeAt(i, j);
                if (blockOf[cube] < 0) blockOf[cube] = blocks.ColourBlock(cube, error);
                if (blockOf[cube] < 0) return label + ": " + error;
                b = blockOf[cube];
            }
            const uint32_t key = static_cast<uint32_t>(top) << 8 | static_cast<uint32_t>(b);
            auto it = runs.find(key);
            if (it == runs.end()) {
                const compile::Span s{static_cast<uint16_t>(bottom), static_cast<uint16_t>(top),
                                      static_cast<uint8_t>(b)};
                it = runs.emplace(key, painter.Runs({s})).first;
            }
            if (!painter.Apply(x + i, cy, it->second)) clipped = true;
        }
    }
    if (clipped) notes.push_back(label + " reaches outside the world: clipped to it");
    return "";
}

}  // namespace orb::authoring

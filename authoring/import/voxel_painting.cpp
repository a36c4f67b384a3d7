// SPDX-License-Identifier: MIT
#include "authoring/import/voxel_painting.h"

#include <algorithm>

#include "authoring/compile/column_profile.h"
#include "authoring/import/block_set.h"
#include "authoring/import/colour_cube.h"
#include "authoring/import/column_painter.h"

namespace orb::authoring {

// Turns a sorted list of voxels into vertical runs of blocks, one column at a time, and writes
// each column through the painter to the s x s grid cells it covers. VoxBlockVoxels makes such a
// list from a .vox file, along with the two sizes that the quarter turns here need. Columns and
// runs are found by comparing neighbours in the list, so unsorted input would split them. The
// height check comes before any painting, so a refused set paints nothing.
std::string PaintVoxels(ColumnPainter& painter, const std::vector<BlockVoxel>& voxels, int32_t sizeX,
                        int32_t sizeY, const Placement& at, const std::string& label,
                        std::vector<std::string>& notes) {
    const int64_t s = at.Scale;
    int64_t highest = 0;
    for (const BlockVoxel& v : voxels) highest = std::max<int64_t>(highest, v.Z);
    // Tops are exclusive, hence highest + 1: at.Z 100, scale 4 and highest 9 give 140. Passing
    // this check also keeps the uint16_t casts below from wrapping.
    if (!voxels.empty() && at.Z + s * (highest + 1) > compile::kHighestTop) {
        return label + " reaches height " + std::to_string(at.Z + s * (highest + 1)) + ", above 32766";
    }
    bool clipped = false;
    std::vector<compile::Span> runs;
    for (size_t i = 0; i < voxels.size();) {
        // One column: voxels i..j-1 share X and Y; neighbours in z of one block make one run.
        size_t j = i;
        runs.clear();
        while (j < voxels.size() && voxels[j].X == voxels[i].X && voxels[j].Y == voxels[i].Y) {
            // With at.Z -3 and scale 2, voxel 0 spans -3..-1 and is dropped, while voxel 1 spans
            // -1..1 and is cut to 0..1.
            const int64_t bottom = std::max<int64_t>(at.Z + s * voxels[j].Z, 0);
            const int64_t top = at.Z + s * (voxels[j].Z + 1);
            if (top > bottom) {
                if (!runs.empty() && runs.back().Top == bottom && runs.back().Block == voxels[j].Block) {
                    runs.back().Top = static_cast<uint16_t>(top);
                } else {
                    runs.push_back(compile::Span{static_cast<uint16_t>(bottom), static_cast<uint16_t>(top),
                                                 voxels[j].Block});
                }
            }
            ++j;
        }
        if (!runs.empty()) {
            const uint32_t id = painter.Runs(runs);
            int32_t x = voxels[i].X, y = voxels[i].Y;
            // The mask takes 5 turns as 1 and -1 as 3. One turn of a 4 x 3 set moves (3, 0) to (2,
            // 3); the pair copies both values before x is overwritten.
            switch (at.Turns & 3) {
                case 1:
                    std::tie(x, y) = std::pair(sizeY - 1 - y, x);
                    break;
                case 2:
                    std::tie(x, y) = std::pair(sizeX - 1 - x, sizeY - 1 - y);
                    break;
                case 3:
                    std::tie(x, y) = std::pair(y, sizeX - 1 - x);
                    break;
                default:
                    break;
            }
            // The s x s cells of the column, cut to the grid (a large scale reaches far outside it).
            const int64_t size = painter.Target().Size();
            const int64_t x0 = at.X + s * x, y0 = at.Y + s * y;
            // At scale 4, x0 = -2 leaves cells 0 and 1. A column wholly outside gives an empty
            // range, so nothing is painted but the note is still due.
            const int64_t cx0 = std::max<int64_t>(x0, 0), cx1 = std::min<int64_t>(x0 + s, size);
            const int64_t cy0 = std::max<int64_t>(y0, 0), cy1 = std::min<int64_t>(y0 + s, size);
            if (cx0 != x0 || cy0 != y0 || cx1 != x0 + s || cy1 != y0 + s) clipped = true;
            for (int64_t cx = cx0; cx < cx1; ++cx) {
                for (int64_t cy = cy0; cy < cy1; ++cy) {
                    painter.Apply(static_cast<int32_t>(cx), static_cast<int32_t>(cy), id);
                }
            }
        }
        i = j;
    }
    if (clipped) notes.push_back(label + " reaches outside the world: clipped to it");
    return "";
}

std::string VoxBlockVoxels(const VoxFile& file, BlockSet& blocks, std::vector<BlockVoxel>& voxels,
                           int32_t& sizeX, int32_t& sizeY, bool faces) {
    int32_t sizeZ = 0;
    const std::vector<PlacedVoxel> placed = PlaceVoxels(file, sizeX, sizeY, sizeZ);
    int32_t blockOf[256];
    std::fill(std::begin(blockOf), std::end(blockOf), -1);
    std::string error;
    voxels.clear();
    voxels.reserve(placed.size());
    for (const PlacedVoxel& p : placed) {
        // The block set is asked once per colour, at its first voxel, so palette entries that no
        // voxel uses request no block.
        if (blockOf[p.Colour] < 0) {
            const VoxColour& c = file.Palette[p.Colour];
            const uint8_t rgb[3] = {c.R, c.G, c.B};
            blockOf[p.Colour] = faces ? blocks.FacedColourBlock(rgb, error)
                                      : blocks.ColourBlock(CubeIndex(c.R, c.G, c.B), error);
            if (blockOf[p.Colour] < 0) return error;
        }
        voxels.push_back(BlockVoxel{p.X, p.Y, p.Z, static_cast<uint8_t>(blockOf[p.Colour])});
    }
    return "";
}

}  // namespace orb::authoring

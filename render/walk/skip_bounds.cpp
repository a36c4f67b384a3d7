// Building the skip bounds: one pass over every row of both orientations at every scale.
#include "render/walk/skip_bounds.h"

#include <algorithm>

#include "world/r3d.h"
#include "world/world_views.h"

namespace {

// The highest height any z list of scale 0 holds (at least 1).
int32_t HighestHeight() {
    int32_t highest = 1;
    for (int32_t o = XRows; o <= YRows; ++o) {
        const int32_t rows = ScaleRowsOf(0);
        const uint32_t last = PositionValue(o, 0, rows - 1);
        for (int32_t r = 0; r < rows; ++r) {
            const int32_t slot = RowSlot(o, 0, r);
            const StartValues starts = StartRow(HStarts[slot]);
            for (int32_t k = 0;; ++k) {
                const Heights walls = WallZs(slot, k);
                for (int32_t j = 1; walls[j] != kHeightEnd; ++j) highest = std::max<int32_t>(highest, walls[j]);
                if (starts[k] == last) break;
                const Heights flats = FlatZs(slot, k);
                for (int32_t i = 0; flats[i] != kHeightEnd; ++i) highest = std::max<int32_t>(highest, flats[i]);
            }
        }
    }
    return highest;
}

// Marks `bands` in every tile of the cells [p0, p1] along a row of orientation o at row coordinate r,
// widened by the margin.
void Mark(SkipScale& g, int32_t o, int32_t r, int32_t p0, int32_t p1, uint64_t bands) {
    SkipLevel& t = g.Levels[0];
    const int32_t last = g.Rows - 1;
    const int32_t a0 = std::max(0, p0 - kSkipTileMargin) >> t.TileShift;
    const int32_t a1 = std::min(last, p1 + kSkipTileMargin) >> t.TileShift;
    const int32_t b0 = std::max(0, r - kSkipTileMargin) >> t.TileShift;
    const int32_t b1 = std::min(last, r + kSkipTileMargin) >> t.TileShift;
    for (int32_t a = a0; a <= a1; ++a) {
        for (int32_t b = b0; b <= b1; ++b) {
            // Along an x-row the positions are y; along a y-row they are x.
            const int32_t tx = o == XRows ? b : a;
            const int32_t ty = o == XRows ? a : b;
            t.Masks[static_cast<size_t>(tx) * t.Tiles + ty] |= bands;
        }
    }
}

}  // namespace

SkipBounds::SkipBounds(const r3D& world)
    : MaxScale_(std::clamp(world.MaxScale, 0, kMaxScales - 1)), LastClusters_(2 * kOrientationSlots, 0) {
    // 64 bands over the heights of scale 0; each coarser scale halves its heights, so its bands halve.
    const int32_t highest = HighestHeight();
    int32_t heightShift = 0;
    while ((highest >> heightShift) >= 63) ++heightShift;
    for (int32_t s = 0; s <= MaxScale_; ++s) {
        SkipScale& g = Scales_[s];
        g.Rows = ScaleRowsOf(s);
        g.HeightShift = std::max(0, heightShift - s);
        for (int32_t l = 0; l < kSkipLevels; ++l) {
            SkipLevel& t = g.Levels[l];
            t.TileShift = std::min(kSkipTileShifts[l], kMaxScales - 1 - s);
            t.Tiles = g.Rows >> t.TileShift;
            t.Masks.assign(static_cast<size_t>(t.Tiles) * t.Tiles, 0);
        }
        for (int32_t o = XRows; o <= YRows; ++o) {
            const int32_t base = PositionValue(o, s, 0);
            const uint32_t last = PositionValue(o, s, g.Rows - 1);
            for (int32_t r = 0; r < g.Rows; ++r) {
                const int32_t slot = RowSlot(o, s, r);
                const StartValues starts = StartRow(HStarts[slot]);
                for (int32_t k = 0;; ++k) {
                    const int32_t start = static_cast<int32_t>(starts[k]) - base;
                    // The wall stands between cells start - 1 and start: its solid runs.
                    const Heights walls = WallZs(slot, k);
                    const uint32_t* pats = WallPatterns(slot, k);
                    uint64_t wallBands = 0;
                    for (int32_t j = 0; walls[j] != kHeightEnd; ++j) {
                        if (pats[j] != 0) wallBands |= g.Bands(walls[j], walls[j + 1] - 1);
                    }
                    if (wallBands != 0) Mark(g, o, r, start - 1, start, wallBands);
                    if (starts[k] == last) {
                        LastClusters_[slot] = static_cast<uint16_t>(k);
                        break;
                    }
                    // The flat surfaces over the cluster's cells.
                    const int32_t end = static_cast<int32_t>(starts[k + 1]) - base;
                    const Heights flats = FlatZs(slot, k);
                    uint64_t flatBands = 0;
                    for (int32_t i = 0; flats[i] != kHeightEnd; ++i) flatBands |= g.Bands(flats[i], flats[i]);
                    if (flatBands != 0) Mark(g, o, r, start, end - 1, flatBands);
                }
            }
        }
        // A large tile's mask: the union of the small tiles it covers.
        const SkipLevel& small = g.Levels[0];
        for (int32_t l = 1; l < kSkipLevels; ++l) {
            SkipLevel& t = g.Levels[l];
            const int32_t per = 1 << (t.TileShift - small.TileShift);
            for (int32_t x = 0; x < small.Tiles; ++x) {
                for (int32_t y = 0; y < small.Tiles; ++y) {
                    t.Masks[static_cast<size_t>(x / per) * t.Tiles + y / per] |= small.Mask(x, y);
                }
            }
        }
    }
}

size_t SkipBounds::Bytes() const {
    size_t bytes = 0;
    for (int32_t s = 0; s <= MaxScale_; ++s) {
        for (const SkipLevel& t : Scales_[s].Levels) bytes += t.Masks.size() * sizeof(uint64_t);
    }
    return bytes + LastClusters_.size() * sizeof(uint16_t);
}

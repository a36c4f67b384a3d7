// Building the skip bounds: one pass over the rows of both orientations at every scale.
//
// Each row's features are first gathered into a mask per tile along the row (the row's own small array,
// reused for every row), and only then ORed into the tiles of the rows within the margin: most clusters
// are shorter than a tile, so a cluster costs one OR into the row array instead of one per tile it
// touches in each neighbouring row. The large tiles are the unions of the small ones.
#include "render/walk/skip_bounds.h"

#include <algorithm>

#include "render/walk/walk_world.h"
#include "world/r3d.h"
#include "world/world_views.h"

namespace {

// The scale whose heights choose the bands. Any choice is safe (a height above the top band falls in
// the top band); a coarse scale has few clusters to read, and its heights, doubled back, are those of
// scale 0 to within a few units.
constexpr int32_t kBandScale = 3;

// The highest height any z list of scale `scale` holds (at least 1).
int32_t HighestHeight(int32_t scale) {
    int32_t highest = 1;
    const int32_t rows = ScaleRowsOf(scale);
    for (int32_t o = XRows; o <= YRows; ++o) {
        const uint32_t last = PositionValue(o, scale, rows - 1);
        for (int32_t r = 0; r < rows; ++r) {
            const int32_t slot = RowSlot(o, scale, r);
            const StartValues starts = walk::Starts(slot);
            for (int32_t k = 0;; ++k) {
                const Heights walls = walk::KnownWallZs(slot, k);
                for (int32_t j = 1; walls[j] != kHeightEnd; ++j) highest = std::max<int32_t>(highest, walls[j]);
                if (starts[k] == last) break;
                const Heights flats = walk::KnownFlatZs(slot, k);
                for (int32_t i = 0; flats[i] != kHeightEnd; ++i) highest = std::max<int32_t>(highest, flats[i]);
            }
        }
    }
    return highest;
}

// ORs `bands` into the row's tiles that hold any of the cells [p0, p1] widened by the margin.
inline void MarkAlongRow(uint64_t* rowTiles, int32_t tileShift, int32_t lastCell, int32_t p0, int32_t p1,
                         uint64_t bands) {
    const int32_t a0 = std::max(0, p0 - kSkipTileMargin) >> tileShift;
    const int32_t a1 = std::min(lastCell, p1 + kSkipTileMargin) >> tileShift;
    for (int32_t a = a0; a <= a1; ++a) rowTiles[a] |= bands;
}

// The bands of z lists, remembered by their references: the world stores each distinct list once, so
// the clusters of a scale share a few thousand lists, and most clusters find theirs here instead of
// reading it again. Direct-mapped; a miss only costs the list's reading. Started afresh for every scale
// (the bands of a height differ between scales), with fewer entries for the coarser scales, which have
// fewer lists.
class ListBandsCache {
  public:
    ListBandsCache() : entries_(size_t{1} << kBits) {}
    // Empties the first 2^bits entries (bits <= kBits) and uses only those from now on.
    void Start(int32_t bits) {
        bits_ = bits;
        std::fill_n(entries_.begin(), size_t{1} << bits, Entry{});
    }

    // The bands of the solid runs of the wall with z list `zs` and pattern list `pats`.
    uint64_t WallBands(const SkipScale& g, uint32_t zs, uint32_t pats) {
        Entry& e = entries_[Index(zs, pats)];
        if (e.Zs == zs && e.Pats == pats) return e.Bands;
        const Heights walls = ZList(zs);
        const uint32_t* patterns = PatternList(pats);
        uint64_t bands = 0;
        for (int32_t j = 0; walls[j] != kHeightEnd; ++j) {
            if (patterns[j] != 0) bands |= g.Bands(walls[j], walls[j + 1] - 1);
        }
        e = Entry{zs, pats, bands};
        return bands;
    }
    // The bands of the surfaces of the flat profile with z list `zs` (pattern key 0: no wall has it).
    uint64_t FlatBands(const SkipScale& g, uint32_t zs) {
        Entry& e = entries_[Index(zs, 0)];
        if (e.Zs == zs && e.Pats == 0) return e.Bands;
        const Heights flats = ZList(zs);
        uint64_t bands = 0;
        for (int32_t i = 0; flats[i] != kHeightEnd; ++i) bands |= g.Bands(flats[i], flats[i]);
        e = Entry{zs, 0, bands};
        return bands;
    }

    // Starts loading the entry of a list (pats 0: a flat profile) and the list itself.
    void Prefetch(uint32_t zs, uint32_t pats) const {
        __builtin_prefetch(&entries_[Index(zs, pats)]);
        __builtin_prefetch(ZList(zs).Data());
    }

    static constexpr int32_t kBits = 16;  // entries of the finest scale: 2^16 (1 MB)

  private:
    struct Entry {
        uint32_t Zs = 0, Pats = 0;  // the key (a z list is never at reference 0)
        uint64_t Bands = 0;
    };
    size_t Index(uint32_t zs, uint32_t pats) const {
        return ((zs * 0x9E3779B1u) ^ (pats * 0x85EBCA77u)) >> (32 - bits_);
    }
    std::vector<Entry> entries_;
    int32_t bits_ = kBits;
};

// Gathers the bands of row r of orientation o at scale s into rowTiles (one mask per small tile along
// the row), and notes the index of the row's last cluster.
void GatherRow(const SkipScale& g, int32_t o, int32_t s, int32_t r, ListBandsCache& lists, uint64_t* rowTiles,
               uint16_t& lastCluster) {
    const int32_t shift = g.Levels[0].TileShift;
    const int32_t lastCell = g.Rows - 1;
    const int32_t base = static_cast<int32_t>(PositionValue(o, s, 0));
    const uint32_t last = PositionValue(o, s, lastCell);
    const int32_t slot = RowSlot(o, s, r);
    const StartValues starts = walk::Starts(slot);
    const uint32_t* wallZs = RowRefs(VerZStarts[slot]);
    const uint32_t* wallPats = RowRefs(VerPatterns[slot]);
    const uint32_t* flatZs = RowRefs(FlatZStarts[slot]);
    int32_t n = 0;  // the row's last cluster: the one starting at the row's last position
    while (starts[n] != last) ++n;
    lastCluster = static_cast<uint16_t>(n);
    // Clusters 0 .. n have walls, 0 .. n - 1 flat profiles. The lists of the cluster kPrefetchAhead on
    // are asked for while this one is marked: the cache entries and lists lie all over memory.
    constexpr int32_t kPrefetchAhead = 8;
    for (int32_t k = 0; k <= n; ++k) {
        if (k + kPrefetchAhead <= n) {
            lists.Prefetch(wallZs[k + kPrefetchAhead], wallPats[k + kPrefetchAhead]);
            if (k + kPrefetchAhead < n) lists.Prefetch(flatZs[k + kPrefetchAhead], 0);
        }
        const int32_t start = static_cast<int32_t>(starts[k]) - base;
        // The wall stands between cells start - 1 and start: its solid runs.
        const uint64_t wallBands = lists.WallBands(g, wallZs[k], wallPats[k]);
        if (wallBands != 0) MarkAlongRow(rowTiles, shift, lastCell, start - 1, start, wallBands);
        if (k == n) break;
        // The flat surfaces over the cluster's cells.
        const int32_t end = static_cast<int32_t>(starts[k + 1]) - base;
        const uint64_t flatBands = lists.FlatBands(g, flatZs[k]);
        if (flatBands != 0) MarkAlongRow(rowTiles, shift, lastCell, start, end - 1, flatBands);
    }
}

// Gathers the small tiles' masks of every row of orientation o at scale s into g's small tiles, and
// notes each row's last cluster. rowTiles: room for one mask per small tile along a row.
void GatherOrientation(SkipScale& g, int32_t s, int32_t o, ListBandsCache& lists, uint64_t* rowTiles,
                       uint16_t* lastClusters) {
    SkipLevel& small = g.Levels[0];
    const int32_t lastRow = g.Rows - 1;
    for (int32_t r = 0; r < g.Rows; ++r) {
        std::fill_n(rowTiles, small.Tiles, 0);
        GatherRow(g, o, s, r, lists, rowTiles, lastClusters[RowSlot(o, s, r)]);
        // The row's features reach the tiles of the rows within the margin.
        const int32_t b0 = std::max(0, r - kSkipTileMargin) >> small.TileShift;
        const int32_t b1 = std::min(lastRow, r + kSkipTileMargin) >> small.TileShift;
        for (int32_t b = b0; b <= b1; ++b) {
            // Along an x-row the positions are y; along a y-row they are x.
            for (int32_t a = 0; a < small.Tiles; ++a) {
                const size_t tile = o == XRows ? static_cast<size_t>(b) * small.Tiles + a
                                               : static_cast<size_t>(a) * small.Tiles + b;
                small.Masks[tile] |= rowTiles[a];
            }
        }
    }
}

}  // namespace

SkipBounds::SkipBounds(const r3D& world)
    : MaxScale_(std::clamp(world.MaxScale, 0, kMaxScales - 1)), LastClusters_(2 * kOrientationSlots, 0) {
    // 64 bands over the heights of scale 0; each coarser scale halves its heights, so its bands halve.
    const int32_t bandScale = std::min(kBandScale, MaxScale_);
    const int32_t highest = std::min(kMaxHeight, HighestHeight(bandScale) << bandScale);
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
    }
    std::vector<uint64_t> rowTiles(ScaleRowsOf(0));
    ListBandsCache lists;
    for (int32_t s = 0; s <= MaxScale_; ++s) {
        SkipScale& g = Scales_[s];
        SkipLevel& small = g.Levels[0];
        // The lists of a scale number about half those of the scale before.
        if (s > 0) lists.Start(std::max(10, ListBandsCache::kBits - s));
        for (int32_t o = XRows; o <= YRows; ++o) GatherOrientation(g, s, o, lists, rowTiles.data(), LastClusters_.data());
        // A large tile's mask: the union of the small tiles it covers.
        for (int32_t l = 1; l < kSkipLevels; ++l) {
            SkipLevel& t = g.Levels[l];
            const int32_t per = 1 << (t.TileShift - small.TileShift);
            for (int32_t x = 0; x < small.Tiles; ++x) {
                for (int32_t y = 0; y < small.Tiles; ++y) {
                    t.Masks[static_cast<size_t>(x / per) * t.Tiles + y / per] |= small.Mask(x, y);
                }
            }
        }
        // The unions of 2 x 2 tiles, for a try whose box reaches into the next tiles.
        for (SkipLevel& t : g.Levels) {
            t.Pairs.resize(t.Masks.size());
            for (int32_t x = 0; x < t.Tiles; ++x) {
                const int32_t x1 = std::min(x + 1, t.Tiles - 1);
                for (int32_t y = 0; y < t.Tiles; ++y) {
                    const int32_t y1 = std::min(y + 1, t.Tiles - 1);
                    t.Pairs[static_cast<size_t>(x) * t.Tiles + y] =
                        t.Mask(x, y) | t.Mask(x, y1) | t.Mask(x1, y) | t.Mask(x1, y1);
                }
            }
        }
    }
}

size_t SkipBounds::Bytes() const {
    size_t bytes = 0;
    for (int32_t s = 0; s <= MaxScale_; ++s) {
        for (const SkipLevel& t : Scales_[s].Levels) bytes += (t.Masks.size() + t.Pairs.size()) * sizeof(uint64_t);
    }
    return bytes + LastClusters_.size() * sizeof(uint16_t);
}

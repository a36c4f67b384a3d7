// SPDX-License-Identifier: MIT
// Where the column walk may skip steps: for every scale, per tile of 16 x 16, 64 x 64 and 256 x 256 cells,
// the heights at which anything of the tile could be painted.
//
// A walk step that paints nothing still searches its clusters, visits every span in the flat pass and
// crosses its walls. Most steps of a frame are such steps: the ray passes high over the ground or
// under the sky. A tile's mask has one bit per band of heights (64 bands at each scale, the same world
// heights at every scale), set for every band that holds a flat surface or a solid wall run of any
// cluster whose cells, or whose wall, lie within two cells of the tile. When every height of every open
// span end over a stretch of steps falls in bands the tile leaves clear, no step of the stretch can
// paint: the walk then moves all its state over the stretch at once, by the same integer sums the
// single steps would add (the walk's SkipEmptySteps). Beside each tile's mask the bounds keep the union
// of the 2 x 2 tiles from it, so that a stretch may also run on into the next tiles along either axis.
//
// Built once for the world as it stands (after loading it, or building it), in one pass over the
// clusters of every scale, its rows shared among a few threads (the demo world's bounds took 14-15 ms
// on one thread and about 5 ms on eight, right after a fresh process's load); a changed world needs
// new bounds. The bounds are only read while frames are drawn: a program builds them and hands them to
// RenderFrame or ThreadedRenderer::UseSkipBounds. A row the world stores once for many slots is gathered
// once, and a long z list's bands are read once per scale, so the build takes time linear in the file
// even where every cluster shares one list of thousands of heights.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "world/row_slot.h"

class r3D;

// Tile sides, log2 in cells: small tiles (16 cells) for stretches near the ground, large ones (64 cells)
// for long stretches through open air, and the largest (256 cells) for a stretch that crosses a box of
// large tiles whole.
inline constexpr int32_t kSkipLevels = 3;
inline constexpr int32_t kSkipTileShifts[kSkipLevels] = {4, 6, 8};
// Cells around a feature whose tiles also get its heights: a step's row crossing looks one row beyond
// the rows it crosses, and a wall stands between two cells.
inline constexpr int32_t kSkipTileMargin = 2;

// The tiles of one side at one scale.
struct SkipLevel {
    int32_t TileShift = 0;        // log2 of a tile's side (or of the whole scale, when that is smaller)
    int32_t Tiles = 0;            // tiles along each axis
    std::vector<uint64_t> Masks;  // tile (tx, ty) at tx * Tiles + ty: the bands something may be painted in
    // The same index: the union of the tiles tx..tx+1 by ty..ty+1 (within the scale).
    std::vector<uint64_t> Pairs;

    uint64_t Mask(int32_t tx, int32_t ty) const { return Masks[static_cast<size_t>(tx) * Tiles + ty]; }
    uint64_t Pair(int32_t tx, int32_t ty) const { return Pairs[static_cast<size_t>(tx) * Tiles + ty]; }
};

struct SkipScale {
    int32_t Rows = 0;         // rows of one orientation at this scale (2048 >> scale)
    int32_t HeightShift = 0;  // band of height h: min(63, h >> HeightShift)
    SkipLevel Levels[kSkipLevels];

    // The bands from height lo to height hi (lo <= hi), clamped to the 64 bands.
    uint64_t Bands(int32_t lo, int32_t hi) const {
        const int32_t a = Band(lo), b = Band(hi);
        const uint64_t upToB = b == 63 ? ~uint64_t{0} : (uint64_t{1} << (b + 1)) - 1;
        return upToB & ~((uint64_t{1} << a) - 1);
    }
    int32_t Band(int32_t h) const {
        if (h <= 0) return 0;
        const int32_t band = h >> HeightShift;
        return band > 63 ? 63 : band;
    }
};

// Threads of a build: one per kSkipClustersPerThread clusters of the world's start rows and one more,
// at most kSkipMaxBuildThreads and the CPUs this process may run on. Starting a thread costs a tenth of
// a millisecond or more, so a small world takes one; a world built in this process and not read from a
// file counts as small.
inline constexpr int kSkipMaxBuildThreads = 8;
inline constexpr uint64_t kSkipClustersPerThread = 40000;
int SkipBuildThreads(const r3D& world);

class SkipBounds {
  public:
    // Builds the bounds of the world's scales 0..MaxScale from its views (a 2048 x 2048 world, loaded or
    // built and converted), on SkipBuildThreads(world) threads, or on `threads` (1..kSkipMaxBuildThreads;
    // clamped): the bounds are the same on any number. The calling thread is one of them; the world is
    // only read while they work, and the constructor returns when every row is gathered (a thread that
    // the system starts too late to take a row ends on its own, touching neither world nor bounds).
    explicit SkipBounds(const r3D& world);
    SkipBounds(const r3D& world, int threads);

    int32_t MaxScale() const { return MaxScale_; }
    // The index of the last cluster of the row in slot s (a slot of scales 0..MaxScale).
    int32_t LastCluster(int32_t s) const { return LastClusters_[s]; }
    const SkipScale& Scale(int32_t scale) const { return Scales_[scale]; }
    // Bytes of all masks and of the cluster counts.
    size_t Bytes() const;

  private:
    // Gathers the small tiles of every scale from the rows of both orientations on `threads` threads,
    // and notes every row's last cluster.
    void GatherAll(int threads);

    int32_t MaxScale_ = 0;
    SkipScale Scales_[kMaxScales];
    std::vector<uint16_t> LastClusters_;  // per row slot
};

// SPDX-License-Identifier: MIT
// Small synthetic worlds for the renderer's tests, described cell by cell and built into the world
// tables through the world builder.
//
// A world is a grid of cell types. A type is a ground texture and a list of solid spans, each a range
// of heights [Bottom, Top) with a wall texture and the textures of its top and bottom surfaces (Top =
// kUnlimited: a wall of unlimited height). A cluster boundary's wall is solid wherever either
// neighbouring cell is solid (the texture of the cell beyond the boundary first); a cluster's surfaces
// are the ground at 0 and the bottoms and tops of its cell's spans. Each coarser scale d samples the
// cell (x << d, y << d), halves heights d times and keeps every (1 << d)-th texel of each pattern, so a
// world whose features are aligned to 2^d cells and heights looks the same at scales up to d.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class r3D;

namespace rtest {

inline constexpr int32_t kUnlimited = 0x7FFF;

struct SolidSpan {
    int32_t Bottom;
    int32_t Top;         // kUnlimited: no top
    int32_t Wall;        // pattern index of the span's wall faces
    int32_t TopFlat;     // pattern index of its top surface
    int32_t BottomFlat;  // pattern index of its bottom surface (unused when Bottom is 0)
};

struct CellType {
    int32_t Ground;                // pattern index of the surface at height 0
    std::vector<SolidSpan> Spans;  // sorted, disjoint, not touching
};

struct TestWorld {
    // Patterns: palette index strings, each a power of two long (1..256).
    std::vector<std::vector<uint8_t>> Patterns;
    // Cell types; TypeAt(x, y) names one for every scale-0 cell 0..2047.
    std::vector<CellType> Types;
    std::function<int32_t(int32_t x, int32_t y)> TypeAt;
    // Pattern of the world's border walls.
    int32_t BorderWall = 0;

    // Adds a pattern, returns its index.
    int32_t AddPattern(std::vector<uint8_t> texels);
    // Adds a type, returns its index.
    int32_t AddType(CellType type);

    // Builds scales 0..maxScale of both orientations into `world` (whose tables must be empty), sets
    // SizeX, SizeY and MaxScale, computes HRefs and converts the patterns, so the world can be drawn.
    void Build(r3D& world, int32_t maxScale = 10) const;
    // The same without converting the patterns: the world can be written as a world file.
    void BuildTables(r3D& world, int32_t maxScale = 10) const;
};

}  // namespace rtest

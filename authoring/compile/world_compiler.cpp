// SPDX-License-Identifier: MIT
#include "authoring/compile/world_compiler.h"

#include <algorithm>
#include <unordered_map>

#include "cp/assert.h"
#include "world/r3d.h"

namespace orb::compile {

std::vector<ProfileFace> WallRunsBetween(const ColumnProfile& before, const ColumnProfile& after,
                                         const std::vector<BlockType>& blocks, int32_t orientation) {
    // A solid `before` shows a face looking along the row, a solid `after` one looking back.
    const int forward = orientation == XRows ? 1 : 0;
    const int backward = forward + 2;
    std::vector<uint32_t> heights{0};
    for (const ColumnProfile* p : {&before, &after}) {
        for (const Span& s : p->Spans) {
            heights.push_back(s.Bottom);
            if (s.Top != kOpenTop) heights.push_back(s.Top);
        }
    }
    std::sort(heights.begin(), heights.end());
    heights.erase(std::unique(heights.begin(), heights.end()), heights.end());

    std::vector<ProfileFace> runs;
    for (uint32_t z : heights) {
        const int a = before.BlockAt(z);
        const int b = after.BlockAt(z);
        // Solid where exactly one side is: the face of that side's block, seen from the open side.
        int16_t texture = -1;
        if (a >= 0 && b < 0) texture = blocks[a].SideLooking(forward);
        if (b >= 0 && a < 0) texture = blocks[b].SideLooking(backward);
        if (!runs.empty() && runs.back().Texture == texture) continue;
        runs.push_back(ProfileFace{static_cast<uint16_t>(z), texture});
    }
    return runs;
}

std::vector<ProfileFace> SurfacesOf(const ColumnProfile& profile, const std::vector<BlockType>& blocks) {
    std::vector<ProfileFace> surfaces{ProfileFace{0, profile.Ground}};
    const std::vector<Span>& spans = profile.Spans;
    for (size_t i = 0; i < spans.size(); ++i) {
        const Span& s = spans[i];
        if (s.Bottom > 0 && (i == 0 || spans[i - 1].Top != s.Bottom)) {
            surfaces.push_back(ProfileFace{s.Bottom, blocks[s.Block].Bottom});
        }
        if (s.Top != kOpenTop && (i + 1 == spans.size() || spans[i + 1].Bottom != s.Top)) {
            surfaces.push_back(ProfileFace{s.Top, blocks[s.Block].Top});
        }
    }
    return surfaces;
}

namespace {

// Face lists depend on the profiles only, not on the row: computed once per profile (pair).
class FaceCache {
  public:
    FaceCache(const ProfileTable& table, const std::vector<BlockType>& blocks, int32_t orientation)
        : Table(table), Blocks(blocks), Orientation(orientation) {}

    const std::vector<ProfileFace>& Surfaces(uint32_t id) {
        auto it = SurfaceLists.find(id);
        if (it == SurfaceLists.end()) it = SurfaceLists.emplace(id, SurfacesOf(Table.Get(id), Blocks)).first;
        return it->second;
    }
    const std::vector<ProfileFace>& Walls(uint32_t before, uint32_t after) {
        const uint64_t key = (static_cast<uint64_t>(before) << 32) | after;
        auto it = WallLists.find(key);
        if (it == WallLists.end()) {
            it = WallLists
                     .emplace(key, WallRunsBetween(Table.Get(before), Table.Get(after), Blocks, Orientation))
                     .first;
        }
        return it->second;
    }

  private:
    const ProfileTable& Table;
    const std::vector<BlockType>& Blocks;
    const int32_t Orientation;
    std::unordered_map<uint32_t, std::vector<ProfileFace>> SurfaceLists;
    std::unordered_map<uint64_t, std::vector<ProfileFace>> WallLists;
};

// Builds the rows of one orientation and scale.
class RowCompiler {
  public:
    RowCompiler(r3D& world, const ProfileGrid& grid, int32_t orientation, int32_t scale, uint8_t border,
                TextureSet& textures, FaceCache& faces)
        : World(world),
          Grid(grid),
          Orientation(orientation),
          Scale(scale),
          Border(border),
          Textures(textures),
          Faces(faces),
          Level(textures.LevelOf(scale)),
          Offset(CrossBaseOf(orientation) + ScaleBaseOf(scale)) {}

    // Row r: returns its cluster count.
    int32_t Row(int32_t r) {
        const int32_t m = Grid.Size();
        World.BeginRow(r);
        BorderCluster(r, 0, true);
        for (int32_t c = 1; c < m - 1; ++c) {
            const uint32_t before = Cell(r, c - 1);
            const uint32_t here = Cell(r, c);
            if (before == here) continue;  // same profile: open edge, same surfaces
            World.BeginCluster();
            for (const ProfileFace& run : Faces.Walls(before, here)) {
                if (run.Texture < 0) {
                    World.AddWallRun(run.Z, nullptr, 0);
                } else {
                    const TexelLine line = Textures.WallLine(run.Texture, Level, r);
                    World.AddWallRun(run.Z, line.Texels, line.Length);
                }
            }
            World.EndHeights();
            World.BeginFlats();
            Surfaces(r, here);
            World.EndHeights();
            World.EndCluster(c);
        }
        BorderCluster(r, m - 1, false);
        World.EndRow();
        return World.RowClusterCount(RowSlot(Orientation, Scale, r));
    }

  private:
    uint32_t Cell(int32_t r, int32_t c) const {
        return Orientation == XRows ? Grid.Cell(r, c) : Grid.Cell(c, r);
    }

    void Surfaces(int32_t r, uint32_t id) {
        for (const ProfileFace& s : Faces.Surfaces(id)) {
            const TexelLine line = Textures.FlatLine(s.Texture, Level, Orientation == XRows, r, Offset);
            World.AddFlatSurface(s.Z, line.Texels, line.Length);
        }
    }

    // A border cluster: one solid run from 0; the first also carries the flats of cell 0, the last
    // none. Its wall is the texture's first column in every row, so that it changes only with height:
    // a camera that the clamp holds one cell before the border slides along it when it walks on, and
    // any column that changed along the row would swap under it, magnified, on every frame.
    void BorderCluster(int32_t r, int32_t c, bool withFlats) {
        World.BeginCluster();
        const TexelLine wall = Textures.WallLine(Border, Level, 0);
        World.AddWallRun(0, wall.Texels, wall.Length);
        World.EndHeights();
        World.BeginFlats();
        if (withFlats) Surfaces(r, Cell(r, c));
        World.EndHeights();
        World.EndCluster(c);
    }

    r3D& World;
    const ProfileGrid& Grid;
    const int32_t Orientation;
    const int32_t Scale;
    const uint8_t Border;
    TextureSet& Textures;
    FaceCache& Faces;
    const int32_t Level;
    const int32_t Offset;  // crossing base + scale base: the slot form of position 0
};

}  // namespace

CompiledFigures CompileOrientation(r3D& world, int32_t orientation, const std::vector<ProfileGrid>& grids,
                                   const std::vector<BlockType>& blocks, uint8_t borderTexture,
                                   TextureSet& textures, const CompileProgress& progress) {
    ORB_ASSERT("3d_coord", !grids.empty());
    CompiledFigures figures;
    FaceCache faces(grids[0].Table(), blocks, orientation);
    for (int32_t scale = 0; scale < static_cast<int32_t>(grids.size()); ++scale) {
        const ProfileGrid& grid = grids[scale];
        ORB_ASSERT_TEXT("3d_coord", grid.Size() == ScaleRowsOf(scale),
                        "grid.Size() == ScaleRowsOf(scale) (grids[d] must have 2048 >> d cells a side)");
        world.BeginScale(orientation, scale);
        RowCompiler rows(world, grid, orientation, scale, borderTexture, textures, faces);
        for (int32_t r = 0; r < grid.Size(); ++r) {
            figures.Clusters += rows.Row(r);
            ++figures.Rows;
            if (progress && (r % 64 == 63 || r + 1 == grid.Size()))
                progress(orientation, scale, r + 1, grid.Size());
        }
        world.CheckScaleDone();
    }
    return figures;
}

CompiledFigures CompileWorld(r3D& world, const std::vector<ProfileGrid>& grids,
                             const std::vector<BlockType>& blocks, uint8_t borderTexture,
                             TextureSet& textures, const CompileProgress& progress) {
    CompiledFigures figures;
    for (int32_t orientation : {XRows, YRows}) {
        const CompiledFigures f =
            CompileOrientation(world, orientation, grids, blocks, borderTexture, textures, progress);
        figures.Clusters += f.Clusters;
        figures.Rows += f.Rows;
    }
    return figures;
}

}  // namespace orb::compile

// SPDX-License-Identifier: MIT
// The world compiler: walls and surfaces from neighbouring profiles, and a small world compiled into
// the world tables and read back through the renderer views.
#include "authoring/compile/world_compiler.h"

#include <gtest/gtest.h>

#include "authoring/compile/world_invariants.h"
#include "world/r3d.h"

namespace orb::compile {
namespace {

using Faces = std::vector<ProfileFace>;

// Block 0: sides 10, top 11, bottom 12; block 1: sides 20, top 21, bottom 22.
const std::vector<BlockType> kTestBlocks = {{10, 11, 12}, {20, 21, 22}};

ColumnProfile Column(std::vector<Span> spans, uint8_t ground = 5) {
    ColumnProfile p;
    p.Ground = ground;
    p.Spans = std::move(spans);
    return p;
}

TEST(WallRunsBetween, SolidWhereExactlyOneSideIs) {
    struct Case {
        const char* Name;
        ColumnProfile Before, After;
        Faces Runs;
    };
    const Case cases[] = {
        {"air on both sides", Column({}), Column({}), {{0, -1}}},
        {"a block before", Column({{0, 100, 0}}), Column({}), {{0, 10}, {100, -1}}},
        {"a block after", Column({}), Column({{0, 100, 1}}), {{0, 20}, {100, -1}}},
        {"inside a block", Column({{0, 100, 0}}), Column({{0, 100, 1}}), {{0, -1}}},
        {"a floating block", Column({}), Column({{40, 60, 0}}), {{0, -1}, {40, 10}, {60, -1}}},
        {"overlapping blocks",
         Column({{0, 50, 0}}),
         Column({{20, 80, 1}}),
         {{0, 10}, {20, -1}, {50, 20}, {80, -1}}},
        {"a window",
         Column({}),
         Column({{0, 20, 0}, {40, 100, 0}}),
         {{0, 10}, {20, -1}, {40, 10}, {100, -1}}},
        {"a wall of unlimited height", Column({}), Column({{0, kOpenTop, 1}}), {{0, 20}}},
        {"neighbour blocks with one texture join",
         Column({}),
         Column({{0, 10, 0}, {10, 20, 0}}),
         {{0, 10}, {20, -1}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WallRunsBetween(c.Before, c.After, kTestBlocks, XRows), c.Runs) << c.Name;
}

TEST(SurfacesOf, GroundAndEveryFaceMeetingAir) {
    struct Case {
        const char* Name;
        ColumnProfile Profile;
        Faces Surfaces;
    };
    const Case cases[] = {
        {"ground only", Column({}), {{0, 5}}},
        {"a block from the ground", Column({{0, 100, 0}}), {{0, 5}, {100, 11}}},
        {"a floating block", Column({{40, 60, 1}}), {{0, 5}, {40, 22}, {60, 21}}},
        {"stacked blocks touch", Column({{0, 40, 0}, {40, 60, 1}}), {{0, 5}, {60, 21}}},
        {"a room between slabs", Column({{0, 6, 0}, {64, 70, 1}}), {{0, 5}, {6, 11}, {64, 22}, {70, 21}}},
        {"an unlimited block has no top", Column({{30, kOpenTop, 0}}), {{0, 5}, {30, 12}}},
    };
    for (const Case& c : cases) EXPECT_EQ(SurfacesOf(c.Profile, kTestBlocks), c.Surfaces) << c.Name;
}

// A small world: one house with a window, one floating block, compiled at every scale.
class CompiledWorldTest : public ::testing::Test {
  protected:
    static constexpr uint8_t kBrick = 0, kGrass = 1, kSlab = 2, kSky = 3;

    void SetUp() override {
        ASSERT_EQ(Textures.Load(ORB_TEXTURE_DIR, {"wall_brick", "flat_grass", "flat_slab", "sky_high"}), "");
        const std::vector<BlockType> blocks = {{kBrick, kSlab, kSlab}};
        ProfileGrid grid(Table, kWorldSize);
        grid.SetGround(0, 0, kWorldSize, kWorldSize, kGrass);
        grid.Fill(100, 200, 164, 220, 0, 50, 0);   // a block 64 x 20, 50 high
        grid.Carve(120, 200, 136, 220, 20, 40);    // a window through it
        grid.Fill(100, 300, 110, 310, 60, 80, 0);  // a floating block
        Grids = BuildScalePyramid(std::move(grid), kWorldMaxScale);
        World.SizeX = World.SizeY = kWorldSize;
        World.MaxScale = kWorldMaxScale;
        Figures = CompileWorld(World, Grids, blocks, kSky, Textures);
        World.ComputeHRefs();
    }

    // Cluster of x-row x (scale d) holding position y.
    int32_t Cluster(int32_t d, int32_t x, int32_t y) const {
        return FindCluster(RowSlot(XRows, d, x), PositionValue(XRows, d, y));
    }
    // Texel of a pattern built in memory (no mask byte yet: the length word gives the length).
    uint8_t Texel(uint32_t pattern, uint32_t index) const {
        return PatternTexels(
            pattern)[index & static_cast<uint32_t>(World.Patterns.Last->DataLen(pattern) - 1)];
    }

    TextureSet Textures;
    ProfileTable Table;
    std::vector<ProfileGrid> Grids;
    r3D World;
    CompiledFigures Figures;
};

TEST_F(CompiledWorldTest, KeepsEveryInvariant) {
    EXPECT_EQ(Figures.Rows, 2 * (4096 - 2));
    EXPECT_EQ(CheckWorld(World), std::vector<std::string>{});
}

TEST_F(CompiledWorldTest, RowsThroughTheBlockHaveItsWallsAndSurfaces) {
    const int32_t s = RowSlot(XRows, 0, 105);
    // Clusters: border (ground), block at 200, ground again at 220, floating block 300..310, border.
    EXPECT_EQ(World.RowClusterCount(s), 6);
    const int32_t k = Cluster(0, 105, 210);
    EXPECT_EQ(ClusterStartValue(s, k), PositionValue(XRows, 0, 200));
    EXPECT_EQ(ClusterStartValue(s, k + 1), PositionValue(XRows, 0, 220));
    const Heights z = WallZs(s, k);
    EXPECT_EQ(z[0], 0);
    EXPECT_EQ(z[1], 50);
    EXPECT_EQ(z[2], kHeightEnd);
    EXPECT_EQ(WallPatterns(s, k)[1], 0u) << "open above the block";
    // Wall texels: column 105 mod 64 of the brick picture, from the bottom.
    const TexelLine brick = Textures.WallLine(kBrick, 0, 105);
    for (int32_t h = 0; h < 50; ++h) EXPECT_EQ(Texel(WallPatterns(s, k)[0], h), brick.Texels[h % 64]) << h;
    // Surfaces: the ground under the block and its top.
    const Heights f = FlatZs(s, k);
    EXPECT_EQ(f[0], 0);
    EXPECT_EQ(f[1], 50);
    EXPECT_EQ(f[2], kHeightEnd);
    const TexelLine slab = Textures.FlatLine(kSlab, 0, true, 105, 0);
    EXPECT_EQ(Texel(FlatSurfacePatterns(s, k)[1], PositionValue(XRows, 0, 213)), slab.Texels[213 % 64]);

    // Through the window (x 120..135): the wall has an opening from 20 to 40.
    const int32_t w = RowSlot(XRows, 0, 125);
    const Heights wz = WallZs(w, Cluster(0, 125, 210));
    EXPECT_EQ(wz[1], 20);
    EXPECT_EQ(wz[2], 40);
    EXPECT_EQ(wz[3], 50);
    EXPECT_EQ(wz[4], kHeightEnd);

    // The floating block: open below 60.
    const int32_t fk = Cluster(0, 105, 305);
    const Heights fz = WallZs(s, fk);
    EXPECT_EQ(fz[1], 60);
    EXPECT_EQ(fz[2], 80);
    EXPECT_EQ(WallPatterns(s, fk)[0], 0u);
    EXPECT_NE(WallPatterns(s, fk)[1], 0u);
    const Heights ff = FlatZs(s, fk);
    EXPECT_EQ(ff[1], 60) << "its underside";
    EXPECT_EQ(ff[2], 80) << "its top";
}

// The border wall is the same line of sky texels in every row: a camera held one cell before it
// slides along it, and a texture that changed along the row would flicker there.
TEST_F(CompiledWorldTest, BorderWallsChangeOnlyWithHeight) {
    for (const int32_t orientation : {XRows, YRows}) {
        for (const int32_t d : {0, 2}) {
            const TexelLine sky = Textures.WallLine(kSky, Textures.LevelOf(d), 0);
            const int32_t rows = kWorldSize >> d;
            for (const int32_t r : {1, 2, 3, rows / 2 + 1, rows - 2}) {
                const int32_t s = RowSlot(orientation, d, r);
                for (const int32_t k : {0, World.RowClusterCount(s) - 1}) {
                    const uint32_t wall = WallPatterns(s, k)[0];
                    for (int32_t h = 0; h < 2 * sky.Length; ++h) {
                        ASSERT_EQ(Texel(wall, static_cast<uint32_t>(h)), sky.Texels[h % sky.Length])
                            << "orientation " << orientation << " scale " << d << " row " << r << " cluster "
                            << k << " height " << h;
                    }
                }
            }
        }
    }
}

TEST_F(CompiledWorldTest, CoarseScalesHalveTheBlockAndUseReducedTextures) {
    for (int32_t d = 1; d <= 3; ++d) {
        const int32_t x = 105 >> d;
        const int32_t s = RowSlot(XRows, d, x);
        const int32_t k = Cluster(d, x, 210 >> d);
        EXPECT_EQ(ClusterStartValue(s, k), PositionValue(XRows, d, 200 >> d)) << d;
        // Half-filled coarse voxels are solid, so each halving rounds the top up: 25, 13, 7.
        EXPECT_EQ(WallZs(s, k)[1], (50 + (1 << d) - 1) >> d) << d;
        const TexelLine brick = Textures.WallLine(kBrick, d, x);
        EXPECT_EQ(Texel(WallPatterns(s, k)[0], 3), brick.Texels[3]) << d;
        EXPECT_LE(World.Patterns.Last->DataLen(WallPatterns(s, k)[0]), 64 >> d) << d;
    }
    // At scale 6 a cell covers 64 x 64 cells of scale 0, of which the block fills too few: only the
    // border clusters are left.
    EXPECT_EQ(World.RowClusterCount(RowSlot(XRows, 6, 105 >> 6)), 2);
}

}  // namespace
}  // namespace orb::compile

// SPDX-License-Identifier: MIT
// Scenes compiled into worlds: every input kind on small fixtures, read back from the written world
// file cell by cell, a scene of boxes drawn against the per-pixel reference renderer, and the errors
// that name the part or file at fault.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numbers>

#include "authoring/compile/world_invariants.h"
#include "authoring/import/colour_cube.h"
#include "authoring/scene/one_input_scenes.h"
#include "authoring/scene/scene_compiler.h"
#include "authoring/scene/scene_file.h"
#include "camera/orb.h"
#include "render/render_frame.h"
#include "tests/authoring/authoring_test_util.h"
#include "tests/authoring/compile/test_bitmaps.h"
#include "tests/render/reference_renderer.h"
#include "tests/render/render_test_support.h"
#include "world/r3d.h"

namespace orb::authoring {
namespace {

using test::ScratchDir;
using test::VoxBytes;

// What stands on one scale-0 cell of a loaded world, read through its x-row: the heights of its flat
// surfaces with their texels, and the wall runs at the cell's south edge (z start, texel at the
// start or -1 for open).
struct CellColumn {
    std::vector<int> Flats;
    std::vector<int> FlatTexels;
};

CellColumn ColumnAt(int32_t x, int32_t y) {
    const int32_t s = x;                                              // x-row x at scale 0
    const uint32_t v = static_cast<uint32_t>(y) + kOrientationSlots;  // position in slot form
    const int32_t k = FindCluster(s, v);
    CellColumn c;
    const Heights z = FlatZs(s, k);
    const uint32_t* p = FlatSurfacePatterns(s, k);
    for (int i = 0; z[i] != kHeightEnd; ++i) {
        c.Flats.push_back(z[i]);
        c.FlatTexels.push_back(FlatTexel(PatternTexels(p[i]), v));
    }
    return c;
}

// The texel of the wall at the edge before cell `position` of scale-0 row `row` (XRows: the row at
// x = row, the edge between y = position - 1 and position; YRows: the row at y = row, between x =
// position - 1 and position) at height z; -1 where the wall is open there.
int WallTexelAt(int32_t orientation, int32_t row, int32_t position, int32_t z) {
    const int32_t s = RowSlot(orientation, 0, row);
    const uint32_t v = static_cast<uint32_t>(position + CrossBaseOf(orientation));
    const int32_t k = FindCluster(s, v);
    if (ClusterStartValue(s, k) != v) return -1;  // no cluster starts there: an open edge
    const uint32_t pattern = WallPatterns(s, k)[FindRun(WallZs(s, k), z)];
    return pattern == 0 ? -1 : WallTexel(PatternTexels(pattern), z);
}

// Every texel of a face's pattern: the wall run at the edge before `position` of a row (as
// WallTexelAt) holding height z, or the flat surface i of cell (x, y) seen from its x-row.
std::vector<uint8_t> PatternOf(uint32_t pattern) {
    const uint8_t* p = PatternTexels(pattern);
    return std::vector<uint8_t>(p, p + PatternMask(p) + 1);
}
std::vector<uint8_t> WallPatternAt(int32_t orientation, int32_t row, int32_t position, int32_t z) {
    const int32_t s = RowSlot(orientation, 0, row);
    const int32_t k = FindCluster(s, static_cast<uint32_t>(position + CrossBaseOf(orientation)));
    return PatternOf(WallPatterns(s, k)[FindRun(WallZs(s, k), z)]);
}
std::vector<uint8_t> FlatPatternAt(int32_t x, int32_t y, int i) {
    const int32_t k = FindCluster(x, static_cast<uint32_t>(y) + kOrientationSlots);
    return PatternOf(FlatSurfacePatterns(x, k)[i]);
}

// Compiles `scene`, checks the world in memory, writes it to `path` and checks the loaded world too.
SceneFigures Build(const Scene& scene, const std::string& path) {
    SceneFigures figures;
    auto world = std::make_unique<r3D>();
    EXPECT_EQ(CompileScene(*world, scene, figures), "");
    EXPECT_EQ(compile::CheckWorld(*world), std::vector<std::string>{}) << "in memory";
    world->Save(path.c_str());
    world.reset();
    r3D loaded;
    loaded.Load(path.c_str());  // the loader's own table check
    EXPECT_EQ(compile::CheckWorld(loaded), std::vector<std::string>{}) << "loaded";
    return figures;
}

class SceneCompilerTest : public ::testing::Test {
  protected:
    // Loads `path` for reading cells (the views address the last world loaded).
    void Load(const std::string& path) {
        world = std::make_unique<r3D>();
        world->Load(path.c_str());
    }
    ScratchDir dir;
    std::unique_ptr<r3D> world;
};

TEST_F(SceneCompilerTest, HeightImageOf16x16GivesItsHeightsAndColours) {
    // Heights 0..255 in a known pattern, as a 16-bit PNG (counted in 1/256 steps) and an 8-bit PNG
    // with the same values, which give the same terrain; colours from a third image.
    std::vector<uint16_t> grey8, grey16, rgb;
    const auto heightAt = [](int i, int j) { return (i * 16 + j * 3) % 256; };
    for (int j = 0; j < 16; ++j) {
        for (int i = 0; i < 16; ++i) {
            grey8.push_back(static_cast<uint16_t>(heightAt(i, j)));
            grey16.push_back(static_cast<uint16_t>(heightAt(i, j) * 256));
            rgb.push_back(static_cast<uint16_t>(i * 17));
            rgb.push_back(static_cast<uint16_t>(j * 17));
            rgb.push_back(200);
        }
    }
    ASSERT_TRUE(test::WritePng(dir.File("h16.png"), 16, 16, 1, 16, grey16));
    ASSERT_TRUE(test::WritePng(dir.File("h8.png"), 16, 16, 1, 8, grey8));
    ASSERT_TRUE(test::WritePng(dir.File("c.png"), 16, 16, 3, 8, rgb));

    for (const char* height : {"h16.png", "h8.png"}) {
        world.reset();
        Scene scene;
        scene.Folder = dir.Path.string();
        Terrain t;
        t.HeightFile = height;
        t.ColourFile = "c.png";
        t.HeightScale = 2.0;
        t.X = 1000;
        t.Y = 1100;
        t.Z = 5;
        t.Label = "terrain 1";
        scene.Terrains.push_back(t);
        Build(scene, dir.File("terrain.dat"));
        Load(dir.File("terrain.dat"));
        for (int j = 0; j < 16; ++j) {
            for (int i = 0; i < 16; ++i) {
                // Pixel (i, j), j from the top, stands on cell (1000 + i, 1100 + 15 - j).
                const CellColumn c = ColumnAt(1000 + i, 1100 + 15 - j);
                const int top = 5 + 2 * heightAt(i, j);
                ASSERT_EQ(c.Flats, (std::vector<int>{0, top})) << "pixel " << i << ", " << j;
                EXPECT_EQ(c.FlatTexels[1],
                          CubeIndex(static_cast<uint8_t>(i * 17), static_cast<uint8_t>(j * 17), 200))
                    << "pixel " << i << ", " << j;
            }
        }
        // Outside the image only the ground.
        EXPECT_EQ(ColumnAt(999, 1100).Flats, std::vector<int>{0});
        EXPECT_EQ(ColumnAt(1016, 1100).Flats, std::vector<int>{0});
    }
}

TEST_F(SceneCompilerTest, VoxModelLandsScaledAndTurned) {
    // A 3 x 2 x 2 model: a column of two voxels of colour 1 at (0, 0), one voxel of colour 2 high at
    // (2, 1). Scale 2, one quarter turn: (x, y) -> (1 - y, x), footprint 2 x 3.
    const auto bytes =
        VoxBytes::File({VoxBytes::Size(3, 2, 2), VoxBytes::Xyzi({{0, 0, 0, 1}, {0, 0, 1, 1}, {2, 1, 1, 2}}),
                        VoxBytes::Rgba()});
    dir.Write("m.vox", bytes);
    Scene scene;
    scene.Folder = dir.Path.string();
    Model m;
    m.File = "m.vox";
    m.At = Placement{1200, 1300, 10, 2, 1};
    m.Label = "model 1";
    scene.Models.push_back(m);
    Build(scene, dir.File("model.dat"));
    Load(dir.File("model.dat"));
    // Voxel column (0, 0) turns to (1, 0): cells x 1202..1203, y 1300..1301, heights 10..14.
    const uint8_t colour1 = CubeIndex(1, 254, 7), colour2 = CubeIndex(2, 253, 7);
    for (int dx = 0; dx < 2; ++dx) {
        for (int dy = 0; dy < 2; ++dy) {
            const CellColumn c = ColumnAt(1202 + dx, 1300 + dy);
            EXPECT_EQ(c.Flats, (std::vector<int>{0, 10, 14}));
            EXPECT_EQ(c.FlatTexels[2], colour1);
        }
    }
    // Voxel (2, 1, 1) turns to (0, 2): cells x 1200..1201, y 1304..1305, heights 12..14.
    const CellColumn high = ColumnAt(1201, 1305);
    EXPECT_EQ(high.Flats, (std::vector<int>{0, 12, 14}));
    EXPECT_EQ(high.FlatTexels[1], colour2);
    EXPECT_EQ(ColumnAt(1200, 1300).Flats, std::vector<int>{0});
}

TEST_F(SceneCompilerTest, RampsRiseCellByCellToTheSlopeAtEachCellsCentre) {
    // Three ramps from scene text: 20 units over 10 cells towards +x (the slope at the cells' centres
    // 1, 3, ..., 19: whole numbers), 7 units over 4 cells towards -y (0.875, 2.625, 4.375, 6.125:
    // rounded), and a carving one under a block, towards +y.
    Scene scene;
    ASSERT_EQ(ParseScene(R"(
[materials.stone]
colour = [150, 150, 140]
[[shape]]
type = "ramp"
min = [1000, 1000, 10]
max = [1010, 1003, 30]
material = "stone"
[[shape]]
type = "ramp"
min = [1100, 1000, 0]
max = [1102, 1004, 7]
direction = "-y"
material = "stone"
[[shape]]
type = "box"
min = [1200, 1000, 0]
max = [1201, 1005, 10]
material = "stone"
[[shape]]
type = "ramp"
min = [1200, 1000, 0]
max = [1201, 1005, 10]
direction = "+y"
carve = true
)",
                         "ramps.toml", scene),
              "");
    Build(scene, dir.File("ramps.dat"));
    Load(dir.File("ramps.dat"));
    for (int i = 0; i < 10; ++i) {
        for (int y = 1000; y < 1003; ++y) {
            EXPECT_EQ(ColumnAt(1000 + i, y).Flats, (std::vector<int>{0, 10, 11 + 2 * i}))
                << "cell " << i << ", " << y;
        }
    }
    EXPECT_EQ(ColumnAt(1010, 1001).Flats, std::vector<int>{0});
    EXPECT_EQ(ColumnAt(999, 1001).Flats, std::vector<int>{0});
    // Towards -y the low edge is the north one (y 1003).
    const int tops[4] = {1, 3, 4, 6};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(ColumnAt(1101, 1003 - i).Flats, (std::vector<int>{0, tops[i]})) << "line " << i;
    }
    // The carving ramp empties its own volume, the wedge under the slope: the block is left from the
    // slope's height 1, 3, 5, 7, 9 up to 10, over open ground.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(ColumnAt(1200, 1000 + i).Flats, (std::vector<int>{0, 2 * i + 1, 10})) << "line " << i;
    }
}

TEST_F(SceneCompilerTest, SliceStackFillsItsCutsThroughTheClusterVolume) {
    // Two 4 x 4 slices: the first (two heights) solid red but for index 0 (air) at u = 0; the second
    // (three heights) blue only at (3, 3). Raw values are cube indices (the test palette).
    const uint8_t red = 40 + 36 * 5, blue = 40 + 5;
    compile::test::WriteCubeBmp(dir.File("s0.bmp"), 4, 4,
                                [&](int32_t u, int32_t) { return u == 0 ? uint8_t{0} : red; });
    compile::test::WriteCubeBmp(dir.File("s1.bmp"), 4, 4,
                                [&](int32_t u, int32_t v) { return u == 3 && v == 3 ? blue : uint8_t{0}; });
    Scene scene;
    scene.Folder = dir.Path.string();
    SliceStack st;
    st.Files = {"s0.bmp", "s1.bmp"};
    st.Repeat = {2, 3};
    st.At = Placement{1500, 1500, 0, 1, 0};
    st.Label = "slices 1";
    scene.Slices.push_back(st);
    Build(scene, dir.File("slices.dat"));
    Load(dir.File("slices.dat"));
    EXPECT_EQ(ColumnAt(1500, 1500).Flats, std::vector<int>{0});  // u = 0 is air in both
    EXPECT_EQ(ColumnAt(1501, 1502).Flats, (std::vector<int>{0, 2}));
    EXPECT_EQ(ColumnAt(1501, 1502).FlatTexels[1], red);
    // (3, 3): red for heights 0..1, blue for 2..4; the top shows blue.
    const CellColumn both = ColumnAt(1503, 1503);
    EXPECT_EQ(both.Flats, (std::vector<int>{0, 5}));
    EXPECT_EQ(both.FlatTexels[1], blue);
}

// A few textured boxes with a carved window and arch, a tower, stairs and a floating block, around
// the start; the start moves the scene and raises it on solid ground.
Scene BoxScene(const std::string& folder) {
    Scene scene;
    const std::string text = std::string(R"(
[world]
ground = "grass"
border = "sky"
start = [0, 0, 20]

[materials.brick]
texture = ")") + ORB_TEXTURE_DIR +
                             R"(/wall_brick.bmp"
top = "slab"
[materials.slab]
texture = ")" + ORB_TEXTURE_DIR +
                             R"(/flat_slab.bmp"
[materials.grass]
texture = ")" + ORB_TEXTURE_DIR +
                             R"(/flat_grass.bmp"
[materials.sky]
colour = [100, 150, 220]
[materials.gold]
colour = "#e0c040"

[[shape]]
type = "box"
min = [30, -40, 0]
max = [46, 40, 70]
material = "brick"

[[shape]]
type = "box"
min = [29, -6, 0]
max = [47, 6, 30]
carve = true

[[shape]]
type = "box"
min = [29, 14, 40]
max = [47, 22, 52]
carve = true

[[shape]]
type = "cylinder"
centre = [80, 30]
radius = 9
bottom = 0
top = 140
material = "brick"

[[shape]]
type = "stairs"
min = [8, -30, 0]
max = [24, -18, 16]
steps = 4
material = "slab"

[[shape]]
type = "box"
min = [15, 12, 30]
max = [22, 19, 38]
material = "gold"
)";
    EXPECT_EQ(ParseScene(text, "boxes.toml", scene), "");
    scene.Folder = folder;
    return scene;
}

TEST_F(SceneCompilerTest, BoxSceneKeepsEveryInvariantAndDrawsLikeTheReferenceRenderer) {
    const SceneFigures figures = Build(BoxScene(dir.Path.string()), dir.File("boxes.dat"));
    EXPECT_EQ(figures.Notes, std::vector<std::string>{});

    auto orb = std::make_unique<Orb>();
    orb->Load(dir.File("boxes.dat").c_str());
    // The start (0, 0, 20) lands on (1259, 1229, 340): the ground rose by 320, and the box from
    // x 30 stands at 1289 with its carved door from 320 to 350.
    EXPECT_EQ(ColumnAt(1259, 1229).Flats, (std::vector<int>{0, 320}));
    EXPECT_EQ(ColumnAt(1295, 1200).Flats, (std::vector<int>{0, 390}));
    EXPECT_EQ(ColumnAt(1295, 1229).Flats, (std::vector<int>{0, 320, 350, 390}));
    EXPECT_EQ(ColumnAt(1276, 1244).Flats, (std::vector<int>{0, 320, 350, 358}));  // the floating block

    rtest::GuardedFrame fast, slow;
    long pixels = 0, different = 0;
    for (int dir = 0; dir < 8; ++dir) {
        const double angle = dir * 45.0 * std::numbers::pi / 180.0 + 0.1;
        const auto xa = static_cast<int32_t>(std::lround(std::cos(angle) * 1048576.0));
        const auto ya = static_cast<int32_t>(std::lround(std::sin(angle) * 1048576.0));
        rtest::SetUpView(*orb, 3, fast.Frame());
        rtest::SetCamera(*orb, 1259, 1229, 340, xa, ya);
        fast.Fill(7);
        RenderFrame(*orb);
        rtest::SetUpView(*orb, 3, slow.Frame());
        rtest::SetCamera(*orb, 1259, 1229, 340, xa, ya);
        slow.Fill(7);
        rtest::ReferenceRender(*orb);
        for (size_t i = 0; i < rtest::GuardedFrame::kFrameBytes; ++i) {
            if (!rtest::InWindow(*orb, i)) continue;
            ++pixels;
            different += fast.Frame()[i] != slow.Frame()[i];
        }
    }
    // As in the renderer's own reference tests: a few edge pixels at most.
    EXPECT_LE(static_cast<double>(different) / static_cast<double>(pixels), 0.001)
        << different << " of " << pixels;
}

TEST_F(SceneCompilerTest, RefusesBadPartsNamingThemAndNotesClipping) {
    const std::string folder = dir.Path.string();
    compile::test::WriteCubeBmp(dir.File("wide.bmp"), 8, 4, [](int32_t, int32_t) { return uint8_t{100}; });
    compile::test::WriteCubeBmp(dir.File("square.bmp"), 4, 4, [](int32_t, int32_t) { return uint8_t{100}; });
    ASSERT_TRUE(test::WritePng(dir.File("tall.png"), 2, 2, 1, 16, {65535, 0, 0, 0}));
    ASSERT_TRUE(test::WritePng(dir.File("c3.png"), 3, 3, 3, 8, std::vector<uint16_t>(27, 9)));
    ASSERT_TRUE(test::WritePng(dir.File("c32.png"), 3, 2, 3, 8, std::vector<uint16_t>(18, 9)));
    dir.Write("bad.vox", std::vector<uint8_t>{'V', 'O', 'X', ' ', 150, 0, 0, 0});
    dir.Write("tiny.vox", VoxBytes::File({VoxBytes::Size(1, 1, 1), VoxBytes::Xyzi({{0, 0, 0, 1}})}));
    struct Case {
        std::string Text;
        std::string Message;  // a part of the error
    };
    // Shapes that each cover the world, one more than the build paints.
    std::string layers = "[materials.a]\ncolour = [1, 2, 3]\n";
    for (int i = 0; i <= 512; ++i)
        layers += "[[shape]]\ntype = \"box\"\nmin = [0, 0, 0]\nmax = [2048, 2048, 1]\nmaterial = \"a\"\n";
    const std::vector<Case> cases = {
        // A missing texture: the scene file and line, the value as written, the path tried and why.
        {"[materials.a]\ntexture = \"missing.bmp\"",
         "s.toml:2: material 'a': texture = \"missing.bmp\": " + dir.File("missing.bmp") +
             ": cannot open the file: No such file or directory"},
        {"[materials.a]\ntexture = \"wide.bmp\"", "a texture must be square"},
        {"[materials.a]\ncolour = [1, 2, 3]\n[[shape]]\ntype = \"box\"\nmin = [0, 0, 0]\nmax = [5, 5, "
         "40000]\nmaterial = \"a\"",
         "s.toml:6: shape 1 (box, line 3): its top z = 40000 lies above 32766: write at most 32766"},
        {"[world]\nstart = [0, 0, -32500]\n[materials.a]\ncolour = [1, 2, 3]\n[[shape]]\ntype = \"box\"\nmin "
         "= [0, 0, 0]\nmax = [5, 5, 10]\nmaterial = \"a\"",
         "s.toml:8: shape 1 (box, line 5): its top z = 10 lies above 32766 once the start moves the scene up "
         "by "
         "32840 (height 32850): write at most -74"},
        // A shape of which nothing lies in the world, with the bounds that would fit (the start moves
        // them into the scene's coordinates).
        {"[materials.a]\ncolour = [1, 2, 3]\n[[shape]]\ntype = \"box\"\nmin = [2048, 0, 0]\nmax = [2050, 5, "
         "10]\nmaterial = \"a\"",
         "s.toml:3: shape 1 (box, line 3) lies wholly outside the world: the world holds x from 0 to 2047 "
         "and y "
         "from 0 to 2047"},
        {"[world]\nstart = [0, 0, 340]\n[materials.a]\ncolour = [1, 2, 3]\n[[shape]]\ntype = \"cylinder\"\n"
         "centre = [-1300, 0]\nradius = 3\nbottom = 0\ntop = 9\ncarve = true",
         "s.toml:5: shape 1 (cylinder, line 5) lies wholly outside the world: the world holds x from -1259 "
         "to 788 "
         "and y from -1229 to 818 (in the scene's coordinates, with its start)"},
        {"[[terrain]]\nheight = \"tall.png\"\ncolour = \"tall.png\"\nheight_scale = 200",
         "terrain 1 (line 1) (" + dir.File("tall.png") +
             "): the height image reaches height 51199, above 32766"},
        {"[[terrain]]\nheight = \"tall.png\"\ncolour = \"c32.png\"",
         "the colour image is 3 x 2, the height image 2 x 2 (a height image is resampled to its colour "
         "image's "
         "size only when both have one shape)"},
        {"[[terrain]]\nheight = \"tall.png\"\nmaterial = \"t\"\nshade = \"slope\"\n[materials.t]\ntexture = "
         "\"square.bmp\"",
         "shade = \"slope\" lights a colour image or a plain-colour material, not the texture of 't'"},
        {"[[terrain]]\nheight = \"none.png\"\ncolour = \"c3.png\"",
         dir.File("none.png") + ": cannot open the file"},
        {"[[model]]\nfile = \"bad.vox\"",
         "model 1 (line 1): " + dir.File("bad.vox") + ": truncated file: no MAIN chunk"},
        {"[[slices]]\nfiles = [\"wide.bmp\", \"tall.png\"]", dir.File("tall.png") + ": "},
        {"[[slices]]\nfiles = [\"wide.bmp\"]\nrepeat = [30000]\nscale = 2",
         "slices 1 (line 1) reaches height 60000, above 32766: position z = 0 as written, and it is 60000 "
         "units high"},
        // A model's top, with its position as written and what the start adds.
        {"[world]\nstart = [0, 0, 0]\n[[model]]\nfile = \"tiny.vox\"\nposition = [0, 0, 32400]\nscale = 256",
         "model 1 (line 3) reaches height 32996, above 32766: position z = 32400 as written, and it is 256 "
         "units high, and the start moves the scene up by 340"},
        {layers,
         "shape 513 (box, line 2563): the scene's shapes paint more than 2^31 cells, the most one build "
         "paints"},
    };
    for (const Case& c : cases) {
        Scene scene;
        scene.Folder = folder;
        ASSERT_EQ(ParseScene(c.Text, "s.toml", scene), "") << c.Text;
        r3D world;
        SceneFigures figures;
        const std::string error = CompileScene(world, scene, figures);
        EXPECT_NE(error.find(c.Message), std::string::npos)
            << c.Text.substr(0, 200) << "\n  gave \"" << error << "\"";
    }

    // A shape reaching outside the world is clipped and noted once; the build goes on.
    Scene scene;
    ASSERT_EQ(ParseScene("[materials.a]\ncolour = [1, 2, 3]\n[[shape]]\ntype = \"box\"\nmin = [-100, 10, 0]\n"
                         "max = [3000, 20, 10]\nmaterial = \"a\"\n",
                         "s.toml", scene),
              "");
    const SceneFigures figures = Build(scene, dir.File("clipped.dat"));
    EXPECT_EQ(figures.Notes,
              std::vector<std::string>{"shape 1 (box, line 3) reaches outside the world: clipped to it"});
    Load(dir.File("clipped.dat"));
    EXPECT_EQ(ColumnAt(1, 15).Flats, (std::vector<int>{0, 10}));
    EXPECT_EQ(ColumnAt(2046, 15).Flats, (std::vector<int>{0, 10}));
}

TEST_F(SceneCompilerTest, FacesOfShadedVoxelsAndShapesShowTheirSetBrightnessesAndUnshadedOnesOneColour) {
    // One voxel of colour (255, 204, 102) floating at heights 10..11 of cell (1000, 1100), and a box of
    // one cell at the same heights of cell (1010, 1100) in a picture texture of cube colour 100
    // (51, 204, 0). Shaded, each face's texels dither between the two cube levels (51 apart) around
    // each channel of the colour at the face's brightness, averaging it: tops 1 (the colour itself),
    // north and south 0.8, east and west 0.65, bottoms 0.5. Unshaded, every face shows the colour.
    std::vector<uint8_t> rgba = VoxBytes::Rgba();
    const std::vector<uint8_t> colour = {255, 204, 102, 255};
    std::copy(colour.begin(), colour.end(), rgba.end() - 256 * 4);  // palette entry 1
    dir.Write("one.vox", VoxBytes::File({VoxBytes::Size(1, 1, 1), VoxBytes::Xyzi({{0, 0, 0, 1}}), rgba}));
    compile::test::WriteCubeBmp(dir.File("green.bmp"), 4, 4, [](int32_t, int32_t) { return uint8_t{100}; });
    const auto levels = [](uint8_t cube) {
        const int c = cube - kCubeBase;
        return std::array<int, 3>{c / 36, c / 6 % 6, c % 6};
    };
    // Checks a face's texels against `rgb` at `brightness`; returns their mean level over the channels.
    const auto expectFace = [&](const std::vector<uint8_t>& texels, const std::array<double, 3>& rgb,
                                double brightness, const std::string& what) {
        double total = 0;
        for (int k = 0; k < 3; ++k) {
            const double x = rgb[k] * brightness / 51.0;  // the channel's value in levels
            double sum = 0;
            for (uint8_t t : texels) {
                const int l = levels(t)[k];
                EXPECT_TRUE(l == static_cast<int>(std::floor(x)) || l == static_cast<int>(std::ceil(x)))
                    << what << ": channel " << k << " at level " << l << " for " << x;
                sum += l;
            }
            EXPECT_NEAR(sum / static_cast<double>(texels.size()), x, 0.5) << what << ": channel " << k;
            total += sum / static_cast<double>(texels.size()) / 3;
        }
        return total;
    };
    for (Shading shade : {Shading::None, Shading::Faces}) {
        world.reset();
        Scene scene;
        scene.Folder = dir.Path.string();
        Model m;
        m.File = "one.vox";
        m.At = Placement{1000, 1100, 10, 1, 0};
        m.Shade = shade;
        m.Label = "model 1";
        scene.Models.push_back(m);
        // The same file again, unshaded: a file read once still gives each use its own shading.
        Model plain = m;
        plain.At.X = 1020;
        plain.Shade = Shading::None;
        scene.Models.push_back(plain);
        scene.Materials.push_back(Material{"green", TextureSource{"green.bmp"}, -1, -1});
        Shape box;
        box.Material = 0;
        box.Min[0] = 1010, box.Min[1] = 1100, box.Min[2] = 10;
        box.Max[0] = 1011, box.Max[1] = 1101, box.Max[2] = 11;
        box.Shade = shade;
        box.Label = "shape 1";
        scene.Shapes.push_back(box);
        Build(scene, dir.File("one.dat"));
        Load(dir.File("one.dat"));
        const bool shaded = shade == Shading::Faces;
        for (const auto& [x, rgb] : {std::pair{1000, std::array<double, 3>{255, 204, 102}},
                                     std::pair{1010, std::array<double, 3>{51, 204, 0}}}) {
            const std::string cell = "cell " + std::to_string(x) + (shaded ? " shaded" : "");
            ASSERT_EQ(ColumnAt(x, 1100).Flats, (std::vector<int>{0, 10, 11})) << cell;
            const double top = expectFace(FlatPatternAt(x, 1100, 2), rgb, 1.0, cell + " top");
            const double bottom =
                expectFace(FlatPatternAt(x, 1100, 1), rgb, shaded ? 0.5 : 1.0, cell + " bottom");
            const double east =
                expectFace(WallPatternAt(YRows, 1100, x + 1, 10), rgb, shaded ? 0.65 : 1.0, cell + " east");
            const double north =
                expectFace(WallPatternAt(XRows, x, 1101, 10), rgb, shaded ? 0.8 : 1.0, cell + " north");
            const double west =
                expectFace(WallPatternAt(YRows, 1100, x, 10), rgb, shaded ? 0.65 : 1.0, cell + " west");
            const double south =
                expectFace(WallPatternAt(XRows, x, 1100, 10), rgb, shaded ? 0.8 : 1.0, cell + " south");
            if (shaded) {
                // The two sides seen together from any corner differ, and each from the top.
                EXPECT_GT(top, north) << cell;
                EXPECT_GT(north, east) << cell;
                EXPECT_GT(south, west) << cell;
                EXPECT_GT(west, bottom) << cell;
            } else {
                for (double face : {bottom, east, north, west, south}) EXPECT_EQ(face, top) << cell;
            }
            EXPECT_EQ(WallTexelAt(XRows, x, 1100, 11), -1) << cell;  // open above it
        }
        // The unshaded copy's east face shows the colour's own cube index, (5, 4, 2).
        for (uint8_t t : WallPatternAt(YRows, 1100, 1021, 10)) EXPECT_EQ(t, 246);
    }
}

TEST_F(SceneCompilerTest, TerrainsResampleTheirHeightsLieOnTheirEdgeColoursAndShadeBySlope) {
    // A: a 2 x 2 height image (8-bit: 0, 100 over 200, 40) under a 4 x 4 colour image. Pixel centres
    // of the small image lie at 0.25 and 0.75 of the large one's outer pixels, so its rows and
    // columns blend by 0, 1/4, 3/4 and 1: the top row reads 0, 25, 75, 100.
    ASSERT_TRUE(test::WritePng(dir.File("h2.png"), 2, 2, 1, 8, {0, 100, 200, 40}));
    ASSERT_TRUE(test::WritePng(dir.File("c4.png"), 4, 4, 3, 8, std::vector<uint16_t>(48, 200)));
    const int resampled[4][4] = {{0, 25, 75, 100}, {50, 59, 76, 85}, {150, 126, 79, 55}, {200, 160, 80, 40}};
    // B: a flat 16 x 16 terrain whose edge pixels have colours of their own: the ground around it
    // takes the colour of the nearest edge pixel.
    std::vector<uint16_t> edges;
    const auto edgeColour = [](int i, int j) {
        return std::array<uint16_t, 3>{static_cast<uint16_t>(i * 17), static_cast<uint16_t>(j * 17), 51};
    };
    for (int j = 0; j < 16; ++j) {
        for (int i = 0; i < 16; ++i) {
            for (uint16_t v : edgeColour(i, j)) edges.push_back(v);
        }
    }
    ASSERT_TRUE(test::WritePng(dir.File("edges.png"), 16, 16, 3, 8, edges));
    ASSERT_TRUE(test::WritePng(dir.File("flat16.png"), 16, 16, 1, 8, std::vector<uint16_t>(256, 10)));
    // C: a terrain of colour (200, 150, 100), level in its west half and falling 2 units a cell
    // eastwards in its east half (a slope turned from the light), shaded by slope.
    std::vector<uint16_t> slope, plain;
    for (int j = 0; j < 16; ++j) {
        for (int i = 0; i < 16; ++i) {
            slope.push_back(static_cast<uint16_t>(i < 8 ? 100 : 100 - 2 * (i - 7)));
            plain.insert(plain.end(), {200, 150, 100});
        }
    }
    ASSERT_TRUE(test::WritePng(dir.File("slope.png"), 16, 16, 1, 8, slope));
    ASSERT_TRUE(test::WritePng(dir.File("plain.png"), 16, 16, 3, 8, plain));

    Scene scene;
    scene.Folder = dir.Path.string();
    Terrain a;
    a.HeightFile = "h2.png", a.ColourFile = "c4.png", a.X = 1000, a.Y = 1100, a.Z = 5, a.Label = "terrain A";
    Terrain b;
    b.HeightFile = "flat16.png", b.ColourFile = "edges.png", b.X = 1500, b.Y = 300, b.EdgeGround = true;
    b.Label = "terrain B";
    Terrain c;
    c.HeightFile = "slope.png", c.ColourFile = "plain.png", c.X = 600, c.Y = 1600, c.Shade = Shading::Slope;
    c.Label = "terrain C";
    scene.Terrains = {b, a, c};
    Build(scene, dir.File("terrains.dat"));
    Load(dir.File("terrains.dat"));
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(ColumnAt(1000 + i, 1100 + 3 - j).Flats, (std::vector<int>{0, 5 + resampled[j][i]}))
                << "pixel " << i << ", " << j;
        }
    }
    // Ground cells west, east, north and south of B and off its corners, and the edge pixel each
    // takes its colour from.
    struct Ground {
        int32_t X, Y;
        int I, J;
    };
    const Ground grounds[] = {{1, 305, 0, 10},  {1499, 315, 0, 0}, {2046, 300, 15, 15}, {1507, 2046, 7, 0},
                              {1509, 1, 9, 15}, {1, 1, 0, 15},     {2046, 2046, 15, 0}, {1200, 1800, 0, 0}};
    for (const Ground& g : grounds) {
        const auto rgb = edgeColour(g.I, g.J);
        EXPECT_EQ(ColumnAt(g.X, g.Y).FlatTexels[0],
                  CubeIndex(static_cast<uint8_t>(rgb[0]), static_cast<uint8_t>(rgb[1]),
                            static_cast<uint8_t>(rgb[2])))
            << "cell " << g.X << ", " << g.Y;
    }
    // C: (200, 150, 100) is cube 204 (levels 4, 3, 2); the level half keeps it exactly, the slope
    // turned from the light is held at half the light: (100, 75, 50), levels 2, 1, 1, cube 119.
    EXPECT_EQ(ColumnAt(600 + 3, 1600 + 5).FlatTexels[1], 204);
    EXPECT_EQ(ColumnAt(600 + 12, 1600 + 5).FlatTexels[1], 119);
}

TEST_F(SceneCompilerTest, ARepeatedTerrainFillsTheWholeWorldWrappingAtItsEdges) {
    // A 16 x 16 height image placed at (100, 200), repeated: cell (x, y) shows pixel
    // ((x - 100) mod 16, 15 - (y - 200) mod 16), on both sides of the placement. Its heights tell
    // pixels apart along its first column and its top row only, so that the world stays quick to build.
    std::vector<uint16_t> grey;
    const auto heightAt = [](int i, int j) { return i == 0 ? 60 + j : j == 0 ? 40 + i : 10; };
    for (int j = 0; j < 16; ++j) {
        for (int i = 0; i < 16; ++i) grey.push_back(static_cast<uint16_t>(heightAt(i, j)));
    }
    ASSERT_TRUE(test::WritePng(dir.File("tile.png"), 16, 16, 1, 8, grey));
    ASSERT_TRUE(test::WritePng(dir.File("tile_c.png"), 16, 16, 3, 8, std::vector<uint16_t>(768, 90)));
    Scene scene;
    scene.Folder = dir.Path.string();
    Terrain t;
    t.HeightFile = "tile.png", t.ColourFile = "tile_c.png", t.X = 100, t.Y = 200, t.Repeat = true;
    t.Label = "terrain 1";
    scene.Terrains.push_back(t);
    const SceneFigures figures = Build(scene, dir.File("tiles.dat"));
    EXPECT_EQ(figures.Notes, std::vector<std::string>{});  // covering the world is no clipping
    Load(dir.File("tiles.dat"));
    for (int32_t x : {1, 99, 100, 115, 116, 1234, 2046}) {
        for (int32_t y : {1, 199, 200, 215, 216, 2046}) {
            const int i = ((x - 100) % 16 + 16) % 16, j = 15 - ((y - 200) % 16 + 16) % 16;
            EXPECT_EQ(ColumnAt(x, y).Flats, (std::vector<int>{0, heightAt(i, j)}))
                << "cell " << x << ", " << y;
        }
    }
}

TEST_F(SceneCompilerTest, FileNamesAreLookedForBesideTheSceneFirstThenInTheLibrary) {
    // library/ holds good textures a.bmp and b.bmp; beside the scene stands a b.bmp that is no
    // picture. a.bmp comes from the library, b.bmp from beside the scene (and fails there), c.bmp
    // from nowhere, the message naming both places.
    std::filesystem::create_directories(dir.Path / "library");
    for (const char* name : {"library/a.bmp", "library/b.bmp"}) {
        compile::test::WriteCubeBmp(dir.File(name), 4, 4, [](int32_t, int32_t) { return uint8_t{100}; });
    }
    dir.Write("b.bmp", std::string("not a picture"));
    struct Case {
        const char* Texture;
        std::string Error;  // a part of it; "" for none
    };
    const Case cases[] = {
        {"a.bmp", ""},
        {"b.bmp", "texture = \"b.bmp\": " + dir.File("b.bmp") + ": neither a PNG nor a BMP file"},
        {"c.bmp", "cannot open the file: No such file or directory (looked beside the scene and in " +
                      dir.File("library") + ")"},
    };
    for (const Case& c : cases) {
        Scene scene;
        scene.Folder = dir.Path.string();
        scene.LibraryFolder = dir.File("library");
        ASSERT_EQ(
            ParseScene(std::string("[materials.m]\ntexture = \"") + c.Texture + "\"\n", "s.toml", scene), "");
        r3D built;
        SceneFigures figures;
        const std::string error = CompileScene(built, scene, figures);
        if (c.Error.empty()) {
            EXPECT_EQ(error, "") << c.Texture;
        } else {
            EXPECT_NE(error.find(c.Error), std::string::npos) << c.Texture << "\n  gave \"" << error << "\"";
        }
    }
}

TEST_F(SceneCompilerTest, OneInputScenesStandCentredWithACameraOutsideThatLooksAtThem) {
    // A height image of 64 x 64, height 100 everywhere, centred on the world: cells 992..1055.
    ASSERT_TRUE(test::WritePng(dir.File("flat.png"), 64, 64, 1, 8, std::vector<uint16_t>(64 * 64, 100)));
    Scene scene;
    ASSERT_EQ(HeightmapScene(dir.File("flat.png"), "", 1.0, scene), "");
    Build(scene, dir.File("flat.dat"));
    Load(dir.File("flat.dat"));
    EXPECT_EQ(ColumnAt(992, 992).Flats, (std::vector<int>{0, 100}));
    EXPECT_EQ(ColumnAt(1055, 1055).Flats, (std::vector<int>{0, 100}));
    EXPECT_EQ(ColumnAt(991, 1000).Flats, (std::vector<int>{0}));
    // Just off the south-west corner, above the top, looking along the diagonal at the centre: for a
    // small terrain and for one half the world wide, whose camera once stood in the world's corner.
    ASSERT_TRUE(
        test::WritePng(dir.File("large.png"), 1024, 1024, 1, 8, std::vector<uint16_t>(1024 * 1024, 7)));
    struct TerrainCase {
        const char* File;
        int32_t Corner, Z;
    };
    for (const TerrainCase& c : {TerrainCase{"flat.png", 992, 134}, TerrainCase{"large.png", 512, 41}}) {
        Scene seen;
        ASSERT_EQ(HeightmapScene(dir.File(c.File), "", 1.0, seen), "");
        const StartCamera terrain = SceneCamera(seen);
        EXPECT_EQ(terrain.X, c.Corner - kTerrainStandOff) << c.File;
        EXPECT_EQ(terrain.Y, c.Corner - kTerrainStandOff) << c.File;
        EXPECT_EQ(terrain.Z, c.Z) << c.File;
        EXPECT_EQ(terrain.XAng, 1048576) << c.File;
        EXPECT_EQ(terrain.YAng, 1048576) << c.File;
    }

    // A model 256 voxels a side (two voxels at opposite corners) at scale 2: 512 cells, centred
    // (cells 768..1279), standing on the ground.
    world.reset();
    dir.Write("wide.vox", VoxBytes::File({VoxBytes::Size(256, 256, 256),
                                          VoxBytes::Xyzi({{0, 0, 0, 1}, {255, 255, 255, 1}})}));
    ASSERT_EQ(ModelScene(dir.File("wide.vox"), 2, scene), "");
    const SceneFigures figures = Build(scene, dir.File("wide.dat"));
    EXPECT_EQ(figures.Notes, std::vector<std::string>{});
    Load(dir.File("wide.dat"));
    EXPECT_EQ(ColumnAt(768, 768).Flats, (std::vector<int>{0, 2}));
    // The far corner voxel floats: a ceiling at 510 and a roof at 512.
    EXPECT_EQ(ColumnAt(1279, 1279).Flats, (std::vector<int>{0, 510, 512}));
    const StartCamera model = SceneCamera(scene);
    EXPECT_LT(model.X, 768);
    EXPECT_LT(model.Y, 768);
    EXPECT_EQ(model.Z, 256);
    EXPECT_EQ(model.XAng, model.YAng);
}

#ifdef ORB_MKWORLD_PROGRAM
TEST_F(SceneCompilerTest, AFailedBuildLeavesTheWorldFileAsItWas) {
    const std::string out = dir.File("world.dat");
    dir.Write("world.dat", std::string("the world before"));
    dir.Write("bad.toml", std::string("[materials.a]\ntexture = \"missing.bmp\"\n"));
    const std::string command =
        std::string(ORB_MKWORLD_PROGRAM) + " " + dir.File("bad.toml") + " -o " + out + " 2>/dev/null";
    EXPECT_NE(std::system(command.c_str()), 0);
    std::ifstream in(out);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "the world before");
    // Nothing else is left in the folder: the temporary file went too.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path)) ++files;
    EXPECT_EQ(files, 2);
}
#endif

}  // namespace
}  // namespace orb::authoring

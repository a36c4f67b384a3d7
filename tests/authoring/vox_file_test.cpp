// SPDX-License-Identifier: MIT
// The .vox reader: models, palettes and scene-graph positions and rotations from hand-made files,
// and the refusal of every kind of damaged file without reading outside the buffer.
#include <gtest/gtest.h>

#include <array>
#include <set>

#include "authoring/import/vox_file.h"
#include "tests/authoring/authoring_test_util.h"

namespace orb::authoring {
namespace {

using test::VoxBytes;

std::string Parse(const std::vector<uint8_t>& bytes, VoxFile& file) {
    // A copy of exactly the file's bytes, so that AddressSanitizer sees any read past its end.
    std::vector<uint8_t> exact(bytes);
    return ParseVox(exact.data(), exact.size(), file);
}

TEST(VoxFile, ReadsTheVoxelsOfAModelAndItsPalette) {
    const auto bytes = VoxBytes::File({VoxBytes::Size(3, 2, 4),
                                       VoxBytes::Xyzi({{0, 0, 0, 1}, {2, 1, 3, 200}, {1, 0, 2, 255}}),
                                       VoxBytes::Rgba()});
    VoxFile file;
    ASSERT_EQ(Parse(bytes, file), "");
    ASSERT_EQ(file.Models.size(), 1u);
    const VoxModel& m = file.Models[0];
    EXPECT_EQ(m.SizeX, 3);
    EXPECT_EQ(m.SizeY, 2);
    EXPECT_EQ(m.SizeZ, 4);
    ASSERT_EQ(m.Voxels.size(), 3u);
    EXPECT_EQ(m.Voxels[1].X, 2);
    EXPECT_EQ(m.Voxels[1].Y, 1);
    EXPECT_EQ(m.Voxels[1].Z, 3);
    EXPECT_EQ(m.Voxels[1].Colour, 200);
    // Colour index i is entry i - 1 of the chunk, whose entry j holds (j + 1, 254 - j, 7).
    EXPECT_FALSE(file.DefaultPalette);
    EXPECT_EQ(file.Palette[200].R, 200);
    EXPECT_EQ(file.Palette[200].G, 55);
    EXPECT_EQ(file.Palette[1].R, 1);
    EXPECT_EQ(file.Palette[255].R, 255);
    // Without a scene graph the model stands at the origin.
    ASSERT_EQ(file.Instances.size(), 1u);
    EXPECT_EQ(file.Instances[0].X, 0);
}

TEST(VoxFile, WithoutAnRgbaChunkTheDefaultPaletteHolds) {
    VoxFile file;
    ASSERT_EQ(Parse(VoxBytes::File({VoxBytes::Size(1, 1, 1), VoxBytes::Xyzi({{0, 0, 0, 1}})}), file), "");
    EXPECT_TRUE(file.DefaultPalette);
    const auto& p = DefaultVoxPalette();
    // The cube from white, blue changing fastest; then the ramps; the last entry a dark grey.
    EXPECT_EQ(p[1].R, 0xFF); EXPECT_EQ(p[1].G, 0xFF); EXPECT_EQ(p[1].B, 0xFF);
    EXPECT_EQ(p[2].B, 0xCC); EXPECT_EQ(p[2].R, 0xFF);
    EXPECT_EQ(p[7].G, 0xCC); EXPECT_EQ(p[7].B, 0xFF);
    EXPECT_EQ(p[215].R, 0x00); EXPECT_EQ(p[215].G, 0x00); EXPECT_EQ(p[215].B, 0x33);
    EXPECT_EQ(p[216].R, 0xEE); EXPECT_EQ(p[216].G, 0);
    EXPECT_EQ(p[255].R, 0x11); EXPECT_EQ(p[255].B, 0x11);
    EXPECT_EQ(file.Palette[1].R, p[1].R);
}

TEST(VoxFile, SkipsUnknownChunksAndPlacesModelsByTheSceneGraph) {
    // Two models: node 0 moves everything by (100, 0, 0); the group holds the models at centres
    // (0, 0, 2) and (10, 5, 2). Model 1 is 4 x 2 x 4, so its corner is its centre minus (2, 1, 2).
    const auto bytes = VoxBytes::File({
        VoxBytes::Chunk("PACK", {2, 0, 0, 0}),
        VoxBytes::Size(2, 2, 4), VoxBytes::Xyzi({{0, 0, 0, 1}}),
        VoxBytes::Chunk("MATL", {1, 2, 3, 4, 5}),
        VoxBytes::Size(4, 2, 4), VoxBytes::Xyzi({{3, 1, 3, 2}}),
        VoxBytes::Transform(0, 1, "100 0 0"),
        VoxBytes::Group(1, {2, 4}),
        VoxBytes::Transform(2, 3, "0 0 2"), VoxBytes::ShapeNode(3, 0),
        VoxBytes::Transform(4, 5, "10 5 2"), VoxBytes::ShapeNode(5, 1),
        VoxBytes::Chunk("rCAM", {9, 9, 9}),
    });
    VoxFile file;
    ASSERT_EQ(Parse(bytes, file), "");
    ASSERT_EQ(file.Models.size(), 2u);
    ASSERT_EQ(file.Instances.size(), 2u);
    EXPECT_EQ(file.Instances[0].Model, 0);
    EXPECT_EQ(file.Instances[0].X, 99);
    EXPECT_EQ(file.Instances[0].Y, -1);
    EXPECT_EQ(file.Instances[0].Z, 0);
    EXPECT_EQ(file.Instances[1].Model, 1);
    EXPECT_EQ(file.Instances[1].X, 108);
    EXPECT_EQ(file.Instances[1].Y, 4);
    EXPECT_EQ(file.Instances[1].Z, 0);

    // Placed together, the corner voxel (99, -1, 0) becomes the origin, and model 1's voxel (3, 1, 3)
    // lands at (108 + 3, 4 + 1, 3) - (99, -1, 0).
    int32_t sx = 0, sy = 0, sz = 0;
    const std::vector<PlacedVoxel> voxels = PlaceVoxels(file, sx, sy, sz);
    ASSERT_EQ(voxels.size(), 2u);
    EXPECT_EQ(voxels[0].X, 0); EXPECT_EQ(voxels[0].Y, 0); EXPECT_EQ(voxels[0].Z, 0);
    EXPECT_EQ(voxels[1].X, 12); EXPECT_EQ(voxels[1].Y, 6); EXPECT_EQ(voxels[1].Z, 3);
    EXPECT_EQ(sx, 13); EXPECT_EQ(sy, 7); EXPECT_EQ(sz, 4);
}

TEST(VoxFile, TurnsModelsByTheRotationsOfTheirTransforms) {
    // Model 0 is 4 x 2 x 3 (two even sides, so the rounding of its centre shows) with three voxels of
    // colours 1, 2, 3. Group 0 holds it under the transforms of each case, and model 1, one voxel of
    // colour 9, at the origin: every other voxel lies at positive coordinates, so PlaceVoxels keeps
    // them where the scene put them. Unturned, the model's centre (2, 1, 1) stands at the translation.
    // Rotation bytes: 4 identity; 17 a quarter turn about z (x -> y); 20 a mirror of x; 40 a quarter
    // turn about x (y -> z); 52 a half turn about z; 2 the cycle x -> y -> z -> x.
    struct Landing {
        int32_t X, Y, Z;
        uint8_t Colour;
    };
    struct Case {
        const char* Name;
        std::vector<std::vector<uint8_t>> Transforms;  // from node 1 down to the shape, node 9
        int32_t RotationByte;                          // the composed rotation
        std::vector<Landing> Voxels;                   // model 0's voxels, sorted by x, y, z
        int32_t Extent[3];
    };
    const std::vector<Case> cases = {
        {"no rotation",
         {VoxBytes::Transform(1, 9, "10 20 30")}, 4,
         {{8, 19, 29, 1}, {8, 20, 31, 3}, {11, 19, 29, 2}}, {12, 21, 32}},
        {"identity byte",
         {VoxBytes::Transform(1, 9, "10 20 30", "4")}, 4,
         {{8, 19, 29, 1}, {8, 20, 31, 3}, {11, 19, 29, 2}}, {12, 21, 32}},
        // A 2 x 4 x 3 box with its corner at the translation minus (1, 2, 1).
        {"quarter turn about z",
         {VoxBytes::Transform(1, 9, "10 20 30", "17")}, 17,
         {{9, 18, 31, 3}, {10, 18, 29, 1}, {10, 21, 29, 2}}, {11, 22, 32}},
        {"mirror of x",
         {VoxBytes::Transform(1, 9, "10 20 30", "20")}, 20,
         {{8, 19, 29, 2}, {11, 19, 29, 1}, {11, 20, 31, 3}}, {12, 21, 32}},
        // A 4 x 3 x 2 box: its odd side now runs along y.
        {"quarter turn about x",
         {VoxBytes::Transform(1, 9, "10 20 30", "40")}, 40,
         {{8, 19, 30, 3}, {8, 21, 29, 1}, {11, 21, 29, 2}}, {12, 22, 31}},
        // Two quarter turns about z through a group: the inner translation (5, 0, 0) is turned by
        // the outer rotation to (0, 5, 0), and the model by both, a half turn.
        {"nested quarter turns",
         {VoxBytes::Transform(1, 2, "10 20 30", "17"), VoxBytes::Group(2, {3}),
          VoxBytes::Transform(3, 9, "5 0 0", "17")},
         52,
         {{8, 25, 29, 2}, {11, 24, 31, 3}, {11, 25, 29, 1}}, {12, 26, 32}},
        // A quarter turn about x inside a quarter turn about z: x -> y, y -> z, z -> x, byte 2 (the
        // other order would give another rotation). A 3 x 4 x 2 box at (10, 25, 30) minus (1, 2, 1).
        {"turn about x inside a turn about z",
         {VoxBytes::Transform(1, 2, "10 20 30", "17"), VoxBytes::Group(2, {3}),
          VoxBytes::Transform(3, 9, "5 0 0", "40")},
         2,
         {{9, 23, 29, 1}, {9, 26, 29, 2}, {11, 23, 30, 3}}, {12, 27, 31}},
    };
    for (const Case& c : cases) {
        std::vector<std::vector<uint8_t>> chunks = {
            VoxBytes::Size(4, 2, 3), VoxBytes::Xyzi({{0, 0, 0, 1}, {3, 0, 0, 2}, {0, 1, 2, 3}}),
            VoxBytes::Size(1, 1, 1), VoxBytes::Xyzi({{0, 0, 0, 9}}),
            VoxBytes::Group(0, {1, 20}),
            VoxBytes::ShapeNode(9, 0),
            VoxBytes::Transform(20, 21, "0 0 0"), VoxBytes::ShapeNode(21, 1),
        };
        chunks.insert(chunks.end(), c.Transforms.begin(), c.Transforms.end());
        VoxFile file;
        ASSERT_EQ(Parse(VoxBytes::File(chunks), file), "") << c.Name;
        ASSERT_EQ(file.Instances.size(), 2u) << c.Name;
        VoxRotation expected;
        ASSERT_TRUE(DecodeVoxRotation(c.RotationByte, expected));
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(file.Instances[0].Rotation.Axis[i], expected.Axis[i]) << c.Name << " row " << i;
            EXPECT_EQ(file.Instances[0].Rotation.Sign[i], expected.Sign[i]) << c.Name << " row " << i;
        }
        int32_t sx = 0, sy = 0, sz = 0;
        const std::vector<PlacedVoxel> voxels = PlaceVoxels(file, sx, sy, sz);
        ASSERT_EQ(voxels.size(), 4u) << c.Name;
        EXPECT_EQ(voxels[0].X, 0); EXPECT_EQ(voxels[0].Y, 0); EXPECT_EQ(voxels[0].Z, 0);
        EXPECT_EQ(voxels[0].Colour, 9) << c.Name;
        for (size_t k = 0; k < 3; ++k) {
            const PlacedVoxel& v = voxels[k + 1];
            const Landing& want = c.Voxels[k];
            EXPECT_TRUE(v.X == want.X && v.Y == want.Y && v.Z == want.Z && v.Colour == want.Colour)
                << c.Name << ": voxel " << k << " of colour " << int{v.Colour} << " at (" << v.X << ", " << v.Y
                << ", " << v.Z << "), expected colour " << int{want.Colour} << " at (" << want.X << ", " << want.Y
                << ", " << want.Z << ")";
        }
        EXPECT_EQ(sx, voxels.back().X + 1) << c.Name;
        // The box the turned model fills, from the origin's voxel on.
        int32_t ex = 0, ey = 0, ez = 0;
        VoxExtent(file, ex, ey, ez);
        EXPECT_EQ(ex, c.Extent[0]) << c.Name;
        EXPECT_EQ(ey, c.Extent[1]) << c.Name;
        EXPECT_EQ(ez, c.Extent[2]) << c.Name;
    }
}

TEST(VoxFile, DecodesEveryRotationByteThatIsASignedPermutation) {
    // Of the 128 bytes, those whose bits 0-1 and 2-3 name two different axes of 0..2 (6 orders) with
    // any 8 signs: 48 rotations and mirrors, all different.
    int valid = 0;
    std::set<std::array<int8_t, 6>> seen;
    for (int32_t byte = 0; byte < 256; ++byte) {
        VoxRotation r;
        if (!DecodeVoxRotation(byte, r)) continue;
        ++valid;
        EXPECT_LT(byte, 128);
        EXPECT_EQ(r.Axis[0] + r.Axis[1] + r.Axis[2], 3) << byte;
        EXPECT_TRUE(r.Axis[0] != r.Axis[1] && r.Axis[1] != r.Axis[2] && r.Axis[0] != r.Axis[2]) << byte;
        seen.insert({r.Axis[0], r.Axis[1], r.Axis[2], r.Sign[0], r.Sign[1], r.Sign[2]});
    }
    EXPECT_EQ(valid, 48);
    EXPECT_EQ(seen.size(), 48u);
}

TEST(VoxFile, RefusesDamagedFilesWithAClearMessage) {
    const auto size = VoxBytes::Size(2, 2, 2);
    const auto voxels = VoxBytes::Xyzi({{0, 0, 0, 1}, {1, 1, 1, 2}});
    const auto good = VoxBytes::File({size, voxels});
    auto truncated = good;
    truncated.resize(truncated.size() - 3);
    auto mainTooLong = good;
    mainTooLong[16] = 0xFF;  // MAIN's children byte count
    std::vector<uint8_t> countTooBig = voxels;
    countTooBig[12] = 0xFF, countTooBig[13] = 0xFF, countTooBig[14] = 0xFF, countTooBig[15] = 0x0F;
    std::vector<uint8_t> negativeCount = voxels;
    negativeCount[15] = 0x80;
    std::vector<uint8_t> childPastParent = size;
    childPastParent[4] = 40;  // SIZE claims 40 content bytes, MAIN holds fewer
    std::vector<uint8_t> sceneNodeShort = VoxBytes::Chunk("nGRP", {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0});
    std::vector<uint8_t> dictTooBig = VoxBytes::Chunk("nSHP", {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F});
    struct Case {
        const char* Name;
        std::vector<uint8_t> Bytes;
        const char* Message;  // a part of the message
    };
    const std::vector<Case> cases = {
        {"empty", {}, "not a .vox file"},
        {"not vox", {'P', 'N', 'G', ' ', 1, 0, 0, 0}, "not a .vox file"},
        {"no MAIN", {'V', 'O', 'X', ' ', 150, 0, 0, 0}, "no MAIN"},
        {"truncated", truncated, "runs past the end of the file"},
        {"MAIN past the file", mainTooLong, "runs past the end of the file"},
        {"child past MAIN", VoxBytes::File({childPastParent}), "SIZE chunk runs past the end of MAIN"},
        {"side over 256", VoxBytes::File({VoxBytes::Size(257, 1, 1), voxels}), "every side must be 1..256"},
        {"side 0", VoxBytes::File({VoxBytes::Size(4, 0, 4), voxels}), "every side must be 1..256"},
        {"absurd count", VoxBytes::File({size, countTooBig}), "do not fit the XYZI chunk"},
        {"negative count", VoxBytes::File({size, negativeCount}), "do not fit the XYZI chunk"},
        {"voxel outside", VoxBytes::File({size, VoxBytes::Xyzi({{2, 0, 0, 1}})}), "lies outside its size"},
        {"XYZI first", VoxBytes::File({voxels, size}), "XYZI chunk without a SIZE chunk"},
        {"SIZE alone", VoxBytes::File({size}), "SIZE chunk without its XYZI chunk"},
        {"no model", VoxBytes::File({VoxBytes::Rgba()}), "no model"},
        {"short palette", VoxBytes::File({size, voxels, VoxBytes::Chunk("RGBA", std::vector<uint8_t>(1000))}),
         "fewer than 256 colours"},
        {"missing node", VoxBytes::File({size, voxels, VoxBytes::Transform(0, 7, "")}), "node 7 is named but missing"},
        {"loop", VoxBytes::File({size, voxels, VoxBytes::Transform(0, 1, ""), VoxBytes::Group(1, {0})}), "loops"},
        {"shape names no model", VoxBytes::File({size, voxels, VoxBytes::Transform(0, 1, ""), VoxBytes::ShapeNode(1, 3)}),
         "names model 3 of 1"},
        {"bad translation", VoxBytes::File({size, voxels, VoxBytes::Transform(0, 1, "1 two 3"), VoxBytes::ShapeNode(1, 0)}),
         "is not three integers"},
        {"rotation naming axis 3", VoxBytes::File({size, voxels, VoxBytes::Transform(0, 1, "", "3"), VoxBytes::ShapeNode(1, 0)}),
         "nTRN node 0: rotation \"3\" is not a rotation byte"},
        {"rotation naming one axis twice",
         VoxBytes::File({size, voxels, VoxBytes::Transform(0, 1, "", "5"), VoxBytes::ShapeNode(1, 0)}),
         "rotation \"5\" is not a rotation byte"},
        {"rotation with bit 7", VoxBytes::File({size, voxels, VoxBytes::Transform(0, 1, "", "132"), VoxBytes::ShapeNode(1, 0)}),
         "rotation \"132\" is not a rotation byte"},
        {"rotation not a number",
         VoxBytes::File({size, voxels, VoxBytes::Transform(0, 1, "", "4x"), VoxBytes::ShapeNode(1, 0)}),
         "rotation \"4x\" is not a rotation byte"},
        {"group count past its chunk", VoxBytes::File({size, voxels, sceneNodeShort}), "child count does not fit"},
        {"dictionary count past its chunk", VoxBytes::File({size, voxels, dictTooBig}), "too short"},
        {"two nodes with one id", VoxBytes::File({size, voxels, VoxBytes::ShapeNode(0, 0), VoxBytes::ShapeNode(0, 0)}),
         "two scene nodes with id 0"},
    };
    for (const Case& c : cases) {
        VoxFile file;
        const std::string error = Parse(c.Bytes, file);
        EXPECT_NE(error.find(c.Message), std::string::npos) << c.Name << ": \"" << error << "\"";
    }
}

TEST(VoxFile, RefusesASceneGraphThatRepeatsAModelWithoutEnd) {
    // Twenty groups each naming the next one twice: 2^20 paths to one shape from a file of 1 KiB.
    std::vector<std::vector<uint8_t>> chunks = {VoxBytes::Size(1, 1, 1), VoxBytes::Xyzi({{0, 0, 0, 1}})};
    for (int32_t i = 0; i < 21; ++i) chunks.push_back(VoxBytes::Group(i, {i + 1, i + 1}));
    chunks.push_back(VoxBytes::ShapeNode(21, 0));
    VoxFile file;
    const std::string error = Parse(VoxBytes::File(chunks), file);
    EXPECT_NE(error.find("more than 2^20 paths"), std::string::npos) << error;
}

TEST(VoxFile, RefusesASceneGraphPlacingMoreThanAFullModelsVoxels) {
    // One group naming one 256-voxel shape 65,537 times: 2^24 + 256 voxels from a file of 256 KiB, refused
    // while the graph is walked, before any voxel is placed.
    std::vector<std::array<uint8_t, 4>> voxels;
    for (uint8_t x = 0; x < 16; ++x) {
        for (uint8_t y = 0; y < 16; ++y) voxels.push_back({x, y, 0, 1});
    }
    const std::vector<std::vector<uint8_t>> chunks = {
        VoxBytes::Size(16, 16, 1),     VoxBytes::Xyzi(voxels),
        VoxBytes::Transform(0, 1, ""), VoxBytes::Group(1, std::vector<int32_t>(65537, 2)),
        VoxBytes::Transform(2, 3, ""), VoxBytes::ShapeNode(3, 0)};
    VoxFile file;
    EXPECT_NE(Parse(VoxBytes::File(chunks), file).find("places more than 2^24 voxels"), std::string::npos);
}

TEST(VoxFile, ReadingAFileNamesIt) {
    test::ScratchDir dir;
    VoxFile file;
    const std::string missing = dir.File("missing.vox");
    EXPECT_EQ(ReadVoxFile(missing, file), missing + ": cannot open the file: No such file or directory");
    const std::string bad = dir.Write("bad.vox", std::vector<uint8_t>{'V', 'O', 'X', ' '});
    EXPECT_EQ(ReadVoxFile(bad, file), bad + ": truncated file: no version");
}

}  // namespace
}  // namespace orb::authoring

// SPDX-License-Identifier: MIT
// The texture set: reading, cube mapping, reductions and the pattern lines it hands out.
#include "authoring/compile/texture_set.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "authoring/demo/demo_world.h"
#include "test_bitmaps.h"
#include "world/row_slot.h"

namespace orb::compile {
namespace {

using test::CubeOf;
using test::WriteCubeBmp;

// Gives a test a folder of its own, named after the process and the test, so tests run side by
// side do not overwrite each other's pictures.
class TextureSetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Dir = std::filesystem::temp_directory_path() /
              ("orb_texture_set_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(Dir);
    }
    // Runs after a failed ASSERT too, so the pictures do not pile up in the temporary folder.
    void TearDown() override { std::filesystem::remove_all(Dir); }
    // Adds the extension that Load adds for itself: a picture written to Path("a") is loaded by
    // the name "a".
    std::string Path(const std::string& name) const { return (Dir / (name + ".bmp")).string(); }

    std::filesystem::path Dir;
};

uint8_t Pattern(int32_t u, int32_t v) {
    // Stays within 40..255, the cube's part of the palette, for u and v of zero or more. One step
    // in u adds 7 and one in v adds 13, so swapped axes show up: (1, 0) gives 47 and (0, 1) gives
    // 53.
    return static_cast<uint8_t>(40 + (u * 7 + v * 13) % 216);
}

TEST_F(TextureSetTest, ReadsTheDemoTexturesIntoTheCubeAtEveryLevel) {
    TextureSet set;
    // An empty string means success. ASSERT stops the test here, since everything below reads the
    // loaded set.
    ASSERT_EQ(set.Load(ORB_TEXTURE_DIR, demo::DemoTextureNames()), "");
    EXPECT_EQ(set.Count(), static_cast<int32_t>(demo::DemoTextureNames().size()));
    EXPECT_EQ(set.Size(0), 64);
    ASSERT_EQ(set.Levels(), 7) << "64, 32, 16, 8, 4, 2 and 1 texels a side";
    EXPECT_EQ(set.Size(6), 1);
    EXPECT_EQ(set.LevelOf(3), 3);
    // A scale beyond the last level uses the last one, here the single texel of level 6.
    EXPECT_EQ(set.LevelOf(10), 6);
    EXPECT_EQ(set.Find("flat_water"), 27);
    EXPECT_EQ(set.Find("no such texture"), -1);
    for (int32_t t = 0; t < set.Count(); ++t) {
        for (int32_t level = 0; level < set.Levels(); ++level) {
            for (int32_t u = 0; u < set.Size(level); ++u) {
                const TexelLine line = set.WallLine(t, level, u);
                ASSERT_EQ(line.Length, set.Size(level));
                for (int32_t i = 0; i < line.Length; ++i) {
                    // Entries below 40 lie outside the colour cube, so one found here was not
                    // mapped, or was spoiled by a reduction.
                    ASSERT_GE(line.Texels[i], 40)
                        << set.Name(t) << " level " << level << " u " << u << " v " << i;
                }
            }
        }
    }
}

TEST_F(TextureSetTest, WallLinesAreColumnsFromTheBottomAndWrap) {
    WriteCubeBmp(Path("a"), 8, 8, Pattern);
    TextureSet set;
    ASSERT_EQ(set.Load(Dir.string(), {"a"}), "");
    // 8 + 2 must read column 2 and -1 column 7. The expected value adds 8 before the second
    // remainder because -1 % 8 is -1 in C++.
    for (int32_t u : {0, 3, 7, 8 + 2, -1}) {
        const TexelLine line = set.WallLine(0, 0, u);
        ASSERT_EQ(line.Length, 8);
        for (int32_t z = 0; z < 8; ++z)
            EXPECT_EQ(line.Texels[z], Pattern((u % 8 + 8) % 8, z)) << u << " " << z;
    }
}

TEST_F(TextureSetTest, EachLevelAveragesTwoByTwoTexelsOfTheLevelBelow) {
    // Left half red, right half blue: the 2 x 2 blocks straddling the middle average to purple.
    const uint8_t red = 40 + 36 * 5;
    const uint8_t blue = 40 + 5;
    // The colour changes between two blocks here, so level 1 keeps pure red and pure blue and they
    // mix only at level 2.
    WriteCubeBmp(Path("a"), 4, 4, [&](int32_t u, int32_t) { return u < 2 ? red : blue; });
    // The columns are blue, red, red, blue, so both blocks of a row hold two texels of each colour
    // and level 1 is purple throughout.
    WriteCubeBmp(Path("b"), 4, 4, [&](int32_t u, int32_t) { return u == 1 || u == 2 ? red : blue; });
    TextureSet set;
    ASSERT_EQ(set.Load(Dir.string(), {"a", "b"}), "");
    ASSERT_EQ(set.Levels(), 3);
    EXPECT_EQ(set.WallLine(0, 1, 0).Texels[0], red);
    EXPECT_EQ(set.WallLine(0, 1, 1).Texels[1], blue);
    // Average of two reds and two blues: components (255 * 2 + 2) / 4 = 128, level (128 * 5 + 160) / 256 = 3.
    const uint8_t purple = 40 + 36 * 3 + 3;
    EXPECT_EQ(set.WallLine(1, 1, 0).Texels[0], purple);
    EXPECT_EQ(set.WallLine(1, 1, 1).Texels[0], purple);
    // The single texel of the top level averages the purples again.
    EXPECT_EQ(set.WallLine(1, 2, 0).Texels[0], purple);
    // Red and blue meet for the first time at the top level of "a", which gives the same 3 and 3
    // as the purple above.
    const test::CubeColour c = CubeOf(set.WallLine(0, 2, 0).Texels[0]);
    EXPECT_EQ(c.R, 3);
    EXPECT_EQ(c.B, 3);
}

TEST_F(TextureSetTest, FlatLinesAreRotatedForTheSlotFormOfPositions) {
    // A 256-texel flat: at scale 5 and above the slot form of a position is not a multiple of 256 away
    // from the position itself, so an unrotated line would show the wrong texels.
    WriteCubeBmp(Path("big"), 256, 256, Pattern);
    TextureSet set;
    ASSERT_EQ(set.Load(Dir.string(), {"big"}), "");
    const int32_t u = 37;
    for (int32_t orientation : {XRows, YRows}) {
        for (int32_t d = 0; d <= 10; ++d) {
            // The slot form of position 0 is the distance the line has to be rotated by; it
            // depends on the orientation and the scale.
            const int32_t offset = static_cast<int32_t>(PositionValue(orientation, d, 0));
            const TexelLine line = set.FlatLine(0, 0, orientation == XRows, u, offset);
            ASSERT_EQ(line.Length, 256);
            for (int32_t c = 0; c < 256; ++c) {
                // An x-row holds x at u and runs along y, a y-row the other way round, so the
                // arguments of Pattern change places.
                const uint8_t expected = orientation == XRows ? Pattern(u, c) : Pattern(c, u);
                // The mask wraps the index and works because 256 is a power of two. With an offset
                // of 128, position 0 is looked up at texel 128 and must still find the picture's
                // texel 0.
                ASSERT_EQ(line.Texels[(c + offset) & 255], expected)
                    << "orientation " << orientation << " scale " << d;
            }
        }
    }
    // The trap the rotation avoids: at scale 5 the slot form is 128 texels off.
    const int32_t offset5 = static_cast<int32_t>(PositionValue(XRows, 5, 0));
    EXPECT_EQ(offset5 & 255, 128);
    const TexelLine plain = set.FlatLine(0, 0, true, u, 0);
    // Without rotation, texel 128 of the line holds Pattern(37, 128) = 235, where position 0
    // should show Pattern(37, 0) = 83.
    EXPECT_NE(plain.Texels[(0 + offset5) & 255], Pattern(u, 0));
}

TEST_F(TextureSetTest, RefusesTexturesItCannotUse) {
    // sq64 and sq32 are usable alone and refused only together. "wide" has two powers of two as
    // sides but is not square, and "odd" is square but 48 is no power of two, so each picture
    // breaks a single rule.
    WriteCubeBmp(Path("sq64"), 64, 64, Pattern);
    WriteCubeBmp(Path("sq32"), 32, 32, Pattern);
    WriteCubeBmp(Path("wide"), 64, 32, Pattern);
    WriteCubeBmp(Path("odd"), 48, 48, Pattern);
    struct Case {
        std::vector<std::string> Names;
        const char* Says;
    };
    const Case cases[] = {
        {{"missing"}, "missing.bmp: Cannot Open File"},
        {{"sq64", "sq32"}, "same size"},
        {{"wide"}, "square"},
        {{"odd"}, "power of two"},
        {{}, "no textures"},
    };
    for (const Case& c : cases) {
        // A new set for each case, so nothing left by one failed load can affect the next.
        TextureSet set;
        const std::string error = set.Load(Dir.string(), c.Names);
        // Looks for a part of the message, so the wording around it may change. A load that
        // wrongly succeeds returns "", which contains none of these phrases, and fails here as
        // well.
        EXPECT_NE(error.find(c.Says), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace orb::compile

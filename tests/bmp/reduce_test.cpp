// SPDX-License-Identifier: MIT
// Palette statistics, colour mapping, votes and averages, and the two half-size reductions.
#include <gtest/gtest.h>

#include <vector>

#include "bmp/bmp.h"
#include "tests/bmp/bmp_test_support.h"

namespace {

using bmp_test::MakeImage;
using bmp_test::PlainRows8;
using bmp_test::ScratchFile;
using Bytes = std::vector<uint8_t>;

using bmp_test::ReadImageOk;

// Leaves rgbReserved alone, so a weight or a mapped index stored there survives a change of
// colour. The index must lie within the allocated palette.
void SetColour(BMP& bmp, uint32_t i, uint8_t red, uint8_t green, uint8_t blue) {
    bmp.Palette[i].rgbRed = red;
    bmp.Palette[i].rgbGreen = green;
    bmp.Palette[i].rgbBlue = blue;
}

// Counts rows in memory order, so 0 is the bottom row of a picture with positive height. It steps
// by the padded row length but copies only biWidth bytes, which drops the alignment bytes. This
// holds for plain 8-bit rows, not for kept codes.
Bytes StoredRow(const BMP& bmp, int32_t stored) {
    const uint8_t* row = bmp.Data + static_cast<size_t>(stored) * bmp.Width_In_Bytes;
    return Bytes(row, row + bmp.Info_Header.biWidth);
}

TEST(BmpColors, CountsNeedAPaletteAndEightBits) {
    BMP rgb;
    ReadImageOk(rgb, MakeImage(2, 1, 24, 0, 0, Bytes(8, 0)));
    rgb.CountColors();
    EXPECT_EQ(rgb.Error_Code, BMP_NeedsPalette);
    // -1 means that no count could be made, which keeps the failure distinct from a picture using
    // 0 colours.
    EXPECT_EQ(rgb.UsedColors(), -1);

    BMP four;
    // This picture does have a palette, so the error below comes from the bit count and not from
    // the palette check met above.
    ReadImageOk(four, MakeImage(8, 1, 4, 0, 16, Bytes(4, 0x11)));
    four.CountColors();
    EXPECT_EQ(four.Error_Code, BMP_Needs8Bits);
}

TEST(BmpColors, CountsSkipValuesWithoutAnEntryAndTheAlignmentBytes) {
    BMP bmp;
    // Width 3: each row carries one alignment byte, set to 1 here; it must not be counted.
    ReadImageOk(bmp, MakeImage(3, 2, 8, 0, 2, {0, 1, 5, 1, 1, 1, 9, 1}));
    bmp.CountColors();
    ASSERT_EQ(bmp.Error_Code, 0);
    // The pixels are 0 1 5 and 1 1 9. Values 5 and 9 have no entry in a palette of two, which
    // leaves one 0 and three 1s; counting the alignment bytes would give five 1s.
    EXPECT_EQ(bmp.Color_Count[0], 1u);
    EXPECT_EQ(bmp.Color_Count[1], 3u);
    EXPECT_EQ(bmp.UsedColors(), 2);
}

TEST(BmpColors, KeptRle8DataIsCountedLikeTheDecodedFile) {
    BMP kept, plain;
    kept.ReadBMP(bmp_test::Fixture("rle8_37x6.bmp").c_str(), kReadKeepRle8);
    plain.ReadBMP(bmp_test::Fixture("rle8_37x6.bmp").c_str(), 0);
    ASSERT_EQ(kept.Error_Code, 0);
    ASSERT_EQ(plain.Error_Code, 0);
    const int32_t used = plain.UsedColors();
    // Makes sure the fixture uses enough colours for the comparison of the two sets of counts to
    // mean something.
    EXPECT_GT(used, 10);
    EXPECT_EQ(kept.UsedColors(), used);
    for (uint32_t i = 0; i < plain.Alloc_Pallete; ++i)
        ASSERT_EQ(kept.Color_Count[i], plain.Color_Count[i]) << i;
    kept.ReduceColors(4);
    EXPECT_EQ(kept.Error_Code, BMP_UnimplementedCompression) << "kept codes cannot be rewritten";
}

TEST(BmpColors, ReduceToOneOfTwoEquallyUsedColoursRemovesTheFirst) {
    BMP bmp;
    ReadImageOk(bmp, MakeImage(4, 1, 8, 0, 2, {0, 1, 0, 1}));
    // Both colours are counted twice. The tie is settled by position: index 0 is removed and its
    // pixels become 1.
    bmp.ReduceColors(1);
    ASSERT_EQ(bmp.Error_Code, 0);
    EXPECT_EQ(StoredRow(bmp, 0), (Bytes{1, 1, 1, 1}));
}

TEST(BmpColors, ReduceMergesTheLeastUsedIntoTheNearestAndKeepsTheCounts) {
    BMP bmp;
    // Counts: black 6, near-black 1, white 3, grey 2.
    ReadImageOk(bmp, MakeImage(12, 1, 8, 0, 4, {0, 0, 0, 0, 0, 1, 2, 2, 2, 3, 3, 0}));
    SetColour(bmp, 0, 0, 0, 0);
    SetColour(bmp, 1, 10, 10, 10);
    SetColour(bmp, 2, 255, 255, 255);
    SetColour(bmp, 3, 120, 120, 120);
    // The least used colour goes first, and distance is the sum of the three channel differences.
    // For the grey that is 3 * 120 = 360 to black and 3 * 135 = 405 to white, the figures quoted
    // below.
    bmp.ReduceColors(2);
    ASSERT_EQ(bmp.Error_Code, 0);
    // Near-black goes to black, then grey (nearer to black, 360, than to white, 405) goes to black too.
    EXPECT_EQ(StoredRow(bmp, 0), (Bytes{0, 0, 0, 0, 0, 0, 2, 2, 2, 0, 0, 0}));
    // Nine pixels hold index 0 by now, while its count is still the 6 from before the merging.
    // Color_Count therefore tells which colours are left, not how many pixels each one has.
    EXPECT_EQ(bmp.Color_Count[0], 6u) << "counts are not raised by the pixels received";
    EXPECT_EQ(bmp.Color_Count[1], 0u);
    EXPECT_EQ(bmp.Color_Count[3], 0u);
    EXPECT_EQ(bmp.UsedColors(), 2);
}

TEST(BmpColors, ReducingAwayEveryColourLeavesIndex255) {
    BMP bmp;
    ReadImageOk(bmp, MakeImage(4, 1, 8, 0, 2, {0, 0, 0, 0}));
    // With a target of 0 even the last colour is removed and there is none left to merge into. Its
    // pixels get 255, an index beyond this palette of two entries.
    bmp.ReduceColors(0);
    ASSERT_EQ(bmp.Error_Code, 0);
    EXPECT_EQ(StoredRow(bmp, 0), (Bytes{255, 255, 255, 255}));
}

TEST(BmpCube, MapToCubeLevelsOffsetsAndClamping) {
    struct Case {
        uint8_t R, G, B;
        int32_t Dr, Dg, Db;
        uint8_t Index;
    };
    // The index is 40 + 36 * red + 6 * green + blue, with levels from 0 to 5. For 255, 128, 0 the
    // levels are 5, 3 and 0, giving 40 + 180 + 18 = 238. The pair 25 and 26 sits on either side of
    // the step from level 0 to level 1.
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0, 40},           {255, 255, 255, 0, 0, 0, 255}, {255, 128, 0, 0, 0, 0, 238},
        {25, 26, 0, 0, 0, 0, 46},         {0, 0, 0, 300, 0, 0, 220},     {255, 0, 0, -300, 0, 0, 40},
        {255, 255, 255, -1000, 0, 0, 75}, {0, 0, 200, 0, 0, 100, 45},    {50, 50, 50, -60, -60, -60, 40},
    };
    for (const Case& c : cases) {
        BMP bmp;
        ReadImageOk(bmp, MakeImage(4, 1, 8, 0, 1, Bytes(4, 0)));
        SetColour(bmp, 0, c.R, c.G, c.B);
        // The offsets are added before the result is limited to 0..255, so 0 + 300 counts as 255
        // and 50 - 60 as 0. The cube index goes into the entry's reserved byte; the pixels
        // themselves are not looked at here.
        bmp.MapToCube(c.Dr, c.Dg, c.Db);
        EXPECT_EQ(bmp.Palette[0].rgbReserved, c.Index)
            << int{c.R} << "," << int{c.G} << "," << int{c.B} << " + " << c.Dr << "," << c.Dg << "," << c.Db;
    }
}

TEST(BmpVote, MajorityWeightsAndTies) {
    BMP bmp;
    ReadImageOk(bmp, MakeImage(4, 1, 8, 0, 256, Bytes(4, 0)));
    // Clears the reserved byte of the entries, which serves as the vote weight, so that the first
    // four votes depend on the pixels alone.
    bmp.SetWeights(0);
    EXPECT_EQ(bmp.Vote4(5, 5, 7, 7), 5) << "equal scores: the earlier pixel";
    // Shows that position decides a tie and not the smaller index: 7 comes first here and wins,
    // although 5 has as many votes.
    EXPECT_EQ(bmp.Vote4(7, 5, 5, 7), 7);
    EXPECT_EQ(bmp.Vote4(1, 2, 3, 3), 3);
    EXPECT_EQ(bmp.Vote4(1, 2, 3, 4), 1);
    bmp.Palette[7].rgbReserved = 1;
    EXPECT_EQ(bmp.Vote4(5, 5, 7, 7), 7) << "one more weight breaks the tie";
    bmp.Palette[4].rgbReserved = 25;
    EXPECT_EQ(bmp.Vote4(3, 3, 3, 4), 4) << "a weight can beat a majority of three (20)";
}

TEST(BmpAverage, AverageToCubeRoundsAndLeavesOutNegativeIndices) {
    BMP bmp;
    ReadImageOk(bmp, MakeImage(4, 1, 8, 0, 8, Bytes(4, 0)));
    SetColour(bmp, 1, 255, 0, 0);
    SetColour(bmp, 2, 0, 255, 0);
    // Red 19 and 20 lie around AverageToCube's step from level 0 to 1. MapToCube has its step
    // elsewhere, with 25 still at level 0, so the two do not give the same index for every colour.
    SetColour(bmp, 3, 19, 0, 0);
    SetColour(bmp, 4, 20, 0, 0);
    // The arguments are palette indices, and the average is divided by the number of non-negative
    // ones. Red alone stays at level 5; dividing by four would pull it down to about 64.
    EXPECT_EQ(bmp.AverageToCube(1, -1, -1, -1), 40 + 36 * 5);
    // Red and green are each (255 + 0 + 1) / 2 = 128, and blue is 0.
    EXPECT_EQ(bmp.AverageToCube(-1, 1, -1, 2), 40 + 36 * 3 + 6 * 3) << "average 128 is level 3";
    // (19 + 20 + 1) / 2 = 20 is level 1; a truncated average of 19 would be level 0.
    EXPECT_EQ(bmp.AverageToCube(3, 4, -1, -1), 40 + 36 * 1);
    EXPECT_EQ(bmp.AverageToCube(1, 1, 1, 1), 220);
}

// A 3 x 3 bottom-up picture, stored rows 0..2: 1 2 3 / 4 5 6 / 7 8 9.
bmp_test::FileImage ThreeByThree() {
    return MakeImage(3, 3, 8, 0, 16, PlainRows8({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}));
}

TEST(BmpHalfVote, ThreeByThreeWithoutShifts) {
    BMP src, half;
    ReadImageOk(src, ThreeByThree());
    src.SetWeights(0);
    src.Palette[9].rgbReserved = 5;
    // The last argument is the value used for pixels outside the picture, written B below. Width
    // and height 3 round up to 2, so the last row and column of blocks reach past the edge and are
    // filled up with B.
    half.HalfSizeVote(src, false, false, 0);
    ASSERT_EQ(half.Error_Code, 0);
    EXPECT_EQ(half.Info_Header.biWidth, 2);
    EXPECT_EQ(half.Info_Header.biHeight, 2);
    EXPECT_EQ(half.Width_In_Bytes, 4);
    // Two rows of 2 pixels, each padded to 4 bytes.
    EXPECT_EQ(half.Info_Header.biSizeImage, 8u);
    EXPECT_EQ(half.Alloc_Pallete, 16u);
    // Blocks (rows 0-1, columns 0-1) = 1 2 4 5, (0-1, 2-3) = 3 B 6 B, (2-3, 0-1) = 7 8 B B, (2-3, 2-3) = 9 B
    // B B.
    EXPECT_EQ(StoredRow(half, 0), (Bytes{1, 0}));
    EXPECT_EQ(StoredRow(half, 1), (Bytes{0, 0}));
    EXPECT_EQ(half.Data[2], 0) << "alignment bytes are zero";
    src.Palette[9].rgbReserved = 25;
    // The weights are read from the source palette on every call, and the same target object can
    // be filled again. With weight 5 the single 9 lost to three border values in the first call.
    half.HalfSizeVote(src, false, false, 0);
    EXPECT_EQ(StoredRow(half, 1), (Bytes{0, 9})) << "a weight of 25 outvotes three border pixels";
}

TEST(BmpHalfVote, BothShiftsStartTheBlocksAtRowAndColumnMinusOne) {
    BMP src, half;
    ReadImageOk(src, ThreeByThree());
    src.SetWeights(0);
    // The blocks now cover rows and columns -1 to 0 and 1 to 2, again two each way. Only the last
    // block, 5 6 8 9, lies wholly inside the picture.
    half.HalfSizeVote(src, true, true, 0);
    ASSERT_EQ(half.Error_Code, 0);
    EXPECT_EQ(half.Info_Header.biWidth, 2);
    EXPECT_EQ(half.Info_Header.biHeight, 2);
    EXPECT_EQ(StoredRow(half, 0), (Bytes{0, 0})) << "three border values outvote one pixel";
    // The first block is three border values and pixel (0, 0): with weight 25 that pixel wins.
    src.Palette[1].rgbReserved = 25;
    src.Palette[9].rgbReserved = 25;
    half.HalfSizeVote(src, true, true, 0);
    EXPECT_EQ(StoredRow(half, 0), (Bytes{1, 0}));
    // Block (rows 1-2, columns 1-2) = 5 6 8 9, all different: the weight of 9 wins.
    EXPECT_EQ(StoredRow(half, 1), (Bytes{0, 9}));
}

TEST(BmpHalfVote, RefusesTopDownKeptAndOtherBitCounts) {
    BMP half;
    BMP topDown;
    // The negative height makes this a top-down picture. Both reductions refuse it, although its
    // pixels and palette size match the accepted 3 by 3 picture.
    ReadImageOk(topDown, MakeImage(3, -3, 8, 0, 16, PlainRows8({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}})));
    half.HalfSizeVote(topDown, false, false, 0);
    EXPECT_EQ(half.Error_Code, BMP_UnimplementedBitmapCase);
    half.HalfSizeAverage(topDown, false, false, 1, 0, 0);
    EXPECT_EQ(half.Error_Code, BMP_UnimplementedBitmapCase);

    BMP kept;
    ReadImageOk(kept, MakeImage(4, 1, 8, 1, 16, {4, 3, 0, 1}), kReadKeepRle8);
    half.HalfSizeVote(kept, false, false, 0);
    EXPECT_EQ(half.Error_Code, BMP_UnimplementedCompression);

    BMP four;
    ReadImageOk(four, MakeImage(8, 1, 4, 0, 16, Bytes(4, 0)));
    half.HalfSizeVote(four, false, false, 0);
    EXPECT_EQ(half.Error_Code, BMP_Needs8Bits);
}

TEST(BmpHalfAverage, TransparentKeyAndAveragedBlocks) {
    const uint8_t t = 0, c = 1;
    // Stored rows 0..3 of a 5 x 4 picture; blocks of columns 0-1 and 2-3, column 4 left over.
    BMP src, half;
    ReadImageOk(src,
                MakeImage(5, 4, 8, 0, 8,
                          PlainRows8({{1, 1, 1, 2, 3}, {1, 4, 2, 2, 3}, {0, 1, 1, 1, 3}, {1, 1, 1, 1, 3}})));
    SetColour(src, 2, 255, 0, 0);
    SetColour(src, 4, 0, 0, 255);
    // The arguments after the shifts are the mode, the transparent index t and the key index c.
    // Key pixels are left out of the average, so a block of three keys and one blue pixel gives
    // pure blue, 45.
    half.HalfSizeAverage(src, false, false, 1, t, c);
    ASSERT_EQ(half.Error_Code, 0);
    // Five columns give two full blocks and a third output column for the leftover one. That
    // column is filled with t although its pixels are ordinary ones, unlike HalfSizeVote, which
    // completes such blocks with a border value.
    EXPECT_EQ(half.Info_Header.biWidth, 3);
    EXPECT_EQ(half.Info_Header.biHeight, 2);
    // Block 1 1 / 1 4: three key pixels and one other -> the cube colour of blue. Block 1 2 / 2 2 -> red.
    EXPECT_EQ(StoredRow(half, 0), (Bytes{40 + 5, 40 + 36 * 5, t}));
    // Block with a transparent pixel -> t; a block of four key pixels -> c.
    EXPECT_EQ(StoredRow(half, 1), (Bytes{t, c, t}));
}

TEST(BmpHalfAverage, ShiftsGiveTransparentFirstRowAndColumnAndLeftoversAreTransparent) {
    BMP src, half;
    ReadImageOk(
        src, MakeImage(4, 4, 8, 0, 8, PlainRows8({{2, 2, 2, 2}, {2, 2, 2, 2}, {2, 2, 2, 2}, {2, 2, 2, 2}})));
    SetColour(src, 2, 0, 255, 0);
    const uint8_t t = 7, c = 1, green = 40 + 6 * 5;
    half.HalfSizeAverage(src, true, true, 1, t, c);
    ASSERT_EQ(half.Error_Code, 0);
    // With the shift, 4 columns split into -1 and 0, 1 and 2, 3 and 4, so there are three output
    // columns and only the middle one is made from two source columns. The rows split the same
    // way.
    ASSERT_EQ(half.Info_Header.biWidth, 3);
    ASSERT_EQ(half.Info_Header.biHeight, 3);
    EXPECT_EQ(StoredRow(half, 0), (Bytes{t, t, t}));
    EXPECT_EQ(StoredRow(half, 1), (Bytes{t, green, t})) << "rows 1-2, columns 1-2; column 3 left over";
    EXPECT_EQ(StoredRow(half, 2), (Bytes{t, t, t})) << "row 3 left over";
}

TEST(BmpHalfAverage, ModeZeroLeavesTheZeroedCopy) {
    BMP src, half;
    ReadImageOk(src, ThreeByThree());
    half.HalfSizeAverage(src, false, false, 0, 0, 0);
    EXPECT_EQ(half.Error_Code, BMP_UnimplementedBitmapCase);
    // The error does not mean an empty object: the half-size picture has already been set up with
    // zeroed rows. Callers have to look at Error_Code and not at Data.
    ASSERT_NE(half.Data, nullptr);
    EXPECT_EQ(half.Info_Header.biWidth, 2);
    EXPECT_EQ(Bytes(half.Data, half.Data + half.Data_Size), Bytes(8, 0));
}

}  // namespace

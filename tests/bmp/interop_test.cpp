// SPDX-License-Identifier: MIT
// Agreement with ImageMagick, an independent BMP encoder and decoder.
//
// The fixtures were written by ImageMagick from the PPM pictures beside them (make_fixtures.sh): reading
// them must give exactly those pixels. Files written here must decode in ImageMagick to the pixels we
// hold; those tests skip themselves where `convert` is not installed.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "bmp/bmp.h"
#include "tests/bmp/bmp_test_support.h"

namespace {

using bmp_test::ColoursOf;
using bmp_test::Fixture;
using bmp_test::RgbPicture;
using bmp_test::ScratchFile;

struct FixtureCase {
    const char* Bmp;
    const char* Source;
    uint16_t Bits;
    uint32_t Compression;
    int32_t Height;
};

const FixtureCase kFixtures[] = {
    {"bit1_33x5.bmp", "two_33x5.ppm", 1, 0, 5},         {"bit1_33x5_topdown.bmp", "two_33x5.ppm", 1, 0, -5},
    {"bit4_7x6.bmp", "sixteen_7x6.ppm", 4, 0, 6},       {"bit8_9x7.bmp", "many_9x7.ppm", 8, 0, 7},
    {"bit8_9x7_topdown.bmp", "many_9x7.ppm", 8, 0, -7}, {"bit8_37x6.bmp", "runs_37x6.ppm", 8, 0, 6},
    {"bit24_5x3.bmp", "rgb_5x3.ppm", 24, 0, 3},         {"bit24_5x3_topdown.bmp", "rgb_5x3.ppm", 24, 0, -3},
    {"rle8_33x5.bmp", "two_33x5.ppm", 8, 1, 5},         {"rle8_7x6.bmp", "sixteen_7x6.ppm", 8, 1, 6},
    {"rle8_9x7.bmp", "many_9x7.ppm", 8, 1, 7},          {"rle8_37x6.bmp", "runs_37x6.ppm", 8, 1, 6},
};

RgbPicture Source(const char* name) {
    RgbPicture p;
    EXPECT_TRUE(bmp_test::ReadPpm(Fixture(name), p)) << name;
    return p;
}

TEST(BmpInterop, ReadingImageMagicksFilesGivesItsPixels) {
    for (const FixtureCase& f : kFixtures) {
        SCOPED_TRACE(f.Bmp);
        BMP bmp;
        bmp.ReadBMP(Fixture(f.Bmp).c_str());
        ASSERT_EQ(bmp.Error_Code, 0) << bmp.BMPErrorName();
        EXPECT_EQ(bmp.Info_Header.biBitCount, f.Bits);
        EXPECT_EQ(bmp.Info_Header.biCompression, f.Compression);
        EXPECT_EQ(bmp.Info_Header.biHeight, f.Height);
        EXPECT_TRUE(ColoursOf(bmp) == Source(f.Source));
    }
}

TEST(BmpInterop, KeptRle8RowsGiveImageMagicksPixels) {
    for (const FixtureCase& f : kFixtures) {
        if (f.Compression != 1) continue;
        SCOPED_TRACE(f.Bmp);
        BMP bmp;
        bmp.ReadBMP(Fixture(f.Bmp).c_str(), kReadKeepRle8);
        ASSERT_EQ(bmp.Error_Code, 0) << bmp.BMPErrorName();
        const RgbPicture want = Source(f.Source);
        std::vector<uint8_t> row(static_cast<size_t>(bmp.Width_In_Bytes));
        for (int32_t y = 0; y < want.Height; ++y) {
            bmp.GetRow(row.data(), y, false);
            for (int32_t x = 0; x < want.Width; ++x) {
                const RgbQuad& q = bmp.Palette[row[x]];
                const uint8_t* px = &want.Rgb[(static_cast<size_t>(y) * want.Width + x) * 3];
                ASSERT_EQ(q.rgbRed, px[0]) << y << "," << x;
                ASSERT_EQ(q.rgbGreen, px[1]) << y << "," << x;
                ASSERT_EQ(q.rgbBlue, px[2]) << y << "," << x;
            }
        }
    }
}

// The top-down fixtures are derived from ImageMagick's files; ImageMagick itself must read them as the
// same picture, or they would prove nothing.
TEST(BmpInterop, ImageMagickReadsTheFixturesAsTheirSources) {
    if (!bmp_test::HaveConvert()) GTEST_SKIP() << "ImageMagick's convert is not installed";
    for (const FixtureCase& f : kFixtures) {
        SCOPED_TRACE(f.Bmp);
        RgbPicture peer;
        ASSERT_TRUE(bmp_test::DecodeWithConvert(Fixture(f.Bmp), peer));
        EXPECT_TRUE(peer == Source(f.Source));
    }
}

void ExpectImageMagickDecodes(BMP& bmp, uint32_t options, const std::string& what) {
    SCOPED_TRACE(what);
    ScratchFile out("peer.bmp");
    bmp.WriteBMP(out.Path(), options);
    ASSERT_EQ(bmp.Error_Code, 0) << bmp.BMPErrorName();
    RgbPicture peer;
    ASSERT_TRUE(bmp_test::DecodeWithConvert(out.Path(), peer)) << "ImageMagick refused the file";
    BMP back;
    back.ReadBMP(out.Path());
    ASSERT_EQ(back.Error_Code, 0) << back.BMPErrorName();
    EXPECT_TRUE(peer == ColoursOf(back));
    EXPECT_TRUE(ColoursOf(back) == ColoursOf(bmp)) << "our own reader gives the pixels written";
}

TEST(BmpInterop, ImageMagickDecodesOurPlainAndRle8Files) {
    if (!bmp_test::HaveConvert()) GTEST_SKIP() << "ImageMagick's convert is not installed";
    for (const FixtureCase& f : kFixtures) {
        BMP bmp;
        bmp.ReadBMP(Fixture(f.Bmp).c_str());
        ASSERT_EQ(bmp.Error_Code, 0);
        const bool topDownRle = f.Bits == 8 && f.Height < 0;
        ExpectImageMagickDecodes(bmp, 0, std::string(f.Bmp) + " plain");
        // RLE8 is defined for bottom-up 8-bit files only.
        if (f.Bits == 8 && !topDownRle)
            ExpectImageMagickDecodes(bmp, kWriteRle8, std::string(f.Bmp) + " RLE8");
    }
}

// Pictures of our own making, with runs longer than 255, long absolute runs and odd widths.
TEST(BmpInterop, ImageMagickDecodesOurRle8EncodingOfLongRunsAndNoise) {
    if (!bmp_test::HaveConvert()) GTEST_SKIP() << "ImageMagick's convert is not installed";
    BMP palette;
    palette.ReadBMP(Fixture("bit8_37x6.bmp").c_str());
    ASSERT_EQ(palette.Error_Code, 0);
    std::mt19937 rng(99);
    for (int32_t width : {4, 300, 520}) {
        const int32_t height = 5;
        const int32_t stride = (width + 3) / 4 * 4;
        uint8_t* rows = BMP::AllocatePixels(static_cast<size_t>(stride) * height);
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                uint8_t v = 0;
                if (y == 0) v = 3;                                 // one long run
                if (y == 1) v = static_cast<uint8_t>(rng() % 40);  // noise: absolute runs
                if (y == 2) v = static_cast<uint8_t>(x / 7 % 5);   // short runs
                if (y == 3) v = static_cast<uint8_t>((x % 3 == 0) ? 1 : 2);
                if (y == 4) v = static_cast<uint8_t>(x < width / 2 ? 9 : rng() % 3);
                rows[static_cast<size_t>(y) * stride + x] = v;
            }
        }
        BMP bmp;
        bmp.ShareFrom(palette);  // headers and a palette of ImageMagick's
        bmp.AttachPixels(rows, height, stride, 8, 1);
        ASSERT_EQ(bmp.Error_Code, 0);
        bmp.Info_Header.biWidth = width;  // the row stride stays the multiple of 4
        ExpectImageMagickDecodes(bmp, kWriteRle8, "width " + std::to_string(width));
        ExpectImageMagickDecodes(bmp, 0, "plain width " + std::to_string(width));
    }
}

}  // namespace

// SPDX-License-Identifier: MIT
// Pixel access: row numbering both ways, columns, mapped values, and kept RLE8 data read in place.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bmp/bmp.h"
#include "tests/bmp/bmp_test_support.h"

namespace {

using bmp_test::MakeImage;
using bmp_test::PlainRows8;
using bmp_test::ScratchFile;
using Bytes = std::vector<uint8_t>;

using bmp_test::ReadImageOk;

// Four stored rows of width 3 (stride 4); stored row k holds 10k, 10k + 1, 10k + 2.
bmp_test::FileImage FourRows(int32_t height) {
    // Both heights store the same sixteen bytes; only the sign differs. With 4 stored row 0 is the
    // bottom row, with -4 it is the top row.
    return MakeImage(3, height, 8, 0, 256, PlainRows8({{0, 1, 2}, {10, 11, 12}, {20, 21, 22}, {30, 31, 32}}));
}

TEST(BmpRows, RowOffsetFollowsTheStoredOrder) {
    struct Case {
        int32_t Height;
        int32_t Y;
        bool FromBottom;
        uint32_t Offset;
    };
    // An offset is the stored row times the stride of 4. Top row 0 of the bottom-up file is stored
    // row 3, so 12; row 1 from the top of the top-down file is stored row 1, so 4.
    const Case cases[] = {{4, 0, false, 12}, {4, 0, true, 0},   {4, 3, false, 0}, {4, 1, true, 4},
                          {-4, 0, true, 12}, {-4, 0, false, 0}, {-4, 3, true, 0}, {-4, 1, false, 4}};
    for (const Case& c : cases) {
        BMP bmp;
        ReadImageOk(bmp, FourRows(c.Height));
        // The read has just left 0 here, so a value other than 0 is planted to show that RowOffset
        // itself does the clearing.
        bmp.Error_Code = 77;
        EXPECT_EQ(bmp.RowOffset(c.Y, c.FromBottom), c.Offset)
            << c.Height << " " << c.Y << " " << c.FromBottom;
        EXPECT_EQ(bmp.Error_Code, 0) << "RowOffset clears Error_Code";
    }
}

TEST(BmpRows, GetRowOfABottomUpBitmap) {
    BMP bmp;
    ReadImageOk(bmp, FourRows(4));
    // One stride, not one width: GetRow also delivers the alignment byte, which the first check
    // expects as a fourth value of 0.
    uint8_t row[4];
    bmp.GetRow(row, 0, false);
    EXPECT_EQ(Bytes(row, row + 4), (Bytes{30, 31, 32, 0}))
        << "top row = last stored, with its alignment byte";
    bmp.GetRow(row, 0, true);
    EXPECT_EQ(Bytes(row, row + 3), (Bytes{0, 1, 2}));
    // The row comes before the column. Row 1 from the top is stored row 2, so column 2 holds 20 +
    // 2; row 1 from the bottom is stored row 1, so 10 + 2.
    EXPECT_EQ(bmp.GetPixel(1, 2, false), 22);
    EXPECT_EQ(bmp.GetPixel(1, 2, true), 12);
}

TEST(BmpColumns, ColumnsOfBothRowOrders) {
    for (int32_t height : {4, -4}) {
        BMP bmp;
        ReadImageOk(bmp, FourRows(height));
        uint8_t col[4];
        bmp.GetColumn(col, 1, true);
        // Bottom-up files store the bottom row first; top-down ones the top row first.
        const Bytes storedOrder = {1, 11, 21, 31};
        const Bytes reversed = {31, 21, 11, 1};
        EXPECT_EQ(Bytes(col, col + 4), height > 0 ? storedOrder : reversed)
            << "from bottom, height " << height;
        bmp.GetColumn(col, 1, false);
        EXPECT_EQ(Bytes(col, col + 4), height > 0 ? reversed : storedOrder) << "from top, height " << height;
    }
}

TEST(BmpRows, AllRowsAndAllColumnsTopFirstWithAStride) {
    BMP bmp;
    ReadImageOk(bmp, FourRows(4));
    // The filler 0xEE shows which bytes are left alone. Rows take 4 bytes of each 6, alignment
    // byte included, so two fillers stay after each row.
    Bytes rows(4 * 6, 0xEE);
    bmp.GetAllRows(rows.data(), 6);
    EXPECT_EQ(rows, (Bytes{30, 31, 32, 0, 0xEE, 0xEE, 20, 21, 22, 0, 0xEE, 0xEE,
                           10, 11, 12, 0, 0xEE, 0xEE, 0,  1,  2,  0, 0xEE, 0xEE}));
    Bytes cols(3 * 5, 0xEE);
    // Here each 5-byte step holds one column of 4 pixels, top first, and one filler. Only the 3
    // real columns come out, not the alignment byte's.
    bmp.GetAllColumns(cols.data(), 5);
    EXPECT_EQ(cols, (Bytes{30, 20, 10, 0, 0xEE, 31, 21, 11, 1, 0xEE, 32, 22, 12, 2, 0xEE}));
}

TEST(BmpMapped, MapRowUnpacksOneFourAndEightBits) {
    BMP bmp;
    ReadImageOk(bmp, MakeImage(8, 1, 8, 0, 256, Bytes(8, 0)));
    // The mapped value differs from the index, so an unmapped result would show. Index 5 gives 105
    // and index 250 gives 100 + 50 = 150.
    for (uint32_t i = 0; i < 256; ++i) bmp.Palette[i].rgbReserved = static_cast<uint8_t>(100 + i % 100);
    uint8_t out[8];

    // MapRow takes its source from the caller and its unpacking from biBitCount, so changing the
    // header is enough to try each depth on one image.
    bmp.Info_Header.biBitCount = 1;
    const uint8_t bits[1] = {0xA5};  // 1010 0101, most significant bit first
    bmp.MapRow(out, bits, 8);
    EXPECT_EQ(Bytes(out, out + 8), (Bytes{101, 100, 101, 100, 100, 101, 100, 101}));

    bmp.Info_Header.biBitCount = 4;
    const uint8_t halves[2] = {0x3C, 0x70};  // high half first
    // An odd count ends in the middle of a byte: the indices are 3, 12 and 7, and the low half of
    // 0x70 is not asked for.
    bmp.MapRow(out, halves, 3);
    EXPECT_EQ(Bytes(out, out + 3), (Bytes{103, 112, 107}));

    bmp.Info_Header.biBitCount = 8;
    const uint8_t bytes[2] = {5, 250};
    bmp.MapRow(out, bytes, 2);
    EXPECT_EQ(Bytes(out, out + 2), (Bytes{105, 150}));

    bmp.Info_Header.biBitCount = 24;
    out[0] = 0xEE;
    bmp.MapRow(out, bytes, 2);
    EXPECT_EQ(bmp.Error_Code, BMP_UnimplementedConversion);
    EXPECT_EQ(out[0], 0xEE) << "nothing is written";
}

TEST(BmpMapped, MappedAccessorsGoThroughTheFourthPaletteByte) {
    BMP bmp;
    ReadImageOk(bmp, FourRows(4));
    // Reversing the values makes each expected result 255 minus the stored pixel: the top row 30,
    // 31, 32 becomes 225, 224, 223.
    for (uint32_t i = 0; i < 256; ++i) bmp.Palette[i].rgbReserved = static_cast<uint8_t>(255 - i);
    uint8_t out[4];
    bmp.GetMappedRow(out, 0, false);
    EXPECT_EQ(Bytes(out, out + 3), (Bytes{225, 224, 223}));
    bmp.GetMappedColumn(out, 2, true);
    EXPECT_EQ(Bytes(out, out + 4), (Bytes{253, 243, 233, 223}));
    EXPECT_EQ(bmp.GetMappedPixel(3, 0, true), 225);
    Bytes all(4 * 3);
    bmp.GetAllMappedRows(all.data(), 3);
    // Row 3 from the top is stored row 0, whose first pixel 0 maps to 255. The buffer has 3 bytes
    // a row, with no room for alignment bytes.
    EXPECT_EQ(all[3 * 3], 255);
    Bytes cols(3 * 4);
    bmp.GetAllMappedColumns(cols.data(), 4);
    // Column 2 starts at byte 8, and its fourth value from the top is the pixel 2 of stored row 0,
    // mapped to 253.
    EXPECT_EQ(cols[4 * 2 + 3], 253);
}

TEST(BmpMapped, ValuesWithoutAPaletteEntryMapToZero) {
    BMP bmp;
    ReadImageOk(bmp, MakeImage(4, 1, 8, 0, 2, {0, 1, 200, 255}));
    // With 9 in both palette entries, a 0 in the result can only come from the pixels 200 and 255,
    // which lie past the two entries.
    bmp.SetWeights(9);
    uint8_t out[4];
    bmp.GetMappedRow(out, 0, true);
    EXPECT_EQ(Bytes(out, out + 4), (Bytes{9, 9, 0, 0}));
}

// Kept RLE8 data against the same file decoded: every accessor must give the same values.
void ExpectKeptMatchesDecoded(const std::string& path) {
    SCOPED_TRACE(path);
    BMP kept, plain;
    kept.ReadBMP(path.c_str(), kReadKeepRle8);
    plain.ReadBMP(path.c_str(), 0);
    ASSERT_EQ(kept.Error_Code, 0) << kept.BMPErrorName();
    ASSERT_EQ(plain.Error_Code, 0) << plain.BMPErrorName();
    // Without this check a reader that ignored kReadKeepRle8 would pass, as two decoded images
    // would be compared with each other.
    ASSERT_TRUE(kept.BMP_Flags & Rle_Kept);
    // Both palettes must be given the same mapping before the mapped accessors can be compared.
    kept.MapToCube(0, 0, 0);
    plain.MapToCube(0, 0, 0);
    const int32_t w = plain.Info_Header.biWidth;
    const int32_t h = std::abs(plain.Info_Header.biHeight);
    // The buffers hold a whole stride because GetRow of the decoded image writes alignment bytes
    // too; the comparisons stop at the width, so those bytes do not count.
    Bytes a(static_cast<size_t>(plain.Width_In_Bytes)), b(a.size());
    for (bool fromBottom : {false, true}) {
        for (int32_t y = 0; y < h; ++y) {
            kept.GetRow(a.data(), y, fromBottom);
            plain.GetRow(b.data(), y, fromBottom);
            ASSERT_EQ(Bytes(a.begin(), a.begin() + w), Bytes(b.begin(), b.begin() + w)) << "row " << y;
            kept.GetMappedRow(a.data(), y, fromBottom);
            plain.GetMappedRow(b.data(), y, fromBottom);
            ASSERT_EQ(Bytes(a.begin(), a.begin() + w), Bytes(b.begin(), b.begin() + w)) << "mapped row " << y;
            for (int32_t x = 0; x < w; ++x) {
                ASSERT_EQ(kept.GetPixel(y, x, fromBottom), plain.GetPixel(y, x, fromBottom)) << y << "," << x;
            }
        }
        Bytes ca(static_cast<size_t>(h)), cb(ca.size());
        for (int32_t x = 0; x < w; ++x) {
            kept.GetColumn(ca.data(), x, fromBottom);
            plain.GetColumn(cb.data(), x, fromBottom);
            ASSERT_EQ(ca, cb) << "column " << x;
            kept.GetMappedColumn(ca.data(), x, fromBottom);
            plain.GetMappedColumn(cb.data(), x, fromBottom);
            ASSERT_EQ(ca, cb) << "mapped column " << x;
        }
    }
}

TEST(BmpKeptRle8, AccessorsAgreeWithTheDecodedFile) {
    for (const char* f : {"rle8_33x5.bmp", "rle8_7x6.bmp", "rle8_9x7.bmp", "rle8_37x6.bmp"}) {
        // A failed ASSERT leaves only the helper, so the remaining files are still compared, and
        // its trace names the file that failed.
        ExpectKeptMatchesDecoded(bmp_test::Fixture(f));
    }
}

TEST(BmpKeptRle8, TopDownAndDeltaStreamsAgreeWithTheDecodedFile) {
    // Stored row 0: 1 2 3, delta right 1 down 2; row 2: 9 9 at columns 4 and 5, end of line; row 3:
    // absolute 7 8 7; end of line; end of bitmap.
    const Bytes codes = {0, 3, 1, 2, 3, 0, 0, 2, 1, 2, 2, 9, 0, 0, 0, 3, 7, 8, 7, 0, 0, 0, 0, 1};
    // Stored row 1 is jumped over by the delta and row 4 comes after the end of the bitmap, so
    // both accessor paths must also agree on rows without codes. The 0 after each absolute run of
    // three pads it to an even length.
    for (int32_t height : {5, -5}) {
        ScratchFile file("delta.bmp");
        file.Write(MakeImage(6, height, 8, 1, 16, codes).Bytes());
        ExpectKeptMatchesDecoded(file.Path());
    }
}

TEST(BmpKeptRle8, PixelsInSkippedStretchesAndPastLineEndsAreZero) {
    // Bottom row: 5, delta right 2 (dy 0), 6, end of line. Next row: 4 4 4.
    BMP bmp;
    ReadImageOk(bmp, MakeImage(6, 2, 8, 1, 8, {1, 5, 0, 2, 2, 0, 1, 6, 0, 0, 3, 4, 0, 1}), kReadKeepRle8);
    EXPECT_EQ(bmp.GetPixel(0, 0, true), 5);
    EXPECT_EQ(bmp.GetPixel(0, 1, true), 0) << "inside the delta";
    EXPECT_EQ(bmp.GetPixel(0, 2, true), 0) << "inside the delta";
    EXPECT_EQ(bmp.GetPixel(0, 3, true), 6);
    EXPECT_EQ(bmp.GetPixel(0, 4, true), 0) << "past the end of line";
    EXPECT_EQ(bmp.GetPixel(0, 2, false), 4);
    uint8_t row[6];
    // Row 1 from the top is the bottom row of this two-row image, the first one stored.
    bmp.GetRow(row, 1, false);
    EXPECT_EQ(Bytes(row, row + 6), (Bytes{5, 0, 0, 6, 0, 0}));

    // Mapped reading gives palette entry 0's mapped value for the zeros.
    bmp.SetWeights(3);
    // This has to follow SetWeights, which would otherwise put 3 here again. Pixel 6 keeps the
    // weight 3, so in the mapped row it looks the same as the zeros around it.
    bmp.Palette[5].rgbReserved = 50;
    bmp.GetMappedRow(row, 0, true);
    EXPECT_EQ(Bytes(row, row + 6), (Bytes{50, 3, 3, 3, 3, 3}));
}

}  // namespace

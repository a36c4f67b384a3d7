// SPDX-License-Identifier: MIT
// The printouts' exact formats.
#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "bmp/bmp.h"
#include "tests/bmp/bmp_test_support.h"

namespace {

using bmp_test::MakeImage;
using bmp_test::ScratchFile;
using Bytes = std::vector<uint8_t>;

using bmp_test::ReadImageOk;

// The computed fields follow from the layout: 5 pixels pad to 8 bytes, two rows make 16, the data
// starts at 14 + 40 + 2 * 4 = 62, and the file ends at 78. The type 19778 is 0x4D42, the letters
// BM in little-endian order.
TEST(BmpDump, MainPrintsEveryFieldWithSignedAndUnsignedValues) {
    bmp_test::FileImage image = MakeImage(5, -2, 8, 0, 2, Bytes(16, 0));
    // Values that show the wrong signedness: -3 must keep its sign, and 4000000000 would come out
    // as -294967296 if printed as a signed 32-bit number.
    image.Info.biXPelsPerMeter = -3;
    image.Info.biYPelsPerMeter = 2835;
    image.Info.biClrImportant = 4000000000u;
    BMP bmp;
    ReadImageOk(bmp, image);
    std::ostringstream out;
    bmp.DumpMain(out);
    EXPECT_EQ(out.str(),
              "BMP::Main Variables\n"
              "\tWidth_In_Bytes                 = 8\n"
              "\tAlloc_Pallete                  = 2\n"
              "\n"
              "BMP::BITMAPFILEHEADER\n"
              "\tFile_Header.bfType             = 19778\n"
              "\tFile_Header.bfSize             = 78\n"
              "\tFile_Header.bfReserved1        = 0\n"
              "\tFile_Header.bfReserved2        = 0\n"
              "\tFile_Header.bfOffBits          = 62\n"
              "\n"
              "BMP::BITMAPINFOHEADER\n"
              "\tInfo_Header.biSize             = 40\n"
              "\tInfo_Header.biWidth            = 5\n"
              "\tInfo_Header.biHeight           = -2\n"
              "\tInfo_Header.biPlanes           = 1\n"
              "\tInfo_Header.biBitCount         = 8\n"
              "\tInfo_Header.biCompression      = 0\n"
              "\tInfo_Header.biSizeImage        = 16\n"
              "\tInfo_Header.biXPelsPerMeter    = -3\n"
              "\tInfo_Header.biYPelsPerMeter    = 2835\n"
              "\tInfo_Header.biClrUsed          = 2\n"
              "\tInfo_Header.biClrImportant     = 4000000000\n");
}

TEST(BmpDump, MainStartsWithTheErrorOfTheLastOperation) {
    BMP bmp;
    bmp.ReadBMP("no/such/file.bmp");
    std::ostringstream out;
    bmp.DumpMain(out);
    // rfind with position 0 can match only at the start, so this compares the beginning of the
    // printout and leaves the rest open.
    EXPECT_EQ(out.str().rfind("### BMP ERROR ###: 1  Cannot Open File\nBMP::Main Variables\n", 0), 0u)
        << out.str();
}

TEST(BmpDump, PaletteEntryFormat) {
    BMP bmp;
    ReadImageOk(bmp, MakeImage(4, 1, 8, 0, 12, Bytes(4, 0)));
    // Set after loading, to replace the grey entries by ones whose components differ. RgbQuad
    // lists blue first while the printout starts with red, so {10, 0, 255, 40} appears as FF: 0:
    // A, followed by the fourth value in decimal. Entry 11 shows that the index is decimal as
    // well.
    bmp.Palette[0] = RgbQuad{10, 0, 255, 40};
    bmp.Palette[11] = RgbQuad{0xAB, 0xCD, 0xEF, 255};
    std::ostringstream out;
    bmp.DumpPalette(out);
    const std::string s = out.str();
    EXPECT_EQ(s.rfind("\nBMP::Palette\n\t   0. FF: 0: A  40\n", 0), 0u) << s;
    EXPECT_NE(s.find("\n\t  11. EF:CD:AB  255\n"), std::string::npos) << s;
    // A stream left in hex would print FF or ff here.
    out << 255;
    EXPECT_EQ(out.str().substr(out.str().size() - 3), "255") << "the stream is back in decimal";
}

TEST(BmpDump, EightBitRowsInHexBytes) {
    BMP bmp;
    // Each row is 5 pixels and 3 padding bytes. The 9 sits in the padding of the second row, which
    // pins down that the printout covers the full stored width.
    ReadImageOk(bmp, MakeImage(5, 2, 8, 0, 2, {1, 2, 3, 0x1F, 0xAB, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 9}));
    std::ostringstream out;
    bmp.DumpData(out);
    EXPECT_EQ(out.str(), "  1  2  3 1F AB  0  0  0\n\t FF  0  0  0  0  0  0  9\n\t\n");
    out << 10;
    EXPECT_EQ(out.str().substr(out.str().size() - 2), "10");
}

TEST(BmpDump, FourBitRowsInHexDigits) {
    BMP bmp;
    // Seven pixels fill three and a half bytes, yet eight digits are expected: the final 0 is the
    // unused half of the fourth byte.
    ReadImageOk(bmp, MakeImage(7, 1, 4, 0, 16, {0x12, 0x3A, 0xBC, 0x00}));
    std::ostringstream out;
    bmp.DumpData(out);
    EXPECT_EQ(out.str(), "123ABC00\n\t\n");
}

TEST(BmpDump, OneBitRowsInBits) {
    BMP bmp;
    // The 33 pixels are stored in 8 bytes, so 64 digits appear, the highest bit of each byte
    // first: 0x80 gives 10000000. Only the first digit of 0xA5 still belongs to the picture.
    ReadImageOk(bmp, MakeImage(33, 1, 1, 0, 2, {0x80, 0x01, 0xFF, 0x00, 0xA5, 0, 0, 0}));
    std::ostringstream out;
    bmp.DumpData(out);
    EXPECT_EQ(out.str(), "1000000000000001111111110000000010100101000000000000000000000000\n\t\n");
}

TEST(BmpDump, KeptRle8CodesByRow) {
    BMP bmp;
    ReadImageOk(bmp, MakeImage(4, 2, 8, 1, 8, {2, 5, 0, 0, 1, 6, 0, 1}), kReadKeepRle8);
    std::ostringstream out;
    bmp.DumpData(out);
    // The closing 0 0 is not among the codes given above: the kept data ends with two more zero
    // bytes, and the printout shows them on the last row's line.
    EXPECT_EQ(out.str(), "\nBMP::Data\n\t    0.   2  5  0  0\n\t    1.   1  6  0  1  0  0\n");

    // Top-down: the stored rows are numbered from |biHeight| - 1 down.
    ReadImageOk(bmp, MakeImage(4, -2, 8, 1, 8, {2, 5, 0, 0, 1, 6, 0, 1}), kReadKeepRle8);
    // Empties the text but keeps the stream's formatting, so this printout also runs on a stream
    // that has been used before.
    out.str("");
    bmp.DumpData(out);
    EXPECT_EQ(out.str(), "\nBMP::Data\n\t    1.   2  5  0  0\n\t    0.   1  6  0  1  0  0\n");

    // Rows that start at the same code (after an early end of bitmap) each get their label.
    ReadImageOk(bmp, MakeImage(4, 3, 8, 1, 8, {2, 5, 0, 1}), kReadKeepRle8);
    out.str("");
    bmp.DumpData(out);
    // The bitmap ends within row 0, so rows 1 and 2 both start at the 0 1 code. Row 1 gets a bare
    // label and the codes appear after the last label.
    EXPECT_EQ(out.str(), "\nBMP::Data\n\t    0.   2  5\n\t    1. \n\t    2.   0  1  0  0\n");
}

TEST(BmpDump, KeptRle8RowNumbersAreHex) {
    Bytes codes;
    // Eleven rows of one pixel each, then a twelfth holding only the end code. That takes the row
    // numbers to 10 and 11, the first ones where hex (A, B) differs from decimal.
    for (uint8_t k = 0; k < 11; ++k) codes.insert(codes.end(), {1, k, 0, 0});
    codes.insert(codes.end(), {0, 1});
    BMP bmp;
    ReadImageOk(bmp, MakeImage(4, 12, 8, 1, 16, codes), kReadKeepRle8);
    std::ostringstream out;
    bmp.DumpData(out);
    EXPECT_NE(out.str().find("\n\t    A.   1  A  0  0\n\t    B.   0  1  0  0\n"), std::string::npos)
        << out.str();
}

// Every printout in hex ends in decimal, also for a caller that was printing hex; the caller's fill
// character and letter case stay.
TEST(BmpDump, HexPrintoutsLeaveTheStreamInDecimal) {
    // One picture for each form DumpData can print; DumpPalette borrows the 8-bit one.
    BMP eight, four, one, rle;
    ReadImageOk(eight, MakeImage(5, 2, 8, 0, 2, Bytes(16, 0xAB)));
    ReadImageOk(four, MakeImage(7, 1, 4, 0, 16, {0x12, 0x3A, 0xBC, 0x00}));
    ReadImageOk(one, MakeImage(8, 1, 1, 0, 2, {0x80, 0, 0, 0}));
    ReadImageOk(rle, MakeImage(4, 2, 8, 1, 8, {2, 5, 0, 0, 1, 6, 0, 1}), kReadKeepRle8);
    // Print is a plain function pointer, which works because the lambdas capture nothing; the
    // picture is passed in through Bmp.
    struct Case {
        const char* Name;
        void (*Print)(BMP&, std::ostream&);
        BMP* Bmp;
    };
    const Case cases[] = {
        {"DumpPalette", [](BMP& b, std::ostream& o) { b.DumpPalette(o); }, &eight},
        {"DumpData 8 bits", [](BMP& b, std::ostream& o) { b.DumpData(o); }, &eight},
        {"DumpData 4 bits", [](BMP& b, std::ostream& o) { b.DumpData(o); }, &four},
        {"DumpData 1 bit", [](BMP& b, std::ostream& o) { b.DumpData(o); }, &one},
        {"DumpData kept RLE8", [](BMP& b, std::ostream& o) { b.DumpData(o); }, &rle},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        out << std::hex << std::setfill('*');
        c.Print(*c.Bmp, out);
        // Drops the printout but not the stream's state, which is what the next line examines.
        out.str("");
        // 255 shows that the base is decimal again despite the caller's hex, ***7 that the fill
        // character is still the caller's, and ab that uppercase did not stay switched on.
        out << 255 << ' ' << std::setw(4) << 7 << ' ' << std::hex << 171;
        EXPECT_EQ(out.str(), "255 ***7 ab") << c.Name;
    }
    // The 8-bit printout still shows its bytes in uppercase hex when the caller's stream was decimal.
    std::ostringstream out;
    eight.DumpData(out);
    EXPECT_EQ(out.str().substr(0, 6), " AB AB");
}

// The read itself succeeds with 24 bits, so the error code checked below comes from DumpData. Hex
// is set beforehand to show that this path, unlike the ones that print, does not switch the stream
// to decimal.
TEST(BmpDump, OtherBitCountsPrintNothingAndSetError8) {
    BMP bmp;
    ReadImageOk(bmp, MakeImage(2, 1, 24, 0, 0, Bytes(8, 0)));
    std::ostringstream out;
    out << std::hex;
    bmp.DumpData(out);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(bmp.Error_Code, BMP_UnimplementedCompression);
    out << 255;
    EXPECT_EQ(out.str(), "ff") << "a printout that prints nothing leaves the stream as it was";
}

}  // namespace

// SPDX-License-Identifier: MIT
// Reading and writing BMP files, ownership of the pixel data (AttachPixels, ShareFrom, Release) and the
// stream buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "bmp/bmp.h"
#include "tests/bmp/bmp_test_support.h"

namespace {

using bmp_test::FileImage;
using bmp_test::MakeImage;
using bmp_test::PlainRows8;
using bmp_test::ScratchFile;
using Bytes = std::vector<uint8_t>;

using bmp_test::ReadImage;

// Copies four bytes in the machine's own byte order, so the result matches the file's
// little-endian fields on a little-endian host. The memcpy also lets the offset be unaligned, as
// with the field at byte 2. The caller must keep at + 4 within the vector, since nothing is
// checked here.
uint32_t Le32(const Bytes& b, size_t at) {
    uint32_t v;
    std::memcpy(&v, &b[at], 4);
    return v;
}

TEST(BmpRead, MissingFileIsError1AndLeavesTheObjectAlone) {
    BMP bmp;
    // A successful read comes first so that the object holds pixels. Without it, a non-null Data
    // after the failed read below would prove nothing.
    ReadImage(bmp, MakeImage(4, 1, 8, 0, 2, {1, 0, 1, 0}));
    ASSERT_EQ(bmp.Error_Code, 0);
    bmp.ReadBMP("no/such/file.bmp");
    EXPECT_EQ(bmp.Error_Code, BMP_CannotOpenFile);
    EXPECT_STREQ(bmp.BMPErrorName(), "Cannot Open File");
    EXPECT_NE(bmp.Data, nullptr) << "the object is released only once the file is open";
}

TEST(BmpRead, SignatureIsCheckedAfterReading14Bytes) {
    BMP bmp;
    ScratchFile file("sig.bmp");
    Bytes bytes = MakeImage(4, 1, 8, 0, 2, {1, 0, 1, 0}).Bytes();
    // The swapped pair 4D 42, read as a little-endian 16-bit number, is 0x42 * 256 + 0x4D =
    // 0x424D. The header stays in the object after the refusal, which is why the last check of
    // this block can see that value.
    bytes[0] = 'M';
    bytes[1] = 'B';
    file.Write(bytes);
    bmp.ReadBMP(file.Path());
    EXPECT_EQ(bmp.Error_Code, BMP_NotBMPFile);
    EXPECT_EQ(bmp.File_Header.bfType, 0x424D);

    file.Write(Bytes(bytes.begin(), bytes.begin() + 13));
    bmp.ReadBMP(file.Path());
    EXPECT_EQ(bmp.Error_Code, BMP_ReadError) << "13 bytes are not a file header";
    // Fourteen bytes make a whole file header, so reading gets as far as the signature. It is
    // still swapped, hence the different error from the 13-byte file.
    file.Write(Bytes(bytes.begin(), bytes.begin() + 14));
    bmp.ReadBMP(file.Path());
    EXPECT_EQ(bmp.Error_Code, BMP_NotBMPFile);
}

TEST(BmpRead, RowBytesRoundUpToFourForEveryBitCount) {
    struct Case {
        int32_t Width;
        uint16_t Bits;
        int32_t RowBytes;
    };
    // The expected value is the row's bits rounded up to whole 32-bit words, times 4. Width 5 at
    // 24 bits is 120 bits, so 4 words or 16 bytes; width 33 at 1 bit needs 2 words, so 8 bytes,
    // while width 32 fits in one word.
    const Case cases[] = {{5, 24, 16}, {5, 8, 8},  {33, 1, 8},  {32, 1, 4}, {7, 4, 4},
                          {9, 4, 8},   {3, 16, 8}, {3, 32, 12}, {4, 8, 4},  {1, 1, 4}};
    for (const Case& c : cases) {
        const uint32_t palette = c.Bits <= 8 ? 2 : 0;
        BMP bmp;
        // The pixel data is exactly two rows of the expected length. A reader that computed a
        // longer row would run out of bytes and fail the error check too.
        ReadImage(bmp, MakeImage(c.Width, 2, c.Bits, 0, palette, Bytes(2 * c.RowBytes, 0)));
        EXPECT_EQ(bmp.Error_Code, 0) << c.Width << " x " << c.Bits;
        EXPECT_EQ(bmp.Width_In_Bytes, c.RowBytes) << c.Width << " x " << c.Bits;
    }
}

TEST(BmpRead, PaletteSizeFromClrUsedOrTheBitCount) {
    struct Case {
        uint16_t Bits;
        uint32_t ClrUsed;
        uint32_t Entries;
    };
    // With biClrUsed at 0 the entry count is 2 to the power of the bit count, for example 16 for 4
    // bits, and none for 24 bits. A non-zero biClrUsed is taken as it is, so a 24-bit file with 3
    // gets a palette as well.
    const Case cases[] = {{8, 0, 256}, {8, 5, 5}, {4, 0, 16}, {1, 0, 2}, {24, 0, 0}, {24, 3, 3}};
    for (const Case& c : cases) {
        FileImage image = MakeImage(2, 1, c.Bits, 0, c.Entries, Bytes(8, 0));
        // Set after the image is built, so that the palette holds Entries colours while the header
        // may still say 0.
        image.Info.biClrUsed = c.ClrUsed;
        BMP bmp;
        ReadImage(bmp, image);
        EXPECT_EQ(bmp.Error_Code, 0);
        EXPECT_EQ(bmp.Alloc_Pallete, c.Entries) << c.Bits << " bits, biClrUsed " << c.ClrUsed;
        EXPECT_EQ(bmp.Palette != nullptr, c.Entries > 0);
    }
}

TEST(BmpRead, PaletteFollowsALongerInfoHeader) {
    FileImage image = MakeImage(4, 1, 8, 0, 2, {1, 1, 0, 0});
    // 52 is the usual 40 bytes plus the 12 inserted below. The reader has to find the palette
    // through biSize, not at the fixed position 54.
    image.Info.biSize = 52;
    // The members are in file order: blue, green, red, reserved. That makes 30 the red value and
    // 40 the fourth byte checked below.
    image.Palette[1] = RgbQuad{10, 20, 30, 40};
    Bytes bytes = image.Bytes();
    // 12 more header bytes between the info header and the palette.
    bytes.insert(bytes.begin() + 54, 12, 0xCC);
    // The pixel offset at byte 10 has to grow by the same 12 bytes, or it would point into the
    // palette instead of at the pixels.
    const uint32_t off = Le32(bytes, 10) + 12;
    std::memcpy(&bytes[10], &off, 4);
    ScratchFile file("long.bmp");
    file.Write(bytes);
    BMP bmp;
    bmp.ReadBMP(file.Path());
    ASSERT_EQ(bmp.Error_Code, 0);
    EXPECT_EQ(bmp.Palette[1].rgbRed, 30);
    EXPECT_EQ(bmp.Palette[1].rgbReserved, 40) << "the fourth byte is read unchanged";
    EXPECT_EQ(bmp.Data[0], 1);
}

TEST(BmpRead, CompressionAndBitCountMismatches) {
    struct Case {
        uint16_t Bits;
        uint32_t Compression;
        int32_t Error;
    };
    // Two kinds of refusal are told apart. Compressions 3 and 4 are unimplemented at the bit
    // counts tried, and so are bit counts 2 and 0 even without compression. Compressions 1 and 2
    // are known, but pairing 1 with 4 bits or 2 with 8 bits makes the header contradict itself.
    const Case cases[] = {{8, 3, BMP_UnimplementedCompression}, {32, 3, BMP_UnimplementedCompression},
                          {8, 4, BMP_UnimplementedCompression}, {4, 1, BMP_InfoDataInvalid},
                          {8, 2, BMP_InfoDataInvalid},          {2, 0, BMP_UnimplementedCompression},
                          {0, 0, BMP_UnimplementedCompression}};
    for (const Case& c : cases) {
        BMP bmp;
        // The condition groups as (Bits <= 8 and Bits non-zero), so bit count 0 gets no palette,
        // like 32.
        ReadImage(bmp, MakeImage(4, 1, c.Bits, c.Compression, c.Bits <= 8 && c.Bits ? 2 : 0, {0, 1}));
        EXPECT_EQ(bmp.Error_Code, c.Error) << c.Bits << " bits, compression " << c.Compression;
    }
}

TEST(BmpRead, Rle8FileIsDecodedIntoPlainRows) {
    // Width 5, two rows: the codes of the format's own example, then a second row.
    BMP bmp;
    // The codes read as a run of three 7s, end of line, an absolute run of 1 2 3 with its pad
    // byte, and end of bitmap. Width 5 takes 8 bytes per stored row, so the two rows fill the 16
    // bytes compared below.
    ReadImage(bmp, MakeImage(5, 2, 8, 1, 8, {3, 7, 0, 0, 0, 3, 1, 2, 3, 0, 0, 1}));
    ASSERT_EQ(bmp.Error_Code, 0);
    EXPECT_EQ(bmp.BMP_Flags & Rle_Kept, 0u);
    EXPECT_EQ(Bytes(bmp.Data, bmp.Data + 16), (Bytes{7, 7, 7, 0, 0, 0, 0, 0, 1, 2, 3, 0, 0, 0, 0, 0}));

    // Without the end-of-bitmap code the rows decoded so far stay, and the read fails.
    ReadImage(bmp, MakeImage(5, 2, 8, 1, 8, {3, 7}));
    EXPECT_EQ(bmp.Error_Code, BMP_ReadError);
    ASSERT_NE(bmp.Data, nullptr);
    EXPECT_EQ(bmp.Data[2], 7);
}

TEST(BmpRead, Rle4FileIsDecoded) {
    BMP bmp;
    // A run of five with value 0x12 alternates the two halves: 1 2 1 2 1. Packed two pixels to a
    // byte this is 12 12 10, and the fourth byte is alignment.
    ReadImage(bmp, MakeImage(5, 1, 4, 2, 16, {5, 0x12, 0, 1}));
    ASSERT_EQ(bmp.Error_Code, 0);
    EXPECT_EQ(Bytes(bmp.Data, bmp.Data + 4), (Bytes{0x12, 0x12, 0x10, 0}));
}

TEST(BmpRead, KeptRle8DataHasARowIndexCountedFromTheBottom) {
    // Each row's codes take four bytes, counting the end-of-line or end-of-bitmap pair, which
    // gives the row offsets 0, 4 and 8 expected below.
    const Bytes codes = {2, 5, 0, 0, 1, 6, 0, 0, 3, 7, 0, 1};
    for (int32_t height : {3, -3}) {
        BMP bmp;
        ReadImage(bmp, MakeImage(4, height, 8, 1, 8, codes), kReadKeepRle8);
        ASSERT_EQ(bmp.Error_Code, 0);
        EXPECT_EQ(bmp.BMP_Flags & Rle_Kept, static_cast<uint32_t>(Rle_Kept));
        // Two zero bytes follow the file's own codes in memory, and Data_Size counts them. Code
        // that wants the length of the codes alone has to allow for this.
        ASSERT_EQ(bmp.Data_Size, codes.size() + 2);
        EXPECT_EQ(Bytes(bmp.Data, bmp.Data + codes.size()), codes);
        EXPECT_EQ(bmp.Data[codes.size()], 0);
        EXPECT_EQ(bmp.Data[codes.size() + 1], 0);
        // Stored rows start at 0, 4 and 8; a top-down file's first stored row is the top row.
        const uint32_t expected[3] = {0, 4, 8};
        for (uint32_t j = 0; j < 3; ++j) {
            // Row_Index is ordered from the bottom of the picture whatever the file's order. For
            // height -3 the first stored row is the top one, so its offset 0 is found at index 2.
            EXPECT_EQ(bmp.Row_Index[height > 0 ? j : 2 - j].Offset, expected[j]) << "height " << height;
        }
    }
}

TEST(BmpRead, KeptRle8ScanThatRunsOutOfDataIsError4AndStaysReadable) {
    BMP bmp;
    // The data describes only the bottom row and ends after its end-of-line code, although the
    // header promises three rows.
    ReadImage(bmp, MakeImage(4, 3, 8, 1, 8, {2, 5, 0, 0}), kReadKeepRle8);
    EXPECT_EQ(bmp.Error_Code, BMP_ReadError);
    // The index survives the error, and the reads below depend on it. Row 0 gives its two coded
    // pixels and zeros, and row 2, for which there are no codes, reads as all zeros.
    ASSERT_NE(bmp.Row_Index, nullptr);
    uint8_t row[4];
    bmp.GetRow(row, 0, true);
    EXPECT_EQ(Bytes(row, row + 4), (Bytes{5, 5, 0, 0}));
    bmp.GetRow(row, 2, true);
    EXPECT_EQ(Bytes(row, row + 4), (Bytes{0, 0, 0, 0}));
}

TEST(BmpWrite, PlainFileHasTheFormatsHeaderValues) {
    BMP bmp;
    ReadImage(bmp, MakeImage(5, 2, 8, 0, 3, PlainRows8({{1, 2, 0, 1, 2}, {2, 2, 2, 1, 1}})));
    ASSERT_EQ(bmp.Error_Code, 0);
    // An arbitrary value, different from the real 16 bytes of pixels, so that the check at byte 34
    // can tell a preserved field from a recomputed one.
    bmp.Info_Header.biSizeImage = 1234;
    ScratchFile out("out.bmp");
    bmp.WriteBMP(out.Path());
    ASSERT_EQ(bmp.Error_Code, 0);
    const Bytes bytes = out.Read();
    // The parts are 14 + 40 header bytes, 3 palette entries of 4 bytes, and 2 rows of 5 pixels
    // padded to 8 bytes.
    ASSERT_EQ(bytes.size(), 54u + 12 + 16);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    EXPECT_EQ(Le32(bytes, 2), bytes.size()) << "bfSize is the file length in bytes";
    EXPECT_EQ(Le32(bytes, 10), 54u + 12) << "bfOffBits";
    EXPECT_EQ(Le32(bytes, 14), 40u) << "biSize";
    EXPECT_EQ(Le32(bytes, 30), 0u) << "biCompression";
    EXPECT_EQ(Le32(bytes, 34), 1234u) << "biSizeImage keeps its value";

    BMP back;
    back.ReadBMP(out.Path());
    ASSERT_EQ(back.Error_Code, 0);
    // Data_Size includes the alignment bytes, so they have to survive the round trip as well.
    EXPECT_EQ(Bytes(back.Data, back.Data + back.Data_Size), Bytes(bmp.Data, bmp.Data + bmp.Data_Size));
    EXPECT_EQ(std::memcmp(back.Palette, bmp.Palette, 12), 0);
}

TEST(BmpWrite, Rle8FileCarriesTheEncodedRowsAndTheUncompressedSize) {
    BMP bmp;
    ReadImage(bmp, MakeImage(5, 2, 8, 0, 4, PlainRows8({{1, 2, 3, 3, 3}, {1, 2, 3, 3, 3}})));
    ASSERT_EQ(bmp.Error_Code, 0);
    ScratchFile out("rle.bmp");
    bmp.WriteBMP(out.Path(), kWriteRle8);
    ASSERT_EQ(bmp.Error_Code, 0);
    const Bytes bytes = out.Read();
    // The absolute run takes three values, including the first of the three 3s, and needs a pad
    // byte because its length is odd. The two 3s left become a run, followed by the end-of-line
    // code.
    const Bytes row = {0, 3, 1, 2, 3, 0, 2, 3, 0, 0};
    Bytes expected = row;
    expected.insert(expected.end(), row.begin(), row.end());
    // The end-of-bitmap code is added after the last row's end-of-line code and does not replace
    // it. The pixel data is therefore 10 + 10 + 2 = 22 bytes, whereas biSizeImage below holds the
    // uncompressed 16.
    expected.insert(expected.end(), {0, 1});
    ASSERT_EQ(bytes.size(), 54 + 16 + expected.size());
    EXPECT_EQ(Bytes(bytes.begin() + 70, bytes.end()), expected);
    EXPECT_EQ(Le32(bytes, 2), bytes.size());
    EXPECT_EQ(Le32(bytes, 30), 1u);
    EXPECT_EQ(Le32(bytes, 34), 16u) << "biSizeImage: width rounded up to 4, times the rows";

    // The same file is read once decoded and once with its codes kept. GetRow has to hide the
    // difference and return the same pixels.
    for (uint32_t options : {0u, kReadKeepRle8}) {
        BMP back;
        back.ReadBMP(out.Path(), options);
        ASSERT_EQ(back.Error_Code, 0);
        uint8_t px[8];
        back.GetRow(px, 1, true);
        EXPECT_EQ(Bytes(px, px + 5), (Bytes{1, 2, 3, 3, 3}));
    }
}

TEST(BmpWrite, Rle8NeedsEightBitsPerPixel) {
    BMP bmp;
    // Eight pixels of 4 bits fill four bytes without padding. The picture itself reads without
    // error, so the refusal below comes from asking for RLE8 output.
    ReadImage(bmp, MakeImage(8, 1, 4, 0, 16, {0x12, 0x34, 0x56, 0x78}));
    ASSERT_EQ(bmp.Error_Code, 0);
    ScratchFile out("rle4.bmp");
    bmp.WriteBMP(out.Path(), kWriteRle8);
    EXPECT_EQ(bmp.Error_Code, BMP_Needs8Bits);
}

TEST(BmpWrite, KeptRle8DataCannotBeSavedAndTheFileIsLeftAsItWas) {
    BMP bmp;
    ReadImage(bmp, MakeImage(4, 1, 8, 1, 6, {4, 9, 0, 1}), kReadKeepRle8);
    ASSERT_EQ(bmp.Error_Code, 0);
    ScratchFile out("kept.bmp");
    // The headers and palette already written are not left behind as a file without its pixels.
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    out.Write(old);
    // No RLE8 option is passed, yet the call fails, because the object holds codes and not plain
    // rows. The three bytes written beforehand tell an untouched file from one that was truncated
    // or removed.
    bmp.WriteBMP(out.Path());
    EXPECT_EQ(bmp.Error_Code, BMP_UnimplementedCompression);
    EXPECT_EQ(out.Read(), old);
}

TEST(BmpWrite, UnwritablePathIsError1) {
    BMP bmp;
    ReadImage(bmp, MakeImage(4, 1, 8, 0, 2, {0, 1, 0, 1}));
    bmp.WriteBMP("/no/such/dir/x.bmp");
    // A target that cannot be opened for writing gives the same code as a missing input file,
    // although the error texts also have a "Cannot Create File" entry.
    EXPECT_EQ(bmp.Error_Code, BMP_CannotOpenFile);
}

TEST(BmpAttach, AdoptsEightBitRowsWithAStrideOfTheWidth) {
    BMP bmp;
    uint8_t rows[2 * 8] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // The arguments are rows, width, bits and an ownership flag. With 0 the caller keeps the
    // memory, recorded as External_Data. That is essential here, as the array is on the stack and
    // must never be freed by the object.
    bmp.AttachPixels(rows, 2, 8, 8, 0);
    ASSERT_EQ(bmp.Error_Code, 0);
    EXPECT_EQ(bmp.Data, rows);
    EXPECT_EQ(bmp.BMP_Flags, static_cast<uint32_t>(External_Data));
    EXPECT_EQ(bmp.Info_Header.biWidth, 8);
    EXPECT_EQ(bmp.Info_Header.biHeight, 2);
    EXPECT_EQ(bmp.Width_In_Bytes, 8);
    // GetPixel takes the row first, then the column, and false counts rows from the top. The top
    // row is the second stored one, 9 to 16, so column 1 holds 10.
    EXPECT_EQ(bmp.GetPixel(0, 1, false), 10) << "positive height: the top row is the last stored";

    // Rows owned by the object come from AllocatePixels and are freed by it (checked by the sanitizer).
    uint8_t* owned = BMP::AllocatePixels(12);
    // The last argument 1 hands the memory over, so External_Data is not set. A height of -3 marks
    // a top-down picture, and the size uses its magnitude: 3 * 4 = 12.
    bmp.AttachPixels(owned, -3, 4, 8, 1);
    ASSERT_EQ(bmp.Error_Code, 0);
    EXPECT_EQ(bmp.BMP_Flags, 0u);
    EXPECT_EQ(bmp.Data_Size, 12u);
    bmp.Release();
    EXPECT_EQ(bmp.Data, nullptr);
}

TEST(BmpAttach, RefusesOtherBitCountsAndWidthsThatAreNotRowStrides) {
    uint8_t rows[64] = {};
    struct Case {
        int32_t A, Width, Bits;
    };
    // The first two cases fail on the bit count, widths 6 and 5 are not multiples of 4, and widths
    // 0 and -4 are not positive. In the last case only the row count can be at fault, since width
    // 4 at 8 bits is accepted at the end of this test.
    const Case cases[] = {{2, 8, 4}, {2, 8, 24}, {2, 6, 8}, {4, 5, 8}, {2, 0, 8}, {2, -4, 8}, {16385, 4, 8}};
    for (const Case& c : cases) {
        BMP bmp;
        bmp.AttachPixels(rows, c.A, c.Width, c.Bits, 0);
        EXPECT_EQ(bmp.Error_Code, BMP_UnimplementedConversion) << c.A << " x " << c.Width << " x " << c.Bits;
        EXPECT_EQ(bmp.Data, nullptr);
    }
    BMP bmp;
    bmp.AttachPixels(rows, 3, 4, 8, 0);
    EXPECT_EQ(bmp.Error_Code, 0) << "the first dimension need not be a multiple of 4";
}

TEST(BmpShare, SharesPixelsAndKeepsAPrivatePalette) {
    BMP owner;
    ReadImage(owner, MakeImage(5, 3, 8, 1, 8, {2, 5, 0, 0, 1, 6, 0, 0, 3, 7, 0, 1}), kReadKeepRle8);
    ASSERT_EQ(owner.Error_Code, 0);
    {
        // The view lives in an inner block so that it is destroyed before the owner, whose pixels
        // are read again afterwards.
        BMP view;
        view.ShareFrom(owner);
        ASSERT_EQ(view.Error_Code, 0);
        EXPECT_EQ(view.Data, owner.Data);
        EXPECT_EQ(view.Row_Index, owner.Row_Index);
        EXPECT_EQ(view.BMP_Flags, static_cast<uint32_t>(Rle_Kept | Shared_Data));
        EXPECT_NE(view.Palette, owner.Palette);
        // Writes 9 into the reserved byte of the view's palette entries. The pixel at row 2,
        // column 2 is 7, and GetMappedPixel returns entry 7's reserved byte, so a palette shared
        // with the owner would show 9 there too.
        view.SetWeights(9);
        EXPECT_EQ(view.GetMappedPixel(2, 2, true), 9);
        EXPECT_EQ(owner.GetMappedPixel(2, 2, true), 0) << "the palette is a private copy";
        EXPECT_EQ(view.GetPixel(2, 2, true), 7);
        // Attaching other rows to the view lets go of the shared data without freeing it.
        uint8_t rows[4] = {};
        view.AttachPixels(rows, 1, 4, 8, 0);
        EXPECT_EQ(view.BMP_Flags, static_cast<uint32_t>(External_Data));
        // The index described the owner's codes. It must be dropped with them, because the newly
        // attached rows are plain.
        EXPECT_EQ(view.Row_Index, nullptr);
    }
    // The owner's data is still there after the view is gone.
    EXPECT_EQ(owner.GetPixel(1, 0, true), 6);
}

TEST(BmpStreamBuffer, IsAllocatedOnceAndLentToTheStream) {
    BMP bmp;
    ScratchFile file("stream.txt");
    std::FILE* f = std::fopen(file.Path(), "wb");
    ASSERT_NE(f, nullptr);
    // Called straight after opening, because C allows a stream's buffer to be set only before any
    // other operation on the stream.
    bmp.SetStreamBuffer(f);
    EXPECT_EQ(bmp.Error_Code, 0);
    uint8_t* buffer = bmp.Stream_Buffer;
    ASSERT_NE(buffer, nullptr);
    std::fputs("through the lent buffer", f);
    EXPECT_EQ(std::memcmp(buffer, "through", 7), 0) << "the stream buffers its output in Stream_Buffer";
    // The stream uses the memory until it is closed, so closing has to come before the object goes
    // away or the buffer is lent again.
    std::fclose(f);
    f = std::fopen(file.Path(), "rb");
    bmp.SetStreamBuffer(f);
    EXPECT_EQ(bmp.Stream_Buffer, buffer);
    std::fclose(f);
    // The text is 23 characters long and fputs writes no terminating zero, so nothing was lost or
    // added by using the lent buffer.
    EXPECT_EQ(file.Read().size(), 23u);
}

TEST(BmpRelease, ClearsTheSignatureAndThePalette) {
    BMP bmp;
    ReadImage(bmp, MakeImage(4, 1, 8, 0, 2, {1, 0, 1, 0}));
    ASSERT_EQ(bmp.File_Header.bfType, kBmpSignature);
    bmp.Release();
    EXPECT_EQ(bmp.File_Header.bfType, 0);
    EXPECT_EQ(bmp.Palette, nullptr);
    EXPECT_EQ(bmp.Alloc_Pallete, 0u);
    EXPECT_EQ(bmp.Data, nullptr);
    EXPECT_EQ(bmp.Info_Header.biWidth, 4) << "the other header fields stay";
    bmp.Release();  // twice is harmless
}

TEST(BmpErrorName, Texts) {
    const char* expected[] = {"No Error",
                              "Cannot Open File",
                              "Cannot Create File",
                              "Cannot Write to File",
                              "Read Error Occurred",
                              "This is not BMP File",
                              "Cannot Reposition File Pointer",
                              "Not Enough RAM",
                              "Unimplemented Compression Type",
                              "BMP Info Data Invalid",
                              "Unsupported Data Allignment",
                              "Unimplemented Conversion",
                              "Unimplemented Bitmap Case",
                              "8 Bits Per Pixel Required",
                              "Function Needs Allocated Palette"};
    // The bound has to equal the number of strings above. The static overload used here takes the
    // code as an argument, and 15 and -1 below are the nearest values outside the table.
    for (int32_t code = 0; code < 15; ++code) EXPECT_STREQ(BMP::BMPErrorName(code), expected[code]);
    EXPECT_STREQ(BMP::BMPErrorName(15), "Unknown Error");
    EXPECT_STREQ(BMP::BMPErrorName(-1), "Unknown Error");
}

}  // namespace

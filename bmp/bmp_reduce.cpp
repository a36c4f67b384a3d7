// SPDX-License-Identifier: MIT
// Half-size copies of 8-bit bitmaps: by majority vote over 2 x 2 blocks, or by averaging their colours
// into the colour cube.
#include <algorithm>
#include <cstring>

#include "bmp/bmp.h"
#include "cp/assert.h"

// Builds half-size copies of uncompressed 8-bit bitmaps. Both public paths first call
// PrepareHalfSize, which validates the source, sets up the headers, palette and pixel buffer, and
// leaves the reason for a failure in Error_Code. HalfSizeVote then picks one of the four indices
// in each 2 x 2 block through Vote4, while HalfSizeAverage mixes their colours through
// AverageToCube unless a special index decides the block. Both helpers are called on the source,
// so its mapping palette supplies the weights and colours. A shift moves the block grid back by
// one pixel.
uint8_t BMP::AverageToCube(int32_t i0, int32_t i1, int32_t i2, int32_t i3) const {
    const RgbQuad* pal = MappingPalette();
    const int32_t idx[4] = {i0, i1, i2, i3};
    int32_t n = 0, red = 0, green = 0, blue = 0;
    for (int32_t i : idx) {
        // A negative index marks a pixel to leave out; it adds to neither the sums nor n, so the
        // rest are averaged among themselves.
        if (i < 0) continue;
        ORB_ASSERT_TEXT("bmp", i < static_cast<int32_t>(kPaletteCapacity), "palette index below 256");
        red += pal[i].rgbRed;
        green += pal[i].rgbGreen;
        blue += pal[i].rgbBlue;
        ++n;
    }
    ORB_ASSERT_TEXT("bmp", n > 0, "AverageToCube needs at least one palette index >= 0");
    // Rounded averages; a level is (average * 5 + 160) / 256, which stays within 0..5 for 0..255.
    auto level = [n](int32_t sum) { return ((sum + n / 2) / n * 5 + 160) / 256; };
    // With levels 0..5 the offset from kCubeBase runs from 0 to 180 + 30 + 5 = 215. An average of
    // 19 gives level 255 / 256 = 0, an average of 20 gives 260 / 256 = 1.
    return static_cast<uint8_t>(kCubeBase + 36 * level(red) + 6 * level(green) + level(blue));
}

// Each pixel scores its palette entry's rgbReserved plus 10 for every other pixel with the same
// index. The reserved byte thus acts as a weight: a lone pixel with weight 11 beats a pair with
// weight 0, which scores 10.
uint8_t BMP::Vote4(uint8_t p0, uint8_t p1, uint8_t p2, uint8_t p3) const {
    const RgbQuad* pal = MappingPalette();
    const uint8_t p[4] = {p0, p1, p2, p3};
    int32_t best = 0, bestScore = -1;
    for (int32_t i = 0; i < 4; ++i) {
        int32_t score = pal[p[i]].rgbReserved;
        for (int32_t j = 0; j < 4; ++j) {
            if (j != i && p[j] == p[i]) score += 10;
        }
        if (score > bestScore) {  // strictly greater: the earlier pixel wins a tie
            bestScore = score;
            best = i;
        }
    }
    return p[best];
}

bool BMP::PrepareHalfSize(const BMP& source, bool shiftX, bool shiftY) {
    // The release below would destroy the source's pixels before they are read if both were the
    // same object.
    ORB_ASSERT_TEXT("bmp", &source != this, "a half-size copy needs a source other than itself");
    Error_Code = BMP_NoError;
    ReleaseAndClearFlags();
    if (source.BMP_Flags & Rle_Kept) {
        Error_Code = BMP_UnimplementedCompression;
        return false;
    }
    File_Header = source.File_Header;
    Info_Header = source.Info_Header;
    if (Info_Header.biHeight < 0) {
        Error_Code = BMP_UnimplementedBitmapCase;
        return false;
    }
    if (Info_Header.biBitCount != 8) {
        Error_Code = BMP_Needs8Bits;
        return false;
    }
    // A negative stride counts as 0 here, since the cast would otherwise turn it into a huge size.
    const uint64_t sourceBytes =
        uint64_t{source.Rows()} * static_cast<uint32_t>(std::max(source.Width_In_Bytes, 0));
    if (!source.Data || Info_Header.biWidth <= 0 || source.Width_In_Bytes < Info_Header.biWidth ||
        sourceBytes > source.Data_Size) {
        Error_Code = BMP_InfoDataInvalid;
        return false;
    }
    // Rounds up so that leftover columns get an output pixel. Width 4 gives 2 unshifted, but 3
    // shifted, for columns -1..0, 1..2 and 3..4.
    Info_Header.biWidth = (Info_Header.biWidth + 1 + (shiftX ? 1 : 0)) / 2;
    Info_Header.biHeight = (Info_Header.biHeight + 1 + (shiftY ? 1 : 0)) / 2;
    Width_In_Bytes = (Info_Header.biWidth + 3) / 4 * 4;
    Info_Header.biSizeImage =
        static_cast<uint32_t>(Width_In_Bytes) * static_cast<uint32_t>(Info_Header.biHeight);
    if (source.Palette) {
        if (!AllocatePalette(source.Alloc_Pallete)) {
            Error_Code = BMP_NotEnoughRAM;
            return false;
        }
        // Copies the full capacity, whatever Alloc_Pallete says, so both palettes must have room
        // for kPaletteCapacity entries.
        std::memcpy(Palette, source.Palette, kPaletteCapacity * sizeof(RgbQuad));
    }
    const size_t bytes = size_t{Info_Header.biSizeImage};
    Data = AllocatePixels(bytes);
    if (!Data) {
        Error_Code = BMP_NotEnoughRAM;
        return false;
    }
    Data_Size = static_cast<uint32_t>(bytes);
    return true;
}

void BMP::HalfSizeVote(const BMP& source, bool shiftX, bool shiftY, uint8_t border) {
    if (!PrepareHalfSize(source, shiftX, shiftY)) return;
    const int32_t srcWidth = source.Info_Header.biWidth;
    const int32_t srcHeight = source.Info_Header.biHeight;
    const int32_t srcStride = source.Width_In_Bytes;
    // Source pixel (r, c) in storage order, or the border value outside the picture.
    auto at = [&](int32_t r, int32_t c) -> uint8_t {
        if (r < 0 || r >= srcHeight || c < 0 || c >= srcWidth) return border;
        return source.Data[static_cast<size_t>(r) * srcStride + c];
    };
    const int32_t r0 = shiftY ? -1 : 0;
    const int32_t c0 = shiftX ? -1 : 0;
    for (int32_t y = 0; y < Info_Header.biHeight; ++y) {
        uint8_t* out = Data + static_cast<size_t>(y) * Width_In_Bytes;
        const int32_t r = r0 + 2 * y;
        for (int32_t x = 0; x < Info_Header.biWidth; ++x) {
            const int32_t c = c0 + 2 * x;
            // Border values vote like real pixels: in a corner block with three of them, the
            // border scores 20 plus its weight.
            out[x] = source.Vote4(at(r, c), at(r, c + 1), at(r + 1, c), at(r + 1, c + 1));
        }
    }
}

void BMP::HalfSizeAverage(const BMP& source, bool shiftX, bool shiftY, int32_t mode, uint8_t t, uint8_t c) {
    if (!PrepareHalfSize(source, shiftX, shiftY)) return;
    // Checked after the preparation, so on this error the object already has the new size and a
    // pixel buffer.
    if (mode == 0) {
        Error_Code = BMP_UnimplementedBitmapCase;
        return;
    }
    const int32_t srcWidth = source.Info_Header.biWidth;
    const int32_t srcHeight = source.Info_Header.biHeight;
    const int32_t srcStride = source.Width_In_Bytes;
    const int32_t outWidth = Info_Header.biWidth;
    const int32_t outHeight = Info_Header.biHeight;
    int32_t y = 0;
    if (shiftY) {  // the first output row stands for source rows -1 and 0
        std::memset(Data, t, static_cast<size_t>(outWidth));
        y = 1;
    }
    // Output row y takes source rows r, r + 1 (r = 2y - shift); the sizes make y < outHeight hold.
    for (int32_t r = shiftY ? 1 : 0; y < outHeight; r += 2, ++y) {
        uint8_t* out = Data + static_cast<size_t>(y) * Width_In_Bytes;
        // Height 4 with a shift gives three output rows: the first is filled above, the second
        // takes rows 1 and 2, and the third would need rows 3 and 4, so it becomes t.
        if (r >= srcHeight - 1) {  // a row left over at the end
            std::memset(out, t, static_cast<size_t>(outWidth));
            continue;
        }
        const uint8_t* rowA = source.Data + static_cast<size_t>(r) * srcStride;
        const uint8_t* rowC = rowA + srcStride;
        int32_t x = 0;
        if (shiftX) out[x++] = t;
        for (int32_t k = shiftX ? 1 : 0; x < outWidth; k += 2, ++x) {
            if (k >= srcWidth - 1) {  // a column left over at the end
                out[x] = t;
                continue;
            }
            const uint8_t a = rowA[k], b = rowA[k + 1], cc = rowC[k], d = rowC[k + 1];
            // Tested before c, so a single t pixel claims the whole block, whatever the other
            // three are.
            if (a == t || b == t || cc == t || d == t) {
                out[x] = t;
            } else if (a == c && b == c && cc == c && d == c) {
                out[x] = c;
            } else {
                // The key colour c takes no part in the average.
                auto keep = [c](uint8_t v) { return v == c ? -1 : static_cast<int32_t>(v); };
                // At least one pixel differs from c here, so AverageToCube gets an index it can
                // use. Even four equal pixels come out as a cube index, not as their own.
                out[x] = source.AverageToCube(keep(a), keep(b), keep(cc), keep(d));
            }
        }
    }
}

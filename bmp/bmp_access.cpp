// SPDX-License-Identifier: MIT
// Pixel access: rows, columns and single pixels, raw or mapped through the fourth palette byte, for
// plain rows and for RLE8 data kept compressed.
#include <cstring>

#include "bmp/bmp.h"
#include "bmp/rle.h"
#include "cp/assert.h"

// Turns a row and column, counted from the top or the bottom, into pixel values. Plain rows are
// located through RowOffset and PlainRow, kept RLE8 rows through KeptRow and then decoded. The
// mapped variants fetch the raw values and replace each by the fourth byte of its palette entry,
// so MapToCube has to run first if cube indices are wanted. The whole-picture methods repeat the
// single row or column calls from the top left.
uint32_t BMP::RowOffset(int32_t y, bool fromBottom) {
    Error_Code = BMP_NoError;
    const int32_t h = Info_Header.biHeight;
    const uint32_t w = static_cast<uint32_t>(Width_In_Bytes);
    // Rows are stored bottom row first for a positive height, top row first otherwise.
    const bool storedFromBottom = h > 0;
    // When the requested and stored directions differ, the row number is mirrored: with 10 rows
    // stored top first, row 0 from the bottom is stored row 9, at offset 144 for 16-byte rows.
    const uint32_t stored = fromBottom == storedFromBottom ? static_cast<uint32_t>(y) : Rows() - 1 - y;
    return stored * w;
}

// Returns a pointer into Data, valid only while those pixels stay attached. Clears Error_Code
// through RowOffset.
const uint8_t* BMP::PlainRow(int32_t y, bool fromBottom) {
    ORB_ASSERT_TEXT("bmp", Data && !(BMP_Flags & Rle_Kept), "pixel access needs plain pixel rows");
    ORB_ASSERT_VALUES("bmp", y >= 0 && static_cast<uint32_t>(y) < Rows(), "row number below |biHeight|", ORB_VALUE(y),
                      ORB_VALUE(Rows()));
    return Data + RowOffset(y, fromBottom);
}

RleRowStart BMP::KeptRow(int32_t y, bool fromBottom) const {
    ORB_ASSERT_VALUES("bmp", y >= 0 && static_cast<uint32_t>(y) < Rows(), "row number below |biHeight|", ORB_VALUE(y),
                      ORB_VALUE(Rows()));
    // Row_Index counts from the bottom row.
    return Row_Index[fromBottom ? static_cast<uint32_t>(y) : Rows() - 1 - y];
}

void BMP::MapRow(uint8_t* dest, const uint8_t* src, int32_t n) {
    Error_Code = BMP_NoError;
    const RgbQuad* pal = MappingPalette();
    switch (Info_Header.biBitCount) {
        case 1:
            // Pixel 10 is in byte 1 and is shifted down by 7 - 2 = 5 bits.
            for (int32_t i = 0; i < n; ++i) dest[i] = pal[(src[i >> 3] >> (7 - (i & 7))) & 1].rgbReserved;
            break;
        case 4:
            for (int32_t i = 0; i < n; ++i)
                dest[i] = pal[(src[i >> 1] >> ((i & 1) ? 0 : 4)) & 0x0F].rgbReserved;
            break;
        case 8:
            for (int32_t i = 0; i < n; ++i) dest[i] = pal[src[i]].rgbReserved;
            break;
        default:
            Error_Code = BMP_UnimplementedConversion;
            break;
    }
}

void BMP::GetRow(uint8_t* dest, int32_t y, bool fromBottom) {
    Error_Code = BMP_NoError;
    if (BMP_Flags & Rle_Kept) {
        orb::bmp::DecodeRow8(Data, Data_Size, KeptRow(y, fromBottom), dest,
                            static_cast<uint32_t>(Info_Header.biWidth));
        return;
    }
    // Copies the stored bytes with their padding and without unpacking, so pixels of fewer than 8
    // bits stay packed.
    std::memcpy(dest, PlainRow(y, fromBottom), static_cast<size_t>(Width_In_Bytes));
}

void BMP::GetMappedRow(uint8_t* dest, int32_t y, bool fromBottom) {
    Error_Code = BMP_NoError;
    const int32_t width = Info_Header.biWidth;
    if (BMP_Flags & Rle_Kept) {
        // Decoded zeros map like any pixel of value 0: to palette entry 0's mapped value.
        orb::bmp::DecodeRow8(Data, Data_Size, KeptRow(y, fromBottom), dest, static_cast<uint32_t>(width));
        const RgbQuad* pal = MappingPalette();
        // Maps in place, which needs no second buffer: each raw value is read before its byte is
        // overwritten.
        for (int32_t x = 0; x < width; ++x) dest[x] = pal[dest[x]].rgbReserved;
        return;
    }
    // PlainRow clears Error_Code while the arguments are evaluated, before MapRow runs, so an
    // unsupported bit count is still reported afterwards.
    MapRow(dest, PlainRow(y, fromBottom), width);
}

uint8_t BMP::GetPixel(int32_t y, int32_t x, bool fromBottom) {
    Error_Code = BMP_NoError;
    ORB_ASSERT_VALUES("bmp", x >= 0 && x < Info_Header.biWidth, "column number below biWidth", ORB_VALUE(x),
                      ORB_VALUE(Info_Header.biWidth));
    if (BMP_Flags & Rle_Kept)
        return orb::bmp::Pixel8(Data, Data_Size, KeptRow(y, fromBottom), static_cast<uint32_t>(x));
    // Packed rows have fewer bytes than pixels: 100 pixels of 4 bits take 52 bytes, so column 60
    // has no byte of its own.
    ORB_ASSERT_TEXT("bmp", x < Width_In_Bytes, "byte pixels need 8 bits per pixel");
    return PlainRow(y, fromBottom)[x];
}

uint8_t BMP::GetMappedPixel(int32_t y, int32_t x, bool fromBottom) {
    const uint8_t v = GetPixel(y, x, fromBottom);
    // Any byte is a valid index here, because palettes are allocated with 256 entries and the
    // substitute for a missing one is equally long.
    return MappingPalette()[v].rgbReserved;
}

void BMP::GetColumn(uint8_t* dest, int32_t x, bool fromBottom) {
    Error_Code = BMP_NoError;
    ORB_ASSERT_VALUES("bmp", x >= 0 && x < Info_Header.biWidth, "column number below biWidth", ORB_VALUE(x),
                      ORB_VALUE(Info_Header.biWidth));
    const uint32_t rows = Rows();
    if (BMP_Flags & Rle_Kept) {
        for (uint32_t y = 0; y < rows; ++y) {
            dest[y] = orb::bmp::Pixel8(Data, Data_Size, KeptRow(static_cast<int32_t>(y), fromBottom),
                                      static_cast<uint32_t>(x));
        }
        return;
    }
    ORB_ASSERT_TEXT("bmp", Data && x < Width_In_Bytes, "byte pixels need 8 bits per pixel");
    // Walk the stored rows from the one the flag makes first, forwards or backwards by one row each.
    const bool forwards = fromBottom == (Info_Header.biHeight > 0);
    // Cast before negating so that the step is signed and pointer-sized. With 3 rows of 8 bytes
    // stored bottom first, column 2 from the top is read at offsets 18, 10 and 2.
    const ptrdiff_t step = forwards ? Width_In_Bytes : -static_cast<ptrdiff_t>(Width_In_Bytes);
    const uint8_t* p = Data + RowOffset(0, fromBottom) + x;
    for (uint32_t y = 0; y < rows; ++y, p += step) dest[y] = *p;
}

void BMP::GetMappedColumn(uint8_t* dest, int32_t x, bool fromBottom) {
    GetColumn(dest, x, fromBottom);
    const RgbQuad* pal = MappingPalette();
    const uint32_t rows = Rows();
    for (uint32_t y = 0; y < rows; ++y) dest[y] = pal[dest[y]].rgbReserved;
}

void BMP::GetAllRows(uint8_t* dest, int32_t stride) {
    const int32_t rows = static_cast<int32_t>(Rows());
    // A stride below what GetRow writes lets each row overwrite the tail of the one before, and
    // the last row still needs its full size in `dest`.
    for (int32_t y = 0; y < rows; ++y) GetRow(dest + static_cast<ptrdiff_t>(y) * stride, y, false);
}

void BMP::GetAllMappedRows(uint8_t* dest, int32_t stride) {
    const int32_t rows = static_cast<int32_t>(Rows());
    for (int32_t y = 0; y < rows; ++y) {
        GetMappedRow(dest + static_cast<ptrdiff_t>(y) * stride, y, false);
        // The bit count is the same for every row, so the first failure ends the loop with its
        // code still set.
        if (Error_Code) return;
    }
}

// The output is transposed: each column becomes a run of |biHeight| bytes, so the stride should be
// at least that to keep the runs apart.
void BMP::GetAllColumns(uint8_t* dest, int32_t stride) {
    for (int32_t x = 0; x < Info_Header.biWidth; ++x)
        GetColumn(dest + static_cast<ptrdiff_t>(x) * stride, x, false);
}

// Goes through GetColumn, which reads one byte per pixel, so unlike GetAllMappedRows it does not
// unpack 1-bit or 4-bit pixels.
void BMP::GetAllMappedColumns(uint8_t* dest, int32_t stride) {
    for (int32_t x = 0; x < Info_Header.biWidth; ++x) {
        GetMappedColumn(dest + static_cast<ptrdiff_t>(x) * stride, x, false);
    }
}

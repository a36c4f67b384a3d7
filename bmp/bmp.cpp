// SPDX-License-Identifier: MIT
// BMP object lifetime, ownership, palette statistics and colour mapping.
#include "bmp/bmp.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "bmp/rle.h"
#include "cp/assert.h"
#include "cp/error_name.h"

// Manages the memory behind one bitmap and gathers statistics on its 8-bit pixels. The palette and
// colour counts belong to each object, while pixels, stream buffer and row index may be borrowed;
// BMP_Flags records which, and Release, AttachPixels and ShareFrom free by it. CountColors fills
// the counts that UsedColors and ReduceColors reuse, so call it again after changing pixels from
// outside. MapToCube and SetWeights write the same palette byte, so the later call replaces the
// earlier one's values.
BMP::BMP()
    : Error_Code(0),
      File_Header{},
      Info_Header{},
      Width_In_Bytes(0),
      Palette(nullptr),
      Alloc_Pallete(0),
      Color_Count(nullptr),
      Data(nullptr),
      Data_Size(0),
      Stream_Buffer(nullptr),
      Row_Index(nullptr),
      BMP_Flags(0) {}

BMP::~BMP() {
    Release();
}

// Nulling the pointers makes a repeated call harmless: the flags still describe the old ownership,
// but there is nothing left to free.
void BMP::Release() {
    std::free(Palette);
    std::free(Color_Count);
    if (!(BMP_Flags & Shared_Data)) {
        if (!(BMP_Flags & External_Data)) std::free(Data);
        std::free(Stream_Buffer);
        std::free(Row_Index);
    }
    Palette = nullptr;
    Color_Count = nullptr;
    Data = nullptr;
    Stream_Buffer = nullptr;
    Row_Index = nullptr;
    Alloc_Pallete = 0;
    Data_Size = 0;
    File_Header.bfType = 0;
}

void BMP::ReleaseAndClearFlags() {
    Release();
    BMP_Flags = 0;
}

uint8_t* BMP::AllocatePixels(size_t bytes) {
    // One byte is requested for a size of zero, so that null means only that memory ran out.
    return static_cast<uint8_t*>(std::calloc(bytes ? bytes : 1, 1));
}

bool BMP::AllocatePalette(uint32_t entries) {
    ORB_ASSERT("bmp", entries <= kPaletteCapacity);
    std::free(Palette);
    // Stays 0 if the allocation below fails, so loops over the entries never touch the null
    // palette.
    Alloc_Pallete = 0;
    // Always the full capacity, so that any 8-bit pixel value indexes an entry (unused ones stay zero).
    Palette = static_cast<RgbQuad*>(std::calloc(kPaletteCapacity, sizeof(RgbQuad)));
    if (!Palette) return false;
    Alloc_Pallete = entries;
    return true;
}

void BMP::AttachPixels(uint8_t* rows, int32_t a, int32_t width, int32_t bitCount, int32_t owned) {
    Error_Code = BMP_NoError;
    // Checked before anything is freed, so a refused call leaves the old pixels in place. The
    // limits also keep the size product in 32 bits: at most 16384 * 16384 = 268435456.
    if (bitCount != 8 || width <= 0 || width % 4 != 0 || width > kMaxDimension || a < -kMaxDimension ||
        a > kMaxDimension) {
        Error_Code = BMP_UnimplementedConversion;
        return;
    }
    // Let go of the current pixels (and of a row index, which only kept RLE8 data has), freeing only
    // what this object owns; nothing shared remains afterwards.
    if (BMP_Flags & Shared_Data) {
        // Forgotten, not freed, because the other BMP owns it; SetStreamBuffer can then allocate a
        // private one.
        Stream_Buffer = nullptr;
    } else {
        // Attaching the rows already held must not free them, for instance when only their height
        // or ownership changes.
        if (!(BMP_Flags & External_Data) && Data != rows) std::free(Data);
        std::free(Row_Index);
    }
    Row_Index = nullptr;
    Data = rows;
    Data_Size = static_cast<uint32_t>(std::abs(a)) * static_cast<uint32_t>(width);
    // Replaces all flags: the new rows are plain, so Rle_Kept and Shared_Data must not survive
    // from the old pixels.
    BMP_Flags = owned ? 0u : static_cast<uint32_t>(External_Data);
    Info_Header.biHeight = a;
    Info_Header.biWidth = width;
    Info_Header.biBitCount = 8;
    Width_In_Bytes = width;
}

void BMP::ShareFrom(const BMP& other) {
    Error_Code = BMP_NoError;
    // Sharing with itself has to stop here, since the release below would destroy the source.
    if (&other == this) return;
    ReleaseAndClearFlags();
    File_Header = other.File_Header;
    Info_Header = other.Info_Header;
    Width_In_Bytes = other.Width_In_Bytes;
    if (other.Palette) {
        if (!AllocatePalette(other.Alloc_Pallete)) {
            Error_Code = BMP_NotEnoughRAM;
            return;
        }
        // Copies all 256 entries, not just those in use. The copy is private, so MapToCube or
        // SetWeights on one object does not alter the other.
        std::memcpy(Palette, other.Palette, kPaletteCapacity * sizeof(RgbQuad));
    }
    Data = other.Data;
    Data_Size = other.Data_Size;
    Stream_Buffer = other.Stream_Buffer;
    Row_Index = other.Row_Index;
    // Keeps Rle_Kept so that the accessors still decode the shared codes; Shared_Data stops
    // Release from freeing them.
    BMP_Flags = other.BMP_Flags | Shared_Data;
}

void BMP::SetStreamBuffer(std::FILE* stream) {
    Error_Code = BMP_NoError;
    if (!Stream_Buffer) Stream_Buffer = static_cast<uint8_t*>(std::malloc(kStreamBufferSize));
    if (!Stream_Buffer) {
        Error_Code = BMP_NotEnoughRAM;
        return;
    }
    // Every stream gets the same 4096 bytes, so only one may be open on this buffer at a time.
    std::setvbuf(stream, reinterpret_cast<char*>(Stream_Buffer), _IOFBF, kStreamBufferSize);
}

uint32_t BMP::Rows() const {
    // Widened to 64 bits because negating the lowest int32_t would overflow.
    const int64_t h = Info_Header.biHeight;
    return static_cast<uint32_t>(h < 0 ? -h : h);
}

const RgbQuad* BMP::MappingPalette() const {
    static const RgbQuad kZeroPalette[kPaletteCapacity] = {};
    return Palette ? Palette : kZeroPalette;
}

void BMP::CountColors() {
    Error_Code = BMP_NoError;
    if (Alloc_Pallete == 0 || !Palette) {
        Error_Code = BMP_NeedsPalette;
        return;
    }
    if (Info_Header.biBitCount != 8) {
        Error_Code = BMP_Needs8Bits;
        return;
    }
    std::free(Color_Count);
    Color_Count = static_cast<uint32_t*>(std::calloc(Alloc_Pallete, sizeof(uint32_t)));
    if (!Color_Count) {
        Error_Code = BMP_NotEnoughRAM;
        return;
    }
    // Without pixels the counts stay zero and the call succeeds.
    if (!Data) return;
    const uint32_t rows = Rows();
    const uint32_t width = static_cast<uint32_t>(std::max(Info_Header.biWidth, 0));
    auto countRow = [&](const uint8_t* row) {
        for (uint32_t x = 0; x < width; ++x) {
            // There are only Alloc_Pallete counters: with 16 entries, a pixel of value 200 must be
            // skipped.
            if (row[x] < Alloc_Pallete) ++Color_Count[row[x]];
        }
    };
    if (BMP_Flags & Rle_Kept) {
        uint8_t* row = static_cast<uint8_t*>(std::malloc(width ? width : 1));
        if (!row) {
            Error_Code = BMP_NotEnoughRAM;
            return;
        }
        for (uint32_t y = 0; y < rows; ++y) {
            orb::bmp::DecodeRow8(Data, Data_Size, Row_Index[y], row, width);
            countRow(row);
        }
        std::free(row);
        return;
    }
    ORB_ASSERT("bmp", uint64_t{rows} * static_cast<uint32_t>(Width_In_Bytes) <= Data_Size);
    // Steps by the stored row size but counts only biWidth pixels: for a width of 5 in rows of 8
    // bytes, the 3 padding bytes are left out.
    for (uint32_t y = 0; y < rows; ++y) countRow(Data + static_cast<size_t>(y) * Width_In_Bytes);
}

int32_t BMP::UsedColors() {
    Error_Code = BMP_NoError;
    if (!Color_Count) {
        CountColors();
        if (Error_Code) return -1;
    }
    int32_t used = 0;
    for (uint32_t i = 0; i < Alloc_Pallete; ++i) used += Color_Count[i] != 0;
    return used;
}

void BMP::ReduceColors(uint32_t n) {
    Error_Code = BMP_NoError;
    if (BMP_Flags & Rle_Kept) {
        Error_Code = BMP_UnimplementedCompression;
        return;
    }
    if (!Color_Count) {
        CountColors();
        if (Error_Code) return;
    }
    const uint32_t rows = Data ? Rows() : 0;
    const uint32_t width = static_cast<uint32_t>(std::max(Info_Header.biWidth, 0));
    // Each round retires one used colour, so the loop ends. Pixels merged earlier move again if
    // their new colour is itself retired: after 1 -> 2, a merge 2 -> 3 takes both groups along.
    for (;;) {
        uint32_t used = 0;
        uint32_t least = 0;
        for (uint32_t i = 0; i < Alloc_Pallete; ++i) {
            if (Color_Count[i] == 0) continue;
            // The strict comparison gives ties to the lowest index: counts 5, 2, 9, 2 with n = 3
            // retire entry 1 and then stop.
            if (used == 0 || Color_Count[i] < Color_Count[least]) least = i;
            ++used;
        }
        if (used <= n) return;
        // Cleared before the search below, so that the colour cannot be chosen as its own nearest
        // neighbour and no longer counts as used.
        Color_Count[least] = 0;
        uint32_t nearest = 255;
        int32_t bestDistance = INT32_MAX;
        const RgbQuad& gone = Palette[least];
        for (uint32_t i = 0; i < Alloc_Pallete; ++i) {
            if (Color_Count[i] == 0) continue;
            const RgbQuad& e = Palette[i];
            const int32_t d = std::abs(e.rgbRed - gone.rgbRed) + std::abs(e.rgbGreen - gone.rgbGreen) +
                              std::abs(e.rgbBlue - gone.rgbBlue);
            // Ties again go to the lowest index. Red, green, blue of 10, 20, 30 against 12, 18, 30
            // gives a distance of 2 + 2 + 0 = 4.
            if (d < bestDistance) {
                bestDistance = d;
                nearest = i;
            }
        }
        // The receiving entry's count is not raised: the order of later merges follows the first counts.
        for (uint32_t y = 0; y < rows; ++y) {
            // Writes into Data directly, so when the pixels are shared the other BMP sees the
            // merged colours too.
            uint8_t* row = Data + static_cast<size_t>(y) * Width_In_Bytes;
            for (uint32_t x = 0; x < width; ++x) {
                if (row[x] == least) row[x] = static_cast<uint8_t>(nearest);
            }
        }
    }
}

void BMP::MapToCube(int32_t dr, int32_t dg, int32_t db) {
    Error_Code = BMP_NoError;
    for (uint32_t i = 0; i < Alloc_Pallete; ++i) {
        RgbQuad& e = Palette[i];
        // With zero offsets, red 255, green 128 and blue 0 give levels 5, 3 and 0, hence 40 + 180
        // + 18 + 0 = 238. The largest result is 40 + 180 + 30 + 5 = 255, which just fits the byte.
        e.rgbReserved = static_cast<uint8_t>(kCubeBase + 36 * CubeLevel(e.rgbRed, dr) +
                                             6 * CubeLevel(e.rgbGreen, dg) + CubeLevel(e.rgbBlue, db));
    }
}

// Overwrites any cube indices, so mapped reads return w until MapToCube runs again.
void BMP::SetWeights(uint8_t w) {
    Error_Code = BMP_NoError;
    for (uint32_t i = 0; i < Alloc_Pallete; ++i) Palette[i].rgbReserved = w;
}

const char* BMP::BMPErrorName() const {
    return BMPErrorName(Error_Code);
}

const char* BMP::BMPErrorName(int32_t code) {
    // Indexed by the error code, so the order must follow BMPErrorCode: entry 7, "Not Enough RAM",
    // belongs to BMP_NotEnoughRAM = 7.
    static const char* const kNames[] = {
        "No Error",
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
        "Function Needs Allocated Palette",
    };
    return orb::ErrorNameIn(kNames, code);
}

// SPDX-License-Identifier: MIT
// Reading and writing .BMP files.
#include <sys/types.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "bmp/bmp.h"
#include "bmp/rle.h"
#include "cp/assert.h"
#include "cp/atomic_file.h"
#include "cp/readable_file.h"

namespace {

// Closes the stream when the operation returns, whichever way it returns.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

bool ReadExactly(std::FILE* f, void* dest, size_t bytes) {
    return std::fread(dest, 1, bytes, f) == bytes;
}
bool WriteExactly(std::FILE* f, const void* src, size_t bytes) {
    return std::fwrite(src, 1, bytes, f) == bytes;
}

bool Seek(std::FILE* f, uint64_t offset) {
    return offset <= INT64_MAX && fseeko(f, static_cast<off_t>(offset), SEEK_SET) == 0;
}

// Bytes per stored row of `width` pixels at `bits` per pixel, rounded up to a multiple of 4.
uint32_t StoredRowBytes(uint32_t width, uint32_t bits) {
    return static_cast<uint32_t>((uint64_t{width} * bits + 31) / 32 * 4);
}

bool SupportedBitCount(uint32_t bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

}  // namespace

void BMP::ReadBMP(const char* fileName, uint32_t options) {
    Error_Code = BMP_NoError;
    std::string why;
    File file(orb::OpenRegularStream(fileName, why));
    if (!file) {
        Error_Code = BMP_CannotOpenFile;
        return;
    }
    std::FILE* f = file.get();
    ReleaseAndClearFlags();
    SetStreamBuffer(f);  // without the buffer the stream keeps its own; not an error of the read
    Error_Code = BMP_NoError;

    // Every size below is checked against the file's length before anything is allocated for it.
    if (fseeko(f, 0, SEEK_END) != 0) {
        Error_Code = BMP_CannotReposition;
        return;
    }
    const off_t endOffset = ftello(f);
    if (endOffset < 0 || !Seek(f, 0)) {
        Error_Code = BMP_CannotReposition;
        return;
    }
    const uint64_t fileLength = static_cast<uint64_t>(endOffset);

    if (!ReadExactly(f, &File_Header, sizeof File_Header)) {
        Error_Code = BMP_ReadError;
        return;
    }
    if (File_Header.bfType != kBmpSignature) {
        Error_Code = BMP_NotBMPFile;
        return;
    }
    if (!ReadExactly(f, &Info_Header, sizeof Info_Header)) {
        Error_Code = BMP_ReadError;
        return;
    }

    const BitmapInfoHeader& ih = Info_Header;
    const uint32_t bits = ih.biBitCount;
    if (!SupportedBitCount(bits)) {
        Error_Code = BMP_UnimplementedCompression;
        return;
    }
    if (ih.biSize < sizeof(BitmapInfoHeader) || ih.biWidth <= 0 || ih.biWidth > kMaxDimension ||
        ih.biHeight == 0 || ih.biHeight < -kMaxDimension || ih.biHeight > kMaxDimension) {
        Error_Code = BMP_InfoDataInvalid;
        return;
    }
    const uint32_t width = static_cast<uint32_t>(ih.biWidth);
    const uint32_t rows = Rows();
    Width_In_Bytes = static_cast<int32_t>(StoredRowBytes(width, bits));

    // Palette: biClrUsed entries, or 2^bits for up to 8 bits. No more than the bit count can address
    // (a palette beside 16..32-bit pixels is at most 256 entries).
    const uint32_t addressable = bits <= 8 ? (1u << bits) : kPaletteCapacity;
    const uint32_t entries = ih.biClrUsed != 0 ? ih.biClrUsed : (bits <= 8 ? (1u << bits) : 0);
    if (entries > addressable) {
        Error_Code = BMP_InfoDataInvalid;
        return;
    }
    if (entries > 0) {
        if (!AllocatePalette(entries)) {
            Error_Code = BMP_NotEnoughRAM;
            return;
        }
        // Headers longer than 40 bytes are skipped: the palette follows the whole info header.
        const uint64_t paletteOffset = uint64_t{sizeof(BitmapFileHeader)} + ih.biSize;
        if (paletteOffset + uint64_t{entries} * sizeof(RgbQuad) > fileLength) {
            Error_Code = BMP_ReadError;
            return;
        }
        if (!Seek(f, paletteOffset)) {
            Error_Code = BMP_CannotReposition;
            return;
        }
        if (!ReadExactly(f, Palette, entries * sizeof(RgbQuad))) {
            Error_Code = BMP_ReadError;
            return;
        }
    }

    const uint64_t offBits = File_Header.bfOffBits;
    if (offBits > fileLength) {
        Error_Code = BMP_ReadError;
        return;
    }
    if (!Seek(f, offBits)) {
        Error_Code = BMP_CannotReposition;
        return;
    }
    const uint64_t planeBytes = uint64_t{rows} * static_cast<uint32_t>(Width_In_Bytes);

    switch (ih.biCompression) {
        case kCompressionNone: {
            if (offBits + planeBytes > fileLength) {
                Error_Code = BMP_ReadError;
                return;
            }
            Data = AllocatePixels(planeBytes);
            if (!Data) {
                Error_Code = BMP_NotEnoughRAM;
                return;
            }
            Data_Size = static_cast<uint32_t>(planeBytes);
            if (!ReadExactly(f, Data, planeBytes)) Error_Code = BMP_ReadError;
            return;
        }
        case kCompressionRle8:
            if (options & kReadKeepRle8) {
                ReadKeptRle8(f, fileLength);
                return;
            }
            if (bits != 8) {
                Error_Code = BMP_InfoDataInvalid;
                return;
            }
            DecodeRle(f, fileLength - offBits, false);
            return;
        case kCompressionRle4:
            if (bits != 4) {
                Error_Code = BMP_InfoDataInvalid;
                return;
            }
            DecodeRle(f, fileLength - offBits, true);
            return;
        default:
            Error_Code = BMP_UnimplementedCompression;
            return;
    }
}

void BMP::ReadKeptRle8(std::FILE* f, uint64_t fileLength) {
    // The codes are bfSize - bfOffBits bytes, followed in memory by two zero bytes (an end of line)
    // that stop any row walk at the end of the data.
    const uint64_t offBits = File_Header.bfOffBits;
    const uint64_t fileSize = File_Header.bfSize;
    if (fileSize < offBits || fileSize - offBits + 2 > UINT32_MAX) {
        Error_Code = BMP_InfoDataInvalid;
        return;
    }
    const uint64_t codeBytes = fileSize - offBits;
    if (fileSize > fileLength) {
        Error_Code = BMP_ReadError;
        return;
    }
    const uint32_t rows = Rows();
    Data = AllocatePixels(codeBytes + 2);
    Row_Index = static_cast<RleRowStart*>(std::calloc(rows, sizeof(RleRowStart)));
    if (!Data || !Row_Index) {
        std::free(Data);
        std::free(Row_Index);
        Data = nullptr;
        Row_Index = nullptr;
        Error_Code = BMP_NotEnoughRAM;
        return;
    }
    Data_Size = static_cast<uint32_t>(codeBytes + 2);
    BMP_Flags |= Rle_Kept;
    if (!ReadExactly(f, Data, codeBytes)) {
        // Cannot happen after the length check unless the file shrinks meanwhile; the index then
        // points every row at the zeroed data.
        Error_Code = BMP_ReadError;
    }
    // Stream order is bottom row first for a positive height; for a negative one the index is filled
    // from its last entry down, so that it still counts from the bottom row.
    std::unique_ptr<RleRowStart[]> streamStarts(new (std::nothrow) RleRowStart[rows]);
    if (!streamStarts) {
        for (uint32_t k = 0; k < rows; ++k) Row_Index[k] = RleRowStart{static_cast<uint32_t>(codeBytes), 0};
        Error_Code = BMP_NotEnoughRAM;
        return;
    }
    const bool complete = bmp_rle::ScanRows8(Data, codeBytes, static_cast<uint32_t>(Info_Header.biWidth),
                                             rows, streamStarts.get());
    const bool bottomUp = Info_Header.biHeight > 0;
    for (uint32_t j = 0; j < rows; ++j) Row_Index[bottomUp ? j : rows - 1 - j] = streamStarts[j];
    if (!complete && Error_Code == BMP_NoError) Error_Code = BMP_ReadError;
}

void BMP::DecodeRle(std::FILE* f, uint64_t streamBytes, bool rle4) {
    const uint32_t rows = Rows();
    const uint64_t planeBytes = uint64_t{rows} * static_cast<uint32_t>(Width_In_Bytes);
    std::unique_ptr<uint8_t, FreeDeleter> codes(AllocatePixels(streamBytes));
    Data = AllocatePixels(planeBytes);
    if (!codes || !Data) {
        std::free(Data);
        Data = nullptr;
        Error_Code = BMP_NotEnoughRAM;
        return;
    }
    Data_Size = static_cast<uint32_t>(planeBytes);
    if (!ReadExactly(f, codes.get(), streamBytes)) {
        Error_Code = BMP_ReadError;
        return;
    }
    const bmp_rle::RowLayout layout{Data, static_cast<uint32_t>(Info_Header.biWidth), rows,
                                    static_cast<uint32_t>(Width_In_Bytes)};
    if (!bmp_rle::Decode(codes.get(), streamBytes, rle4, layout)) Error_Code = BMP_ReadError;
}

void BMP::WriteBMP(const char* fileName, uint32_t options) {
    Error_Code = BMP_NoError;
    // Written under a temporary name and renamed when complete: every early return below leaves the
    // old file (or none) under fileName.
    orb::AtomicFile file(fileName);
    if (!file.IsOpen()) {
        Error_Code = BMP_CannotOpenFile;
        return;
    }
    std::FILE* f = file.Stream();
    SetStreamBuffer(f);
    Error_Code = BMP_NoError;

    // A file of this format starts with "BM" and has one plane, whatever the caller left in the headers.
    File_Header.bfType = kBmpSignature;
    Info_Header.biPlanes = 1;
    Info_Header.biSize = sizeof(BitmapInfoHeader);
    const size_t paletteBytes = size_t{Alloc_Pallete} * sizeof(RgbQuad);
    if (!WriteExactly(f, &File_Header, sizeof File_Header) ||
        !WriteExactly(f, &Info_Header, sizeof Info_Header) ||
        (paletteBytes && !WriteExactly(f, Palette, paletteBytes))) {
        Error_Code = BMP_CannotWriteToFile;
        return;
    }
    if (BMP_Flags & Rle_Kept) {
        Error_Code = BMP_UnimplementedCompression;
        return;
    }
    const uint32_t rows = Rows();
    const uint64_t planeBytes = uint64_t{rows} * static_cast<uint32_t>(std::max(Width_In_Bytes, 0));
    if (!Data || Width_In_Bytes <= 0 || Info_Header.biWidth <= 0 || planeBytes > Data_Size) {
        Error_Code = BMP_InfoDataInvalid;
        return;
    }

    uint64_t dataBytes = 0;
    if (options & kWriteRle8) {
        if (Info_Header.biBitCount != 8) {
            Error_Code = BMP_Needs8Bits;
            return;
        }
        const uint32_t width = static_cast<uint32_t>(Info_Header.biWidth);
        ORB_ASSERT("bmp", width <= static_cast<uint32_t>(Width_In_Bytes));
        std::unique_ptr<uint8_t, FreeDeleter> encoded(AllocatePixels(bmp_rle::MaxEncodedRow8(width) + 2));
        if (!encoded) {
            Error_Code = BMP_NotEnoughRAM;
            return;
        }
        for (uint32_t y = 0; y < rows; ++y) {
            const uint8_t* row = Data + static_cast<size_t>(y) * Width_In_Bytes;
            size_t n = bmp_rle::EncodeRow8(row, width, encoded.get());
            if (y + 1 == rows) {
                encoded.get()[n++] = 0;  // end of bitmap
                encoded.get()[n++] = 1;
            }
            if (!WriteExactly(f, encoded.get(), n)) {
                Error_Code = BMP_CannotWriteToFile;
                return;
            }
            dataBytes += n;
        }
        Info_Header.biCompression = kCompressionRle8;
        // The size the picture has uncompressed, as the reader of kept data does not use it.
        Info_Header.biSizeImage = static_cast<uint32_t>(uint64_t{StoredRowBytes(width, 8)} * rows);
    } else {
        if (!WriteExactly(f, Data, planeBytes)) {
            Error_Code = BMP_CannotWriteToFile;
            return;
        }
        dataBytes = planeBytes;
        Info_Header.biCompression = kCompressionNone;
    }

    File_Header.bfOffBits =
        static_cast<uint32_t>(sizeof(BitmapFileHeader) + sizeof(BitmapInfoHeader) + paletteBytes);
    // bfSize is the file's length in bytes, as every other reader of the format expects.
    const uint64_t total = File_Header.bfOffBits + dataBytes;
    File_Header.bfSize = static_cast<uint32_t>(total > UINT32_MAX ? UINT32_MAX : total);
    if (!Seek(f, 0) || !WriteExactly(f, &File_Header, sizeof File_Header) ||
        !WriteExactly(f, &Info_Header, sizeof Info_Header)) {
        Error_Code = BMP_CannotWriteToFile;
        return;
    }
    if (!file.Commit()) Error_Code = BMP_CannotWriteToFile;
}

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

// The stream's length in bytes, with the stream back at its start.
int32_t FileLength(std::FILE* f, uint64_t& length) {
    if (fseeko(f, 0, SEEK_END) != 0) return BMP_CannotReposition;
    const off_t end = ftello(f);
    if (end < 0 || !Seek(f, 0)) return BMP_CannotReposition;
    length = static_cast<uint64_t>(end);
    return BMP_NoError;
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

    // Every size read from the headers is checked against the file's length before anything is
    // allocated for it. Each step returns BMP_NoError or the code the read stops with.
    uint64_t fileLength = 0;
    Error_Code = FileLength(f, fileLength);
    if (Error_Code == BMP_NoError) Error_Code = ReadHeaders(f);
    if (Error_Code == BMP_NoError) Error_Code = ReadPalette(f, fileLength);
    if (Error_Code == BMP_NoError) Error_Code = ReadPixels(f, fileLength, options);
}

int32_t BMP::ReadHeaders(std::FILE* f) {
    if (!ReadExactly(f, &File_Header, sizeof File_Header)) return BMP_ReadError;
    if (File_Header.bfType != kBmpSignature) return BMP_NotBMPFile;
    if (!ReadExactly(f, &Info_Header, sizeof Info_Header)) return BMP_ReadError;
    const BitmapInfoHeader& ih = Info_Header;
    if (!SupportedBitCount(ih.biBitCount)) return BMP_UnimplementedCompression;
    if (ih.biSize < sizeof(BitmapInfoHeader) || ih.biWidth <= 0 || ih.biWidth > kMaxDimension ||
        ih.biHeight == 0 || ih.biHeight < -kMaxDimension || ih.biHeight > kMaxDimension) {
        return BMP_InfoDataInvalid;
    }
    Width_In_Bytes = static_cast<int32_t>(StoredRowBytes(static_cast<uint32_t>(ih.biWidth), ih.biBitCount));
    return BMP_NoError;
}

int32_t BMP::ReadPalette(std::FILE* f, uint64_t fileLength) {
    // biClrUsed entries, or 2^bits for up to 8 bits. No more than the bit count can address (a palette
    // beside 16..32-bit pixels is at most 256 entries).
    const BitmapInfoHeader& ih = Info_Header;
    const uint32_t bits = ih.biBitCount;
    const uint32_t addressable = bits <= 8 ? (1u << bits) : kPaletteCapacity;
    const uint32_t entries = ih.biClrUsed != 0 ? ih.biClrUsed : (bits <= 8 ? (1u << bits) : 0);
    if (entries > addressable) return BMP_InfoDataInvalid;
    if (entries == 0) return BMP_NoError;
    if (!AllocatePalette(entries)) return BMP_NotEnoughRAM;
    // Headers longer than 40 bytes are skipped: the palette follows the whole info header.
    const uint64_t paletteOffset = uint64_t{sizeof(BitmapFileHeader)} + ih.biSize;
    if (paletteOffset + uint64_t{entries} * sizeof(RgbQuad) > fileLength) return BMP_ReadError;
    if (!Seek(f, paletteOffset)) return BMP_CannotReposition;
    if (!ReadExactly(f, Palette, entries * sizeof(RgbQuad))) return BMP_ReadError;
    return BMP_NoError;
}

int32_t BMP::ReadPixels(std::FILE* f, uint64_t fileLength, uint32_t options) {
    const uint64_t offBits = File_Header.bfOffBits;
    if (offBits > fileLength) return BMP_ReadError;
    if (!Seek(f, offBits)) return BMP_CannotReposition;
    const uint32_t bits = Info_Header.biBitCount;
    switch (Info_Header.biCompression) {
        case kCompressionNone: {
            const uint64_t planeBytes = uint64_t{Rows()} * static_cast<uint32_t>(Width_In_Bytes);
            if (offBits + planeBytes > fileLength) return BMP_ReadError;
            Data = AllocatePixels(planeBytes);
            if (!Data) return BMP_NotEnoughRAM;
            Data_Size = static_cast<uint32_t>(planeBytes);
            return ReadExactly(f, Data, planeBytes) ? BMP_NoError : BMP_ReadError;
        }
        case kCompressionRle8:
            if (options & kReadKeepRle8) return ReadKeptRle8(f, fileLength);
            if (bits != 8) return BMP_InfoDataInvalid;
            return DecodeRle(f, fileLength - offBits, false);
        case kCompressionRle4:
            if (bits != 4) return BMP_InfoDataInvalid;
            return DecodeRle(f, fileLength - offBits, true);
        default:
            return BMP_UnimplementedCompression;
    }
}

int32_t BMP::ReadKeptRle8(std::FILE* f, uint64_t fileLength) {
    // The codes are bfSize - bfOffBits bytes, followed in memory by two zero bytes (an end of line)
    // that stop any row walk at the end of the data.
    const uint64_t offBits = File_Header.bfOffBits;
    const uint64_t fileSize = File_Header.bfSize;
    if (fileSize < offBits || fileSize - offBits + 2 > UINT32_MAX) return BMP_InfoDataInvalid;
    const uint64_t codeBytes = fileSize - offBits;
    if (fileSize > fileLength) return BMP_ReadError;
    const uint32_t rows = Rows();
    Data = AllocatePixels(codeBytes + 2);
    Row_Index = static_cast<RleRowStart*>(std::calloc(rows, sizeof(RleRowStart)));
    if (!Data || !Row_Index) {
        std::free(Data);
        std::free(Row_Index);
        Data = nullptr;
        Row_Index = nullptr;
        return BMP_NotEnoughRAM;
    }
    Data_Size = static_cast<uint32_t>(codeBytes + 2);
    BMP_Flags |= Rle_Kept;
    // Cannot fail after the length check unless the file shrinks meanwhile; the index then points
    // every row at the zeroed data, and the read error stands.
    const bool read = ReadExactly(f, Data, codeBytes);
    // Stream order is bottom row first for a positive height; for a negative one the index is filled
    // from its last entry down, so that it still counts from the bottom row.
    std::unique_ptr<RleRowStart[]> streamStarts(new (std::nothrow) RleRowStart[rows]);
    if (!streamStarts) {
        for (uint32_t k = 0; k < rows; ++k) Row_Index[k] = RleRowStart{static_cast<uint32_t>(codeBytes), 0};
        return BMP_NotEnoughRAM;
    }
    const bool complete = orb::bmp::ScanRows8(Data, codeBytes, static_cast<uint32_t>(Info_Header.biWidth),
                                             rows, streamStarts.get());
    const bool bottomUp = Info_Header.biHeight > 0;
    for (uint32_t j = 0; j < rows; ++j) Row_Index[bottomUp ? j : rows - 1 - j] = streamStarts[j];
    return read && complete ? BMP_NoError : BMP_ReadError;
}

int32_t BMP::DecodeRle(std::FILE* f, uint64_t streamBytes, bool rle4) {
    const uint32_t rows = Rows();
    const uint64_t planeBytes = uint64_t{rows} * static_cast<uint32_t>(Width_In_Bytes);
    std::unique_ptr<uint8_t, FreeDeleter> codes(AllocatePixels(streamBytes));
    Data = AllocatePixels(planeBytes);
    if (!codes || !Data) {
        std::free(Data);
        Data = nullptr;
        return BMP_NotEnoughRAM;
    }
    Data_Size = static_cast<uint32_t>(planeBytes);
    if (!ReadExactly(f, codes.get(), streamBytes)) return BMP_ReadError;
    const orb::bmp::RowLayout layout{Data, static_cast<uint32_t>(Info_Header.biWidth), rows,
                                    static_cast<uint32_t>(Width_In_Bytes)};
    return orb::bmp::Decode(codes.get(), streamBytes, rle4, layout) ? BMP_NoError : BMP_ReadError;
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
        std::unique_ptr<uint8_t, FreeDeleter> encoded(AllocatePixels(orb::bmp::MaxEncodedRow8(width) + 2));
        if (!encoded) {
            Error_Code = BMP_NotEnoughRAM;
            return;
        }
        for (uint32_t y = 0; y < rows; ++y) {
            const uint8_t* row = Data + static_cast<size_t>(y) * Width_In_Bytes;
            size_t n = orb::bmp::EncodeRow8(row, width, encoded.get());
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

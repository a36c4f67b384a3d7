// SPDX-License-Identifier: MIT
// BMP: one Windows/OS/2 device-independent bitmap in memory (source module "bmp").
//
// Holds the file and info headers exactly as a .BMP file stores them, the palette and the pixel rows.
// Reads uncompressed 1/4/8/16/24/32-bit files and RLE8/RLE4 files (RLE8 optionally kept compressed,
// with a per-row index into the codes), writes plain or RLE8-encoded files, keeps palette statistics,
// maps palette colours onto the display's 6 x 6 x 6 colour cube (palette indices 40..255) and hands out
// rows, columns and pixels as raw palette indices or as mapped cube indices.
//
// Errors are never thrown: every operation clears Error_Code first, sets one code on failure and
// leaves the object usable (it can always be released, dumped or read into again).
//
// A BMP file is outside input. The reader refuses sizes beyond kMaxDimension, a row size or palette
// the bit count does not allow, offsets past the file and RLE codes that would run past the pixel
// rows; the accessors on kept RLE8 data never read past the data.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iosfwd>

static_assert(std::endian::native == std::endian::little,
              "BMP headers are read and written as little-endian records");

#pragma pack(push, 1)
// BITMAPFILEHEADER: the first 14 bytes of a .BMP file, little-endian.
struct BitmapFileHeader {
    uint16_t bfType;       // 0x4D42, "BM" in the file
    uint32_t bfSize;       // file length in bytes (as written by this class)
    uint16_t bfReserved1;  // 0
    uint16_t bfReserved2;  // 0
    uint32_t bfOffBits;    // byte offset of the pixel data from the start of the file
};
#pragma pack(pop)
static_assert(sizeof(BitmapFileHeader) == 14);
static_assert(offsetof(BitmapFileHeader, bfOffBits) == 10);

// BITMAPINFOHEADER: the 40 bytes that follow the file header, little-endian.
struct BitmapInfoHeader {
    uint32_t biSize;          // length of the info header in the file (40 or more; 40 when written)
    int32_t biWidth;          // pixels per row
    int32_t biHeight;         // rows; > 0 stored bottom row first, < 0 stored top row first
    uint16_t biPlanes;        // 1
    uint16_t biBitCount;      // bits per pixel: 1, 4, 8, 16, 24 or 32
    uint32_t biCompression;   // 0 none, 1 RLE8, 2 RLE4
    uint32_t biSizeImage;     // bytes of pixel data (may be 0 for uncompressed files)
    int32_t biXPelsPerMeter;  // horizontal resolution
    int32_t biYPelsPerMeter;  // vertical resolution
    uint32_t biClrUsed;       // palette entries in the file; 0 means 2^biBitCount for 1, 4 and 8 bits
    uint32_t biClrImportant;  // kept unchanged
};
static_assert(sizeof(BitmapInfoHeader) == 40);
static_assert(offsetof(BitmapInfoHeader, biClrImportant) == 36);

// RGBQUAD: one palette entry as stored in the file. The fourth byte is read and written unchanged;
// in memory it carries the entry's colour-cube index (MapToCube) or its voting weight (SetWeights).
struct RgbQuad {
    uint8_t rgbBlue;
    uint8_t rgbGreen;
    uint8_t rgbRed;
    uint8_t rgbReserved;  // cube index after MapToCube, vote weight after SetWeights
};
static_assert(sizeof(RgbQuad) == 4);

// Where one row of kept RLE8 data starts: the byte offset of its first code inside Data, and the
// number of leading pixels that a delta code landing on this row skipped (they read as 0).
struct RleRowStart {
    uint32_t Offset;
    uint32_t Skip;
};

// Error codes of Error_Code (texts: BMPErrorName).
enum BMPErrorCode : int32_t {
    BMP_NoError = 0,
    BMP_CannotOpenFile = 1,
    BMP_CannotCreateFile = 2,  // never produced
    BMP_CannotWriteToFile = 3,
    BMP_ReadError = 4,
    BMP_NotBMPFile = 5,
    BMP_CannotReposition = 6,
    BMP_NotEnoughRAM = 7,
    BMP_UnimplementedCompression = 8,
    BMP_InfoDataInvalid = 9,
    BMP_UnsupportedAlignment = 10,  // never produced
    BMP_UnimplementedConversion = 11,
    BMP_UnimplementedBitmapCase = 12,
    BMP_Needs8Bits = 13,
    BMP_NeedsPalette = 14,
};

// BMP_Flags bits.
enum BMPFlag : uint32_t {
    Rle_Kept = 1,       // Data holds RLE8 codes, Row_Index says where each row starts
    Shared_Data = 2,    // Data, Stream_Buffer and Row_Index belong to another BMP (ShareFrom)
    External_Data = 8,  // Data belongs to the caller (AttachPixels); never freed here
};

// ReadBMP / WriteBMP option bits.
inline constexpr uint32_t kReadKeepRle8 = 1;  // ReadBMP: keep RLE8 data compressed, build Row_Index
inline constexpr uint32_t kWriteRle8 = 4;     // WriteBMP: encode the rows with RLE8

inline constexpr uint16_t kBmpSignature = 0x4D42;  // bfType, "BM" in the file
inline constexpr uint32_t kCompressionNone = 0;    // biCompression values
inline constexpr uint32_t kCompressionRle8 = 1;
inline constexpr uint32_t kCompressionRle4 = 2;
inline constexpr uint8_t kCubeBase = 40;  // palette index of the colour cube's first entry (0, 0, 0)
// Colour-cube level 0..5 of one 8-bit component moved by a signed offset: ((component + offset) * 5 +
// 128) / 256, truncated toward zero and clamped, which rounds to the nearest of the six levels.
constexpr uint8_t CubeLevel(uint8_t component, int32_t offset = 0) {
    const int64_t level = ((int64_t{component} + offset) * 5 + 128) / 256;
    return static_cast<uint8_t>(std::clamp<int64_t>(level, 0, 5));
}

inline constexpr int32_t kMaxDimension = 16384;      // largest width and |height| the reader accepts
inline constexpr uint32_t kStreamBufferSize = 4096;  // bytes of Stream_Buffer
inline constexpr uint32_t kPaletteCapacity = 256;    // entries allocated for every palette (see Palette)

class BMP {
  public:
    BMP();
    ~BMP();
    BMP(const BMP&) = delete;
    BMP& operator=(const BMP&) = delete;

    // ---- Files and ownership ----

    // Frees Palette and Color_Count; with Shared_Data forgets Data, Stream_Buffer and Row_Index,
    // otherwise frees Data (unless External_Data), Stream_Buffer and Row_Index. Clears bfType,
    // Alloc_Pallete and Data_Size. Headers and BMP_Flags stay as they are.
    void Release();

    // Loads `fileName`. Options bit 0 (kReadKeepRle8) keeps RLE8 data compressed with a Row_Index.
    // On failure the headers and palette read so far stay; Data is either null or consistent with
    // the headers (zeroed rows that were partly read, or kept codes with every row indexed).
    void ReadBMP(const char* fileName, uint32_t options = 0);

    // Saves the bitmap to `fileName`, plain or RLE8-encoded (options bit 2, kWriteRle8; needs 8 bits per
    // pixel). Writes bfType "BM", biPlanes 1, biSize 40, bfOffBits 54 + 4 * Alloc_Pallete and bfSize = the
    // file's length in bytes.
    // Data kept compressed cannot be saved (error 8; the file then holds headers and palette only).
    void WriteBMP(const char* fileName, uint32_t options = 0);

    // Adopts caller rows of 8-bit pixels: |a| rows of `width` bytes, the row stride. `width` must be a
    // positive multiple of 4 and bitCount 8 (else error 11). With owned != 0 the object frees the rows,
    // which must then come from AllocatePixels. Sets biHeight = a, biWidth = Width_In_Bytes = width,
    // biBitCount = 8; nothing else of the headers or the palette changes.
    void AttachPixels(uint8_t* rows, int32_t a, int32_t width, int32_t bitCount, int32_t owned);

    // Zeroed pixel memory that AttachPixels(..., owned = 1) may adopt; null when out of memory.
    static uint8_t* AllocatePixels(size_t bytes);

    // Copies both headers, Width_In_Bytes and a private copy of the palette from `other` and shares its
    // Data, Stream_Buffer and Row_Index; BMP_Flags = other's flags plus Shared_Data. `other` must
    // outlive this object's use of the shared data.
    void ShareFrom(const BMP& other);

    // Lends the object's 4096-byte Stream_Buffer (allocated on first use) to `stream` as its buffer.
    // Call before any I/O on the stream; close the stream before this object is released.
    void SetStreamBuffer(std::FILE* stream);

    // ---- Palette statistics and colour mapping ----

    // Builds Color_Count: one count per palette entry of the 8-bit pixels (kept RLE8 rows are decoded).
    // Needs a palette (error 14) and 8 bits per pixel (error 13). Values without an entry are not counted.
    void CountColors();

    // Number of palette entries with a non-zero count (building the counts first if needed); -1 on error.
    int32_t UsedColors();

    // Merges the least used colour into its nearest used colour (sum of |component differences|) until
    // at most n colours are in use. Rewrites the pixels; not possible on kept RLE8 data (error 8).
    void ReduceColors(uint32_t n);

    // Fourth byte of every palette entry := 40 + 36 r + 6 g + b, each level ((component + offset) * 5 + 128)
    // / 256 clamped to 0..5.
    void MapToCube(int32_t dr, int32_t dg, int32_t db);

    // Fourth byte of every palette entry := w (the voting weight of Vote4).
    void SetWeights(uint8_t w);

    // The text of Error_Code (or of `code`).
    const char* BMPErrorName() const;
    static const char* BMPErrorName(int32_t code);

    // ---- Pixel access ----
    // Row y counts from the bottom row of the picture when fromBottom is set, else from the top row.
    // Plain-row accessors treat a pixel as one byte. Callers pass y < |biHeight| and x < biWidth.
    // A mapped value is the fourth palette byte of the pixel's entry (0 for values without an entry).

    // Byte offset of row y in plain Data. Clears Error_Code.
    uint32_t RowOffset(int32_t y, bool fromBottom);

    // n mapped values from a packed source row of biBitCount bits per pixel (1: most significant bit
    // first; 4: high half first; 8). Other bit counts: error 11, nothing written.
    void MapRow(uint8_t* dest, const uint8_t* src, int32_t n);

    // Plain: the Width_In_Bytes bytes of row y. Kept RLE8: the biWidth decoded pixel values of row y.
    // Size `dest` for the larger of the two.
    void GetRow(uint8_t* dest, int32_t y, bool fromBottom);
    // biWidth mapped values of row y.
    void GetMappedRow(uint8_t* dest, int32_t y, bool fromBottom);
    // The pixel at column x of row y, raw or mapped.
    uint8_t GetPixel(int32_t y, int32_t x, bool fromBottom);
    uint8_t GetMappedPixel(int32_t y, int32_t x, bool fromBottom);
    // |biHeight| values of column x, one per row in the order the flag gives, raw or mapped.
    void GetColumn(uint8_t* dest, int32_t x, bool fromBottom);
    void GetMappedColumn(uint8_t* dest, int32_t x, bool fromBottom);
    // GetRow / GetMappedRow for y = 0, 1, ... from the top row, `dest` advancing by `stride` per row.
    void GetAllRows(uint8_t* dest, int32_t stride);
    void GetAllMappedRows(uint8_t* dest, int32_t stride);
    // GetColumn / GetMappedColumn (from the top) for x = 0 .. biWidth - 1, `dest` advancing by `stride`.
    void GetAllColumns(uint8_t* dest, int32_t stride);
    void GetAllMappedColumns(uint8_t* dest, int32_t stride);

    // ---- Reductions ----

    // Cube index of the average colour of up to four palette entries; negative indices are left out
    // (at least one must remain). Levels are (average * 5 + 160) / 256.
    uint8_t AverageToCube(int32_t i0, int32_t i1, int32_t i2, int32_t i3) const;

    // Majority pixel of a 2 x 2 block: score = the pixel's weight (fourth palette byte) + 10 for every
    // other pixel of the four with the same value; the highest score wins, the earlier on ties.
    uint8_t Vote4(uint8_t p0, uint8_t p1, uint8_t p2, uint8_t p3) const;

    // This object becomes a half-size copy of `source` (8-bit, bottom-up, not kept RLE8): each output pixel
    // is Vote4 of a 2 x 2 block; the blocks start at row / column -1 when shiftY / shiftX is set, and
    // pixels outside the picture count as `border`.
    void HalfSizeVote(const BMP& source, bool shiftX, bool shiftY, uint8_t border);

    // As HalfSizeVote, but each output pixel is t when any of the block is t, c when all four are c,
    // and otherwise AverageToCube of the block without its c pixels. Needs mode != 0 (else error 12,
    // leaving the zeroed copy). Blocks that would reach outside the picture give t.
    void HalfSizeAverage(const BMP& source, bool shiftX, bool shiftY, int32_t mode, uint8_t t, uint8_t c);

    // ---- Printouts ----

    // Error line (if any), Width_In_Bytes, Alloc_Pallete and every header field, one per line.
    void DumpMain(std::ostream& out);
    // One line per palette entry: index, red:green:blue in hex, fourth byte in decimal.
    void DumpPalette(std::ostream& out);
    // The pixel data: kept RLE8 codes by row, or the plain rows as bits, hex digits or hex bytes.
    void DumpData(std::ostream& out);

    // ---- Fields ----

    int32_t Error_Code;            // result of the last operation: 0 or a BMPErrorCode
    BitmapFileHeader File_Header;  // as in the file
    BitmapInfoHeader Info_Header;  // as in the file
    int32_t Width_In_Bytes;        // bytes per stored row (a multiple of 4 for files read)
    RgbQuad* Palette;              // Alloc_Pallete entries in use, always kPaletteCapacity allocated
                                   // (unused ones zero) so that any byte value indexes it; owned
    uint32_t Alloc_Pallete;        // number of palette entries (0..256)
    uint32_t* Color_Count;         // Alloc_Pallete counts, built by CountColors; owned
    uint8_t* Data;                 // pixel rows, or the RLE8 codes when Rle_Kept
    uint32_t Data_Size;            // bytes in Data (kept RLE8: the codes plus two zero bytes)
    uint8_t* Stream_Buffer;        // kStreamBufferSize bytes lent to file streams
    RleRowStart* Row_Index;        // Rle_Kept: |biHeight| row starts, counted from the bottom row
    uint32_t BMP_Flags;            // Rle_Kept | Shared_Data | External_Data

  private:
    void ReleaseAndClearFlags();
    bool AllocatePalette(uint32_t entries);
    uint32_t Rows() const;
    const RgbQuad* MappingPalette() const;
    // The steps of ReadBMP, in order; each returns BMP_NoError or the code the read stops with.
    int32_t ReadHeaders(std::FILE* f);  // the file and info headers, refused when out of range
    int32_t ReadPalette(std::FILE* f, uint64_t fileLength);
    int32_t ReadPixels(std::FILE* f, uint64_t fileLength, uint32_t options);  // by compression:
    int32_t ReadKeptRle8(std::FILE* f, uint64_t fileLength);                  // RLE8 kept as stored
    int32_t DecodeRle(std::FILE* f, uint64_t streamBytes, bool rle4);         // RLE8 or RLE4 decoded
    const uint8_t* PlainRow(int32_t y, bool fromBottom);
    RleRowStart KeptRow(int32_t y, bool fromBottom) const;
    bool PrepareHalfSize(const BMP& source, bool shiftX, bool shiftY);
};

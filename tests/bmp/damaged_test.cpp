// SPDX-License-Identifier: MIT
// Damaged files: every header field pushed to hostile values, truncation at every offset, random byte
// damage. Whatever the file, the reader gives a clear code, allocates nothing out of proportion to the
// file, and leaves an object that every operation can use without reading or writing outside its data
// (run this program under AddressSanitizer: cmake -DORB_SANITIZE=ON).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "bmp/bmp.h"
#include "tests/bmp/bmp_test_support.h"

namespace {

using bmp_test::FileImage;
using bmp_test::MakeImage;
using bmp_test::PlainRows8;
using bmp_test::ScratchFile;
using Bytes = std::vector<uint8_t>;

// A sample file to be damaged; Name goes into the failure trace, so a failing case tells which
// sample it came from.
struct Base {
    const char* Name;
    FileImage Image;
};

// HostileValuesGiveTheirCodes picks entries 0, 2, 4 and 5 by position, so new samples belong at
// the end. The data carries its row padding: 33 one-bit pixels need 5 bytes, padded to 8. In rle8,
// 3 1 is a run of three 1s, 0 3 2 3 4 0 is three literal pixels and a pad byte, 0 0 ends the row,
// and 0 2 2 1 moves two columns along and one row on.
std::vector<Base> Bases() {
    return {
        {"plain8", MakeImage(5, 3, 8, 0, 4, PlainRows8({{0, 1, 2, 3, 0}, {3, 3, 3, 1, 1}, {2, 0, 2, 0, 2}}))},
        {"topdown8",
         MakeImage(5, -3, 8, 0, 4, PlainRows8({{0, 1, 2, 3, 0}, {3, 3, 3, 1, 1}, {2, 0, 2, 0, 2}}))},
        {"rle8", MakeImage(6, 4, 8, 1, 8,
                           {3, 1, 0, 3, 2, 3, 4, 0, 0, 0, 0, 2, 2, 1, 2, 5, 0, 0, 6, 7, 0, 0, 1, 1, 0, 1})},
        {"rle4", MakeImage(6, 2, 4, 2, 16, {6, 0x12, 0, 0, 0, 3, 0xAB, 0xC0, 2, 0x55, 0, 1})},
        {"bit1", MakeImage(33, 2, 1, 0, 2, {0xF0, 0x0F, 0xAA, 0x55, 0x80, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8})},
        {"bit4", MakeImage(7, 2, 4, 0, 16, {0x12, 0x34, 0x56, 0x70, 0xFE, 0xDC, 0xBA, 0x90})},
        {"bit24", MakeImage(5, 2, 24, 0, 0, Bytes(32, 0x7E))},
    };
}

// Uses the object in every way that fits what it holds; the sanitizer reports any stray access.
void Exercise(BMP& bmp) {
    // A stream without a buffer discards its text, so the printouts run for their reads alone.
    std::ostream null(nullptr);
    bmp.DumpMain(null);
    bmp.DumpPalette(null);
    // A failed ASSERT leaves only this function, not the calling test, which has to ask
    // HasFatalFailure() if it wants to stop.
    ASSERT_LE(bmp.Alloc_Pallete, kPaletteCapacity);
    const int32_t width = bmp.Info_Header.biWidth;
    const int64_t height = bmp.Info_Header.biHeight;  // may be INT32_MIN after a failed read
    // Negating INT32_MIN would overflow 32 bits, hence the 64-bit height: 2147483648 is then
    // clamped to 2147483647.
    const int32_t rows = static_cast<int32_t>(std::min<int64_t>(height < 0 ? -height : height, INT32_MAX));
    const bool kept = bmp.BMP_Flags & Rle_Kept;
    if (kept) {
        ASSERT_NE(bmp.Data, nullptr);
        ASSERT_NE(bmp.Row_Index, nullptr);
        ASSERT_GE(bmp.Data_Size, 2u);
        // An offset equal to Data_Size passes: such a row starts where the data ends and has no
        // codes left.
        for (int32_t y = 0; y < rows; ++y) ASSERT_LE(bmp.Row_Index[y].Offset, bmp.Data_Size);
    } else if (bmp.Data) {
        // The product is taken in 64 bits; in 32 bits, 65536 rows of 65536 bytes would wrap to 0
        // and pass against any size.
        ASSERT_GE(uint64_t{bmp.Data_Size}, uint64_t(rows) * uint32_t(bmp.Width_In_Bytes));
    }
    // Runs before the null check on purpose: the printout must also cope with an object that holds
    // no data.
    bmp.DumpData(null);
    if (!bmp.Data) return;
    // Kept RLE8 codes count as byte pixels, because the getters are asked for one byte per pixel
    // from them too. 24-bit pictures stop at the next line, after the printouts.
    const bool bytePixels = kept || bmp.Info_Header.biBitCount == 8;
    if (!bytePixels && bmp.Info_Header.biBitCount != 1 && bmp.Info_Header.biBitCount != 4) return;

    // A few rows and columns: the first, the last and one in the middle.
    const int32_t sampleRows[] = {0, rows / 2, rows - 1};
    const int32_t sampleColumns[] = {0, width / 2, width - 1};
    // Either term can be the larger: 33 one-bit pixels occupy an 8-byte row, while 5 eight-bit
    // pixels occupy 8 bytes with padding. The buffer must hold whichever is longer.
    Bytes line(static_cast<size_t>(std::max(width, bmp.Width_In_Bytes)) + 4);
    Bytes column(static_cast<size_t>(rows) + 4);
    bmp.MapToCube(0, 0, 0);
    for (bool fromBottom : {false, true}) {
        for (int32_t y : sampleRows) {
            bmp.GetMappedRow(line.data(), y, fromBottom);
            // 1-bit and 4-bit pictures go through GetMappedRow only; the other getters are tried
            // on byte pixels.
            if (!bytePixels) continue;
            bmp.GetRow(line.data(), y, fromBottom);
            for (int32_t x : sampleColumns) (void)bmp.GetPixel(y, x, fromBottom);
        }
        if (!bytePixels) continue;
        for (int32_t x : sampleColumns) {
            bmp.GetColumn(column.data(), x, fromBottom);
            bmp.GetMappedColumn(column.data(), x, fromBottom);
        }
    }
    if (!bytePixels) return;
    (void)bmp.UsedColors();
    // Halving is tried only on decoded, bottom-up byte pixels. The same target serves both calls,
    // so the second one also has to replace an earlier result.
    if (!kept && bmp.Info_Header.biHeight > 0) {
        BMP half;
        half.HalfSizeVote(bmp, true, true, 0);
        EXPECT_EQ(half.Error_Code, 0);
        half.HalfSizeAverage(bmp, false, true, 1, 0, 1);
        EXPECT_EQ(half.Error_Code, 0);
    }
}

// Reads `bytes` both ways, checks the object is usable, then that it can load a good file again.
void ReadDamaged(const Bytes& bytes, const Bytes& good, const std::string& what, int32_t expected = -1) {
    ScratchFile file("damaged.bmp");
    file.Write(bytes);
    ScratchFile goodFile("good.bmp");
    goodFile.Write(good);
    // Both files are read in each pass, first decoding RLE8 and then keeping its codes, with a
    // fresh object per pass.
    for (uint32_t options : {0u, kReadKeepRle8}) {
        SCOPED_TRACE(what + (options ? " (kept)" : ""));
        BMP bmp;
        bmp.ReadBMP(file.Path(), options);
        // Copied before Exercise, which can change Error_Code: DumpData sets
        // BMP_UnimplementedCompression for a 24-bit picture even though the read succeeded.
        const int32_t readError = bmp.Error_Code;
        if (expected >= 0) {
            EXPECT_EQ(readError, expected) << bmp.BMPErrorName();
        }
        Exercise(bmp);
        // Whatever was read without error must also survive a write and a second read. Kept codes
        // are left out of this round trip, and RLE8 output is requested only for bottom-up 8-bit
        // pictures.
        if (readError == 0 && !(bmp.BMP_Flags & Rle_Kept)) {
            ScratchFile out("rewritten.bmp");
            bmp.WriteBMP(out.Path(),
                         bmp.Info_Header.biBitCount == 8 && bmp.Info_Header.biHeight > 0 ? kWriteRle8 : 0);
            EXPECT_EQ(bmp.Error_Code, 0) << bmp.BMPErrorName();
            BMP back;
            back.ReadBMP(out.Path(), options);
            EXPECT_EQ(back.Error_Code, 0) << back.BMPErrorName();
        }
        // Deliberately the same object: sizes, flags or pointers left over from the damaged file
        // must not disturb the next read.
        bmp.ReadBMP(goodFile.Path(), options);
        ASSERT_EQ(bmp.Error_Code, 0) << "the object must stay usable";
        Exercise(bmp);
    }
}

// Where a header field lies, counted in bytes from the start of the file, and how many bytes it
// takes (2 or 4).
struct Field {
    const char* Name;
    size_t Offset;
    size_t Size;
};

// The fields cover the 14-byte file header and the 40-byte info header without gaps, so the last
// one ends at byte 54.
const Field kFields[] = {
    {"bfType", 0, 2},           {"bfSize", 2, 4},           {"bfReserved1", 6, 2},
    {"bfReserved2", 8, 2},      {"bfOffBits", 10, 4},       {"biSize", 14, 4},
    {"biWidth", 18, 4},         {"biHeight", 22, 4},        {"biPlanes", 26, 2},
    {"biBitCount", 28, 2},      {"biCompression", 30, 4},   {"biSizeImage", 34, 4},
    {"biXPelsPerMeter", 38, 4}, {"biYPelsPerMeter", 42, 4}, {"biClrUsed", 46, 4},
    {"biClrImportant", 50, 4},
};

// Works on its own copy, so the caller's good file stays intact. The bytes must reach past the
// field, as nothing checks it. A value too big for a 2-byte field is cut: 0x10000 is stored as 0.
Bytes WithField(Bytes bytes, const Field& f, uint32_t value) {
    std::memcpy(&bytes[f.Offset], &value, f.Size);  // little-endian: the low bytes for a 2-byte field
    return bytes;
}

// One field is changed at a time. No code is expected, since the outcome depends on the pairing of
// field and value; what counts is that ReadDamaged finds the object usable afterwards.
TEST(BmpDamaged, EveryHeaderFieldAtHostileValues) {
    for (const Base& base : Bases()) {
        const Bytes good = base.Image.Bytes();
        const uint32_t length = static_cast<uint32_t>(good.size());
        // The values crowd around limits: 16384 is the largest side accepted, 0xFFFFC000 and
        // 0xFFFFBFFF are -16384 and -16385 as signed heights, and length is the file's own size
        // (94 for plain8: 54 header, 16 palette and 24 pixel bytes).
        const uint32_t values[] = {0,          1,          2,          3,          4,          7,
                                   8,          16,         24,         32,         39,         40,
                                   0x7F,       0x80,       0xFF,       0x100,      0x101,      0x7FFF,
                                   0x8000,     0xFFFF,     0x10000,    16383,      16384,      16385,
                                   length - 1, length,     length + 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF,
                                   0xFFFFFFFE, 0xFFFFC000, 0xFFFFBFFF, 0x40000000};
        for (const Field& f : kFields) {
            for (uint32_t v : values) {
                ReadDamaged(WithField(good, f, v), good,
                            std::string(base.Name) + " " + f.Name + " = " + std::to_string(v));
            }
        }
    }
}

TEST(BmpDamaged, HostileValuesGiveTheirCodes) {
    const Bytes plain = Bases()[0].Image.Bytes();
    const Bytes rle8 = Bases()[2].Image.Bytes();
    const Bytes bit1 = Bases()[4].Image.Bytes();
    const Bytes bit4 = Bases()[5].Image.Bytes();
    // Looks a field up by name; a misspelt name in the table aborts the program instead of testing
    // the wrong bytes.
    auto field = [](const char* name) -> const Field& {
        for (const Field& f : kFields) {
            if (std::string(f.Name) == name) return f;
        }
        std::abort();
    };
    struct Case {
        const Bytes* File;
        const char* Field;
        uint32_t Value;
        uint32_t Options;
        int32_t Error;
    };
    const uint32_t past = 100000;
    // Values that break a rule by themselves give BMP_InfoDataInvalid, such as 17 colours for 4
    // bits, which can number only 16. Values that are legal but ask for more than the file holds
    // give BMP_ReadError: a width of 16384 needs 3 * 16384 = 49152 bytes where plain8 has 24.
    const Case cases[] = {
        {&plain, "biWidth", 0, 0, BMP_InfoDataInvalid},
        {&plain, "biWidth", 16385, 0, BMP_InfoDataInvalid},
        {&plain, "biWidth", 0xFFFFFFFF, 0, BMP_InfoDataInvalid},
        {&plain, "biWidth", 0x80000000, 0, BMP_InfoDataInvalid},
        {&plain, "biWidth", 16384, 0, BMP_ReadError},  // sane, but the rows are not in the file
        {&plain, "biHeight", 0, 0, BMP_InfoDataInvalid},
        {&plain, "biHeight", 16385, 0, BMP_InfoDataInvalid},
        {&plain, "biHeight", static_cast<uint32_t>(-16385), 0, BMP_InfoDataInvalid},
        {&plain, "biHeight", 0x80000000, 0, BMP_InfoDataInvalid},
        {&plain, "biHeight", 16384, 0, BMP_ReadError},
        {&plain, "biSize", 39, 0, BMP_InfoDataInvalid},
        {&plain, "biSize", 0, 0, BMP_InfoDataInvalid},
        {&plain, "biSize", 0xFFFFFFF0, 0, BMP_ReadError},  // the palette would lie past the file
        {&plain, "biClrUsed", 257, 0, BMP_InfoDataInvalid},
        {&plain, "biClrUsed", 0xFFFFFFFF, 0, BMP_InfoDataInvalid},
        {&bit1, "biClrUsed", 3, 0, BMP_InfoDataInvalid},
        {&bit4, "biClrUsed", 17, 0, BMP_InfoDataInvalid},
        {&plain, "bfOffBits", past, 0, BMP_ReadError},
        {&plain, "bfOffBits", 0xFFFFFFFF, 0, BMP_ReadError},
        {&plain, "biBitCount", 0, 0, BMP_UnimplementedCompression},
        {&plain, "biBitCount", 64, 0, BMP_UnimplementedCompression},
        {&plain, "biCompression", 0xFFFFFFFF, 0, BMP_UnimplementedCompression},
        {&rle8, "bfSize", past, kReadKeepRle8, BMP_ReadError},
        {&rle8, "bfSize", 0xFFFFFFFF, kReadKeepRle8, BMP_ReadError},
        {&rle8, "bfSize", 10, kReadKeepRle8, BMP_InfoDataInvalid},  // below bfOffBits
        {&rle8, "bfOffBits", past, kReadKeepRle8, BMP_ReadError},
        {&rle8, "biWidth", 16384, 0, 0},  // decodes into rows of that width: allowed
    };
    for (const Case& c : cases) {
        const Bytes bytes = WithField(*c.File, field(c.Field), c.Value);
        ScratchFile file("hostile.bmp");
        file.Write(bytes);
        BMP bmp;
        bmp.ReadBMP(file.Path(), c.Options);
        ASSERT_EQ(bmp.Error_Code, c.Error) << c.Field << " = " << c.Value << ": " << bmp.BMPErrorName();
        // After these errors Data may be set only if it holds kept codes; decoded rows must not
        // appear.
        if (c.Error == BMP_ReadError || c.Error == BMP_InfoDataInvalid) {
            EXPECT_TRUE(bmp.Data == nullptr || (bmp.BMP_Flags & Rle_Kept))
                << "no rows for a file without them";
        }
        Exercise(bmp);
    }
}

// Goes from the empty file up to one byte short of the whole, so cuts fall in the headers, the
// palette and the pixel data. Each must give BMP_ReadError in both reading modes, even if only the
// last byte is gone.
TEST(BmpDamaged, TruncationAtEveryOffsetIsAReadError) {
    for (const Base& base : Bases()) {
        const Bytes good = base.Image.Bytes();
        for (size_t n = 0; n < good.size(); ++n) {
            ReadDamaged(Bytes(good.begin(), good.begin() + static_cast<ptrdiff_t>(n)), good,
                        std::string(base.Name) + " cut at " + std::to_string(n), BMP_ReadError);
        }
    }
}

TEST(BmpDamaged, KeptCodesThatRunPastTheDataAreReadSafely) {
    // Two rows; the second starts with an absolute run of 200 pixels of which 1 byte is in the file.
    const Bytes cases[] = {
        {1, 1, 0, 0, 0, 200, 5},
        {1, 1, 0, 0, 0, 2, 9},
        {1, 1, 0, 0, 7},
        {0, 0},
    };
    // The files themselves are complete, as Bytes() computes bfSize; it is the codes that stop
    // early: inside a literal run, inside a move, after a count without its value, or before the
    // second row has any code.
    for (const Bytes& codes : cases) {
        const FileImage image = MakeImage(8, 2, 8, 1, 8, codes);
        ScratchFile file("past.bmp");
        file.Write(image.Bytes());
        BMP bmp;
        bmp.ReadBMP(file.Path(), kReadKeepRle8);
        ASSERT_TRUE(bmp.BMP_Flags & Rle_Kept);
        Exercise(bmp);
        uint8_t row[8];
        // Row 1 from the bottom is the second stored row, the one whose codes run out. The buffer
        // starts uninitialised and no pixel value in the cases exceeds 9, so a larger byte betrays
        // an unfilled pixel or a stray read.
        bmp.GetRow(row, 1, true);
        for (uint8_t v : row) EXPECT_LE(v, 9);
    }
}

TEST(BmpDamaged, RandomByteDamage) {
    std::vector<Bytes> files;
    for (const Base& base : Bases()) files.push_back(base.Image.Bytes());
    for (const char* f : {"rle8_9x7.bmp", "bit1_33x5.bmp", "bit4_7x6.bmp", "rle8_37x6.bmp"}) {
        files.push_back(bmp_test::ReadFileBytes(bmp_test::Fixture(f)));
    }
    // The fixed seed makes each run repeat the same damage, so a trial number from a failure trace
    // can be reproduced.
    std::mt19937 rng(4242);
    for (int trial = 0; trial < 1500; ++trial) {
        // Trials take the files in turn: with 7 samples and 4 fixtures, trial 12 damages entry 1,
        // topdown8. Each file must have at least 54 bytes, because the header hits are not checked
        // against its size.
        const Bytes& good = files[trial % files.size()];
        Bytes bytes = good;
        const int hits = 1 + static_cast<int>(rng() % 4);
        for (int h = 0; h < hits; ++h) {
            // Half the hits land in the headers, where they matter most.
            const size_t at = (rng() % 2) ? rng() % 54 : rng() % bytes.size();
            bytes[at] = static_cast<uint8_t>(rng());
        }
        // About one trial in eight also loses its tail, possibly everything. A hit can be cut off
        // again or rewrite the same value, so no particular code is expected.
        if (rng() % 8 == 0) bytes.resize(rng() % bytes.size());
        ReadDamaged(bytes, good, "trial " + std::to_string(trial));
        // Fatal failures inside the helpers do not end this loop by themselves; without this check
        // the remaining trials would bury the first report.
        if (HasFatalFailure()) return;
    }
}

}  // namespace

// SPDX-License-Identifier: MIT
// ClusterVolume: slice lookup, wrap-around, shear, the six orientations, voxels and planes, raw and mapped,
// over plain and kept-RLE8 bitmaps.
#include "world/cluster_volume.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bmp/bmp.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Pixel of test bitmap k at column x, row y counted from the bottom.
uint8_t Pix(int32_t k, int32_t x, int32_t y) {
    // The cast keeps the sum modulo 256. For 6 x 5 pixels bitmap 0 gives 0..33, bitmap 1 gives
    // 40..73 and bitmap 2 gives 80..113, all distinct, so a wrong voxel cannot match by chance.
    // Beyond 7 columns, values repeat between rows.
    return static_cast<uint8_t>(k * 40 + y * 7 + x);
}
// Every test palette maps entry i to 255 - i.
uint8_t Mapped(uint8_t v) {
    // No byte equals its own mapped value, since 255 is odd, so a raw voxel returned where a
    // mapped one is due always fails a comparison.
    return static_cast<uint8_t>(255 - v);
}

// Test name and process id keep tests that run side by side off each other's files. It works only
// inside a running test, because googletest has no current test info elsewhere and the name is
// read through that pointer.
std::string ScratchPath(const std::string& suffix) {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    return (std::filesystem::temp_directory_path() /
            ("orb_volume_" + std::string(info->name()) + "_" + std::to_string(::getpid()) + "_" + suffix))
        .string();
}

// Loads bitmap k of `width` x |height| (negative: stored top row first) from a file written here, with
// a 256-entry palette whose fourth bytes are the mapped values. `keptRle` re-reads it as kept RLE8 data.
std::unique_ptr<BMP> MakeBitmap(int32_t k, int32_t width, int32_t height, bool keptRle = false,
                                uint16_t bits = 8) {
    const int32_t rows = height < 0 ? -height : height;
    // Rows are padded to whole 32-bit words: width 5 at 8 bits is 40 bits, (40 + 31) / 32 * 4 = 8
    // bytes; width 8 at 4 bits gives 4 bytes.
    const int32_t stride = (width * bits + 31) / 32 * 4;
    Bytes file(54 + 1024 + static_cast<size_t>(stride) * rows, 0);
    BitmapFileHeader fh{kBmpSignature, static_cast<uint32_t>(file.size()), 0, 0, 54 + 1024};
    BitmapInfoHeader ih{40, width, height, 1, bits, 0, 0, 0, 0, 0, 0};
    std::memcpy(&file[0], &fh, 14);
    std::memcpy(&file[14], &ih, 40);
    for (int32_t i = 0; i < 256; ++i) {
        file[54 + 4 * i] = static_cast<uint8_t>(i);
        file[54 + 4 * i + 3] = Mapped(static_cast<uint8_t>(i));
    }
    for (int32_t stored = 0; stored < rows; ++stored) {
        // Pix counts rows from the bottom, while a negative height stores the top row first: with
        // height -3, stored row 0 holds y = 2.
        const int32_t y = height > 0 ? stored : rows - 1 - stored;
        for (int32_t x = 0; x < width && bits == 8; ++x) file[1078 + stored * stride + x] = Pix(k, x, y);
    }
    const std::string path = ScratchPath("slice.bmp");
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
    auto bmp = std::make_unique<BMP>();
    bmp->ReadBMP(path.c_str());
    EXPECT_EQ(bmp->Error_Code, 0);
    if (keptRle) {
        bmp->WriteBMP(path.c_str(), kWriteRle8);
        EXPECT_EQ(bmp->Error_Code, 0);
        bmp->ReadBMP(path.c_str(), kReadKeepRle8);
        EXPECT_EQ(bmp->Error_Code, 0);
    }
    // Every bitmap of a test shares this path, so the file goes before the next call writes its
    // own.
    std::remove(path.c_str());
    return bmp;
}

Bytes LineOf(const VolumeLineResult& line) {
    return Bytes(line.Voxels, line.Voxels + line.Length);
}

// Remainder that is never negative; n must not be 0. n is widened to signed 64 bits, so v % n
// keeps the sign of v: for n = 5, -1 gives (-1 + 5) % 5 = 4 and 12 gives (2 + 5) % 5 = 2.
uint32_t Wrap(int64_t v, uint32_t n) {
    return static_cast<uint32_t>(((v % n) + n) % n);
}

TEST(ClusterVolume, SliceRangesFollowTheRecordsLast) {
    // The volume gets bare pointers, so the bitmaps are declared before it and are destroyed after
    // it. The Last values 3, 4 and 9 cover slices 0..3, 4 and 5..9, hence ten slices.
    auto a = MakeBitmap(0, 4, 3), b = MakeBitmap(1, 4, 3), c = MakeBitmap(2, 4, 3);
    ClusterVolume vol;
    EXPECT_NE(vol.AddSlice(a.get(), 3, 0, 0), nullptr);
    EXPECT_NE(vol.AddSlice(b.get(), 4, 0, 0), nullptr);
    EXPECT_NE(vol.AddSlice(c.get(), 9, 0, 0), nullptr);
    ASSERT_EQ(vol.VolumeError, 0u);
    vol.PrepareVolume();
    ASSERT_EQ(vol.VolumeError, 0u);
    EXPECT_EQ(vol.SizeU, 4u);
    EXPECT_EQ(vol.SizeV, 3u);
    EXPECT_EQ(vol.SizeW, 10u);
    const int32_t bitmapOf[10] = {0, 0, 0, 0, 1, 2, 2, 2, 2, 2};
    for (int32_t w = 0; w < 10; ++w)
        EXPECT_EQ(vol.VolumeVoxel(1, 2, w), Pix(bitmapOf[w], 1, 2)) << "slice " << w;
    // A W-line through records without shear repeats each record's pixel over its range.
    const VolumeLineResult line = vol.VolumeLine(3, 1, 2, 0);
    ASSERT_EQ(line.Length, 10u);
    Bytes expected;
    for (int32_t w = 0; w < 10; ++w) expected.push_back(Pix(bitmapOf[w], 1, 2));
    EXPECT_EQ(LineOf(line), expected);
}

TEST(ClusterVolume, LastNotAboveTheTailsReplacesTheTailWithoutChecks) {
    auto a = MakeBitmap(0, 4, 3), b = MakeBitmap(1, 8, 5);
    ClusterVolume vol;
    ClusterSlice* first = vol.AddSlice(a.get(), 5, 0, 0);
    // Last 5 is not above the tail's 5, so the same record is refilled: bitmap, offsets and shear
    // all come from this call, and SizeW stays 5 + 1 = 6.
    ClusterSlice* again = vol.AddSliceShearU(b.get(), 5, 1, 2);
    EXPECT_EQ(again, first);
    EXPECT_EQ(vol.VolumeError, 0u) << "no size check when the tail is replaced";
    EXPECT_EQ(first->Bitmap, b.get());
    EXPECT_EQ(first->OffsetU, 1);
    EXPECT_EQ(first->OffsetV, 2);
    EXPECT_EQ(first->Shear, kShearU);
    EXPECT_EQ(vol.Head, vol.Tail);
    vol.PrepareVolume();
    EXPECT_EQ(vol.SizeU, 8u);
    EXPECT_EQ(vol.SizeW, 6u);
}

TEST(ClusterVolume, BitmapsOfAnotherSizeRowOrderOrKindAreRefused) {
    auto base = MakeBitmap(0, 4, 3);
    struct Case {
        std::unique_ptr<BMP> Other;
        uint32_t Error;
    };
    // The first case has the same width and row count and differs only in row order, which counts
    // as a size mismatch; the last differs only in being kept as RLE8.
    Case cases[] = {{MakeBitmap(1, 4, -3), Volume_SizeMismatch},
                    {MakeBitmap(1, 8, 3), Volume_SizeMismatch},
                    {MakeBitmap(1, 4, 4), Volume_SizeMismatch},
                    {MakeBitmap(1, 4, 3, true), Volume_TypeMismatch}};
    for (Case& c : cases) {
        ClusterVolume vol;
        vol.AddSlice(base.get(), 0, 0, 0);
        ClusterSlice* refused = vol.AddSlice(c.Other.get(), 1, 0, 0);
        // The caller still gets a record back, so a null test would miss the refusal; VolumeError
        // has to be read.
        EXPECT_NE(refused, nullptr);
        EXPECT_EQ(vol.VolumeError, c.Error);
        EXPECT_NE(vol.Tail, refused) << "the refused record is not the tail";
        EXPECT_EQ(vol.Tail->Bitmap, base.get());
        // A later record takes the refused one's place behind the tail (the sanitizer sees any leak).
        auto next = MakeBitmap(2, 4, 3);
        vol.AddSlice(next.get(), 2, 0, 0);
        EXPECT_EQ(vol.Tail->Bitmap, next.get());
    }
    EXPECT_STREQ(ClusterVolume::VolumeErrorName(0), "No Error");
    EXPECT_STREQ(ClusterVolume::VolumeErrorName(1), "Not Enough RAM");
    EXPECT_STREQ(ClusterVolume::VolumeErrorName(2), "3D Clusters must be in Order");
    EXPECT_STREQ(ClusterVolume::VolumeErrorName(3), "Clusters must have the same dimensions");
    EXPECT_STREQ(ClusterVolume::VolumeErrorName(4), "Cluster bitmap must be the same type");
    EXPECT_STREQ(ClusterVolume::VolumeErrorName(5), "Unknown Error");
}

TEST(ClusterVolume, PrepareRefusesBitmapsItCannotReadAsBytes) {
    // A tail replaced without checks must still match the earlier slices.
    auto a = MakeBitmap(0, 4, 3), b = MakeBitmap(1, 4, 3), wide = MakeBitmap(2, 8, 3);
    ClusterVolume mixed;
    mixed.AddSlice(a.get(), 0, 0, 0);
    mixed.AddSlice(b.get(), 1, 0, 0);
    // Last 1 equals the tail's, so the 8-wide bitmap replaces b with no error yet; the mismatch
    // with the 4-wide first slice shows only in PrepareVolume, which then leaves the line buffer
    // null.
    mixed.AddSlice(wide.get(), 1, 0, 0);
    ASSERT_EQ(mixed.VolumeError, 0u);
    mixed.PrepareVolume();
    EXPECT_EQ(mixed.VolumeError, Volume_SizeMismatch);
    EXPECT_EQ(mixed.LineBuffer, nullptr);

    auto four = MakeBitmap(0, 8, 3, false, 4);
    ClusterVolume nibbles;
    nibbles.AddSlice(four.get(), 0, 0, 0);
    nibbles.PrepareVolume();
    EXPECT_EQ(nibbles.VolumeError, Volume_TypeMismatch) << "voxels are 8-bit pixels";
}

TEST(ClusterVolume, VLineWrapsAroundFromItsStart) {
    auto a = MakeBitmap(0, 3, 8);
    ClusterVolume vol;
    vol.AddSlice(a.get(), 0, 0, 0);
    vol.PrepareVolume();
    // Row 10 wraps to 10 mod 8 = 2, so voxels 0..5 are rows 2..7 and voxels 6 and 7 are rows 0 and
    // 1. Rotation reports the wrapped start.
    const VolumeLineResult line = vol.VolumeLine(2, 1, 10, 0);
    ASSERT_EQ(line.Length, 8u);
    EXPECT_EQ(line.Rotation, 2u);
    EXPECT_EQ(line.Voxels[0], Pix(0, 1, 2)) << "row 10 mod 8";
    EXPECT_EQ(line.Voxels[5], Pix(0, 1, 7));
    EXPECT_EQ(line.Voxels[6], Pix(0, 1, 0)) << "wrapped";
    EXPECT_EQ(line.Voxels[7], Pix(0, 1, 1));
    // Negative coordinates wrap the same way.
    const VolumeLineResult u = vol.VolumeLine(1, -1, -1, -5);
    EXPECT_EQ(u.Rotation, 2u);
    EXPECT_EQ(LineOf(u), (Bytes{Pix(0, 2, 7), Pix(0, 0, 7), Pix(0, 1, 7)}));
}

TEST(ClusterVolume, ShearShiftsEachSliceByItsIndex) {
    auto a = MakeBitmap(0, 5, 6);
    ClusterVolume vol;
    vol.AddSliceShearV(a.get(), 7, 0, 1);
    vol.PrepareVolume();
    // Slice 3 is the bitmap moved down by 3 more rows: its V-line from 0 starts at row 3 + OffsetV.
    const VolumeLineResult v = vol.VolumeLine(2, 2, 0, 3);
    // Start 0 + OffsetV 1 + slice 3 = 4: the shear is part of the rotation.
    EXPECT_EQ(v.Rotation, 4u);
    EXPECT_EQ(v.Voxels[0], Pix(0, 2, 4));
    const VolumeLineResult u = vol.VolumeLine(1, 0, 1, 3);
    EXPECT_EQ(u.Voxels[0], Pix(0, 0, 5)) << "U-lines take their row from V + OffsetV + slice";
    // Single voxels ignore shear.
    EXPECT_EQ(vol.VolumeVoxel(2, 0, 3), Pix(0, 2, 1));
    EXPECT_NE(vol.VolumeVoxel(2, 0, 3), v.Voxels[0]);
    // A W-line with V shear walks down the rows: voxel i at row (V + i + OffsetV).
    const VolumeLineResult w = vol.VolumeLine(3, 2, 0, 0);
    ASSERT_EQ(w.Length, 8u);
    // Eight slices over six rows make the walk wrap: voxel 4 is row 5, voxel 5 is row 0.
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(w.Voxels[i], Pix(0, 2, Wrap(i + 1, 6))) << i;

    auto b = MakeBitmap(1, 5, 6);
    ClusterVolume shearU;
    shearU.AddSliceShearU(b.get(), 4, 2, 0);
    shearU.PrepareVolume();
    EXPECT_EQ(shearU.VolumeLine(1, 0, 3, 2).Voxels[0], Pix(1, 4, 3)) << "column 0 + OffsetU 2 + slice 2";
    EXPECT_EQ(shearU.VolumeLine(2, 1, 0, 2).Voxels[0], Pix(1, 0, 0)) << "V-line column 1 + 2 + 2 mod 5";
    const VolumeLineResult wu = shearU.VolumeLine(3, 1, 3, 0);
    // The column moves instead and the row stays 3: voxel 1 is column 4, voxel 2 is column 5 mod 5
    // = 0.
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(wu.Voxels[i], Pix(1, Wrap(1 + i + 2, 5), 3)) << i;

    auto c = MakeBitmap(2, 5, 6);
    ClusterVolume both;
    both.AddSliceShearUV(c.get(), 3, 0, 0);
    both.PrepareVolume();
    EXPECT_EQ(both.VolumeLine(2, 0, 0, 2).Voxels[0], Pix(2, 2, 2));
}

// Reference voxel of a volume without shear, straight from the bitmaps' pixel function.
struct Reference {
    // Must rise by Last, because At stops at the first range that reaches the slice, and the final
    // Last must be W - 1 so that every slice finds one.
    std::vector<std::pair<uint32_t, int32_t>> Ranges;  // (Last, bitmap k)
    int32_t OffU, OffV;
    uint32_t U, V, W;
    uint8_t At(int64_t u, int64_t v, int64_t w) const {
        // Slice first, then pixel: with W = 7 and ranges ending at 1, 2 and 6, w = -1 wraps to 6
        // and picks bitmap 2. The 64-bit sums let offsets push a coordinate below zero before
        // Wrap.
        const uint32_t s = Wrap(w, W);
        int32_t k = 0;
        for (const auto& r : Ranges) {
            if (r.first >= s) {
                k = r.second;
                break;
            }
        }
        return Pix(k, static_cast<int32_t>(Wrap(u + OffU, U)), static_cast<int32_t>(Wrap(v + OffV, V)));
    }
};

// Entry [o][j] is the bitmap axis (0 = U, 1 = V, 2 = W) along which call coordinate j + 1 runs in
// orientation o. In orientation 3 the coordinates c1, c2, c3 run along V, W and U, so a line along
// c3 has SizeU voxels.
constexpr int32_t kAxisOf[6][3] = {{0, 1, 2}, {1, 0, 2}, {0, 2, 1}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};

// It has to return void, since the ASSERT macros leave it with a plain return; the first wrong
// voxel ends the whole comparison.
void ExpectLinesMatchTheReference(bool keptRle) {
    std::vector<std::unique_ptr<BMP>> maps;
    for (int32_t k = 0; k < 3; ++k) maps.push_back(MakeBitmap(k, 6, 5, keptRle));
    ClusterVolume vol;
    vol.AddSlice(maps[0].get(), 1, 2, -1);
    vol.AddSlice(maps[1].get(), 2, 2, -1);
    vol.AddSlice(maps[2].get(), 6, 2, -1);
    vol.PrepareVolume();
    ASSERT_EQ(vol.VolumeError, 0u);
    // Repeats the ranges and offsets given to AddSlice above and the resulting sizes; the two must
    // be changed together.
    const Reference ref{{{1, 0}, {2, 1}, {6, 2}}, 2, -1, 6, 5, 7};
    std::mt19937 rng(31);
    for (int32_t o = 0; o < 6; ++o) {
        vol.Orientation = o;
        for (int32_t axis = 1; axis <= 3; ++axis) {
            const uint32_t sizes[3] = {6, 5, 7};
            EXPECT_EQ(vol.VolumeSize(axis), sizes[kAxisOf[o][axis - 1]]);
            for (int trial = 0; trial < 20; ++trial) {
                int32_t c[3];
                for (int32_t& x : c) x = static_cast<int32_t>(rng() % 40) - 20;
                for (bool mapped : {false, true}) {
                    const VolumeLineResult line = mapped ? vol.VolumeMappedLine(axis, c[0], c[1], c[2])
                                                         : vol.VolumeLine(axis, c[0], c[1], c[2]);
                    ASSERT_EQ(line.Length, vol.VolumeSize(axis));
                    // The rotation applied: the start plus the bitmap offset of its axis (none along W).
                    const int32_t offsets[3] = {ref.OffU, ref.OffV, 0};
                    EXPECT_EQ(line.Rotation,
                              Wrap(int64_t{c[axis - 1]} + offsets[kAxisOf[o][axis - 1]], line.Length));
                    for (uint32_t i = 0; i < line.Length; ++i) {
                        // Moves only the line's own coordinate by i, then files each coordinate
                        // under its bitmap axis: in orientation 2, axis 2, at[2] = c[1] + i, a
                        // walk along W.
                        int64_t at[3];
                        for (int32_t j = 0; j < 3; ++j)
                            at[kAxisOf[o][j]] = int64_t{c[j]} + (j == axis - 1 ? int64_t{i} : 0);
                        const uint8_t want = ref.At(at[0], at[1], at[2]);
                        ASSERT_EQ(line.Voxels[i], mapped ? Mapped(want) : want)
                            << "orientation " << o << " axis " << axis << " voxel " << i;
                    }
                    const uint8_t voxel =
                        mapped ? vol.VolumeMappedVoxel(c[0], c[1], c[2]) : vol.VolumeVoxel(c[0], c[1], c[2]);
                    // The line is read after the single-voxel call, so a lookup must leave the
                    // last line's voxels intact. Equality with voxel 0 holds because no slice here
                    // has shear, which single voxels ignore.
                    EXPECT_EQ(voxel, line.Voxels[0]);
                }
            }
        }
    }
}

TEST(ClusterVolume, LinesOfEveryOrientationAndAxisMatchTheReference) {
    ExpectLinesMatchTheReference(false);
}

TEST(ClusterVolume, KeptRle8SlicesGiveTheSameLines) {
    ExpectLinesMatchTheReference(true);
}

TEST(ClusterVolume, PlaneOfFourLinesGoesUpFromTheLastRow) {
    auto a = MakeBitmap(0, 6, 4);
    ClusterVolume vol;
    vol.AddSlice(a.get(), 2, 0, 0);
    vol.PrepareVolume();
    // Across c3 with orientation 0: lines along U, one per V from the start: a top view of one slice.
    Bytes image(320 * 4, 0xEE);
    // The filler 0xEE (238) cannot be a pixel here, since Pix tops out at 3 * 7 + 5 = 26, so a
    // byte written just past a line shows.
    vol.VolumePlane(3, image.data(), 320, 1, 0, 0);
    for (int32_t j = 0; j < 4; ++j) {
        const uint8_t* row = image.data() + 320 * (3 - j);
        for (int32_t i = 0; i < 6; ++i) ASSERT_EQ(row[i], Pix(0, (1 + i) % 6, j)) << j << "," << i;
        EXPECT_EQ(row[6], 0xEE) << "nothing beyond the line";
    }
    EXPECT_EQ(image[960], Pix(0, 1, 0)) << "the start line lands at destination + 960";

    // Across c1: lines along c2 (V), one per c3 (W). Across c2: lines along c1 (U), one per c3 (W).
    Bytes side(8 * 3, 0);
    // Start U = 2, V = 1, W = 0. All three slices come from one record, so every line holds the
    // same rows 1, 2, 3, 0 of column 2.
    vol.VolumeMappedPlane(1, side.data(), 8, 2, 1, 0);
    for (int32_t j = 0; j < 3; ++j) {
        for (int32_t i = 0; i < 4; ++i) ASSERT_EQ(side[8 * (2 - j) + i], Mapped(Pix(0, 2, (1 + i) % 4)));
    }
    Bytes front(6 * 3, 0);
    vol.VolumePlane(2, front.data(), 6, 3, 2, 1);
    for (int32_t j = 0; j < 3; ++j) {
        for (int32_t i = 0; i < 6; ++i) ASSERT_EQ(front[6 * (2 - j) + i], Pix(0, (3 + i) % 6, 2));
    }
}

TEST(ClusterVolume, TinyVolumeLineBufferHoldsAStoredRow) {
    // A one-pixel row is still stored as 4 bytes, more than any line of this volume needs, so the
    // line length alone would not size a buffer for a whole stored row.
    auto a = MakeBitmap(3, 1, 1);
    ClusterVolume vol;
    vol.AddSlice(a.get(), 0, 0, 0);
    vol.PrepareVolume();
    ASSERT_EQ(vol.VolumeError, 0u);
    EXPECT_EQ(vol.VolumeLine(1, 5, 5, 5).Voxels[0], Pix(3, 0, 0));
    EXPECT_EQ(vol.VolumeMappedLine(2, 0, 0, 0).Voxels[0], Mapped(Pix(3, 0, 0)));
}

TEST(ClusterVolumeDeathTest, OrientationOutsideZeroToFiveStopsTheProgram) {
    auto a = MakeBitmap(0, 4, 3);
    ClusterVolume vol;
    vol.AddSlice(a.get(), 0, 0, 0);
    vol.PrepareVolume();
    vol.Orientation = 6;
    // Each death check runs its call in a child process, so the test goes on to the next value.
    // The expected text is a regular expression.
    EXPECT_DEATH(vol.VolumeLine(1, 0, 0, 0), "Assertion failed: Orientation in 0..5, file 3d_coord");
    vol.Orientation = -1;
    EXPECT_DEATH(vol.VolumeVoxel(0, 0, 0), "Orientation in 0..5");
}

}  // namespace

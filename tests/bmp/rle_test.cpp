// SPDX-License-Identifier: MIT
// RLE8 / RLE4 codecs: decoding tables, encoding tables, the row index of kept data and the kept-row reader.
#include "bmp/rle.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

struct DecodeCase {
    const char* Name;
    bool Rle4;
    uint32_t Width, Rows;
    Bytes Codes;
    Bytes Expected;  // all stored rows, Stride bytes each
    // The expected return value of Decode: true when an end-of-bitmap code was reached, false when
    // the data ran out first.
    bool Complete;
};

// RLE4 rows pack two pixels to a byte, with an odd last pixel taking a byte of its own, and both
// kinds are padded to a multiple of 4. Width 5 gives 3 bytes and stride 4 for RLE4, and stride 8
// for RLE8.
uint32_t StrideOf(uint32_t width, bool rle4) {
    return ((rle4 ? (width + 1) / 2 : width) + 3) / 4 * 4;
}

TEST(RleDecode, Table) {
    // A non-zero first byte is a run length followed by its value. After a zero byte, 0 ends the
    // line, 1 ends the bitmap, 2 is a delta with its right and down steps, and 3 or more starts an
    // absolute run padded to an even number of bytes. In the delta case, 0 2 2 1 moves to column 2
    // of row 1, where the run 1 9 puts its pixel.
    const DecodeCase cases[] = {
        {"run then end of line, later rows stay zero",
         false,
         5,
         2,
         {3, 7, 0, 0, 0, 1},
         {7, 7, 7, 0, 0, 0, 0, 0, /**/ 0, 0, 0, 0, 0, 0, 0, 0},
         true},
        {"absolute run with its pad byte",
         false,
         5,
         1,
         {0, 3, 1, 2, 3, 0, 2, 9, 0, 1},
         {1, 2, 3, 9, 9, 0, 0, 0},
         true},
        {"delta right 2 and down 1",
         false,
         4,
         2,
         {0, 2, 2, 1, 1, 9, 0, 1},
         {0, 0, 0, 0, /**/ 0, 0, 9, 0},
         true},
        {"delta with dy 0 skips within the row",
         false,
         4,
         1,
         {1, 5, 0, 2, 2, 0, 1, 6, 0, 1},
         {5, 0, 0, 6},
         true},
        {"run past the row end is clipped, padding untouched",
         false,
         3,
         2,
         {5, 4, 0, 0, 1, 6, 0, 1},
         {4, 4, 4, 0, /**/ 6, 0, 0, 0},
         true},
        {"absolute run past the row end is clipped",
         false,
         3,
         1,
         {0, 5, 1, 2, 3, 4, 5, 0, 0, 1},
         {1, 2, 3, 0},
         true},
        {"codes below the last row are dropped",
         false,
         2,
         1,
         {0, 0, 2, 5, 0, 3, 1, 2, 3, 0, 0, 1},
         {0, 0, 0, 0},
         true},
        {"delta far outside the picture", false, 2, 1, {0, 2, 255, 255, 3, 3, 0, 1}, {0, 0, 0, 0}, true},
        {"end of bitmap stops everything after it", false, 2, 1, {0, 1, 2, 7}, {0, 0, 0, 0}, true},
        {"stream ends before end of bitmap", false, 4, 1, {2, 5}, {5, 5, 0, 0}, false},
        {"delta cut off", false, 4, 1, {0, 2, 1}, {0, 0, 0, 0}, false},
        {"absolute run cut off", false, 4, 1, {0, 5, 1, 2}, {0, 0, 0, 0}, false},
        {"empty stream", false, 4, 1, {}, {0, 0, 0, 0}, false},
        {"RLE4 run alternates the halves", true, 5, 1, {5, 0x12, 0, 1}, {0x12, 0x12, 0x10, 0}, true},
        {"RLE4 absolute run starting on the low half",
         true,
         4,
         1,
         {1, 0xA0, 0, 3, 0x12, 0x30, 0, 1},
         {0xA1, 0x23, 0, 0},
         true},
        {"RLE4 absolute run of 5 halves padded",
         true,
         6,
         1,
         {0, 5, 0x12, 0x34, 0x50, 0, 1, 0xF0, 0, 1},
         {0x12, 0x34, 0x5F, 0},
         true},
        {"RLE4 run clipped at an odd width",
         true,
         3,
         2,
         {4, 0xAB, 0, 0, 1, 0xC0, 0, 1},
         {0xAB, 0xA0, 0, 0, 0xC0, 0, 0, 0},
         true},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const uint32_t stride = StrideOf(c.Width, c.Rle4);
        // The buffer starts as zeros, so zeros expected in skipped pixels and alignment bytes show
        // that no other value was written there.
        Bytes rows(stride * c.Rows, 0);
        // Guards against a table entry whose expected rows do not fit its width and row count.
        ASSERT_EQ(rows.size(), c.Expected.size());
        const bool complete =
            orb::bmp::Decode(c.Codes.data(), c.Codes.size(), c.Rle4, {rows.data(), c.Width, c.Rows, stride});
        EXPECT_EQ(complete, c.Complete);
        // Compared even when decoding was incomplete, because the pixels decoded before the data
        // ran out are part of the expected result.
        EXPECT_EQ(rows, c.Expected);
    }
}

TEST(RleEncode, Table) {
    struct Case {
        Bytes Row;
        Bytes Codes;
    };
    // Lengths 1 and 2 after a zero byte already mean end of bitmap and delta, so absolute runs
    // start at three values. That is why 1 2 becomes two runs of one, while 1 2 3 4 becomes an
    // absolute run. In the last row the absolute run takes the first of the two 3s, leaving a run
    // of one.
    const Case cases[] = {
        {{1, 2, 3, 3, 3}, {0, 3, 1, 2, 3, 0, 2, 3, 0, 0}},
        {{1, 2, 3, 4}, {0, 4, 1, 2, 3, 4, 0, 0}},
        {{1, 2}, {1, 1, 1, 2, 0, 0}},
        {{9}, {1, 9, 0, 0}},
        {{5, 5}, {2, 5, 0, 0}},
        {{1, 2, 2}, {1, 1, 2, 2, 0, 0}},
        {{4, 4, 4, 1, 2, 3, 3}, {3, 4, 0, 3, 1, 2, 3, 0, 1, 3, 0, 0}},
    };
    for (const Case& c : cases) {
        // EncodeRow8 gets a bare pointer and no capacity, so the caller has to provide the maximum
        // size first and cut the buffer to the returned length afterwards.
        Bytes out(orb::bmp::MaxEncodedRow8(static_cast<uint32_t>(c.Row.size())));
        const size_t n = orb::bmp::EncodeRow8(c.Row.data(), static_cast<uint32_t>(c.Row.size()), out.data());
        out.resize(n);
        EXPECT_EQ(out, c.Codes) << "row of " << c.Row.size();
    }
}

TEST(RleEncode, RunsAndAbsoluteRunsStopAt255) {
    Bytes same(300, 7);
    Bytes out(orb::bmp::MaxEncodedRow8(300));
    out.resize(orb::bmp::EncodeRow8(same.data(), 300, out.data()));
    // A run length is a single byte, so 300 equal pixels split into 255 + 45, followed by the
    // end-of-line code.
    EXPECT_EQ(out, (Bytes{255, 7, 45, 7, 0, 0}));

    Bytes ramp(300);
    // The cast wraps from 255 to 0, so neighbouring values differ throughout and the row offers no
    // run to encode.
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<uint8_t>(i);
    out.assign(orb::bmp::MaxEncodedRow8(300), 0);
    out.resize(orb::bmp::EncodeRow8(ramp.data(), 300, out.data()));
    ASSERT_GE(out.size(), 2u + 255 + 1);
    // The layout is two bytes of zero and length, 255 values at 2 to 256, and the pad byte at 257.
    // The next absolute run then starts at 258 with its length, 300 - 255 = 45, at 259.
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 255);
    EXPECT_EQ(out[2 + 255], 0) << "pad byte after an odd absolute run";
    EXPECT_EQ(out[2 + 256], 0);
    EXPECT_EQ(out[2 + 257], 45) << "the rest is a second absolute run";
}

// Encoding then decoding gives the rows back, for rows of every kind and width (runs over 255 included),
// and the encoder never needs more than MaxEncodedRow8.
TEST(RleEncode, RoundTripsThroughTheDecoder) {
    // The seed is fixed and the values are reduced with a plain remainder, so a failing trial
    // number means the same picture on every run.
    std::mt19937 rng(12345);
    for (int trial = 0; trial < 400; ++trial) {
        const uint32_t width = 1 + rng() % 600;
        const uint32_t rows = 1 + rng() % 4;
        const uint32_t stride = (width + 3) / 4 * 4;
        // Every third trial uses at most two values, which favours long runs; the others may use
        // up to 255 and bring in more absolute runs.
        const uint32_t palette = 1 + rng() % (trial % 3 == 0 ? 2 : 255);
        Bytes picture(stride * rows, 0);
        for (uint32_t y = 0; y < rows; ++y) {
            uint8_t v = 0;
            for (uint32_t x = 0; x < width; ++x) {
                // The value is redrawn for about one pixel in four and otherwise repeated, so a
                // row mixes runs with changing stretches.
                if (rng() % 4 == 0) v = static_cast<uint8_t>(rng() % palette);
                picture[y * stride + x] = v;
            }
        }
        Bytes codes;
        Bytes row(orb::bmp::MaxEncodedRow8(width));
        for (uint32_t y = 0; y < rows; ++y) {
            const size_t n = orb::bmp::EncodeRow8(&picture[y * stride], width, row.data());
            ASSERT_LE(n, row.size());
            // The row buffer is reused at its maximum size, so just the n bytes belonging to this
            // row are appended.
            codes.insert(codes.end(), row.begin(), row.begin() + static_cast<ptrdiff_t>(n));
        }
        // EncodeRow8 ends each row with an end-of-line code but knows nothing of the picture's
        // end, so the end-of-bitmap code is added once here.
        codes.insert(codes.end(), {0, 1});
        Bytes decoded(stride * rows, 0);
        ASSERT_TRUE(
            orb::bmp::Decode(codes.data(), codes.size(), false, {decoded.data(), width, rows, stride}));
        // Alignment bytes are zero in both buffers before decoding, so comparing them whole also
        // shows that decoding left them alone.
        ASSERT_EQ(decoded, picture) << "trial " << trial << " width " << width;
    }
}

TEST(RleScanRows, EndOfLineStartsTheNextRow) {
    const Bytes codes = {2, 5, 0, 0, 1, 6, 0, 0, 3, 7, 0, 1};
    RleRowStart s[3];
    EXPECT_TRUE(orb::bmp::ScanRows8(codes.data(), codes.size(), 4, 3, s));
    EXPECT_EQ(s[0].Offset, 0u);
    // Offset is a byte position in the codes, just after the previous row's end-of-line pair: 2 5
    // 0 0 takes bytes 0 to 3. Skip is the number of zero pixels before the first code applies, and
    // it is 0 unless a delta led to the row.
    EXPECT_EQ(s[1].Offset, 4u);
    EXPECT_EQ(s[2].Offset, 8u);
    for (const RleRowStart& r : s) EXPECT_EQ(r.Skip, 0u);
}

TEST(RleScanRows, DeltaStartsPassedRowsAtItselfAndTheLandingRowAfterIt) {
    // Row 0: one pixel, then a delta right 3, down 2: row 1 is passed over, row 2 is landed on at
    // column 1 + 3. End of bitmap after one pixel: row 3 starts at the end-of-bitmap code.
    const Bytes codes = {1, 1, 0, 2, 3, 2, 1, 9, 0, 1};
    RleRowStart s[4];
    EXPECT_TRUE(orb::bmp::ScanRows8(codes.data(), codes.size(), 6, 4, s));
    EXPECT_EQ(s[0].Offset, 0u);
    // The delta sits at byte 2 and row 1 starts on it. A reader of that row meets the downward
    // step at once and returns only zeros, so passed rows need no special mark.
    EXPECT_EQ(s[1].Offset, 2u);
    EXPECT_EQ(s[1].Skip, 0u);
    EXPECT_EQ(s[2].Offset, 6u);
    EXPECT_EQ(s[2].Skip, 4u);
    EXPECT_EQ(s[3].Offset, 8u);

    // The landing column is limited to the width.
    EXPECT_TRUE(orb::bmp::ScanRows8(codes.data(), codes.size(), 2, 4, s));
    // Column 4 would lie outside a picture of width 2. Limiting Skip here lets a row reader fill
    // that many leading zeros without passing the end of its row.
    EXPECT_EQ(s[2].Skip, 2u);
}

TEST(RleScanRows, EndOfBitmapStartsEveryRemainingRowAtItself) {
    const Bytes codes = {3, 3, 0, 1};
    RleRowStart s[3];
    EXPECT_TRUE(orb::bmp::ScanRows8(codes.data(), codes.size(), 4, 3, s));
    // Both remaining rows point at the end-of-bitmap pair at byte 2, so reading either of them
    // stops immediately and gives zeros.
    EXPECT_EQ(s[1].Offset, 2u);
    EXPECT_EQ(s[2].Offset, 2u);
}

TEST(RleScanRows, RunningOutOfDataIsReportedAndTheRestStartAtTheEnd) {
    // The data stops after a complete line, inside a delta, inside an absolute run, and after a
    // lone count byte.
    const Bytes cases[] = {{2, 5, 0, 0}, {2, 5, 0, 0, 0, 2, 1}, {0, 9, 1, 2, 3}, {2}};
    for (const Bytes& codes : cases) {
        // The value 99 marks entries that were never filled in. It is larger than any of these
        // inputs, so an entry left untouched would fail the offset checks.
        RleRowStart s[3] = {{99, 99}, {99, 99}, {99, 99}};
        EXPECT_FALSE(orb::bmp::ScanRows8(codes.data(), codes.size(), 4, 3, s));
        EXPECT_EQ(s[2].Offset, codes.size());
        EXPECT_LE(s[1].Offset, codes.size());
    }
}

TEST(RleKeptRow, ReadsRunsAbsoluteRunsDeltasAndStopsAtLineEnds) {
    // Row 0: 5 5, delta right 3 (dy 0), 9, absolute 1 2 3 with pad, end of line. Row 1: 4 4 4, end of bitmap.
    const Bytes codes = {2, 5, 0, 2, 3, 0, 1, 9, 0, 3, 1, 2, 3, 0, 0, 0, 3, 4, 0, 1};
    // Row 0's codes take bytes 0 to 15, including the pad byte and the end-of-line pair, so row 1
    // starts at byte 16.
    const RleRowStart row0{0, 0}, row1{16, 0};
    Bytes out(12, 0xEE);
    // Eleven of the twelve bytes are asked for. The last must keep its 0xEE, while columns 9 and
    // 10, which have no codes, must turn from 0xEE to 0: the reader clears the rest of the row
    // itself.
    orb::bmp::DecodeRow8(codes.data(), codes.size(), row0, out.data(), 11);
    EXPECT_EQ(out, (Bytes{5, 5, 0, 0, 0, 9, 1, 2, 3, 0, 0, 0xEE}));
    orb::bmp::DecodeRow8(codes.data(), codes.size(), row1, out.data(), 5);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 5), (Bytes{4, 4, 4, 0, 0}));

    const uint8_t expected0[11] = {5, 5, 0, 0, 0, 9, 1, 2, 3, 0, 0};
    // Pixel8 finds one column from the row's start without a row buffer, and must agree with the
    // whole-row reader in skipped and uncoded columns too.
    for (uint32_t x = 0; x < 11; ++x)
        EXPECT_EQ(orb::bmp::Pixel8(codes.data(), codes.size(), row0, x), expected0[x]);
    EXPECT_EQ(orb::bmp::Pixel8(codes.data(), codes.size(), row1, 2), 4);
    EXPECT_EQ(orb::bmp::Pixel8(codes.data(), codes.size(), row1, 3), 0) << "past the end of bitmap";
}

TEST(RleKeptRow, DeltaDownEndsTheRowAndSkipLeadsTheLandingRow) {
    const Bytes codes = {1, 8, 0, 2, 3, 1, 2, 6, 0, 1};
    Bytes out(6);
    orb::bmp::DecodeRow8(codes.data(), codes.size(), {0, 0}, out.data(), 6);
    EXPECT_EQ(out, (Bytes{8, 0, 0, 0, 0, 0}));
    // The delta at byte 2 steps from column 1 to column 4 of the next row, so that row starts at
    // byte 6 with 4 pixels to skip. The skipped columns have to be written as 0.
    orb::bmp::DecodeRow8(codes.data(), codes.size(), {6, 4}, out.data(), 6);
    EXPECT_EQ(out, (Bytes{0, 0, 0, 0, 6, 6}));
    // Column 3 still lies in the skipped part, so it is 0 before any code counts; column 5 is the
    // second pixel of the run of 6s.
    EXPECT_EQ(orb::bmp::Pixel8(codes.data(), codes.size(), {6, 4}, 3), 0);
    EXPECT_EQ(orb::bmp::Pixel8(codes.data(), codes.size(), {6, 4}, 5), 6);
}

// Codes cut off by the end of the data read as the end of the row; the vectors are sized exactly, so an
// AddressSanitizer build sees any read past them.
TEST(RleKeptRow, NeverReadsPastTheData) {
    // Each entry stops at a different point: an absolute run promising 200 values with two
    // present, a delta without its down step, a count without a value, no data at all, a zero byte
    // without its partner, and an absolute run that lacks just its pad byte.
    const Bytes cases[] = {{0, 200, 1, 2}, {0, 2, 5}, {7}, {}, {3, 1, 0}, {0, 3, 1, 2, 3}};
    for (const Bytes& c : cases) {
        const Bytes codes = c;
        Bytes out(16, 0xEE);
        const RleRowStart start{0, 0};
        orb::bmp::DecodeRow8(codes.data(), codes.size(), start, out.data(), 16);
        for (uint32_t x = 0; x < 16; ++x) (void)orb::bmp::Pixel8(codes.data(), codes.size(), start, x);
        // Selects the last entry. Its three values are complete, so the missing pad byte must not
        // cost the row any pixel.
        if (codes.size() == 5 && codes[0] == 0) {
            EXPECT_EQ(out[2], 3) << "a whole absolute run is still read";
        }
    }
    const Bytes codes = {2, 5};
    Bytes out(4, 0xEE);
    // The start offset equals the data size, which is what ScanRows8 hands out for rows it found
    // no codes for.
    orb::bmp::DecodeRow8(codes.data(), codes.size(), {2, 0}, out.data(), 4);
    EXPECT_EQ(out, (Bytes{0, 0, 0, 0})) << "a row starting at the end of the data is all zero";
}

// The kept-row reader and the full decoder give the same rows for any complete stream: random streams of
// runs, absolute runs, line ends and deltas, with the row starts from ScanRows8.
TEST(RleKeptRow, AgreesWithTheDecoderOnRandomStreams) {
    std::mt19937 rng(777);
    int compared = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        const uint32_t width = 1 + rng() % 20;
        const uint32_t rows = 1 + rng() % 6;
        Bytes codes;
        // The number of codes may be 0, leaving a stream of nothing but the end-of-bitmap pair.
        const int pairs = static_cast<int>(rng() % 24);
        for (int i = 0; i < pairs; ++i) {
            switch (rng() % 6) {
                case 0:
                case 1:
                    codes.insert(codes.end(),
                                 {static_cast<uint8_t>(1 + rng() % 12), static_cast<uint8_t>(rng())});
                    break;
                case 2: {
                    // The length is 3 to 12, since 1 and 2 after a zero byte would be read as
                    // other codes. An odd length gets a pad byte below to keep the codes that
                    // follow in step.
                    const uint8_t n = static_cast<uint8_t>(3 + rng() % 10);
                    codes.insert(codes.end(), {0, n});
                    for (int k = 0; k < n; ++k) codes.push_back(static_cast<uint8_t>(1 + rng() % 250));
                    if (n & 1) codes.push_back(0);
                    break;
                }
                case 3:
                    codes.insert(codes.end(), {0, 0});
                    break;
                case 4:
                    // Steps of up to 7 right and 2 down can leave a picture of at most 20 by 6, so
                    // positions outside it are covered as well.
                    codes.insert(codes.end(),
                                 {0, 2, static_cast<uint8_t>(rng() % 8), static_cast<uint8_t>(rng() % 3)});
                    break;
                default:
                    codes.insert(codes.end(), {1, static_cast<uint8_t>(rng())});
                    break;
            }
        }
        codes.insert(codes.end(), {0, 1});
        const uint32_t stride = (width + 3) / 4 * 4;
        Bytes decoded(stride * rows, 0);
        // Only streams the full decoder reports as complete are compared. The count after the loop
        // makes sure that this does not quietly leave out most of the trials.
        if (!orb::bmp::Decode(codes.data(), codes.size(), false, {decoded.data(), width, rows, stride}))
            continue;
        std::vector<RleRowStart> starts(rows);
        // The scan must get the same width as the decoder, because Skip is limited to it.
        ASSERT_TRUE(orb::bmp::ScanRows8(codes.data(), codes.size(), width, rows, starts.data()));
        for (uint32_t y = 0; y < rows; ++y) {
            Bytes row(width);
            orb::bmp::DecodeRow8(codes.data(), codes.size(), starts[y], row.data(), width);
            // Only the pixels of the row are compared; the decoder's rows are padded to the
            // stride, the reader's are not.
            ASSERT_EQ(row, Bytes(decoded.begin() + y * stride, decoded.begin() + y * stride + width))
                << "trial " << trial << " row " << y;
            for (uint32_t x = 0; x < width; ++x) {
                ASSERT_EQ(orb::bmp::Pixel8(codes.data(), codes.size(), starts[y], x), row[x]);
            }
        }
        ++compared;
    }
    EXPECT_GT(compared, 2000);
}

}  // namespace

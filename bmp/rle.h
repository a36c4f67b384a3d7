// SPDX-License-Identifier: MIT
// RLE8 and RLE4 codecs of the BMP format, on byte arrays (private to the bmp module and its tests).
//
// A code stream is a sequence of byte pairs (a, b):
//   a > 0            encoded run: a pixels of value b (RLE4: the two halves of b alternate, high first)
//   0, 0             end of line: continue at the start of the next stored row
//   0, 1             end of bitmap
//   0, 2, dx, dy     delta: move right by dx pixels and down by dy stored rows
//   0, n >= 3        absolute run: n pixels follow (RLE4: n halves), padded to an even number of bytes
//
// Every routine here stays inside the arrays it is given: runs that would pass the end of a row or of
// the picture are clipped, and codes that run past the end of the stream end the decoding.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bmp/bmp.h"

namespace orb::bmp {

// Geometry of the pixel rows a stream decodes into: rowCount rows of `stride` bytes holding `width`
// pixels each, filled in stream order from the first stored row.
struct RowLayout {
    uint8_t* Rows;
    uint32_t Width;
    uint32_t RowCount;
    uint32_t Stride;
};

// Decodes codes[0, size) into the zeroed rows (RLE4 when rle4 is set: 4-bit pixels, high half first).
// Pixels the stream skips stay 0. Returns true when the end-of-bitmap code was reached, false when the
// stream ended before it.
bool Decode(const uint8_t* codes, size_t size, bool rle4, const RowLayout& layout);

// Largest number of bytes EncodeRow8 writes for a row of `width` pixels (its end-of-line code included).
constexpr size_t MaxEncodedRow8(uint32_t width) {
    return 2 * static_cast<size_t>(width) + 2;
}

// RLE8-encodes one row of `width` pixels followed by the end-of-line code into `out`, which must hold
// MaxEncodedRow8(width) bytes. Returns the number of bytes written.
size_t EncodeRow8(const uint8_t* pixels, uint32_t width, uint8_t* out);

// Finds where each stored row starts in an RLE8 stream of `size` bytes: starts[j] for stored row j
// (stream order). An end-of-line code starts the next row just after it; a delta moving down by dy starts
// the rows it passes over at the delta itself and the row it lands on just after it (with the landing
// column as Skip); the end-of-bitmap code starts every remaining row at itself. Returns false when the
// stream ends before every row has its start; the rows left over then start at `size`.
bool ScanRows8(const uint8_t* codes, size_t size, uint32_t width, uint32_t rowCount, RleRowStart* starts);

// Decodes one row of kept RLE8 data from its start into dest[0, width): runs give their pixels, an end
// of line, end of bitmap or delta with dy > 0 ends the row (the rest is 0), a delta with dy = 0 skips dx
// pixels (0). Never reads codes at or past `size`; codes cut off by the end read as the end of the row.
void DecodeRow8(const uint8_t* codes, size_t size, RleRowStart start, uint8_t* dest, uint32_t width);

// Pixel x (< width) of one row of kept RLE8 data, by walking its codes; 0 inside skipped stretches.
uint8_t Pixel8(const uint8_t* codes, size_t size, RleRowStart start, uint32_t x);

}  // namespace orb::bmp

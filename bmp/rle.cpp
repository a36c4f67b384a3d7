// SPDX-License-Identifier: MIT
#include "bmp/rle.h"

#include <algorithm>
#include <cstring>

namespace orb::bmp {

namespace {

// Writes pixel values into the rows in stream order, dropping everything outside the picture.
class RowWriter {
  public:
    RowWriter(const RowLayout& layout, bool fourBit) : Layout_(layout), FourBit_(fourBit) {}

    void Put(uint8_t value) {
        if (Row_ < Layout_.RowCount && X_ < Layout_.Width) {
            uint8_t* row = Layout_.Rows + static_cast<size_t>(Row_) * Layout_.Stride;
            if (FourBit_) {
                // Two pixels per byte, the even column in the high half.
                uint8_t& b = row[X_ >> 1];
                b = (X_ & 1) ? static_cast<uint8_t>((b & 0xF0) | (value & 0x0F))
                             : static_cast<uint8_t>((b & 0x0F) | (value << 4));
            } else {
                row[X_] = value;
            }
        }
        // X_ may run past the width; later pixels of the row are then dropped until an end of line.
        if (X_ < UINT32_MAX) ++X_;
    }
    void EndOfLine() {
        X_ = 0;
        if (Row_ < Layout_.RowCount) ++Row_;
    }
    void Delta(uint32_t dx, uint32_t dy) {
        X_ = std::min<uint64_t>(uint64_t{X_} + dx, UINT32_MAX);
        Row_ = std::min<uint64_t>(uint64_t{Row_} + dy, Layout_.RowCount);
    }
    // True once nothing more can be written: later codes are only read to find the end of bitmap.
    bool PastPicture() const { return Row_ >= Layout_.RowCount; }

  private:
    const RowLayout& Layout_;
    bool FourBit_;
    uint32_t X_ = 0;
    uint32_t Row_ = 0;
};

}  // namespace

bool Decode(const uint8_t* codes, size_t size, bool rle4, const RowLayout& layout) {
    RowWriter out(layout, rle4);
    size_t p = 0;
    while (p + 2 <= size) {
        const uint8_t a = codes[p];
        const uint8_t b = codes[p + 1];
        p += 2;
        if (a > 0) {
            if (out.PastPicture()) continue;
            if (rle4) {
                const uint8_t hi = b >> 4, lo = b & 0x0F;
                for (uint32_t i = 0; i < a; ++i) out.Put((i & 1) ? lo : hi);
            } else {
                for (uint32_t i = 0; i < a; ++i) out.Put(b);
            }
            continue;
        }
        switch (b) {
            case 0:
                out.EndOfLine();
                break;
            case 1:
                return true;
            case 2:
                if (p + 2 > size) return false;
                out.Delta(codes[p], codes[p + 1]);
                p += 2;
                break;
            default: {
                // Absolute run of b pixels: b bytes (RLE8) or b halves in (b + 1) / 2 bytes (RLE4),
                // padded to an even number of bytes.
                const size_t bytes = rle4 ? (b + 1u) / 2u : b;
                const size_t padded = bytes + (bytes & 1u);
                if (p + bytes > size) return false;
                if (!out.PastPicture()) {
                    for (uint32_t i = 0; i < b; ++i) {
                        const uint8_t v = codes[p + (rle4 ? i / 2 : i)];
                        out.Put(rle4 ? ((i & 1) ? (v & 0x0F) : (v >> 4)) : v);
                    }
                }
                p += padded;
                break;
            }
        }
    }
    return false;
}

size_t EncodeRow8(const uint8_t* p, uint32_t width, uint8_t* out) {
    size_t n = 0;
    uint32_t i = 0;
    while (i < width) {
        const uint32_t remaining = width - i;
        if (remaining >= 2 && p[i + 1] == p[i]) {
            // Encoded run of equal pixels, at most 255.
            uint32_t run = 2;
            while (run < 255 && run < remaining && p[i + run] == p[i]) ++run;
            out[n++] = static_cast<uint8_t>(run);
            out[n++] = p[i];
            i += run;
        } else if (remaining < 3 || p[i + 1] == p[i + 2]) {
            // A single pixel: an absolute run needs at least three, and the next two start a run.
            out[n++] = 1;
            out[n++] = p[i];
            ++i;
        } else {
            // Absolute run: pixels as long as each differs from the one before it (at least three here).
            uint32_t count = 1;
            while (count < 255 && count < remaining && p[i + count] != p[i + count - 1]) ++count;
            out[n++] = 0;
            out[n++] = static_cast<uint8_t>(count);
            std::memcpy(out + n, p + i, count);
            n += count;
            if (count & 1) out[n++] = 0;
            i += count;
        }
    }
    out[n++] = 0;
    out[n++] = 0;
    return n;
}

bool ScanRows8(const uint8_t* codes, size_t size, uint32_t width, uint32_t rowCount, RleRowStart* starts) {
    if (rowCount == 0) return true;
    starts[0] = RleRowStart{0, 0};
    uint32_t row = 0;  // stored row whose codes are being walked; rows 0..row have their starts
    uint64_t x = 0;    // column reached in that row
    size_t p = 0;
    bool complete = true;
    while (row + 1 < rowCount) {
        if (p + 2 > size) {
            complete = false;
            break;
        }
        const uint8_t a = codes[p];
        const uint8_t b = codes[p + 1];
        if (a > 0) {
            x += a;
            p += 2;
        } else if (b == 0) {
            p += 2;
            starts[++row] = RleRowStart{static_cast<uint32_t>(p), 0};
            x = 0;
        } else if (b == 1) {
            while (row + 1 < rowCount) starts[++row] = RleRowStart{static_cast<uint32_t>(p), 0};
        } else if (b == 2) {
            if (p + 4 > size) {
                complete = false;
                break;
            }
            const uint32_t dx = codes[p + 2];
            const uint32_t dy = codes[p + 3];
            x += dx;
            if (dy > 0) {
                const uint64_t land = uint64_t{row} + dy;
                while (row + 1 < rowCount && row + 1 < land)
                    starts[++row] = RleRowStart{static_cast<uint32_t>(p), 0};
                if (land < rowCount) {
                    starts[++row] = RleRowStart{static_cast<uint32_t>(p + 4),
                                                static_cast<uint32_t>(std::min<uint64_t>(x, width))};
                }
            }
            p += 4;
        } else {
            const size_t padded = b + (b & 1u);
            if (p + 2 + b > size) {
                complete = false;
                break;
            }
            x += b;
            p += 2 + padded;
        }
    }
    // Rows the stream did not reach start at its end, where they read as 0.
    while (row + 1 < rowCount) starts[++row] = RleRowStart{static_cast<uint32_t>(size), 0};
    return complete;
}

namespace {

// Walks the codes of one kept RLE8 row from `start`, handing each stretch of pixels to `emit`:
// emit(count, value, literal) where literal points at count bytes of an absolute run (else null) and
// value is the run's value (0 for a skipped stretch). Stops when emit returns false or the row ends.
template <typename Emit>
void WalkRow8(const uint8_t* codes, size_t size, RleRowStart start, Emit&& emit) {
    if (start.Skip > 0 && !emit(start.Skip, uint8_t{0}, static_cast<const uint8_t*>(nullptr))) return;
    size_t p = start.Offset;
    while (p + 2 <= size) {
        const uint8_t a = codes[p];
        const uint8_t b = codes[p + 1];
        if (a > 0) {
            if (!emit(uint32_t{a}, b, static_cast<const uint8_t*>(nullptr))) return;
            p += 2;
        } else if (b == 0 || b == 1) {
            return;
        } else if (b == 2) {
            if (p + 4 > size || codes[p + 3] > 0) return;
            if (!emit(uint32_t{codes[p + 2]}, uint8_t{0}, static_cast<const uint8_t*>(nullptr))) return;
            p += 4;
        } else {
            if (p + 2 + b > size) return;
            if (!emit(uint32_t{b}, uint8_t{0}, codes + p + 2)) return;
            p += 2 + b + (b & 1u);
        }
    }
}

}  // namespace

void DecodeRow8(const uint8_t* codes, size_t size, RleRowStart start, uint8_t* dest, uint32_t width) {
    uint32_t x = 0;
    WalkRow8(codes, size, start, [&](uint32_t count, uint8_t value, const uint8_t* literal) {
        const uint32_t n = std::min(count, width - x);
        if (literal) {
            std::memcpy(dest + x, literal, n);
        } else {
            std::memset(dest + x, value, n);
        }
        x += n;
        return x < width;
    });
    std::memset(dest + x, 0, width - x);
}

uint8_t Pixel8(const uint8_t* codes, size_t size, RleRowStart start, uint32_t x) {
    uint8_t result = 0;
    WalkRow8(codes, size, start, [&](uint32_t count, uint8_t value, const uint8_t* literal) {
        if (x < count) {
            result = literal ? literal[x] : value;
            return false;
        }
        x -= count;
        return true;
    });
    return result;
}

}  // namespace orb::bmp

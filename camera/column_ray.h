// SPDX-License-Identifier: MIT
// ColumnRay: the per-column ray record that the view set-up computes and the column routines step with.
//
// One record per rendered screen column. The 32.32 values are signed 64-bit fixed point: the high 32 bits
// are the two's-complement integer part, the low 32 bits the unsigned fraction, so that in memory (little
// endian) the fraction comes first and the integer part second; value = integer + fraction / 2^32.
//
// Dominant (DOM) and non-dominant (NDO) name the ray's components of larger and smaller magnitude (x on a
// tie). All records are written by the view set-up (Orb::UpdateRays, Orb::ViewSetup) and read by the
// frame driver.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "cp/fixed_point.h"

// The widest frame has 640 columns; the ray array is sized for it.
inline constexpr int kMaxColumns = 640;

// A 64-bit value stored at 4-byte alignment, read and written by value. The record below has 8-byte
// fields at offsets 4 + 8k, so plain int64_t or double members would be misaligned; this keeps every
// access well-defined (one unaligned load or store on x86) and lets callers bind references to values.
template <typename T>
class Unaligned64 {
    static_assert(sizeof(T) == 8 && std::is_trivially_copyable_v<T>);

  public:
    Unaligned64() = default;
    Unaligned64(T value) { std::memcpy(Words, &value, sizeof value); }
    operator T() const {
        T value;
        std::memcpy(&value, Words, sizeof value);
        return value;
    }

  private:
    uint32_t Words[2] = {0, 0};
};

// 52 bytes, no padding: the record is laid out as the column routines' tables expect.
struct ColumnRay {
    // Index of the chosen column routine entry: ColumnRoutineIndex(dom, sD, sN, slopeClass) of
    // camera/column_routine_id.h (0..39). Written by ComputeRay.
    uint32_t Func = 0;
    // 32.32 |DOM| / |NDO|: dominant-axis cells per non-dominant row crossed, plus 2^-32 in the odd
    // octants; 65536.0 for a ray along an axis.
    Unaligned64<int64_t> xpyRatio;
    // 32.32 L / |DOM| / vVideo_Half: sight-line height change per screen row and per dominant cell.
    // Integer part always 0 (the view set-up's Z-range check keeps it below 1).
    Unaligned64<int64_t> zShort_Inc;
    // 32.32 zShort_Inc * vVideo_Half (exact fixed-point product, modulo 2^64).
    Unaligned64<int64_t> zShort_Step;
    // 32.32 L / |NDO| / vVideo_Half: the same per non-dominant row crossed; 16.0 for an axis ray.
    Unaligned64<int64_t> zLong_Inc;
    // 32.32 zLong_Inc * vVideo_Half (exact fixed-point product, modulo 2^64).
    Unaligned64<int64_t> zLong_Step;
    // Vertical projection factor of this column: vScale * vVideo_Half / sqrt(Distance^2 + (c -
    // hVideo_Half)^2). Written by ViewSetup only; UpdateRays reads it.
    Unaligned64<double> dHSqrt;
};

static_assert(sizeof(ColumnRay) == 52, "a ColumnRay is 52 bytes");
static_assert(offsetof(ColumnRay, Func) == 0);
static_assert(offsetof(ColumnRay, xpyRatio) == 4);
static_assert(offsetof(ColumnRay, zShort_Inc) == 12);
static_assert(offsetof(ColumnRay, zShort_Step) == 20);
static_assert(offsetof(ColumnRay, zLong_Inc) == 28);
static_assert(offsetof(ColumnRay, zLong_Step) == 36);
static_assert(offsetof(ColumnRay, dHSqrt) == 44);

// A ray value in 32.32 (cp/fixed_point.h): integer part = v truncated towards zero, fraction =
// (v - integer part) * 2^32 truncated towards zero, kept as 32 bits. v must lie in [0, 2^31).
int64_t To32_32(long double v);

// Fills `record` (all fields but dHSqrt, which must already be set) for the ray direction (rx, ry) of a
// view whose vVideo_Half is `vHalf` (> 0): octant, slope class and routine entry, xpyRatio, zShort_Inc,
// zShort_Step, zLong_Inc and zLong_Step. All real arithmetic is in extended precision (long double).
// The direction must not be zero; its projection must satisfy L / |DOM| < 1, which the view set-up's
// Z-range check guarantees (a failure stops with "Assertion failed: d<1.0, file 3d_pos, line <octant's>").
void ComputeColumnRay(ColumnRay& record, double rx, double ry, int32_t vHalf);

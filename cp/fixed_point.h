// SPDX-License-Identifier: MIT
// 32.32 fixed point: the number format of every ray step, sight-line height and per-row increment.
//
// A value is an int64_t whose high 32 bits are the signed integer part and whose low 32 bits are the
// unsigned fraction: value = integer part + fraction / 2^32. The integer part of a sight-line height is
// the height rounded down; adding a per-row change below one unit carries out of the fraction exactly
// when the integer part goes up by one. In memory (little endian) the fraction comes first.
#pragma once

#include <cstdint>

// The integer part (high 32 bits, arithmetic).
constexpr int32_t IntPart(int64_t v) {
    return static_cast<int32_t>(v >> 32);
}
// The fraction (low 32 bits, unsigned).
constexpr uint32_t FracPart(int64_t v) {
    return static_cast<uint32_t>(static_cast<uint64_t>(v));
}
// The value with integer part i and fraction f.
constexpr int64_t MakeFixed(int32_t i, uint32_t f) {
    return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(i)) << 32) | f);
}
// The value i + 0 / 2^32.
constexpr int64_t IntToFixed(int32_t i) {
    return MakeFixed(i, 0);
}
// One half: 0 + 0x80000000 / 2^32.
inline constexpr int64_t kFixedHalf = MakeFixed(0, 0x80000000u);

// v * n as the exact fixed-point product modulo 2^64: low word the low 32 bits of fraction * n, high
// word integer * n plus the high 32 bits of fraction * n, modulo 2^32. Unsigned arithmetic gives the
// wrap-around without signed overflow.
constexpr int64_t Fixed32_32Times(int64_t v, int32_t n) {
    return static_cast<int64_t>(static_cast<uint64_t>(v) * static_cast<uint64_t>(static_cast<int64_t>(n)));
}
// The real value, as the dumps and the serial channel print it: the unsigned fraction / 2^32 plus the
// signed integer part.
constexpr double Fixed32_32ToReal(int64_t v) {
    return static_cast<double>(FracPart(v)) / 4294967296.0 + static_cast<double>(IntPart(v));
}

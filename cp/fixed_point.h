// 32.32 fixed point as the column renderer uses it.
//
// A value is an int64_t whose high 32 bits are the signed integer part and whose low 32 bits are the
// unsigned fraction: value = integer part + fraction / 2^32. The integer part of a sight-line height is
// the height rounded down; adding a per-row change below one unit carries out of the fraction exactly
// when the integer part goes up by one.
#pragma once

#include <cstdint>

// The integer part (high 32 bits, arithmetic).
inline int32_t IntPart(int64_t v) {
    return static_cast<int32_t>(v >> 32);
}
// The fraction (low 32 bits, unsigned).
inline uint32_t FracPart(int64_t v) {
    return static_cast<uint32_t>(static_cast<uint64_t>(v));
}
// The value with integer part i and fraction f.
inline int64_t MakeFixed(int32_t i, uint32_t f) {
    return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(i)) << 32) | f);
}
// The value i + 0 / 2^32.
inline int64_t IntToFixed(int32_t i) {
    return MakeFixed(i, 0);
}

// SPDX-License-Identifier: MIT
// FNV-1a, 64 bits: the hash that frame tests and the world checks compare with recorded values.
//
// A hash is continued by passing the previous result as `h`; a fresh one starts from kFnv1aBasis.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orb {

inline constexpr uint64_t kFnv1aBasis = 0xCBF29CE484222325u;
inline constexpr uint64_t kFnv1aPrime = 0x100000001B3u;

// h continued over the n bytes at data.
inline uint64_t Fnv1a(const void* data, size_t n, uint64_t h = kFnv1aBasis) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * kFnv1aPrime;
    return h;
}

// h continued over the four bytes of v, low byte first (their order in a little-endian file).
constexpr uint64_t Fnv1aWord(uint64_t h, uint32_t v) {
    for (int i = 0; i < 4; ++i) h = (h ^ ((v >> (8 * i)) & 0xFFu)) * kFnv1aPrime;
    return h;
}

}  // namespace orb

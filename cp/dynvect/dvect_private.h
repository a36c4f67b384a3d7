// SPDX-License-Identifier: MIT
// Helpers shared by the vector store's source files (not part of its interface).
#pragma once

#include <cstdint>
#include <cstring>

#include "cp/dynvect/arena.h"

namespace orb::dvect_detail {

// A 4-byte reference entry of a buffer or element (buffers need not be 4-aligned).
inline uint32_t LoadRef(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void StoreRef(uint8_t* p, uint32_t v) {
    std::memcpy(p, &v, 4);
}

// The length word before the data an element reference names.
inline int32_t ElemLen(uint32_t ref) {
    int32_t n;
    std::memcpy(&n, ArenaBase + ref - 4, 4);
    return n;
}

// Unsigned comparison of (a, an) with (b, bn): length first, then bytes. -1, 0 or +1.
inline int CompareContent(const uint8_t* a, int32_t an, const uint8_t* b, int32_t bn) {
    if (an != bn) return an < bn ? -1 : 1;
    if (a == b) return 0;
    int c = std::memcmp(a, b, static_cast<size_t>(an));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Search key of an element: its length in the high 32 bits, its first four bytes (big-endian, zero
// padded) in the low 32 bits. If one element compares below another, its key is not above the
// other's; equal keys need the full comparison.
inline uint64_t ElementKey(const uint8_t* data, int32_t len) {
    uint32_t head = 0;
    int32_t n = len < 4 ? len : 4;
    for (int32_t k = 0; k < n; ++k) head |= uint32_t{data[k]} << (24 - 8 * k);
    return uint64_t{static_cast<uint32_t>(len)} << 32 | head;
}

}  // namespace orb::dvect_detail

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

}  // namespace orb::dvect_detail

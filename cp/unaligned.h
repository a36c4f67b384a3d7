// SPDX-License-Identifier: MIT
// Reads of 16- and 32-bit words at any byte address.
//
// A world file may place the elements of its deepest levels (z lists, cluster-start rows, HRefs rows)
// at any byte offset of their blocks, so a word of world data need not lie on a multiple of its size.
// Reading it through a `const uint16_t*` would then be undefined behaviour; std::memcpy into a local is
// the well-defined way, and on x86 it compiles to the same single load.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace orb {

inline uint16_t LoadU16(const void* p) {
    uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline uint32_t LoadU32(const void* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// A read-only array of words of type T that starts at any byte address: it stands where a `const T*`
// would, and every element access is one unaligned-safe load. Indexing and adding offsets count in
// elements, as with a pointer; nothing is checked.
template <typename T>
class UnalignedArray {
    static_assert(std::is_integral_v<T> && std::is_unsigned_v<T>, "an array of unsigned words");

  public:
    UnalignedArray() = default;
    explicit UnalignedArray(const void* first) : Bytes(static_cast<const uint8_t*>(first)) {}

    T operator[](ptrdiff_t i) const {
        T v;
        std::memcpy(&v, Bytes + i * static_cast<ptrdiff_t>(sizeof(T)), sizeof v);
        return v;
    }
    UnalignedArray operator+(ptrdiff_t i) const {
        return UnalignedArray(Bytes + i * static_cast<ptrdiff_t>(sizeof(T)));
    }
    // The address of element 0 (for prefetches and bounds), nullptr for an array made from nothing.
    const uint8_t* Data() const { return Bytes; }
    bool operator==(std::nullptr_t) const { return Bytes == nullptr; }

  private:
    const uint8_t* Bytes = nullptr;
};

}  // namespace orb

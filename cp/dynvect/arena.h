// SPDX-License-Identifier: MIT
// The process-wide arena of the vector stores.
//
// Every element block and every packed block of every store lives in one region of address space
// that is reserved once (4 GiB where the machine allows it) and never moves. A reference is the
// uint32_t byte offset of an element's data inside the region; 0 is null and is never the offset of
// a block (the first 64 KiB of the region are never handed out). Following a reference is one
// addition to ArenaBase:
//
//     const uint8_t* texels = ArenaPtr(ref);               // nullptr for ref 0
//     const uint32_t* refs = ArenaPtr<const uint32_t>(ref);  // typed form
//     uint32_t again = ArenaRef(texels);                    // back to the reference
//
// Memory is committed only as the arena grows. Blocks come from a size-class allocator inside the
// region (one free list per class, whole pages for large blocks, freed pages given back to the
// system); a block's size is known from its page, so a block is freed by its offset alone.
// The arena is used by one thread (the process has one).
#pragma once

#include <cstddef>
#include <cstdint>

namespace orb {

// Base address of the arena; null until the first allocation reserves the region. Written only by
// the arena.
extern uint8_t* ArenaBase;

// The address a reference stands for, nullptr for the null reference 0.
inline uint8_t* ArenaPtr(uint32_t ref) {
    return ref != 0 ? ArenaBase + ref : nullptr;
}

// Typed form: ArenaPtr<const uint16_t>(ref).
template <typename T>
inline T* ArenaPtr(uint32_t ref) {
    return reinterpret_cast<T*>(ArenaPtr(ref));
}

// The reference of an address inside the arena, 0 for nullptr. p must lie inside the arena.
inline uint32_t ArenaRef(const void* p) {
    return p != nullptr ? static_cast<uint32_t>(static_cast<const uint8_t*>(p) - ArenaBase) : 0;
}

// Allocates a block of at least `bytes` bytes (bytes > 0), aligned to 8 bytes, and returns the
// offset of its first byte (never 0). The content is not initialised. Throws DVectError 1
// ("Out of RAM") when the arena or the machine's memory is exhausted.
uint32_t ArenaAlloc(size_t bytes);

// Frees a block that ArenaAlloc returned. 0 is ignored.
void ArenaFree(uint32_t block);

// Usable size in bytes of a block that ArenaAlloc returned.
size_t ArenaBlockSize(uint32_t block);

// True when [p, p + bytes) lies inside the reserved region.
bool ArenaContains(const void* p, size_t bytes);

// Figures of the arena, in bytes.
struct ArenaStats {
    size_t Reserved;   // address space reserved
    size_t Committed;  // address space made accessible so far
    size_t HighWater;  // address space handed out at least once (from the start of the region)
    size_t InUse;      // sum of the sizes of the blocks currently allocated (after rounding)
};
ArenaStats GetArenaStats();

}  // namespace orb

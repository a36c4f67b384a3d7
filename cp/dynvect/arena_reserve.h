// SPDX-License-Identifier: MIT
// Where the arena's memory comes from: the part of the arena that differs between platforms. A 64-bit
// host reserves address space without committing memory (mmap), makes pages accessible as they are
// needed (mprotect) and gives pages back (madvise); it asks for all that 32-bit references reach. A
// WebAssembly page has one linear memory that only grows and whose mmap commits and zeroes what it
// maps, so the page takes the arena from its heap and asks for what a world of its own needs.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orb {

// Bytes the arena tries to reserve first (it halves the request down to 64 MiB while that fails).
uint64_t ArenaReserveMost();

// Reserves `bytes` (a multiple of 64 KiB) aligned to 64 KiB, not yet accessible; nullptr when the
// platform cannot. Called once.
void* ReserveArenaSpace(size_t bytes);

// Makes `bytes` of the reservation from `from` readable and writable (the bytes are 0 if never used).
// False when the system has not the memory.
bool CommitArenaSpace(void* from, size_t bytes);

// Gives the memory of `bytes` from `p` back to the system; the bytes read as 0 when used again.
void ReleaseArenaSpace(void* p, size_t bytes);

}  // namespace orb

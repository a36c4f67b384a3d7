// SPDX-License-Identifier: MIT
// How much address space the arena asks for at most: the one thing about the arena that differs
// between platforms. A 64-bit host reserves address space without committing memory, so it asks for
// all that 32-bit references reach; a WebAssembly page's mmap commits what it maps out of a heap of
// at most a few GiB, so the page asks for what a world of its own needs.
#pragma once

#include <cstdint>

namespace orb {

// Bytes the arena tries to reserve first (it halves the request down to 64 MiB while that fails).
uint64_t ArenaReserveMost();

}  // namespace orb

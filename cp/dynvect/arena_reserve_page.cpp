// SPDX-License-Identifier: MIT
// The arena's memory in a WebAssembly page: one block of the module's heap. The arena asks for 512 MiB
// (the demo world takes about 20 MiB, a world built in the page from a large scene a few hundred); the
// linear memory grows to it at once, which costs the browser address space but little work. Pages are
// zeroed as the arena commits them, as the host's arrive: the page's mmap would zero the whole block
// at once, a few hundred milliseconds before the first frame.
#include <cstdlib>
#include <cstring>

#include "cp/dynvect/arena_reserve.h"

namespace orb {

uint64_t ArenaReserveMost() {
    return uint64_t{512} << 20;
}

void* ReserveArenaSpace(size_t bytes) {
    return std::aligned_alloc(size_t{64} << 10, bytes);
}

bool CommitArenaSpace(void* from, size_t bytes) {
    std::memset(from, 0, bytes);  // the heap's memory is always accessible, but may have been used
    return true;
}

void ReleaseArenaSpace(void* p, size_t bytes) {
    std::memset(p, 0, bytes);  // read as 0 when used again, as the host's given-back pages do
}

}  // namespace orb

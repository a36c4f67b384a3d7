// SPDX-License-Identifier: MIT
// The arena's memory on a 64-bit Linux host: reserved address space (4 GiB, nothing committed), pages
// made accessible with mprotect and given back with madvise.
#include <sys/mman.h>

#include "cp/dynvect/arena_reserve.h"

namespace orb {

uint64_t ArenaReserveMost() {
    return uint64_t{4} << 30;
}

void* ReserveArenaSpace(size_t bytes) {
    void* p = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    // Large pages where the system offers them: the world's blocks are megabytes filled once, so a
    // load takes a few faults of 2 MiB instead of thousands of 4 KiB. Only a hint; without it the
    // arena works the same.
    madvise(p, bytes, MADV_HUGEPAGE);
    return p;
}

bool CommitArenaSpace(void* from, size_t bytes) {
    return mprotect(from, bytes, PROT_READ | PROT_WRITE) == 0;
}

void ReleaseArenaSpace(void* p, size_t bytes) {
    madvise(p, bytes, MADV_DONTNEED);
}

}  // namespace orb

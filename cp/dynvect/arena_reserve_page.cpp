// SPDX-License-Identifier: MIT
// A WebAssembly page: mmap takes its memory from the module's heap at once, so the arena asks for
// 512 MiB (the demo world takes about 20 MiB; a world built in the page from a large scene a few
// hundred), and the heap grows to it only as far as the browser allows.
#include "cp/dynvect/arena_reserve.h"

namespace orb {

uint64_t ArenaReserveMost() {
    return uint64_t{512} << 20;
}

}  // namespace orb

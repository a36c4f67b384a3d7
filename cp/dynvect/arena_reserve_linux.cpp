// SPDX-License-Identifier: MIT
// A 64-bit Linux host: reserving address space commits nothing, so the arena asks for all of 4 GiB.
#include "cp/dynvect/arena_reserve.h"

namespace orb {

uint64_t ArenaReserveMost() {
    return uint64_t{4} << 30;
}

}  // namespace orb

// SPDX-License-Identifier: MIT
// The memory figures of the machine the emulated PC runs on, which its DPMI host reports as its own
// (int 31h service 0500h).
#pragma once

#include <cstdint>

namespace orb::platform {

// Bytes; 0 where the host has no such memory (no swap) or cannot tell.
struct HostMemory {
    uint64_t FreeRam = 0;
    uint64_t TotalRam = 0;
    uint64_t FreeSwap = 0;
    uint64_t TotalSwap = 0;
};

// The figures now. Called when the program asks for them.
HostMemory ReadHostMemory();

}  // namespace orb::platform

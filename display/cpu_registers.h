// SPDX-License-Identifier: MIT
// The register blocks of a protected-mode interrupt call with segment registers: the 32-bit
// general registers and the carry flag (with a 16-bit view of the same block) and the six segment
// registers. Used for the display window calls, whose last results the status dump logs.
#pragma once

#include <cstdint>

namespace orb {

struct DwordRegs {
    uint32_t eax, ebx, ecx, edx, esi, edi, cflag;
};

// The 16-bit view: the low word of each register, the high words as padding.
struct WordRegs {
    uint16_t ax, _ax, bx, _bx, cx, _cx, dx, _dx, si, _si, di, _di;
    uint32_t cflag;
};

union CpuRegs {
    DwordRegs x;
    WordRegs w;
};
static_assert(sizeof(CpuRegs) == 28);

struct SegRegs {
    uint16_t es, cs, ss, ds, fs, gs;
};
static_assert(sizeof(SegRegs) == 12);

}  // namespace orb

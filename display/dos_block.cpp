// SPDX-License-Identifier: MIT
#include "display/dos_block.h"

#include "display/wdpmi.h"

namespace orb {

void DosBlock::Ensure(uint32_t bytes) {
    if (bytes == 0) return;
    const uint32_t n = (bytes - 1) / 16 + 1;
    if (Paragraphs >= n) return;
    Release();
    if (n > 0xFFFF) {  // more than one real-mode allocation can give
        Owner.Error = platform::kDosInsufficientMemory;
        return;
    }
    uint16_t segment = 0, selector = 0;
    Owner.AllocateDosMemory(static_cast<uint16_t>(n), segment, selector);
    if (Owner.Error != 0) return;
    Segment = segment;
    Selector = selector;
    Paragraphs = n;
}

void DosBlock::Release() {
    if (Paragraphs == 0) return;
    Owner.FreeDosMemory(Selector);
    // Forgotten even if the host refused: a block is never used after its release.
    Segment = 0;
    Selector = 0;
    Paragraphs = 0;
}

}  // namespace orb

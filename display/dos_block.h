// SPDX-License-Identifier: MIT
// DosBlock: one block of DOS memory (below 1 MiB, visible to real-mode BIOS code), allocated on
// first use and reused while it is large enough.
#pragma once

#include <cstdint>

namespace orb {

class WDPMI;

class DosBlock {
  public:
    explicit DosBlock(WDPMI& owner) : Owner(owner) {}
    ~DosBlock() { Release(); }
    DosBlock(const DosBlock&) = delete;
    DosBlock& operator=(const DosBlock&) = delete;

    // Makes the block hold at least `bytes`: (bytes - 1) / 16 + 1 paragraphs. A smaller block is
    // released and a new one allocated; a failed allocation leaves the owner's Error set and no block.
    void Ensure(uint32_t bytes);
    // Frees the block, if there is one.
    void Release();

    WDPMI& Owner;             // whose host services allocate and free the block
    uint16_t Segment = 0;     // real-mode segment of the block
    uint16_t Selector = 0;    // protected-mode selector of the same memory
    uint32_t Paragraphs = 0;  // size in 16-byte units; 0: no block
};

}  // namespace orb

// SPDX-License-Identifier: MIT
// The DOS memory pool of the emulated PC: blocks of conventional memory below 640 KiB, in 16-byte
// paragraphs, that real-mode BIOS code can see. Served by DPMI services 0100h and 0101h.
#pragma once

#include <cstdint>
#include <map>

namespace orb::platform {

class DosMemory {
  public:
    // The pool spans segments First..End-1.
    static constexpr uint16_t kFirstSegment = 0x1000;
    static constexpr uint32_t kEndSegment = 0xA000;

    // Allocates `paragraphs` (1..0xFFFF) first-fit; returns the block's segment.
    bool Allocate(uint32_t paragraphs, uint16_t& segment);
    // Frees the block that starts at `segment`; false when no block starts there.
    bool Free(uint16_t segment);
    // Size in paragraphs of the block at `segment`, 0 when none.
    uint32_t BlockSize(uint16_t segment) const;
    // Paragraphs of the largest free block.
    uint32_t LargestFree() const;
    int BlockCount() const { return static_cast<int>(Blocks_.size()); }

  private:
    std::map<uint32_t, uint32_t> Blocks_;  // segment -> paragraphs, in address order
};

}  // namespace orb::platform

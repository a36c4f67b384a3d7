// SPDX-License-Identifier: MIT
#include "platform/dos_memory.h"

#include <algorithm>

namespace orb::platform {

// Keeps only the used blocks, in a map ordered by segment; free space is whatever lies between
// them. Allocate and LargestFree walk the map with a cursor at the end of the previous block.
// Freed neighbours therefore merge without extra work.
bool DosMemory::Allocate(uint32_t paragraphs, uint16_t& segment) {
    if (paragraphs == 0 || paragraphs > 0xFFFF) return false;
    uint32_t at = kFirstSegment;
    for (const auto& [start, size] : Blocks_) {
        if (start - at >= paragraphs) break;
        at = start + size;
    }
    if (at + paragraphs > kEndSegment) return false;
    Blocks_[at] = paragraphs;
    segment = static_cast<uint16_t>(at);
    return true;
}

bool DosMemory::Free(uint16_t segment) {
    return Blocks_.erase(segment) == 1;
}

uint32_t DosMemory::BlockSize(uint16_t segment) const {
    const auto it = Blocks_.find(segment);
    return it == Blocks_.end() ? 0 : it->second;
}

uint32_t DosMemory::LargestFree() const {
    uint32_t at = kFirstSegment, largest = 0;
    for (const auto& [start, size] : Blocks_) {
        largest = std::max(largest, start - at);
        at = start + size;
    }
    // The loop measures gaps in front of blocks only, so the space behind the last one is compared
    // here.
    return std::min<uint32_t>(std::max(largest, kEndSegment - at), 0xFFFF);
}

}  // namespace orb::platform

// SPDX-License-Identifier: MIT
#include "platform/vga_adapter.h"

#include <algorithm>

namespace orb::platform {

// Maps window accesses onto display memory: WindowPosition_ picks a 64 KiB bank and the offset a
// byte in it, so position 2 with offset 0x10 reaches byte 0x20010.
VgaAdapter::VgaAdapter() : Memory_(kDisplayMemoryBytes, 0), Dac_(DefaultVgaPalette()) {}

void VgaAdapter::SetMode(const VideoMode& mode) {
    Mode_ = mode;
    if (mode.Cleared) std::fill(Memory_.begin(), Memory_.end(), uint8_t{0});
    WindowPosition_ = 0;
    DisplayStart_ = 0;
    Dac_ = DefaultVgaPalette();
}

bool VgaAdapter::SetWindowPosition(uint32_t position) {
    // 2 MiB holds 32 banks, so 31 is the last position accepted.
    if (position >= kDisplayMemoryBytes / kWindowGranularity) return false;
    WindowPosition_ = position;
    return true;
}

uint8_t VgaAdapter::WindowRead(uint32_t offset) const {
    // The mask wraps an offset of 0x10000 back to 0 of the same bank.
    const uint64_t at = uint64_t{WindowPosition_} * kWindowGranularity + (offset & (kWindowBytes - 1));
    return at < Memory_.size() ? Memory_[at] : uint8_t{0xFF};
}

void VgaAdapter::WindowWrite(uint32_t offset, uint8_t value) {
    const uint64_t at = uint64_t{WindowPosition_} * kWindowGranularity + (offset & (kWindowBytes - 1));
    if (at < Memory_.size()) Memory_[at] = value;
}

}  // namespace orb::platform

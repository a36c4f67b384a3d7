// SPDX-License-Identifier: MIT
// The emulated display adapter: display memory, the bank-switched window at segment 0xA000, the
// current video mode and the VGA DAC.
//
// The adapter holds state only; the video BIOS (video_bios.h) decides which modes exist and how
// they are set. Display memory is 2 MiB, enough for every 8-bit mode of the VESA standard mode
// table up to 1280 x 1024.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/presenter.h"

namespace orb::platform {

inline constexpr uint32_t kDisplayMemoryBytes = 2u * 1024u * 1024u;
inline constexpr uint32_t kWindowBytes = 0x10000;        // the window at A000:0000 is 64 KiB
inline constexpr uint32_t kWindowGranularity = 0x10000;  // window positions are in 64 KiB units
inline constexpr uint32_t kWindowLinearBase = 0xA0000;   // linear address of the window

struct VideoMode {
    uint16_t Number = 0x03;  // mode number without the flag bits 14 and 15
    bool Graphics = false;   // false: the 80 x 25 text mode 0x03
    int Width = 0;           // pixels (graphics modes)
    int Height = 0;
    uint32_t BytesPerScanLine = 0;
    bool Linear = false;  // set with bit 14 (linear frame buffer)
    bool Cleared = true;  // display memory was cleared by the last mode set (bit 15 clear)
};

class VgaAdapter {
  public:
    VgaAdapter();

    const VideoMode& Mode() const { return Mode_; }
    // Switches to `mode`; clears display memory when mode.Cleared, resets the window to position 0,
    // the display start to 0 and the DAC to the default VGA palette.
    void SetMode(const VideoMode& mode);

    // Window A position in granularity units (64 KiB).
    uint32_t WindowPosition() const { return WindowPosition_; }
    // Moves window A; returns false (and leaves it) when the position lies outside display memory.
    bool SetWindowPosition(uint32_t position);

    // Reads or writes through the window: offset 0..0xFFFF within the window. Bytes that fall
    // outside display memory read as 0xFF and are not written.
    uint8_t WindowRead(uint32_t offset) const;
    void WindowWrite(uint32_t offset, uint8_t value);

    // Byte offset of the first displayed pixel in display memory.
    uint32_t DisplayStart() const { return DisplayStart_; }
    void SetDisplayStart(uint32_t offset) { DisplayStart_ = offset; }

    std::vector<uint8_t>& Memory() { return Memory_; }
    const std::vector<uint8_t>& Memory() const { return Memory_; }

    std::array<DacColour, 256>& Dac() { return Dac_; }
    const std::array<DacColour, 256>& Dac() const { return Dac_; }

  private:
    VideoMode Mode_;
    uint32_t WindowPosition_ = 0;
    uint32_t DisplayStart_ = 0;
    std::vector<uint8_t> Memory_;
    std::array<DacColour, 256> Dac_{};
};

// The palette that the VGA BIOS loads with a mode set (cp/image/palette.h).
using orb::DefaultVgaPalette;

}  // namespace orb::platform

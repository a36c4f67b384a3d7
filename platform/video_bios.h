// SPDX-License-Identifier: MIT
// The emulated video BIOS: real-mode int 10h with the VGA functions the demo era used and a VESA
// BIOS Extensions 2.0 implementation for 8-bit packed-pixel modes.
//
// Functions: AH = 00h set VGA mode, 0Fh get VGA mode; AX = 1010h set one DAC register, 1012h set
// a block of DAC registers, 1017h read a block; 4F00h controller information (the 512-byte VBE 2.0
// block when the caller put "VBE2" in its signature, the 256-byte block otherwise), 4F01h mode
// information, 4F02h set mode (bit 14: linear frame buffer, bit 15: keep display memory), 4F03h
// current mode, 4F05h window control (window A only), 4F07h display start (BL = 80h waits for
// the vertical retrace). A VBE function answers AL = 4Fh and AH = 0 on success, 01h when it
// failed and 03h when it is invalid in the current mode; an unknown VBE function leaves AL alone.
//
// Modes: 03h (80 x 25 text), 13h (320 x 200, 256 colours, VGA), and the VESA modes 100h (640 x 400),
// 101h (640 x 480), 103h (800 x 600), 105h (1024 x 768) and 107h (1280 x 1024), all 256 colours.
#pragma once

#include <cstdint>

#include "platform/registers.h"

namespace orb::platform {

class Machine;

class VideoBios {
  public:
    // Real-mode addresses of the ROM's contents (segment 0xC000).
    static constexpr uint16_t kRomSegment = 0xC000;
    static constexpr uint16_t kModeListOffset = 0x0040;
    static constexpr uint16_t kWindowFunctionOffset = 0x0080;
    static constexpr uint16_t kOemStringOffset = 0x0100;
    static constexpr uint32_t kPhysBasePtr = 0xE0000000;
    static constexpr uint16_t kVbeVersion = 0x0200;
    static constexpr uint16_t kOemSoftwareRev = 0x0009;  // 0.9, the emulated PC's own revision

    // The OEM strings of this BIOS.
    static constexpr const char* kOemString = "Orb Emulated PC VBE 2.0 BIOS";
    static constexpr const char* kVendorName = "Orb Project";
    static constexpr const char* kProductName = "Orb Virtual Display Adapter";
    static constexpr const char* kProductRev = "0.9";

    explicit VideoBios(Machine& machine);

    void Int10(RealModeRegisters& regs);

    // Faults a test can give this BIOS, to reach the program's failure paths. Each concerns one mode
    // number (0, the default, concerns none):
    // - RefuseMode: 4F02h of that mode fails with status 01h, as for a mode the adapter lacks;
    // - ReportMode: 4F01h of that VESA mode reports the given resolution (BytesPerScanLine = width) and
    //   window granularity in KiB instead of the mode's own, as a BIOS with wrong tables would.
    void RefuseMode(uint16_t mode) { RefusedMode_ = mode; }
    void ReportMode(uint16_t mode, uint16_t width, uint16_t height, uint16_t granularityKiB) {
        Reported_ = ReportedMode{mode, width, height, granularityKiB};
    }

    // What the BIOS has been asked, for diagnostics and tests.
    uint16_t LastSetModeBx() const { return LastSetModeBx_; }
    int SetModeCalls() const { return SetModeCalls_; }
    int WindowCalls() const { return WindowCalls_; }

  private:
    void WriteRom();
    uint16_t ControllerInfo(RealModeRegisters& r);
    uint16_t ModeInfo(RealModeRegisters& r);
    uint16_t SetMode(uint16_t bx);
    uint16_t WindowControl(RealModeRegisters& r);
    uint16_t DisplayStart(RealModeRegisters& r);
    void DacBlock(RealModeRegisters& r, bool write);

    struct ReportedMode {
        uint16_t Mode, Width, Height, GranularityKiB;
    };

    Machine& Machine_;
    uint16_t RefusedMode_ = 0;
    ReportedMode Reported_{};
    uint16_t LastSetModeBx_ = 0;
    int SetModeCalls_ = 0;
    int WindowCalls_ = 0;
};

}  // namespace orb::platform

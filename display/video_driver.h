// SPDX-License-Identifier: MIT
// VideoDriver: puts the display into an 8-bit palettised mode, programs the palette, shows the
// FrameBuffer and puts back the mode found at start, through the VESA BIOS Extensions and the VGA
// BIOS reached with the DPMI host's real-mode interrupt service.
//
// All operations report through ErrorCode (0 success; 0x100 mode not in the standard mode table;
// 0x102 a DPMI service failed; otherwise the VBE status AH of the BIOS); none throws. Diagnostics go
// to the log file given to QueryController, QueryMode and LogStatus.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

#include "display/dos_block.h"
#include "display/wdpmi.h"

namespace orb {

inline constexpr uint32_t kVideoModeNotFound = 0x100;
inline constexpr uint32_t kVideoDpmiFailed = 0x102;

// One row of the standard mode table.
struct StandardMode {
    uint16_t Mode;
    uint16_t BitsPerPixel;
    uint16_t Width;
    uint16_t Height;
    uint16_t BytesPerPixel;
};
static_assert(sizeof(StandardMode) == 10);

// The standard mode table, ended by a row with mode 0xFFFF.
extern const StandardMode kStandardModes[];

class VideoDriver : public WDPMI {
  public:
    static constexpr uint32_t kVbeInfoBytes = 512;
    static constexpr uint32_t kModeInfoBytes = 258;

    VideoDriver();
    // RestoreMode, then the palette, mode information and VBE information blocks are released.
    ~VideoDriver();

    // DPMI report, VBE controller report and the current mode (saved for RestoreMode).
    void QueryController(std::FILE* log);
    // Fills ModeInfoBuffer for `mode` (VBE 4F01h, or synthesised for a mode without bit 8) and logs it.
    void QueryMode(uint16_t mode, std::FILE* log);
    // Fills ModeInfoBuffer, derives the window fields and sets the mode (4F02h); clear = false keeps
    // display memory (bit 15), linear = true asks for the linear frame buffer (bit 14).
    void SetMode(uint16_t mode, bool clear, bool linear);
    // Loads the 6 x 6 x 6 colour cube into DAC entries 40..255.
    void ProgramPalette();
    // Loads `count` entries from `first` on; `data` holds red, green, blue (6 bits each) per entry.
    void SetPaletteBlock(const uint8_t* data, uint32_t count, uint32_t first);
    // Copies the frame to display memory through the window (Screen_Bytes bytes, or fewer when the
    // frame is smaller), then waits for the display's next vertical retrace.
    void Present(std::span<const uint8_t> frame);
    // The status dump of the last mode set.
    void LogStatus(std::FILE* log);
    // Sets Saved_Mode again, if one is saved, and forgets it.
    void RestoreMode();
    // The first standard-table mode with `bits` per pixel at least width x height; 0 (and
    // ErrorCode 0x100) when none.
    uint16_t FindMode(uint16_t bits, uint16_t width, uint16_t height);

    // XResolution and YResolution of the ModeInfoBlock in ModeInfoBuffer.
    uint16_t XResolution() const { return ModeInfoWord(0x12); }
    uint16_t YResolution() const { return ModeInfoWord(0x14); }

    uint32_t ErrorCode = 0;
    DosBlock VbeInfoBuffer{*this};
    DosBlock ModeInfoBuffer{*this};
    DosBlock PaletteBuffer{*this};
    uint16_t Saved_Mode = 0xFFFF;
    uint16_t Window_Selector = 0;
    uint32_t Video_Access_Rights = 0;
    uint16_t WinFunc_CS = 0;
    uint16_t WinFunc_IP = 0;
    uint32_t Screen_Bytes = 0;
    uint32_t Windows_Number = 0;
    uint32_t Window_Size = 0;
    uint32_t Window_Tail = 0;

  private:
    // Clears Data.Regs, sets EAX (sign-extended function) and the registers `setup` fills, and runs
    // real-mode int 10h; ErrorCode := 0x102 if the host call failed, AH if AL came back 0x4F.
    template <typename Setup>
    void VbeCall(uint16_t function, Setup setup);
    // Fills ModeInfoBuffer for `mode`; false (ErrorCode set) on failure.
    void FillModeInfo(uint16_t mode);
    void SynthesiseModeInfo(uint16_t mode);
    uint16_t ModeInfoWord(uint32_t offset) const;
    uint32_t ModeInfoDword(uint32_t offset) const;
    // 4F05h through the window-call register blocks: window A to position `position`.
    void SetWindow(uint32_t position);
    void CopyToWindow(const uint8_t* src, uint32_t bytes);
    void WaitForRetrace();
};

}  // namespace orb

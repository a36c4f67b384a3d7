// SPDX-License-Identifier: MIT
#include "platform/video_bios.h"

#include <algorithm>
#include <cstring>

#include "platform/machine.h"

namespace orb::platform {

namespace {

// Serves the guest's INT 10h calls. Int10 dispatches on AH: 0x4F leads to the VBE functions, whose
// returned status goes into AX, and the other handled values to the plain VGA calls, which report
// no status. kModes is the one source for the mode lists, the mode information and mode setting,
// while the current mode, window, display start and DAC live in the machine's VgaAdapter. WriteRom
// runs once at construction and lays down the mode list, strings and window function that
// ControllerInfo and ModeInfo later hand out as far pointers.
constexpr uint16_t kVbeOk = 0x004F;
// The low byte 0x4F says the function exists; the high byte is the result: 0 done, 1 failed, 3 not
// valid in the current mode.
constexpr uint16_t kVbeFailed = 0x014F;
constexpr uint16_t kVbeInvalidInMode = 0x034F;

// The modes of this BIOS, the VESA ones in the order of the mode list.
struct ModeEntry {
    uint16_t Number;
    bool Graphics;
    int Width, Height;
};
// Numbers from 0x100 up are the ones listed to VBE callers. One screen of each such mode must fit
// display memory, or the page count in ModeInfo would wrap below zero; the largest here takes
// 1310720 of 2097152 bytes.
constexpr ModeEntry kModes[] = {{0x03, false, 640, 400},  {0x13, true, 320, 200},  {0x100, true, 640, 400},
                                {0x101, true, 640, 480},  {0x103, true, 800, 600}, {0x105, true, 1024, 768},
                                {0x107, true, 1280, 1024}};

// A000:0010 becomes 0xA0010. The sum is not wrapped at 1 MiB.
uint32_t Linear(uint16_t segment, uint16_t offset) {
    return (uint32_t{segment} << 4) + offset;
}
// Keeps segment and offset apart; stored by Put32, the offset comes first in memory, as real-mode
// code expects of a far pointer.
uint32_t FarPtr(uint16_t segment, uint16_t offset) {
    return (uint32_t{segment} << 16) | offset;
}

// Writing single bytes gives little-endian order on every host and needs no alignment.
void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    Put16(p, static_cast<uint16_t>(v));
    Put16(p + 2, static_cast<uint16_t>(v >> 16));
}

const ModeEntry* FindMode(uint16_t number) {
    for (const ModeEntry& m : kModes) {
        if (m.Number == number) return &m;
    }
    return nullptr;
}

}  // namespace

// Writes to the machine's RAM at once, so that RAM must exist before this object is built.
VideoBios::VideoBios(Machine& machine) : Machine_(machine) {
    WriteRom();
}

void VideoBios::WriteRom() {
    uint8_t* rom = Machine_.Ram() + Linear(kRomSegment, 0);
    rom[0] = 0x55;  // option ROM signature and size in 512-byte units
    rom[1] = 0xAA;
    rom[2] = 64;
    uint8_t* list = rom + kModeListOffset;
    for (const auto& m : kModes) {
        if (m.Number >= 0x100) {
            Put16(list, m.Number);
            list += 2;
        }
    }
    // The guest finds the end of the list by this word.
    Put16(list, 0xFFFF);
    // The window function: push ax; mov ax, 4F05h; int 10h; pop ax; retf.
    const uint8_t windowFunction[] = {0x50, 0xB8, 0x05, 0x4F, 0xCD, 0x10, 0x58, 0xCB};
    // Being the same call as function 05h, it takes its arguments in BX and DX. The saved AX is
    // restored, so a caller gets no status.
    std::memcpy(rom + kWindowFunctionOffset, windowFunction, sizeof windowFunction);
    uint8_t* s = rom + kOemStringOffset;
    // ControllerInfo finds these strings by adding up their lengths, so the order here must match
    // its texts array.
    for (const char* text : {kOemString, kVendorName, kProductName, kProductRev}) {
        std::strcpy(reinterpret_cast<char*>(s), text);
        s += std::strlen(text) + 1;
    }
}

void VideoBios::Int10(RealModeRegisters& r) {
    const uint16_t ax = LowWord(r.Eax);
    // Replaces AX only; the upper half of EAX survives.
    auto answer = [&r](uint16_t status) { r.Eax = WithLowWord(r.Eax, status); };
    if (HighByte(ax) == 0x4F) {
        switch (LowByte(ax)) {
            case 0x00:
                answer(ControllerInfo(r));
                return;
            case 0x01:
                answer(ModeInfo(r));
                return;
            case 0x02:
                answer(SetMode(LowWord(r.Ebx)));
                return;
            case 0x03: {
                const VideoMode& m = Machine_.Vga().Mode();
                // Rebuilds the BX form that SetMode takes: mode 0x101, linear and with memory
                // kept, reads back as 0xC101.
                const uint16_t bx =
                    static_cast<uint16_t>(m.Number | (m.Linear ? 0x4000 : 0) | (m.Cleared ? 0 : 0x8000));
                r.Ebx = WithLowWord(r.Ebx, bx);
                answer(kVbeOk);
                return;
            }
            case 0x05:
                answer(WindowControl(r));
                return;
            case 0x07:
                answer(DisplayStart(r));
                return;
            default:
                return;  // not supported: AL stays as it was
        }
    }
    switch (HighByte(ax)) {
        case 0x00: {  // set VGA mode AL; bit 7 keeps display memory
            const uint16_t mode = LowByte(ax) & 0x7F;
            // Other mode numbers leave everything as it was. Bit 7 of AL moves to bit 15 for
            // SetMode, so AL = 0x93 becomes 0x8013.
            if (mode == 0x03 || mode == 0x13)
                SetMode(static_cast<uint16_t>(mode | (LowByte(ax) & 0x80 ? 0x8000 : 0)));
            return;
        }
        case 0x0F: {  // get VGA mode: AL = mode, AH = text columns, BH = page
            const uint16_t mode = Machine_.Vga().Mode().Number;
            // VBE numbers do not fit in AL and read as 0xFF; mode 0x13 gives AX = 0x5013.
            r.Eax = WithLowWord(r.Eax, static_cast<uint16_t>((80 << 8) | (mode < 0x100 ? mode : 0xFF)));
            r.Ebx &= 0xFFFF00FFu;
            return;
        }
        case 0x10:
            if (LowByte(ax) == 0x10) {  // DAC register BX := DH, CH, CL
                auto& dac = Machine_.Vga().Dac();
                const uint16_t index = LowWord(r.Ebx);
                if (index < 256) {
                    dac[index] = DacColour{static_cast<uint8_t>(HighByte(r.Edx) & 63),
                                           static_cast<uint8_t>(HighByte(r.Ecx) & 63),
                                           static_cast<uint8_t>(LowByte(r.Ecx) & 63)};
                }
            } else if (LowByte(ax) == 0x12 || LowByte(ax) == 0x17) {
                DacBlock(r, LowByte(ax) == 0x12);
            }
            return;
        default:
            return;
    }
}

// The caller's first four bytes choose the form of the answer. With "VBE2" it is 512 bytes holding
// its own mode list and strings; otherwise it is 256 bytes whose pointers lead into the ROM, so
// that a caller with the smaller buffer is not overrun.
uint16_t VideoBios::ControllerInfo(RealModeRegisters& r) {
    const uint16_t es = r.Es, di = LowWord(r.Edi);
    uint8_t block[512] = {};
    if (!Machine_.ReadLinear(Linear(es, di), block, 4)) return kVbeFailed;
    const bool vbe2 = std::memcmp(block, "VBE2", 4) == 0;
    // Must follow the comparison above, as it overwrites the caller's signature.
    std::memcpy(block, "VESA", 4);
    Put16(block + 0x04, kVbeVersion);
    Put32(block + 0x0A, 0);  // capabilities: fixed 6-bit DAC, VGA compatible
    // Counted in 64 KiB units, here 32.
    Put16(block + 0x12, static_cast<uint16_t>(kDisplayMemoryBytes / 0x10000));
    Put16(block + 0x14, kOemSoftwareRev);
    const char* texts[4] = {kOemString, kVendorName, kProductName, kProductRev};
    const int pointerAt[4] = {0x06, 0x16, 0x1A, 0x1E};
    if (vbe2) {
        // The VBE 2.0 form: the mode list in the reserved area, the strings in the OEM data area.
        uint8_t* list = block + 0x22;
        // Five modes and the end mark take 12 bytes from 0x22, well short of the strings at 0x100.
        for (const auto& m : kModes) {
            if (m.Number >= 0x100) {
                Put16(list, m.Number);
                list += 2;
            }
        }
        Put16(list, 0xFFFF);
        Put32(block + 0x0E, FarPtr(es, static_cast<uint16_t>(di + 0x22)));
        uint16_t at = 0x100;
        for (int i = 0; i < 4; ++i) {
            std::strcpy(reinterpret_cast<char*>(block + at), texts[i]);
            Put32(block + pointerAt[i], FarPtr(es, static_cast<uint16_t>(di + at)));
            at = static_cast<uint16_t>(at + std::strlen(texts[i]) + 1);
        }
    } else {
        Put32(block + 0x0E, FarPtr(kRomSegment, kModeListOffset));
        uint16_t at = kOemStringOffset;
        for (int i = 0; i < 4; ++i) {
            Put32(block + pointerAt[i], FarPtr(kRomSegment, at));
            at = static_cast<uint16_t>(at + std::strlen(texts[i]) + 1);
        }
    }
    return Machine_.WriteLinear(Linear(es, di), block, vbe2 ? 512 : 256) ? kVbeOk : kVbeFailed;
}

uint16_t VideoBios::ModeInfo(RealModeRegisters& r) {
    // The mask drops the flag bits, so 0x4101 finds mode 0x101.
    const ModeEntry* m = FindMode(LowWord(r.Ecx) & 0x1FF);
    if (m == nullptr || m->Number < 0x100) return kVbeFailed;
    uint8_t b[256] = {};
    const uint32_t screen = static_cast<uint32_t>(m->Width * m->Height);
    Put16(b + 0x00, 0x009B);  // supported, colour, graphics, linear frame buffer available
    b[0x02] = 0x07;           // window A exists, readable, writable
    b[0x03] = 0x00;           // no window B
    Put16(b + 0x04, kWindowGranularity / 1024);
    Put16(b + 0x06, kWindowBytes / 1024);
    Put16(b + 0x08, 0xA000);
    Put16(b + 0x0A, 0x0000);
    Put32(b + 0x0C, FarPtr(kRomSegment, kWindowFunctionOffset));
    // Bytes per scan line equal the width because each pixel is one byte.
    Put16(b + 0x10, static_cast<uint16_t>(m->Width));
    Put16(b + 0x12, static_cast<uint16_t>(m->Width));
    Put16(b + 0x14, static_cast<uint16_t>(m->Height));
    b[0x16] = 8;  // character cell
    b[0x17] = 16;
    b[0x18] = 1;  // planes
    b[0x19] = 8;  // bits per pixel
    b[0x1A] = 1;  // banks
    b[0x1B] = 4;  // packed pixel
    b[0x1C] = 0;  // bank size
    // Screens beyond the first: 640 x 480 fits 6 times, giving 5, and 1280 x 1024 gives 0.
    b[0x1D] = static_cast<uint8_t>(std::min<uint32_t>(kDisplayMemoryBytes / screen - 1, 255));
    b[0x1E] = 1;
    Put32(b + 0x28, kPhysBasePtr);
    // Overrides what the guest is told about one mode, after the true values are in place. SetMode
    // and the window still work with the real sizes; a Mode of 0 turns this off.
    if (Reported_.Mode != 0 && Reported_.Mode == m->Number) {
        Put16(b + 0x04, Reported_.GranularityKiB);
        Put16(b + 0x10, Reported_.Width);
        Put16(b + 0x12, Reported_.Width);
        Put16(b + 0x14, Reported_.Height);
    }
    return Machine_.WriteLinear(Linear(r.Es, LowWord(r.Edi)), b, sizeof b) ? kVbeOk : kVbeFailed;
}

uint16_t VideoBios::SetMode(uint16_t bx) {
    // Counted and recorded before any check, so refused calls and those from the VGA path show up
    // too.
    ++SetModeCalls_;
    LastSetModeBx_ = bx;
    const uint16_t number = bx & 0x1FF;
    const bool linear = (bx & 0x4000) != 0;
    const bool keep = (bx & 0x8000) != 0;
    const ModeEntry* m = FindMode(number);
    // Bits 9 to 13 must be clear; only 14 and 15 are flags. Each failure returns before the
    // adapter is touched, so the old mode and its memory stay.
    if (m == nullptr || (bx & 0x3E00) != 0) return kVbeFailed;
    if (RefusedMode_ != 0 && number == RefusedMode_) return kVbeFailed;
    if (linear && number < 0x100) return kVbeFailed;  // the VGA modes have no linear frame buffer
    VideoMode mode;
    mode.Number = number;
    mode.Graphics = m->Graphics;
    mode.Width = m->Graphics ? m->Width : 0;
    mode.Height = m->Graphics ? m->Height : 0;
    // A text line is 80 cells of two bytes, character and attribute.
    mode.BytesPerScanLine = m->Graphics ? static_cast<uint32_t>(m->Width) : 160;
    mode.Linear = linear;
    mode.Cleared = !keep;
    Machine_.Vga().SetMode(mode);
    return kVbeOk;
}

uint16_t VideoBios::WindowControl(RealModeRegisters& r) {
    // Calls that fail below count as well.
    ++WindowCalls_;
    VgaAdapter& vga = Machine_.Vga();
    if (vga.Mode().Number < 0x100) return kVbeInvalidInMode;  // VGA modes have a fixed window
    if (LowByte(r.Ebx) != 0) return kVbeFailed;               // window A only
    switch (HighByte(r.Ebx)) {
        case 0x00:
            return vga.SetWindowPosition(LowWord(r.Edx)) ? kVbeOk : kVbeFailed;
        case 0x01:
            r.Edx = WithLowWord(r.Edx, static_cast<uint16_t>(vga.WindowPosition()));
            return kVbeOk;
        default:
            return kVbeFailed;
    }
}

uint16_t VideoBios::DisplayStart(RealModeRegisters& r) {
    VgaAdapter& vga = Machine_.Vga();
    const VideoMode& mode = vga.Mode();
    // Also keeps the divisions below from a zero BytesPerScanLine, which the adapter has before
    // its first mode set.
    if (!mode.Graphics) return kVbeInvalidInMode;
    const uint8_t bl = LowByte(r.Ebx);
    if (bl == 0x01) {  // get: CX = first pixel, DX = first scan line
        r.Ecx = WithLowWord(r.Ecx, static_cast<uint16_t>(vga.DisplayStart() % mode.BytesPerScanLine));
        r.Edx = WithLowWord(r.Edx, static_cast<uint16_t>(vga.DisplayStart() / mode.BytesPerScanLine));
        r.Ebx &= 0xFFFF00FFu;
        return kVbeOk;
    }
    if (bl != 0x00 && bl != 0x80) return kVbeFailed;
    const uint64_t start = uint64_t{LowWord(r.Edx)} * mode.BytesPerScanLine + LowWord(r.Ecx);
    // The whole screen must lie in memory: for 640 x 480 the last start accepted is 1789952.
    if (start + uint64_t{mode.BytesPerScanLine} * mode.Height > kDisplayMemoryBytes) return kVbeFailed;
    vga.SetDisplayStart(static_cast<uint32_t>(start));
    // The new start is stored first, so it is already in force when the retrace is run.
    if (bl == 0x80) Machine_.VerticalRetrace();
    return kVbeOk;
}

void VideoBios::DacBlock(RealModeRegisters& r, bool write) {
    auto& dac = Machine_.Vga().Dac();
    const uint32_t first = LowWord(r.Ebx);
    const uint32_t count = LowWord(r.Ecx);
    // Without this, 256 - first would wrap to a huge count.
    if (first >= 256) return;
    // First 250 with count 10 moves 6 registers. The limit also keeps n * 3 within data.
    const uint32_t n = std::min<uint32_t>(count, 256 - first);  // the DAC has 256 registers
    uint8_t data[256 * 3];
    const uint32_t at = Linear(r.Es, LowWord(r.Edx));
    if (write) {
        // The whole block is read before the DAC changes, so a failed read leaves the palette
        // intact.
        if (!Machine_.ReadLinear(at, data, n * 3)) return;
        for (uint32_t i = 0; i < n; ++i) {
            dac[first + i] =
                DacColour{static_cast<uint8_t>(data[3 * i] & 63), static_cast<uint8_t>(data[3 * i + 1] & 63),
                          static_cast<uint8_t>(data[3 * i + 2] & 63)};
        }
    } else {
        for (uint32_t i = 0; i < n; ++i) {
            data[3 * i] = dac[first + i].R;
            data[3 * i + 1] = dac[first + i].G;
            data[3 * i + 2] = dac[first + i].B;
        }
        Machine_.WriteLinear(at, data, n * 3);
    }
}

}  // namespace orb::platform

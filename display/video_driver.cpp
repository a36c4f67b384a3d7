// SPDX-License-Identifier: MIT
#include "display/video_driver.h"

#include <algorithm>
#include <cstring>

#include "platform/descriptor_table.h"
#include "platform/machine.h"

namespace orb {

using platform::Pc;

// Each BIOS request is built in Data.Regs and run as real-mode int 10h. VbeCall does this for mode
// and palette work and turns the outcome into ErrorCode, while SetWindow and WaitForRetrace make
// their own host calls and report nothing. SetMode must succeed before Present, because it derives
// the screen and window sizes and obtains the selector that frames are copied through.
// QueryController has to run before the mode changes if RestoreMode is to have a mode to put back.
// The DOS blocks carry data both ways: the BIOS addresses them by real-mode segment, the program
// by selector.
const StandardMode kStandardModes[] = {
    {0x13, 8, 320, 200, 1},     {0x100, 8, 640, 400, 1},    {0x101, 8, 640, 480, 1},
    {0x103, 8, 800, 600, 1},    {0x105, 8, 1024, 768, 1},   {0x107, 8, 1280, 1024, 1},
    {0x10D, 15, 320, 200, 2},   {0x110, 15, 640, 480, 2},   {0x113, 15, 800, 600, 2},
    {0x116, 15, 1024, 768, 2},  {0x119, 15, 1280, 1024, 2}, {0x10E, 16, 320, 200, 2},
    {0x111, 16, 640, 480, 2},   {0x114, 16, 800, 600, 2},   {0x117, 16, 1024, 768, 2},
    {0x11A, 16, 1280, 1024, 2}, {0x10F, 24, 320, 200, 3},   {0x112, 24, 640, 480, 3},
    {0x115, 24, 800, 600, 3},   {0x118, 24, 1024, 768, 3},  {0x11B, 24, 1280, 1024, 3},
    {0xFFFF, 0, 0, 0, 0}};

namespace {

// Scans up to the 0xFFFF row, so 0xFFFF itself is never found; an unknown mode gives nullptr,
// which the caller must test.
const StandardMode* FindStandardMode(uint16_t mode) {
    for (const StandardMode* m = kStandardModes; m->Mode != 0xFFFF; ++m) {
        if (m->Mode == mode) return m;
    }
    return nullptr;
}

// Builds the value from single bytes, low byte first, so p needs no alignment: bytes 00 A0 give
// 0xA000.
uint16_t Word(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t Dword(const uint8_t* p) {
    // The high word is widened before the shift; as a promoted int, a word of 0x8000 or more would
    // not fit after moving up 16 bits.
    return Word(p) | (uint32_t{Word(p + 2)} << 16);
}

// The fields of the ModeInfoBlock in log order: label, offset, width in bytes.
struct ModeInfoField {
    const char* Label;
    uint8_t Offset;
    // Must be 1, 2 or 4: QueryMode reads any width other than 1 and 2 as four bytes.
    uint8_t Bytes;
};
// Offset + Bytes must stay within kModeInfoBytes, because QueryMode indexes its local copy without
// a check; the last row ends at 0x30 + 4 = 52 of 258 bytes.
constexpr ModeInfoField kModeInfoFields[] = {{"ModeAttributes", 0x00, 2},
                                             {"WinAAttributes", 0x02, 1},
                                             {"WinBAttributes", 0x03, 1},
                                             {"WinGranularity", 0x04, 2},
                                             {"WinSize", 0x06, 2},
                                             {"WinASegment", 0x08, 2},
                                             {"WinBSegment", 0x0A, 2},
                                             {"WinFuncPtr", 0x0C, 4},
                                             {"BytesPerScanLine", 0x10, 2},
                                             {"XResolution", 0x12, 2},
                                             {"YResolution", 0x14, 2},
                                             {"XCharSize", 0x16, 1},
                                             {"YCharSize", 0x17, 1},
                                             {"NumberOfPlanes", 0x18, 1},
                                             {"BitsPerPixel", 0x19, 1},
                                             {"NumberOfBanks", 0x1A, 1},
                                             {"MemoryModel", 0x1B, 1},
                                             {"BankSize", 0x1C, 1},
                                             {"NumberOfImagePages", 0x1D, 1},
                                             {"Reserved_Page", 0x1E, 1},
                                             {"RedMaskSize", 0x1F, 1},
                                             {"RedFieldPosition", 0x20, 1},
                                             {"GreenMaskSize", 0x21, 1},
                                             {"GreenFieldPosition", 0x22, 1},
                                             {"BlueMaskSize", 0x23, 1},
                                             {"BlueMaskPosition", 0x24, 1},
                                             {"RsvdMaskSize", 0x25, 1},
                                             {"RsvdFieldPosition", 0x26, 1},
                                             {"DirectColorModeInfo", 0x27, 1},
                                             {"PhysBasePtr", 0x28, 4},
                                             {"OffScreenMemOffset", 0x2C, 4},
                                             {"OffScreenMemSize", 0x30, 4}};

}  // namespace

VideoDriver::VideoDriver() = default;

// The WDPMI base is destroyed after this body, so the mode change and the releases can still make
// host calls. If no mode was saved, the display is left as it is.
VideoDriver::~VideoDriver() {
    RestoreMode();
    PaletteBuffer.Release();
    ModeInfoBuffer.Release();
    VbeInfoBuffer.Release();
}

// The caller's registers are set by `setup` after the clearing, so it needs to name only the
// non-zero ones. Results stay in Data.Regs until the next call that uses it.
template <typename Setup>
void VideoDriver::VbeCall(uint16_t function, Setup setup) {
    // Zero SS:SP also makes the DPMI host supply the real-mode stack for the call.
    std::memset(&Data.Regs, 0, sizeof Data.Regs);
    // The functions used here have bit 15 clear, so the upper half of EAX stays 0; 0x8000 would
    // become 0xFFFF8000.
    Data.Regs.Eax = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(function)));
    setup(Data.Regs);
    SimulateRealModeInterrupt(0x10);
    if (Error != 0) ErrorCode = kVideoDpmiFailed;
    // AL = 0x4F marks a VBE answer, with AH = 0 for success: 0x004F gives 0 and 0x014F gives 1.
    // Without that mark ErrorCode keeps its value, so the 0x102 of a failed host call survives
    // when EAX still holds, say, 0x4F01.
    if (platform::LowByte(Data.Regs.Eax) == 0x4F) ErrorCode = Data.Regs.Eax >> 8;
}

// Reads the DOS block afresh on each call, so the answer follows the last FillModeInfo. Before the
// block is allocated the result is 0, which is also what XResolution and YResolution then return.
uint16_t VideoDriver::ModeInfoWord(uint32_t offset) const {
    uint8_t b[2] = {0, 0};
    if (ModeInfoBuffer.Paragraphs != 0) Pc().ReadSelector(ModeInfoBuffer.Selector, offset, b, 2);
    return Word(b);
}

uint32_t VideoDriver::ModeInfoDword(uint32_t offset) const {
    return ModeInfoWord(offset) | (uint32_t{ModeInfoWord(offset + 2)} << 16);
}

// Stops at the first failure, leaving its code in ErrorCode. The DPMI report has to come first
// because it creates Zero_Selector, which the string copies below read through.
void VideoDriver::QueryController(std::FILE* log) {
    ErrorCode = 0;
    DPMIReport(log);
    if (Error != 0) {
        ErrorCode = kVideoDpmiFailed;
        return;
    }
    std::fprintf(log, "\n\n### VESA: Allocating Real Mode Memory for VBE Info\n");
    VbeInfoBuffer.Ensure(kVbeInfoBytes);
    std::fprintf(log, "\t ERROR Returned = 0x%X\n", Error);
    if (Error != 0) {
        ErrorCode = kVideoDpmiFailed;
        return;
    }

    std::fprintf(log, "\n\n### VESA: Obtaining VBE Info\n");
    Pc().WriteSelector(VbeInfoBuffer.Selector, 0, "VBE2", 4);  // asks for the VBE 2.0 form of the block
    // The BIOS gets the block as ES:DI = segment:0; the selector used for the write above names
    // the same memory for protected-mode access.
    const uint16_t segment = VbeInfoBuffer.Segment;
    VbeCall(0x4F00, [segment](platform::RealModeRegisters& r) {
        r.Es = segment;
        r.Edi = 0;
    });
    std::fprintf(log, "\t ERROR Returned = 0x%X 0x%X\n", ErrorCode, Error);
    if (ErrorCode != 0) return;

    uint8_t info[kVbeInfoBytes] = {};
    Pc().ReadSelector(VbeInfoBuffer.Selector, 0, info, sizeof info);
    const uint16_t version = Word(info + 0x04);
    // The high byte is the major version and the low byte two hexadecimal digits of the minor one:
    // 0x0102 prints as 1.02.
    std::fprintf(log, "\t VBE Version  = %x.%02x\n", version / 256, version % 256);
    // The returned string lives in the one shared transfer buffer, so each string is printed
    // before the next is fetched.
    std::fprintf(log, "\t OEM String   = %s\n", CopyRealModeString(Dword(info + 0x06)));
    std::fprintf(log, "\t Total Memory = %d 64K Blocks\n", Word(info + 0x12));
    // The revision and the three further string pointers belong to the VBE 2.0 form of the block,
    // so they are read only when the BIOS reports at least that version.
    if (version >= 0x200) {
        const uint16_t revision = Word(info + 0x14);
        std::fprintf(log, "\t OEM Revision = %x.%02x\n", revision / 256, revision % 256);
        std::fprintf(log, "\t Vendor Name  = %s\n", CopyRealModeString(Dword(info + 0x16)));
        std::fprintf(log, "\t Product Name = %s\n", CopyRealModeString(Dword(info + 0x1A)));
        std::fprintf(log, "\t Product Rev  = %s\n", CopyRealModeString(Dword(info + 0x1E)));
    }

    std::fprintf(log, "\n\n### VESA: Obtaining Current Mode\n");
    VbeCall(0x4F03, [](platform::RealModeRegisters&) {});
    std::fprintf(log, "\t ERROR Returned = 0x%X 0x%X\n", ErrorCode, Error);
    std::fprintf(log, "\t Mode Returned = 0x%X\n", Data.Regs.Ebx);
    // Stored only after a successful query; otherwise a first run leaves 0xFFFF, and RestoreMode
    // does nothing.
    if (ErrorCode == 0) Saved_Mode = platform::LowWord(Data.Regs.Ebx);
}

// Writes the five words that the window arithmetic, the resolution getters and the selector lookup
// need; the other bytes of the block keep their contents. ModeInfoBuffer must already be
// allocated.
void VideoDriver::SynthesiseModeInfo(uint16_t mode) {
    ErrorCode = 0;
    const StandardMode* m = FindStandardMode(mode);
    if (m == nullptr) {
        ErrorCode = kVideoModeNotFound;
        return;
    }
    const uint16_t bytesPerLine = static_cast<uint16_t>(m->Width * m->BytesPerPixel);
    auto put = [this](uint32_t offset, uint16_t value) {
        const uint8_t b[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
        Pc().WriteSelector(ModeInfoBuffer.Selector, offset, b, 2);
    };
    // For mode 0x13 this is 320 * 1 = 320. SetMode then finds a screen of 64000 bytes and a window
    // of 327680, hence no full window and a tail of 64000, which Present copies at position 0.
    put(0x10, bytesPerLine);
    put(0x04, bytesPerLine);  // the same number taken as KiB: one window holds the whole screen
    put(0x12, m->Width);
    put(0x14, m->Height);
    put(0x08, 0xA000);
}

// Callers must have allocated ModeInfoBuffer. Bit 8 chooses the source: 0x101 is asked of the
// BIOS, while 0x13 has the bit clear and comes from the table.
void VideoDriver::FillModeInfo(uint16_t mode) {
    if (mode & 0x100) {
        const uint16_t segment = ModeInfoBuffer.Segment;
        VbeCall(0x4F01, [segment, mode](platform::RealModeRegisters& r) {
            r.Ecx = mode;
            r.Es = segment;
            r.Edi = 0;
        });
    } else {
        SynthesiseModeInfo(mode);
    }
}

void VideoDriver::QueryMode(uint16_t mode, std::FILE* log) {
    std::fprintf(log, "\n\n### VESA: Allocating Real Mode Memory for Mode Info\n");
    ModeInfoBuffer.Ensure(kModeInfoBytes);
    std::fprintf(log, "\t ERROR Returned = 0x%X\n", Error);
    if (Error != 0) {
        ErrorCode = kVideoDpmiFailed;
        return;
    }
    std::fprintf(log, "\n\n### VESA: Obtaining VBE Mode 0x%X Info\n", mode);
    FillModeInfo(mode);
    std::fprintf(log, "\t ERROR Returned = 0x%X 0x%X\n", ErrorCode, Error);
    if (ErrorCode != 0) return;
    uint8_t info[kModeInfoBytes] = {};
    Pc().ReadSelector(ModeInfoBuffer.Selector, 0, info, sizeof info);
    for (const ModeInfoField& f : kModeInfoFields) {
        const uint8_t* p = info + f.Offset;
        // Each field is widened to 32 bits so that one format serves all three widths.
        const uint32_t value = f.Bytes == 1 ? p[0] : f.Bytes == 2 ? Word(p) : Dword(p);
        std::fprintf(log, "\t %-20s = 0x%X\n", f.Label, value);
    }
}

// The mode information is read first, so an unknown mode fails before the display is touched. The
// size fields are already replaced if the mode set itself then fails, but Window_Selector and
// Video_Access_Rights change only on full success.
void VideoDriver::SetMode(uint16_t mode, bool clear, bool linear) {
    ModeInfoBuffer.Ensure(kModeInfoBytes);
    if (Error != 0) {
        ErrorCode = kVideoDpmiFailed;
        return;
    }
    FillModeInfo(mode);
    if (ErrorCode != 0) return;
    // WinFuncPtr is a real-mode far pointer, with the segment in the high word and the offset in
    // the low word.
    const uint32_t winFuncPtr = ModeInfoDword(0x0C);
    WinFunc_CS = static_cast<uint16_t>(winFuncPtr >> 16);
    WinFunc_IP = static_cast<uint16_t>(winFuncPtr);
    Screen_Bytes = uint32_t{ModeInfoWord(0x10)} * ModeInfoWord(0x14);
    // Taken from the granularity, not from WinSize, because 4F05h counts positions in granularity
    // units: position i then starts at byte i * Window_Size.
    Window_Size = uint32_t{ModeInfoWord(0x04)} * 1024;
    // A BIOS that reports a granularity of 0 would make every division below fail: such a mode is
    // treated as one window of the whole screen.
    if (Window_Size == 0) Window_Size = Screen_Bytes;
    // With 640 x 480 at one byte per pixel and 64 KiB granularity, 307200 / 65536 gives 4 full
    // windows and a tail of 45056 bytes.
    Windows_Number = Window_Size != 0 ? Screen_Bytes / Window_Size : 0;
    Window_Tail = Window_Size != 0 ? Screen_Bytes % Window_Size : 0;

    // The flags go only into the number given to the BIOS: mode 0x101 with clear = false becomes
    // 0x8101, and with linear = true as well 0xC101.
    uint16_t number = mode;
    if (!clear) number |= 0x8000;
    if (linear) number |= 0x4000;
    VbeCall(0x4F02, [number](platform::RealModeRegisters& r) { r.Ebx = number; });
    if (ErrorCode != 0) return;

    // The segment of window A, 0xA000 for a synthesised mode. DPMI hands out one lasting
    // descriptor per segment and does not let it be freed, so there is no matching release.
    const uint16_t selector = SegmentToDescriptor(ModeInfoWord(0x08));
    if (Error != 0) {
        ErrorCode = kVideoDpmiFailed;
        return;
    }
    Window_Selector = selector;
    Video_Access_Rights = Pc().LoadAccessRights(selector);
}

// Colour (r, g, b) lands in DAC entry 40 + 36r + 6g + b, with blue varying fastest; entries 0 to
// 39 are left alone. For example (1, 2, 3) is entry 91.
void VideoDriver::ProgramPalette() {
    uint8_t cube[216 * 3];
    int at = 0;
    for (int r = 0; r < 6; ++r) {
        for (int g = 0; g < 6; ++g) {
            for (int b = 0; b < 6; ++b) {
                // Spreads the steps 0 to 5 over the 6-bit DAC range with integer division: 0, 12,
                // 25, 37, 50, 63.
                cube[at++] = static_cast<uint8_t>(63 * r / 5);
                cube[at++] = static_cast<uint8_t>(63 * g / 5);
                cube[at++] = static_cast<uint8_t>(63 * b / 5);
            }
        }
    }
    SetPaletteBlock(cube, 216, 40);
}

// `data` must hold count * 3 bytes, and first + count must not exceed the 256 DAC entries;
// ProgramPalette uses exactly 40 + 216.
void VideoDriver::SetPaletteBlock(const uint8_t* data, uint32_t count, uint32_t first) {
    PaletteBuffer.Ensure(count * 3);
    if (Error != 0) {
        ErrorCode = kVideoDpmiFailed;
        return;
    }
    Pc().WriteSelector(PaletteBuffer.Selector, 0, data, count * 3);
    const uint16_t segment = PaletteBuffer.Segment;
    // The VGA BIOS takes the first entry in BX, the count in CX and the table at ES:DX, here the
    // start of the block.
    VbeCall(0x1012, [segment, count, first](platform::RealModeRegisters& r) {
        r.Ebx = first;
        r.Ecx = count;
        r.Es = segment;
        r.Edx = 0;
    });
    // This VGA function returns no VBE status, so the outcome of the call is dropped and only a
    // failed allocation is reported.
    ErrorCode = 0;
}

// Fills two layers: Data.Regs is what the BIOS sees, In_Regs and Seg_Regs are the int 31h request
// (service 0300h, interrupt 10h) that carries it. Data.Regs is not cleared, so registers not set
// here keep their earlier contents.
void VideoDriver::SetWindow(uint32_t position) {
    Data.Regs.Eax = 0x4F05;
    Data.Regs.Ebx = 0x0000;  // BH = 0: set the position; BL = 0: window A
    Data.Regs.Edx = position;
    In_Regs.x.eax = 0x0300;
    In_Regs.x.ebx = 0x0010;
    In_Regs.x.ecx = 0;
    In_Regs.x.edi = 0;  // ES:EDI: Data.Regs
    // This selector in ES is what makes CallHostWithSegments pass Data to the host. The segments
    // are set on each call because the host's answer is stored back into Seg_Regs.
    Seg_Regs.es = platform::DescriptorTable::kProgramData;
    Seg_Regs.ds = platform::DescriptorTable::kProgramData;
    Seg_Regs.ss = platform::DescriptorTable::kProgramData;
    Seg_Regs.cs = platform::DescriptorTable::kProgramCode;
    CallHostWithSegments();  // the result is not examined
}

// Writes from offset 0 of the window; which part of display memory appears there depends on the
// last SetWindow.
void VideoDriver::CopyToWindow(const uint8_t* src, uint32_t bytes) {
    // The window selector covers 64 KiB; a copy never goes past it.
    Pc().WriteSelector(Window_Selector, 0, src, std::min<uint32_t>(bytes, 0x10000));
}

void VideoDriver::WaitForRetrace() {
    // VBE 4F07h with BL = 80h: display start 0:0, set during the vertical retrace, which waits for it.
    // It uses register blocks of its own, so that the status dump keeps showing the window calls.
    platform::RealModeRegisters regs{};
    regs.Eax = 0x4F07;
    regs.Ebx = 0x0080;
    // Zero initialisation supplies the rest of the request: ECX = 0 means no stack words. Error
    // and ErrorCode are not changed by this call.
    platform::DpmiRegisters service{};
    service.Eax = 0x0300;
    service.Ebx = 0x0010;
    service.Es = platform::DescriptorTable::kProgramData;
    Pc().Int31(service, &regs);
}

// Before a mode is set Screen_Bytes is 0, so no bytes are copied.
void VideoDriver::Present(std::span<const uint8_t> frame) {
    const uint8_t* src = frame.data();
    uint32_t left = static_cast<uint32_t>(std::min<size_t>(frame.size(), Screen_Bytes));
    // Equal sizes mean the screen is exactly one window, as when the granularity was reported as
    // 0, and no window call is made.
    if (Screen_Bytes == Window_Size) {
        CopyToWindow(src, left);
    } else {
        // A frame shorter than the screen ends the loop early: 100000 bytes with 64 KiB windows
        // fill position 0, put 34464 bytes at position 1 and stop.
        for (uint32_t i = 0; i < Windows_Number && left > 0; ++i) {
            SetWindow(i);
            const uint32_t n = std::min(left, Window_Size);
            CopyToWindow(src, n);
            src += n, left -= n;
        }
        // The tail follows the full windows, so its position equals their count: 4 in the 640 x
        // 480 case.
        if (Window_Tail > 0 && left > 0) {
            SetWindow(Windows_Number);
            CopyToWindow(src, std::min(left, Window_Tail));
        }
    }
    WaitForRetrace();
}

// The saved mode is forgotten even if the BIOS refuses it, so a second call, such as the
// destructor's, does nothing.
void VideoDriver::RestoreMode() {
    if (Saved_Mode == 0xFFFF) return;
    const uint16_t mode = Saved_Mode;
    VbeCall(0x4F02, [mode](platform::RealModeRegisters& r) { r.Ebx = mode; });
    Saved_Mode = 0xFFFF;
}

// Prints the fields as they stand and makes no host call. Data.Regs holds the last call that used
// it, so the dump shows the mode set only if no later call has gone through that structure.
void VideoDriver::LogStatus(std::FILE* log) {
    std::fprintf(log, "### VESA: After Video Mode Set Status\n");
    auto hex = [log](const char* label, uint32_t v) { std::fprintf(log, "\t %-20s = 0x%X\n", label, v); };
    auto dec = [log](const char* label, uint32_t v) {
        std::fprintf(log, "\t %-20s = %d\n", label, static_cast<int>(v));
    };
    hex("WinFunc_CS", WinFunc_CS);
    hex("WinFunc_IP", WinFunc_IP);
    hex("Video_Access_Rights", Video_Access_Rights);
    dec("Windows_Number", Windows_Number);
    dec("Window_Size", Window_Size);
    dec("Window_Tail", Window_Tail);
    hex("Out_Regs.w.ax", Out_Regs.w.ax);
    hex("Out_Regs.w.bx", Out_Regs.w.bx);
    hex("Out_Regs.w.cx", Out_Regs.w.cx);
    hex("Out_Regs.w.dx", Out_Regs.w.dx);
    hex("Seg_Regs.cs", Seg_Regs.cs);
    hex("Seg_Regs.ds", Seg_Regs.ds);
    hex("Seg_Regs.es", Seg_Regs.es);
    hex("Seg_Regs.ss", Seg_Regs.ss);
    hex("Data.Regs.eax", Data.Regs.Eax);
    hex("Data.Regs.ebx", Data.Regs.Ebx);
    hex("Data.Regs.ecx", Data.Regs.Ecx);
    hex("Data.Regs.edx", Data.Regs.Edx);
    hex("Data.Regs.esi", Data.Regs.Esi);
    hex("Data.Regs.edi", Data.Regs.Edi);
    hex("Data.Regs.ebp", Data.Regs.Ebp);
    hex("Data.Regs.es", Data.Regs.Es);
    hex("Data.Regs.ds", Data.Regs.Ds);
    hex("Data.Regs.fs", Data.Regs.Fs);
    hex("Data.Regs.gs", Data.Regs.Gs);
    hex("Data.Regs.ip", Data.Regs.Ip);
    hex("Data.Regs.cs", Data.Regs.Cs);
    hex("Data.Regs.sp", Data.Regs.Sp);
    hex("Data.Regs.ss", Data.Regs.Ss);
}

// The depth must match exactly, while the size is a minimum. Rows of one depth grow in size, so
// the first fit is also the smallest: 8 bits at 700 x 500 gives 0x103, 800 x 600. New rows must
// keep that order.
uint16_t VideoDriver::FindMode(uint16_t bits, uint16_t width, uint16_t height) {
    ErrorCode = 0;
    for (const StandardMode* m = kStandardModes; m->Mode != 0xFFFF; ++m) {
        if (m->BitsPerPixel == bits && m->Width >= width && m->Height >= height) return m->Mode;
    }
    ErrorCode = kVideoModeNotFound;
    return 0;
}

}  // namespace orb

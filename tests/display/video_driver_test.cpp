// SPDX-License-Identifier: MIT
// VideoDriver against the emulated VBE BIOS: reports, mode information, window fields, Present,
// palette and mode restore.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "display/video_driver.h"
#include "platform/dpmi_host.h"
#include "platform/video_bios.h"
#include "tests/display/display_fixture.h"

using namespace orb;

namespace {

// Each test drives a VideoDriver against a fresh emulated PC and compares three things: the
// driver's own fields, the text it logs, and what reached the emulated BIOS, display memory and
// palette. Video is a member of the derived fixture, so it is built after the machine in the base
// and destroyed before it; its destructor still makes BIOS calls and frees DOS memory. Counters on
// the emulated side run on from earlier calls, so tests take a reading first and compare against
// it.
struct Driver : OnEmulatedPc {
    VideoDriver Video;
    std::vector<uint8_t> Frame = std::vector<uint8_t>(640 * 480);

    void FillFrame() {
        // The row term i / 640 matters: i * 7 alone repeats every 256 bytes, so all 64 KiB windows
        // would hold the same bytes and a copy to the wrong window would go unnoticed.
        for (size_t i = 0; i < Frame.size(); ++i) Frame[i] = static_cast<uint8_t>(i * 7 + i / 640);
    }
};

TEST_F(Driver, ControllerReportAndStartingMode) {
    Video.QueryController(Log);
    EXPECT_EQ(Video.ErrorCode, 0u);
    EXPECT_EQ(Video.Saved_Mode, 0x03);
    const std::string text = LogText();
    const std::string vesa =
        "\n\n### VESA: Allocating Real Mode Memory for VBE Info\n"
        "\t ERROR Returned = 0x0\n"
        "\n\n### VESA: Obtaining VBE Info\n"
        "\t ERROR Returned = 0x0 0x0\n"
        "\t VBE Version  = 2.00\n"
        "\t OEM String   = Orb Emulated PC VBE 2.0 BIOS\n"
        "\t Total Memory = 32 64K Blocks\n"
        "\t OEM Revision = 0.09\n"
        "\t Vendor Name  = Orb Project\n"
        "\t Product Name = Orb Virtual Display Adapter\n"
        "\t Product Rev  = 0.9\n"
        "\n\n### VESA: Obtaining Current Mode\n"
        "\t ERROR Returned = 0x0 0x0\n"
        "\t Mode Returned = 0x3\n";
    // Just the heading of the DPMI part is compared here; the VESA part must match to the end of
    // the log.
    ASSERT_TRUE(text.starts_with("\n\n### WDPMI: Reading DPMI Information\n"));
    EXPECT_TRUE(text.ends_with(vesa)) << text;
}

TEST_F(Driver, ModeInformationIsLoggedFieldByField) {
    Video.QueryMode(0x101, Log);
    EXPECT_EQ(Video.ErrorCode, 0u);
    EXPECT_EQ(Video.XResolution(), 640);
    EXPECT_EQ(Video.YResolution(), 480);
    const std::string text = LogText();
    EXPECT_TRUE(
        text.starts_with("\n\n### VESA: Allocating Real Mode Memory for Mode Info\n\t ERROR Returned = 0x0\n"
                         "\n\n### VESA: Obtaining VBE Mode 0x101 Info\n\t ERROR Returned = 0x0 0x0\n"
                         "\t ModeAttributes       = 0x9B\n"
                         "\t WinAAttributes       = 0x7\n"
                         "\t WinBAttributes       = 0x0\n"
                         "\t WinGranularity       = 0x40\n"))
        << text;
    for (const char* line : {"\t WinFuncPtr           = 0xC0000080\n", "\t XResolution          = 0x280\n",
                             "\t BitsPerPixel         = 0x8\n", "\t PhysBasePtr          = 0xE0000000\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }
    EXPECT_TRUE(text.ends_with("\t OffScreenMemOffset   = 0x0\n\t OffScreenMemSize     = 0x0\n"));
    // Each of the two headings takes four line ends: two before it, its own and that of its error
    // line. The other 32 are one per field.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 8 + 32);
}

// The first query allocates the DOS buffer. Later queries and mode sets, for either kind of mode,
// must fill that same block, or each call would use up more real-mode memory.
TEST_F(Driver, ModeInformationBufferIsReused) {
    Video.QueryMode(0x101, Log);
    const uint16_t segment = Video.ModeInfoBuffer.Segment;
    const int blocks = Pc.DosPool().BlockCount();
    Video.QueryMode(0x13, Log);
    Video.SetMode(0x101, true, false);
    Video.SetMode(0x13, true, false);
    EXPECT_EQ(Video.ModeInfoBuffer.Segment, segment);
    EXPECT_EQ(Pc.DosPool().BlockCount(), blocks);
}

// Window_Size is the granularity in KiB times 1024, and the screen is split into whole windows and
// a tail. Mode 0x101 has 307200 bytes: 4 windows of 65536 make 262144 and leave 45056, so Present
// moves the window 5 times. Mode 0x13 has a window of 320 KiB, larger than its 64000 bytes, so
// there are 0 whole windows and the tail is the full screen, with one call.
TEST_F(Driver, WindowFieldsOfTheTwoDemoModes) {
    struct Case {
        uint16_t Mode;
        uint32_t ScreenBytes, WindowSize, WindowsNumber, WindowTail;
        int WindowCallsPerPresent;
    } cases[] = {{0x13, 64000, 327680, 0, 64000, 1}, {0x101, 307200, 65536, 4, 45056, 5}};
    for (const Case& c : cases) {
        Video.SetMode(c.Mode, true, false);
        ASSERT_EQ(Video.ErrorCode, 0u);
        EXPECT_EQ(Video.Screen_Bytes, c.ScreenBytes);
        EXPECT_EQ(Video.Window_Size, c.WindowSize);
        EXPECT_EQ(Video.Windows_Number, c.WindowsNumber);
        EXPECT_EQ(Video.Window_Tail, c.WindowTail);
        EXPECT_EQ(Video.Video_Access_Rights, 0x0000F200u);
        FillFrame();
        // Read after SetMode, so that the difference counts the calls of Present alone.
        const int calls = Pc.VideoRom().WindowCalls();
        const int shown = Screen->FramesShown();
        Video.Present(Frame);
        EXPECT_EQ(Pc.VideoRom().WindowCalls() - calls, c.WindowCallsPerPresent);
        EXPECT_EQ(Screen->FramesShown(), shown + 1);
        const std::vector<uint8_t>& memory = Pc.Vga().Memory();
        EXPECT_TRUE(std::equal(Frame.begin(), Frame.begin() + c.ScreenBytes, memory.begin())) << c.Mode;
    }
}

// A BIOS that reports a window granularity of 0 would make the window count a division by zero: the
// driver takes the whole screen as one window, and Present copies it without moving the window.
TEST_F(Driver, ZeroGranularityGivesOneWindow) {
    Pc.VideoRom().ReportMode(0x101, 640, 480, 0);
    Video.SetMode(0x101, true, false);
    ASSERT_EQ(Video.ErrorCode, 0u);
    EXPECT_EQ(Video.Screen_Bytes, 307200u);
    EXPECT_EQ(Video.Window_Size, 307200u);
    EXPECT_EQ(Video.Windows_Number, 1u);
    EXPECT_EQ(Video.Window_Tail, 0u);
    FillFrame();
    const int calls = Pc.VideoRom().WindowCalls();
    Video.Present(Frame);
    EXPECT_EQ(Pc.VideoRom().WindowCalls(), calls);
    // The window stays where it was, so the comparison covers one 64 KiB stretch and not the full
    // screen.
    EXPECT_TRUE(std::equal(Frame.begin(), Frame.begin() + 0x10000, Pc.Vga().Memory().begin()));
}

TEST_F(Driver, PresentCopiesNoMoreThanTheFrameHolds) {
    Video.SetMode(0x101, true, false);
    // 70000 bytes fill one window of 65536 and 4464 bytes of the next, so the copy has to stop
    // inside the second window. Copying all 307200 screen bytes would read past the end of the
    // vector.
    std::vector<uint8_t> small(70000, 9);
    Video.Present(small);
    EXPECT_EQ(Pc.Vga().Memory()[69999], 9);
    EXPECT_EQ(Pc.Vga().Memory()[70000], 0);
}

// The two flags become the top bits of the mode number in BX. A false second argument sets bit 15,
// which asks the BIOS to keep display memory: 0x8101. A true third argument sets bit 14, the
// linear frame buffer: 0x4101.
TEST_F(Driver, ModeBitsReachTheBios) {
    Video.SetMode(0x101, false, false);
    EXPECT_EQ(Pc.VideoRom().LastSetModeBx(), 0x8101);
    Video.SetMode(0x101, true, true);
    EXPECT_EQ(Pc.VideoRom().LastSetModeBx(), 0x4101);
    Video.SetMode(0x13, true, true);  // no linear buffer in mode 13h: the BIOS refuses
    EXPECT_EQ(Video.ErrorCode, 1u);
}

TEST_F(Driver, NonVesaModeMissingFromTheTableFailsBeforeAnyBiosCall) {
    // This query gets the information buffer, so the count taken next is not disturbed by the
    // first allocation.
    Video.QueryMode(0x101, Log);
    const int calls = Pc.Dpmi().RealModeCalls();
    Video.SetMode(0x12, true, false);
    EXPECT_EQ(Video.ErrorCode, kVideoModeNotFound);
    Video.QueryMode(0x12, Log);
    EXPECT_EQ(Video.ErrorCode, kVideoModeNotFound);
    EXPECT_EQ(Pc.Dpmi().RealModeCalls(), calls);
    EXPECT_TRUE(
        LogText().ends_with("### VESA: Obtaining VBE Mode 0x12 Info\n\t ERROR Returned = 0x100 0x0\n"));
    // A VESA mode the BIOS does not have fails with its status.
    Video.SetMode(0x102, true, false);
    EXPECT_EQ(Video.ErrorCode, 1u);
}

// Mode 0x13 is described by the driver itself, which writes its own fields over the buffer and
// leaves the others alone. The order of the two queries therefore decides what remains:
// PhysBasePtr still holds the value from 0x101. The width 0x140 is 320 and the height 0xC8 is 200.
TEST_F(Driver, SynthesisedInformationKeepsTheOtherFields) {
    Video.QueryMode(0x101, Log);
    Video.QueryMode(0x13, Log);
    const std::string text = LogText();
    // rfind takes the last block, since the log also holds that of mode 0x101.
    const std::string block = text.substr(text.rfind("### VESA: Obtaining VBE Mode 0x13"));
    EXPECT_NE(block.find("\t WinGranularity       = 0x140\n"), std::string::npos);
    EXPECT_NE(block.find("\t BytesPerScanLine     = 0x140\n"), std::string::npos);
    EXPECT_NE(block.find("\t YResolution          = 0xC8\n"), std::string::npos);
    EXPECT_NE(block.find("\t PhysBasePtr          = 0xE0000000\n"), std::string::npos);  // left from 0x101
}

// Entries 40 to 255 are a cube of 6 * 6 * 6 = 216 colours at index 40 + 36 * red + 6 * green +
// blue. A level from 0 to 5 becomes level * 63 / 5, rounded down: levels 1, 2 and 3 give 12, 25
// and 37. The first 40 entries must keep their colours.
TEST_F(Driver, PaletteIsTheColourCubeAbove40) {
    Video.SetMode(0x101, true, false);
    // A copy, taken before the palette changes; the dac reference below sees the new entries.
    const auto before = Pc.Vga().Dac();
    Video.ProgramPalette();
    EXPECT_EQ(Video.ErrorCode, 0u);
    const auto& dac = Pc.Vga().Dac();
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(dac[i].R * 4096 + dac[i].G * 64 + dac[i].B,
                  before[i].R * 4096 + before[i].G * 64 + before[i].B);
    auto rgb = [&](int i) { return std::vector<int>{dac[i].R, dac[i].G, dac[i].B}; };
    EXPECT_EQ(rgb(40), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(rgb(220), (std::vector<int>{63, 0, 0}));
    EXPECT_EQ(rgb(255), (std::vector<int>{63, 63, 63}));
    EXPECT_EQ(rgb(40 + 36 * 1 + 6 * 2 + 3), (std::vector<int>{12, 25, 37}));
    const int blocks = Pc.DosPool().BlockCount();
    Video.ProgramPalette();
    EXPECT_EQ(Pc.DosPool().BlockCount(), blocks);
}

// QueryController records the mode in force, so it has to run before SetMode for 0x03 to be the
// one restored. RestoreMode then sets Saved_Mode to 0xFFFF, which makes a second call do nothing.
TEST_F(Driver, RestoreModeOnceAndOnlyWithASavedMode) {
    const int calls0 = Pc.VideoRom().SetModeCalls();
    Video.RestoreMode();  // nothing saved yet
    EXPECT_EQ(Pc.VideoRom().SetModeCalls(), calls0);
    Video.QueryController(Log);
    Video.SetMode(0x101, true, false);
    Video.RestoreMode();
    EXPECT_EQ(Pc.Vga().Mode().Number, 0x03);
    EXPECT_EQ(Video.Saved_Mode, 0xFFFF);
    const int calls = Pc.VideoRom().SetModeCalls();
    Video.RestoreMode();
    EXPECT_EQ(Pc.VideoRom().SetModeCalls(), calls);
}

TEST_F(Driver, DestructionRestoresTheModeAndReturnsAllDosMemory) {
    {
        // The inner block ends the driver's life before the checks. Its three DOS blocks come from
        // the controller query, the mode set and the palette; a count of 0 afterwards means that
        // each was returned.
        VideoDriver other;
        other.QueryController(Log);
        other.SetMode(0x101, true, false);
        other.ProgramPalette();
        EXPECT_EQ(Pc.DosPool().BlockCount(), 3);
    }
    EXPECT_EQ(Pc.Vga().Mode().Number, 0x03);
    EXPECT_EQ(Pc.DosPool().BlockCount(), 0);
}

// Every line of the status dump after a Present of mode 0x101: the window fields, then the registers of
// the last window call (4F05h at window 4 through the host's 0300h service, the program's segments).
TEST_F(Driver, StatusDumpFormat) {
    // The dump shows registers after the call, so eax is 0x4F, the BIOS's success status, and not
    // the request 4F05h. edx is 4 because the tail goes to the fifth window, counted from 0. The
    // log is compared whole, so setting the mode and presenting must not write to it.
    Video.SetMode(0x101, true, false);
    Video.Present(Frame);
    Video.LogStatus(Log);
    EXPECT_EQ(LogText(),
              "### VESA: After Video Mode Set Status\n"
              "\t WinFunc_CS           = 0xC000\n"
              "\t WinFunc_IP           = 0x80\n"
              "\t Video_Access_Rights  = 0xF200\n"
              "\t Windows_Number       = 4\n"
              "\t Window_Size          = 65536\n"
              "\t Window_Tail          = 45056\n"
              "\t Out_Regs.w.ax        = 0x300\n"
              "\t Out_Regs.w.bx        = 0x10\n"
              "\t Out_Regs.w.cx        = 0x0\n"
              "\t Out_Regs.w.dx        = 0x0\n"
              "\t Seg_Regs.cs          = 0xF\n"
              "\t Seg_Regs.ds          = 0x17\n"
              "\t Seg_Regs.es          = 0x17\n"
              "\t Seg_Regs.ss          = 0x17\n"
              "\t Data.Regs.eax        = 0x4F\n"
              "\t Data.Regs.ebx        = 0x0\n"
              "\t Data.Regs.ecx        = 0x0\n"
              "\t Data.Regs.edx        = 0x4\n"
              "\t Data.Regs.esi        = 0x0\n"
              "\t Data.Regs.edi        = 0x0\n"
              "\t Data.Regs.ebp        = 0x0\n"
              "\t Data.Regs.es         = 0x0\n"
              "\t Data.Regs.ds         = 0x0\n"
              "\t Data.Regs.fs         = 0x0\n"
              "\t Data.Regs.gs         = 0x0\n"
              "\t Data.Regs.ip         = 0x0\n"
              "\t Data.Regs.cs         = 0x0\n"
              "\t Data.Regs.sp         = 0x0\n"
              "\t Data.Regs.ss         = 0x0\n");
}

// The lookup accepts a mode larger than the size asked for: 600 by 400 gives the 640 by 400 mode
// 0x100, and one column more than 640 moves on to 0x103, 800 by 600. When no mode is large enough
// it returns 0 and sets the error code.
TEST_F(Driver, ModeLookupByFormat) {
    EXPECT_EQ(Video.FindMode(8, 600, 400), 0x100);
    EXPECT_EQ(Video.FindMode(8, 641, 400), 0x103);
    EXPECT_EQ(Video.FindMode(16, 300, 200), 0x10E);
    EXPECT_EQ(Video.ErrorCode, 0u);
    EXPECT_EQ(Video.FindMode(8, 2000, 100), 0);
    EXPECT_EQ(Video.ErrorCode, kVideoModeNotFound);
}

}  // namespace

// SPDX-License-Identifier: MIT
// The emulated VBE 2.0 / VGA BIOS, called as real-mode int 10h.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/headless_presenter.h"
#include "platform/machine.h"
#include "platform/video_bios.h"

using namespace orb::platform;

namespace {

constexpr uint16_t kBufferSegment = 0x5000;

struct Bios : ::testing::Test {
    HeadlessPresenter* Screen = new HeadlessPresenter();
    Machine Pc{std::unique_ptr<Presenter>(Screen)};

    RealModeRegisters Int10(uint32_t ax, uint32_t bx = 0, uint32_t cx = 0, uint32_t dx = 0,
                            uint16_t es = kBufferSegment) {
        RealModeRegisters r{};
        r.Eax = ax, r.Ebx = bx, r.Ecx = cx, r.Edx = dx, r.Es = es;
        Pc.RealModeInterrupt(0x10, r);
        return r;
    }
    uint8_t* Buffer() { return Pc.Ram() + kBufferSegment * 16; }
    uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
    uint32_t Dword(const uint8_t* p) { return Word(p) | uint32_t{Word(p + 2)} << 16; }
    std::string StringAt(uint32_t farPtr) {
        return reinterpret_cast<const char*>(Pc.Ram() + (farPtr >> 16) * 16 + (farPtr & 0xFFFF));
    }
};

TEST_F(Bios, ControllerInformationInBothForms) {
    // Without "VBE2" the 256-byte block points into the ROM and leaves the OEM data area alone.
    std::memset(Buffer(), 0xEE, 512);
    EXPECT_EQ(LowWord(Int10(0x4F00).Eax), 0x004F);
    EXPECT_EQ(std::memcmp(Buffer(), "VESA", 4), 0);
    EXPECT_EQ(Word(Buffer() + 4), 0x0200);
    EXPECT_EQ(Word(Buffer() + 0x12), 32);  // 2 MiB in 64 KiB blocks
    EXPECT_EQ(Dword(Buffer() + 6) >> 16, VideoBios::kRomSegment);
    EXPECT_EQ(StringAt(Dword(Buffer() + 6)), VideoBios::kOemString);
    EXPECT_EQ(Buffer()[0x100], 0xEE);

    // With "VBE2" the full block carries the strings and the mode list itself.
    std::memcpy(Buffer(), "VBE2", 4);
    EXPECT_EQ(LowWord(Int10(0x4F00).Eax), 0x004F);
    EXPECT_EQ(std::memcmp(Buffer(), "VESA", 4), 0);
    EXPECT_EQ(Dword(Buffer() + 6) >> 16, kBufferSegment);
    EXPECT_EQ(StringAt(Dword(Buffer() + 0x06)), VideoBios::kOemString);
    EXPECT_EQ(StringAt(Dword(Buffer() + 0x16)), VideoBios::kVendorName);
    EXPECT_EQ(StringAt(Dword(Buffer() + 0x1A)), VideoBios::kProductName);
    EXPECT_EQ(StringAt(Dword(Buffer() + 0x1E)), VideoBios::kProductRev);
    const uint8_t* modes = Pc.Ram() + (Dword(Buffer() + 0x0E) >> 16) * 16 + (Dword(Buffer() + 0x0E) & 0xFFFF);
    const uint16_t expected[] = {0x100, 0x101, 0x103, 0x105, 0x107, 0xFFFF};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Word(modes + 2 * i), expected[i]);
}

TEST_F(Bios, ModeInformationOf101) {
    EXPECT_EQ(LowWord(Int10(0x4F01, 0, 0x101).Eax), 0x004F);
    const uint8_t* b = Buffer();
    EXPECT_EQ(Word(b + 0x00), 0x9B);
    EXPECT_EQ(b[0x02], 0x07);
    EXPECT_EQ(Word(b + 0x04), 64);  // granularity and size in KiB
    EXPECT_EQ(Word(b + 0x06), 64);
    EXPECT_EQ(Word(b + 0x08), 0xA000);
    EXPECT_EQ(Dword(b + 0x0C), 0xC0000080u);
    EXPECT_EQ(Word(b + 0x10), 640);
    EXPECT_EQ(Word(b + 0x12), 640);
    EXPECT_EQ(Word(b + 0x14), 480);
    EXPECT_EQ(b[0x19], 8);
    EXPECT_EQ(b[0x1B], 4);  // packed pixel
    EXPECT_EQ(Dword(b + 0x28), VideoBios::kPhysBasePtr);
    // Not VESA modes or unknown ones fail with AH = 1.
    EXPECT_EQ(LowWord(Int10(0x4F01, 0, 0x13).Eax), 0x014F);
    EXPECT_EQ(LowWord(Int10(0x4F01, 0, 0x102).Eax), 0x014F);
}

TEST_F(Bios, SetModeHonoursBits14And15AndReportsThemBack) {
    Pc.Vga().Memory()[100] = 9;
    EXPECT_EQ(LowWord(Int10(0x4F02, 0x8101).Eax), 0x004F);  // keep display memory
    EXPECT_EQ(Pc.Vga().Memory()[100], 9);
    EXPECT_EQ(LowWord(Int10(0x4F03).Ebx), 0x8101);
    EXPECT_EQ(LowWord(Int10(0x4F02, 0x4101).Eax), 0x004F);  // linear, cleared
    EXPECT_EQ(Pc.Vga().Memory()[100], 0);
    EXPECT_TRUE(Pc.Vga().Mode().Linear);
    EXPECT_EQ(LowWord(Int10(0x4F03).Ebx), 0x4101);
    EXPECT_EQ(LowWord(Int10(0x4F02, 0x4013).Eax), 0x014F);  // VGA modes have no linear buffer
    EXPECT_EQ(LowWord(Int10(0x4F02, 0x0102).Eax), 0x014F);  // no such mode
    EXPECT_EQ(Pc.Vga().Mode().Number, 0x101);
    EXPECT_EQ(LowWord(Int10(0x4F02, 0x13).Eax), 0x004F);
    EXPECT_EQ(Pc.Vga().Mode().Width, 320);
    EXPECT_EQ(Pc.VideoRom().LastSetModeBx(), 0x13);
}

// The faults a test can give the BIOS concern only the mode named.
TEST_F(Bios, RefusedAndMisreportedModes) {
    Pc.VideoRom().RefuseMode(0x101);
    EXPECT_EQ(LowWord(Int10(0x4F02, 0x101).Eax), 0x014F);
    EXPECT_EQ(Pc.Vga().Mode().Number, 0x03);
    EXPECT_EQ(LowWord(Int10(0x4F02, 0x13).Eax), 0x004F);
    EXPECT_EQ(LowWord(Int10(0x4F02, 0x100).Eax), 0x004F);

    Pc.VideoRom().ReportMode(0x101, 800, 600, 0);
    EXPECT_EQ(LowWord(Int10(0x4F01, 0, 0x101).Eax), 0x004F);
    EXPECT_EQ(Word(Buffer() + 0x04), 0);
    EXPECT_EQ(Word(Buffer() + 0x06), 64);
    EXPECT_EQ(Word(Buffer() + 0x10), 800);
    EXPECT_EQ(Word(Buffer() + 0x12), 800);
    EXPECT_EQ(Word(Buffer() + 0x14), 600);
    EXPECT_EQ(LowWord(Int10(0x4F01, 0, 0x100).Eax), 0x004F);
    EXPECT_EQ(Word(Buffer() + 0x04), 64);
    EXPECT_EQ(Word(Buffer() + 0x14), 400);
}

TEST_F(Bios, ModeSetLoadsTheDefaultPalette) {
    Pc.Vga().Dac()[0] = DacColour{1, 2, 3};
    Int10(0x4F02, 0x101);
    const auto& dac = Pc.Vga().Dac();
    EXPECT_EQ(dac[0].R + dac[0].G + dac[0].B, 0);  // black
    EXPECT_EQ(dac[15].R, 63);                      // bright white
    EXPECT_EQ(dac[6].G, 21);                       // brown
    EXPECT_EQ(dac[31].B, 63);                      // end of the grey ramp
    EXPECT_EQ(dac[32].B, 63);                      // first hue: blue
    EXPECT_EQ(dac[40].R, 63);                      // red
    EXPECT_EQ(dac[255].R + dac[255].G + dac[255].B, 0);
}

TEST_F(Bios, WindowMovesOverDisplayMemoryInVesaModesOnly) {
    Int10(0x4F02, 0x101);
    EXPECT_EQ(LowWord(Int10(0x4F05, 0x0000, 0, 3).Eax), 0x004F);
    const uint8_t v = 77;
    Pc.WriteLinear(0xA0000 + 10, &v, 1);
    EXPECT_EQ(Pc.Vga().Memory()[3 * 0x10000 + 10], 77);
    EXPECT_EQ(LowWord(Int10(0x4F05, 0x0100).Edx), 3);              // get position
    EXPECT_EQ(LowWord(Int10(0x4F05, 0x0000, 0, 32).Eax), 0x014F);  // past 2 MiB
    EXPECT_EQ(LowWord(Int10(0x4F05, 0x0001, 0, 1).Eax), 0x014F);   // no window B
    Int10(0x4F02, 0x13);
    EXPECT_EQ(LowWord(Int10(0x4F05, 0x0000, 0, 1).Eax), 0x034F);  // invalid in mode 13h
    EXPECT_EQ(Pc.Vga().WindowPosition(), 0u);
}

TEST_F(Bios, DacBlockLoadsSixBitEntries) {
    uint8_t* data = Buffer();
    for (int i = 0; i < 6; ++i) data[i] = static_cast<uint8_t>(0x40 | (10 + i));  // high bits dropped
    const RealModeRegisters r = Int10(0x1012, 254, 5, 0);
    EXPECT_EQ(LowWord(r.Eax), 0x1012);  // no VBE status
    const auto& dac = Pc.Vga().Dac();
    EXPECT_EQ(dac[254].R, 10);
    EXPECT_EQ(dac[255].B, 15);  // the count is cut at the last register
    std::memset(data, 0, 6);
    Int10(0x1017, 254, 2, 0);
    EXPECT_EQ(data[5], 15);
}

TEST_F(Bios, RetraceWaitShowsTheDisplayedFrame) {
    Int10(0x4F02, 0x13);
    Pc.Vga().Memory()[320 * 199 + 319] = 5;
    EXPECT_EQ(LowWord(Int10(0x4F07, 0x80).Eax), 0x004F);
    EXPECT_EQ(Screen->FramesShown(), 1);
    EXPECT_EQ(Pc.FramesShown(), 1);
    Int10(0x4F02, 0x03);
    EXPECT_EQ(LowWord(Int10(0x4F07, 0x80).Eax), 0x034F);  // text mode: nothing to wait for
    EXPECT_EQ(Screen->FramesShown(), 1);
}

}  // namespace

// SPDX-License-Identifier: MIT
// Frames leave the emulated PC as indexed PNG files with the DAC palette as displayed.
#include <gtest/gtest.h>
#include <png.h>

#include <unistd.h>
#include <cstdio>

#include <filesystem>
#include <memory>
#include <vector>

#include "platform/headless_presenter.h"
#include "platform/machine.h"

using namespace orb::platform;

namespace {

// The defaults stand for a file that could not be opened: the width of 0 fails the first
// ASSERT_EQ, so the test stops before it indexes the empty Pixels or Palette.
struct Png {
    int Width = 0, Height = 0, ColourType = -1, Depth = 0;
    std::vector<uint8_t> Pixels;
    std::vector<png_color> Palette;
};

Png ReadPng(const std::string& path) {
    Png out;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return out;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports a read error by jumping back to this setjmp with a non-zero value, which
    // skips the reading and goes on to the cleanup.
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, f);
        png_read_info(png, info);
        out.Width = static_cast<int>(png_get_image_width(png, info));
        out.Height = static_cast<int>(png_get_image_height(png, info));
        out.ColourType = png_get_color_type(png, info);
        out.Depth = png_get_bit_depth(png, info);
        png_colorp palette = nullptr;
        int n = 0;
        png_get_PLTE(png, info, &palette, &n);
        // The palette pointer belongs to libpng and dies with the read structures, so the entries
        // are copied.
        out.Palette.assign(palette, palette + n);
        out.Pixels.resize(static_cast<size_t>(out.Width) * out.Height);
        for (int y = 0; y < out.Height; ++y) png_read_row(png, out.Pixels.data() + y * out.Width, nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return out;
}

TEST(Recording, EveryRetraceBecomesANumberedIndexedPng) {
    const auto dir = std::filesystem::temp_directory_path() / ("orb-record-test-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    {
        Machine pc{std::make_unique<HeadlessPresenter>(), MachineOptions{0, dir.string(), {}}};
        RealModeRegisters r{};
        r.Eax = 0x4F02, r.Ebx = 0x13;
        pc.RealModeInterrupt(0x10, r);
        pc.Vga().Memory()[0] = 200;
        pc.Vga().Memory()[320 * 200 - 1] = 7;
        pc.Vga().Dac()[200] = DacColour{63, 32, 1};
        // VBE function 0x4F07 with BL 0x80 sets the display start at the vertical retrace, and
        // each call here gives one PNG: two calls leave frames 0 and 1 and no frame 2. The
        // registers are filled anew because the call answers in them.
        for (int i = 0; i < 2; ++i) {
            r.Eax = 0x4F07, r.Ebx = 0x80, r.Ecx = 0, r.Edx = 0;
            pc.RealModeInterrupt(0x10, r);
        }
    }
    const Png first = ReadPng((dir / "frame-00000.png").string());
    EXPECT_TRUE(std::filesystem::exists(dir / "frame-00001.png"));
    EXPECT_FALSE(std::filesystem::exists(dir / "frame-00002.png"));
    ASSERT_EQ(first.Width, 320);
    ASSERT_EQ(first.Height, 200);
    EXPECT_EQ(first.ColourType, PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(first.Depth, 8);
    EXPECT_EQ(first.Pixels[0], 200);
    EXPECT_EQ(first.Pixels[320 * 200 - 1], 7);
    ASSERT_EQ(first.Palette.size(), 256u);
    // DAC components have 6 bits and PNG ones 8, so c becomes c << 2 | c >> 4: 63 gives 252 | 3 =
    // 255, and 1 gives 4 | 0 = 4.
    EXPECT_EQ(first.Palette[200].red, 255);
    EXPECT_EQ(first.Palette[200].green, 130);  // 32 << 2 | 32 >> 4
    EXPECT_EQ(first.Palette[200].blue, 4);
    std::filesystem::remove_all(dir);
}

TEST(Pacing, RetracesKeepTheRefreshRate) {
    Machine pc{std::make_unique<HeadlessPresenter>(), MachineOptions{50, "", {}}};
    RealModeRegisters r{};
    r.Eax = 0x4F02, r.Ebx = 0x13;
    pc.RealModeInterrupt(0x10, r);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 6; ++i) {
        r.Eax = 0x4F07, r.Ebx = 0x80;
        pc.RealModeInterrupt(0x10, r);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The first retrace comes at once, the next five one refresh (20 ms) apart.
    EXPECT_GE(seconds, 0.095);
    // The nominal time is 5 x 20 = 100 ms; the wide upper bound leaves room for late wake-ups on a
    // busy machine.
    EXPECT_LT(seconds, 0.5);
}

}  // namespace

#include "tools/orb-render-png.h"

#include <png.h>

#include <cstdio>

namespace {

uint8_t Widen(uint8_t six) {
    return static_cast<uint8_t>((six << 2) | (six >> 4));
}

}  // namespace

std::array<RgbColour, 256> DemoPalette() {
    std::array<RgbColour, 256> p{};
    auto set6 = [&](int i, int r, int g, int b) {
        p[i] = RgbColour{Widen(static_cast<uint8_t>(r)), Widen(static_cast<uint8_t>(g)),
                         Widen(static_cast<uint8_t>(b))};
    };
    // The 16 text colours: bit 0 blue, bit 1 green, bit 2 red, bit 3 bright; colour 6 is brown.
    for (int i = 0; i < 16; ++i) {
        const int off = (i & 8) ? 21 : 0;
        const int on = (i & 8) ? 63 : 42;
        set6(i, (i & 4) ? on : off, (i & 2) ? on : off, (i & 1) ? on : off);
    }
    set6(6, 42, 21, 0);
    const int greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    for (int i = 0; i < 16; ++i) set6(16 + i, greys[i], greys[i], greys[i]);
    // The saturated hue ring starts at blue and turns towards red: red rises, then blue falls.
    const int ramp[5] = {0, 16, 31, 47, 63};
    for (int i = 0; i < 5; ++i) set6(32 + i, ramp[i], 0, 63);
    for (int i = 1; i < 4; ++i) set6(36 + i, 63, 0, ramp[4 - i]);
    for (int r = 0; r < 6; ++r) {
        for (int g = 0; g < 6; ++g) {
            for (int b = 0; b < 6; ++b) set6(40 + 36 * r + 6 * g + b, 63 * r / 5, 63 * g / 5, 63 * b / 5);
        }
    }
    return p;
}

bool WriteIndexedPng(const std::string& path, const uint8_t* pixels, int width, int height,
                     const std::array<RgbColour, 256>& palette, std::string& error) {
    if (width <= 0 || height <= 0) {
        error = "empty picture";
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        error = "cannot create " + path;
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_color colours[256];
        for (int i = 0; i < 256; ++i) colours[i] = png_color{palette[i].R, palette[i].G, palette[i].B};
        png_set_PLTE(png, info, colours, 256);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y) {
            png_write_row(png, const_cast<png_bytep>(pixels + static_cast<size_t>(y) * width));
        }
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    if (std::fclose(file) != 0) ok = false;
    if (!ok) error = "cannot write " + path;
    return ok;
}

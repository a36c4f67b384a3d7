// SPDX-License-Identifier: MIT
// Small 8-bit BMP files written for the tests, with the colour-cube palette (entry 40 + 36 r + 6 g + b
// holds 51 r, 51 g, 51 b), so that a pixel's raw value is also its cube index.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace orb::compile::test {

// Writes a width x height picture, pixel(u, v) with v counted from the bottom row.
inline void WriteCubeBmp(const std::string& path, int32_t width, int32_t height,
                         const std::function<uint8_t(int32_t, int32_t)>& pixel) {
    const int32_t stride = (width + 3) & ~3;
    const uint32_t offBits = 14 + 40 + 4 * 256;
    const uint32_t fileSize = offBits + static_cast<uint32_t>(stride * height);
    std::vector<uint8_t> out;
    auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    out.push_back('B');
    out.push_back('M');
    put(fileSize, 4);
    put(0, 4);
    put(offBits, 4);
    put(40, 4);
    put(static_cast<uint32_t>(width), 4);
    put(static_cast<uint32_t>(height), 4);
    put(1, 2);
    put(8, 2);
    put(0, 4);
    put(static_cast<uint32_t>(stride * height), 4);
    put(2835, 4);
    put(2835, 4);
    put(256, 4);
    put(0, 4);
    for (int i = 0; i < 256; ++i) {
        const int c = i < 40 ? 0 : i - 40;
        out.push_back(static_cast<uint8_t>(i < 40 ? 0 : 51 * (c % 6)));
        out.push_back(static_cast<uint8_t>(i < 40 ? 0 : 51 * (c / 6 % 6)));
        out.push_back(static_cast<uint8_t>(i < 40 ? 0 : 51 * (c / 36)));
        out.push_back(0);
    }
    for (int32_t v = 0; v < height; ++v) {
        for (int32_t u = 0; u < stride; ++u) out.push_back(u < width ? pixel(u, v) : 0);
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return;
    std::fwrite(out.data(), 1, out.size(), f);
    std::fclose(f);
}

// Cube colour components (0..5) of a cube index.
struct CubeColour {
    int R, G, B;
};
inline CubeColour CubeOf(uint8_t index) {
    const int c = index - 40;
    return CubeColour{c / 36, c / 6 % 6, c % 6};
}

}  // namespace orb::compile::test

// SPDX-License-Identifier: MIT
// Pictures read for world making: height images, colour images and textures, from PNG or BMP files.
//
// A picture is read whole into plain arrays, top row first: its grey values (8- or 16-bit; for a
// colour picture the luminance) and its colours as display colour-cube indices and as 8-bit red, green and
// blue (which shading scales before mapping to the cube). An 8-bit BMP keeps its palette mapping
// (BMP::MapToCube); every other picture maps each pixel's colour itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orb::authoring {

struct Picture {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t GreyBits = 8;        // 8 or 16: the range of Grey (0..255 or 0..65535)
    std::vector<uint16_t> Grey;  // Width * Height values, row y at y * Width, top row first
    std::vector<uint8_t> Cube;   // Width * Height cube indices 40..255, same order
    std::vector<uint8_t> Rgb;    // Width * Height colours as red, green, blue (8 bits each), same order

    uint16_t GreyAt(int32_t x, int32_t y) const { return Grey[static_cast<size_t>(y) * Width + x]; }
    uint8_t CubeAt(int32_t x, int32_t y) const { return Cube[static_cast<size_t>(y) * Width + x]; }
    const uint8_t* RgbAt(int32_t x, int32_t y) const {
        return &Rgb[(static_cast<size_t>(y) * Width + x) * 3];
    }
};

// Largest width and height read: a world is 2048 cells a side, and a bigger picture could only be
// cut down.
inline constexpr int32_t kMaxPictureSide = 4096;

// Reads a PNG (any colour type, 8 or 16 bits; palettes and transparency dropped) or a BMP (what the
// BMP class reads), told apart by their signatures. Returns "" or a message that names the file.
std::string ReadPicture(const std::string& path, Picture& picture);

}  // namespace orb::authoring

// SPDX-License-Identifier: MIT
// What the picture readers share (private to authoring/import): the grey value of a colour, a picture's
// arrays made to size, the PNG signature, and the PNG reader, which is one file per platform: libpng on
// the host (png_picture_linux.cpp), the browser's own decoder in the web page (png_picture_page.cpp).
#pragma once

#include <cstdint>
#include <string>

#include "authoring/import/image_file.h"

namespace orb::authoring {

inline constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Grey of an sRGB colour (Rec. 601 weights), in the components' range; grey pictures (r = g = b) keep
// their value exactly.
inline uint16_t Luminance(uint32_t r, uint32_t g, uint32_t b) {
    return static_cast<uint16_t>((299 * r + 587 * g + 114 * b + 500) / 1000);
}

// Sizes the picture's arrays for width x height pixels of `bits`-bit grey (0s, and the cube's first
// colour).
void Allocate(Picture& picture, int32_t width, int32_t height, int32_t bits);

// Reads the PNG file at `path` (its signature already seen) into `picture`. Returns "" or a message that
// names the file.
std::string ReadPngPicture(const std::string& path, Picture& picture);

}  // namespace orb::authoring

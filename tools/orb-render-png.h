// SPDX-License-Identifier: MIT
// The demo's palette and indexed PNG output for the headless renderer.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "cp/image/palette.h"

using RgbColour = orb::Rgb8;  // 8 bits each

// The palette the demo shows: entries 0..39 as the VGA BIOS sets them with the mode (the 16 text
// colours, 16 greys, the first 8 of the saturated hue ring), entries 40..255 the colour cube (entry
// 40 + 36r + 6g + b has the 6-bit components 63r/5, 63g/5, 63b/5). 6-bit components are widened to 8
// bits as (v << 2) | (v >> 4).
std::array<RgbColour, 256> DemoPalette();

// Writes a width x height 8-bit indexed PNG whose pixel values are the bytes of `pixels` (row-major,
// `width` bytes a row) and whose palette is `palette`. Returns false, with a reason in `error`, when
// the file cannot be written.
bool WriteIndexedPng(const std::string& path, const uint8_t* pixels, int width, int height,
                     const std::array<RgbColour, 256>& palette, std::string& error);

// SPDX-License-Identifier: MIT
// The 8 x 8 bitmap font of the TextConsole: the PC character set in code page 437 layout.
#pragma once

#include <cstdint>

namespace orb {

// 256 glyphs of 8 bytes, indexed by character code. Byte r of glyph c (kFont8x8[c * 8 + r]) is pixel
// row r from the top; bit 7 is the leftmost pixel; a set bit is drawn, a clear bit is transparent.
extern const uint8_t kFont8x8[256 * 8];

}  // namespace orb

// SPDX-License-Identifier: MIT
// TextConsole: a stream buffer that draws text into an 8-bit frame with the 8 x 8 font.
//
// Characters are collected into a line and drawn when the line ends: aligned left, centred or right
// on the frame, three times with offsets that give an embossed look: the highlight colour at (0, 0),
// the shadow colour at (+2, +2) and the text colour at (+1, +1), drawn last. A line feed draws the
// line and moves the cursor LineHeight rows down; a form feed draws it and puts the cursor back at
// Home; a carriage return is ignored. The stream buffer keeps no buffer of its own, so every
// character reaches overflow() at once.
//
// Memory safety: a glyph pixel that would fall outside the target (Base .. Base + Width * Height) is
// not drawn, and characters beyond the 1023 a line holds are dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <streambuf>

namespace orb {

class TextConsole : public std::streambuf {
  public:
    static constexpr int kLineCapacity = 1024;  // characters of Line, the terminating zero included

    TextConsole();

    // Targets `buffer` (width x height bytes, rows of `width`): LineHeight 10, Alignment 0, the line
    // empty, Base, Cursor and Home at the buffer. The colours are kept.
    void Reset(uint8_t* buffer, int32_t width, int32_t height);

    // Draws the zero-terminated `text` in `colour` with its first glyph's top-left pixel at `address`
    // and rows `pitch` bytes apart. Only set font bits are drawn.
    void DrawText(uint8_t* address, int32_t pitch, const char* text, uint32_t colour);

    uint8_t* Base = nullptr;    // start of the target buffer
    uint8_t* Cursor = nullptr;  // top-left pixel of the line being collected (column 0 of its row)
    uint8_t* Home = nullptr;    // where a form feed puts the cursor back
    int32_t Width = 0;          // pixels per row of the target, also the row pitch
    int32_t Height = 0;         // rows of the target
    int32_t LineHeight = 10;    // rows the cursor moves down per line
    int32_t Alignment = 0;      // 0 left, 1 centred, 2 right; anything else acts as 0
    char Line[kLineCapacity] = {};
    int32_t Length = 0;             // characters in Line
    uint32_t Highlight_Colour = 0;  // palette index at (0, 0), low byte used
    uint32_t Shadow_Colour = 0;     // at (+2, +2)
    uint32_t Text_Colour = 0;       // at (+1, +1), drawn last

  protected:
    int_type overflow(int_type c) override;
    int_type underflow() override { return traits_type::eof(); }

  private:
    void FlushLine();
    // DrawText at `offset` bytes from Base.
    void DrawAt(ptrdiff_t offset, int32_t pitch, const char* text, uint32_t colour);
};

}  // namespace orb

// SPDX-License-Identifier: MIT
#include "shell/text_console.h"

#include <cstddef>

#include "shell/font_8x8.h"

namespace orb {

// Turns characters written to a stream into embossed text in an 8-bit frame. overflow collects
// them into Line, FlushLine places the finished line and draws it three times, and DrawAt sets the
// pixels. Until Reset supplies a buffer, Base is null and the text is dropped.
TextConsole::TextConsole() {
    Reset(nullptr, 0, 0);
}

void TextConsole::Reset(uint8_t* buffer, int32_t width, int32_t height) {
    LineHeight = 10;
    Alignment = 0;
    Length = 0;
    Base = Cursor = Home = buffer;
    Width = width;
    Height = height;
}

TextConsole::int_type TextConsole::overflow(int_type c) {
    // End of file carries no character; not_eof turns it into a value that reports success.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    switch (c) {
        case '\n':
            FlushLine();
            break;
        case '\r':
            break;
        case '\f':
            // The line is drawn first, because FlushLine draws at Cursor and then moves it.
            FlushLine();
            Cursor = Home;
            break;
        default:
            // The last place is kept for the zero that FlushLine writes at Line[Length].
            if (Length < kLineCapacity - 1) Line[Length++] = static_cast<char>(c);
            break;
    }
    return 1;
}

void TextConsole::FlushLine() {
    if (Length == 0) return;  // an empty line does not move the cursor
    int32_t x = 0;
    // Glyphs are 8 pixels wide, so half a line is Length * 4. Ten characters on a 320-pixel row
    // start at 160 - 40 = 120 when centred and at 320 - 80 = 240 when right-aligned.
    if (Alignment == 1) x = Width / 2 - Length * 4;
    if (Alignment == 2) x = Width - Length * 8;
    Line[Length] = 0;
    const ptrdiff_t at = (Cursor - Base) + x;
    DrawAt(at, Width, Line, Highlight_Colour);
    DrawAt(at + 2 * Width + 2, Width, Line, Shadow_Colour);
    DrawAt(at + Width + 1, Width, Line, Text_Colour);
    Length = 0;
    Cursor += LineHeight * Width;
}

void TextConsole::DrawText(uint8_t* address, int32_t pitch, const char* text, uint32_t colour) {
    if (Base != nullptr) DrawAt(address - Base, pitch, text, colour);
}

void TextConsole::DrawAt(ptrdiff_t at, int32_t pitch, const char* text, uint32_t colour) {
    if (Base == nullptr) return;
    // Positions are offsets from Base, checked against the target before each store.
    const ptrdiff_t size = static_cast<ptrdiff_t>(Width) * Height;
    const auto value = static_cast<uint8_t>(colour);
    for (; *text != 0; ++text, at += 8) {
        const uint8_t* glyph = kFont8x8 + static_cast<uint8_t>(*text) * 8;
        for (int r = 0; r < 8; ++r) {
            const uint8_t bits = glyph[r];
            if (bits == 0) continue;
            const ptrdiff_t row = at + static_cast<ptrdiff_t>(r) * pitch;
            // Bit 7 is the leftmost pixel of the glyph's row.
            for (int b = 7; b >= 0; --b) {
                const ptrdiff_t p = row + (7 - b);
                if ((bits >> b) & 1 && p >= 0 && p < size) Base[p] = value;
            }
        }
    }
}

}  // namespace orb

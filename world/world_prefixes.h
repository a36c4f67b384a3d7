// SPDX-License-Identifier: MIT
// Length-prefix widths of the deepest levels of a world file.
//
// In the stream format every element of a table's deepest level stands behind a length prefix of 0, 1,
// 2 or 4 bytes, as its writer chose. The patterns level always carries the one-byte mask (length - 1)
// that the renderer reads before each pattern; the prefixes of the z lists (ZStarts), the start rows
// (HStarts) and the neighbour-reference rows (HRefs) are read by nothing, so any width will do. With a
// width that is not a multiple of an element's word size (1 or 2 bytes before 16- and 32-bit words) the
// elements lie at odd byte offsets of their blocks: a world written so is as valid as an aligned one.
#pragma once

#include <cstdint>
#include <string>

class r3D;

// Widths in bytes: 0 (no prefix), 1, 2 or 4. Read back from a loaded file, -1 stands for a width the
// element offsets do not show.
struct WorldPrefixes {
    int32_t ZStarts = 0;
    int32_t HStarts = 0;
    int32_t HRefs = 0;
    bool operator==(const WorldPrefixes&) const = default;
};

// The level flag (orb::Prefix_1, _2, _4, or 0) of a width 0, 1, 2 or 4; asserts on any other width.
uint32_t PrefixFlagOfWidth(int32_t width);

// Reads "W" (one width for all three tables) or "Z,H,R" (ZStarts, HStarts, HRefs), each 0, 1, 2 or 4.
// On failure returns false and says why in `error`; `prefixes` is then unchanged.
bool ParseWorldPrefixes(const std::string& text, WorldPrefixes& prefixes, std::string& error);

// "Z,H,R", the form ParseWorldPrefixes reads.
std::string FormatWorldPrefixes(const WorldPrefixes& prefixes);

// The prefix widths of a world loaded from a file, as the element offsets show them: the first element
// of a deepest level starts right behind its prefix, and the prefix before each element holds the low
// bytes of its length, so a width w fits when the lowest offset referenced is w and every prefix agrees
// with the distance to the next element (or to the block's end). -1 for a table whose offsets fit no
// width (a writer may leave elements that nothing references), and for a world not loaded from a file.
WorldPrefixes LoadedPrefixWidths(const r3D& world);

// SPDX-License-Identifier: MIT
// Prefix widths: the level flags they stand for, their text form, and reading them back from the
// element offsets of a loaded world.
#include "world/world_prefixes.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "cp/assert.h"
#include "cp/dynvect/arena.h"
#include "cp/unaligned.h"
#include "world/r3d.h"

// Save clears a level's old prefix bits and then ORs this value in, so the 0 returned for width 0
// leaves the level without a prefix. The -1 that LoadedPrefixWidths can report is outside the
// accepted set and must not be passed on to here.
uint32_t PrefixFlagOfWidth(int32_t width) {
    ORB_ASSERT_TEXT("3d_coord", width == 0 || width == 1 || width == 2 || width == 4,
                    "a prefix width is 0, 1, 2 or 4 bytes");
    return width == 1 ? orb::Prefix_1 : width == 2 ? orb::Prefix_2 : width == 4 ? orb::Prefix_4 : 0;
}

bool ParseWorldPrefixes(const std::string& text, WorldPrefixes& prefixes, std::string& error) {
    std::vector<int32_t> widths;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        // Items must match exactly, so " 1", "01" and the empty item in "1,,2" are all refused
        // here, and the digit arithmetic below only ever sees one character.
        if (item != "0" && item != "1" && item != "2" && item != "4") {
            error = "prefix width '" + item + "' is not 0, 1, 2 or 4";
            return false;
        }
        widths.push_back(item[0] - '0');
    }
    if (!text.empty() && text.back() == ',') widths.push_back(-1);  // getline drops an empty last item
    // This comes after the -1 marker is added: "2" becomes 2,2,2, while "2," already holds two
    // entries and is refused below.
    if (widths.size() == 1) widths.assign(3, widths[0]);
    // The search for -1 catches "1,2,", whose marker brings the count to three. Empty text yields
    // no items and fails on the count.
    if (widths.size() != 3 || std::find(widths.begin(), widths.end(), -1) != widths.end()) {
        error = "prefix widths '" + text + "': one width, or three (ZStarts,HStarts,HRefs), each 0, 1, 2 or 4";
        return false;
    }
    prefixes = WorldPrefixes{widths[0], widths[1], widths[2]};
    return true;
}

std::string FormatWorldPrefixes(const WorldPrefixes& prefixes) {
    return std::to_string(prefixes.ZStarts) + "," + std::to_string(prefixes.HStarts) + "," +
           std::to_string(prefixes.HRefs);
}

namespace {

// The width of the deepest level `last`, whose elements the `count` 4-byte references at `refs` name
// (null and references outside the block are passed over).
int32_t WidthFromOffsets(const orb::DVectLevel* last, const uint8_t* refs, int64_t count) {
    if (last == nullptr || last->ROM_Data == nullptr || last->ROM_Len <= 0 || refs == nullptr) return -1;
    const uint32_t begin = orb::ArenaRef(last->ROM_Data);
    const uint32_t size = static_cast<uint32_t>(last->ROM_Len);
    std::vector<uint32_t> offsets;
    for (int64_t i = 0; i < count; ++i) {
        const uint32_t ref = orb::LoadU32(refs + 4 * i);
        // The subtraction is unsigned, so a reference below the block wraps to a huge value and
        // one comparison covers both ends.
        if (ref != 0 && ref - begin < size) offsets.push_back(ref - begin);
    }
    if (offsets.empty()) return -1;
    std::sort(offsets.begin(), offsets.end());
    // Several references may share an element; left in, a duplicate would look like a following
    // element that starts too early.
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
    const int32_t w = static_cast<int32_t>(offsets[0]);
    if (w != 0 && w != 1 && w != 2 && w != 4) return -1;
    if (w == 0) return 0;
    // Width 4 is handled apart because shifting a 32-bit value by 32 bits is undefined.
    const uint32_t mask = w == 4 ? 0xFFFFFFFFu : (1u << (8 * w)) - 1;
    for (size_t i = 0; i < offsets.size(); ++i) {
        // An element ends where its successor's prefix begins. With w = 2, size 20 and offsets 2
        // and 12, the ends are 10 and 20, so both prefixes must hold 8.
        const uint32_t next = i + 1 < offsets.size() ? offsets[i + 1] - w : size;
        uint32_t prefix = 0;
        for (int32_t b = 0; b < w; ++b) prefix |= uint32_t{last->ROM_Data[offsets[i] - w + b]} << (8 * b);
        // Only the low bytes are compared: a 260-byte element behind a one-byte prefix must show
        // 4. The first test refuses offsets closer together than w.
        if (next < offsets[i] || ((next - offsets[i]) & mask) != prefix) return -1;
    }
    return w;
}

}  // namespace

WorldPrefixes LoadedPrefixWidths(const r3D& world) {
    const orb::DVectLevel* zRows = world.ZStarts.First->Next;
    const bool loaded = (world.ZStarts.Last->Flags & orb::ROM_Layout) != 0 && zRows != nullptr;
    if (!loaded) return WorldPrefixes{-1, -1, -1};
    // References to the z lists sit in the middle level of ZStarts, those to the HStarts and HRefs
    // rows in the top tables. Dividing by 4 turns byte lengths into reference counts.
    return WorldPrefixes{
        WidthFromOffsets(world.ZStarts.Last, zRows->ROM_Data, zRows->ROM_Len / 4),
        WidthFromOffsets(world.HStarts.Last, world.HStarts.First->New_Table, world.HStarts.First->New_Len / 4),
        WidthFromOffsets(world.HRefs.Last, world.HRefs.First->New_Table, world.HRefs.First->New_Len / 4),
    };
}

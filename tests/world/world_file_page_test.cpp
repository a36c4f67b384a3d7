// SPDX-License-Identifier: MIT
// docs/world-file.md shows the bytes of a tiny world: this test writes that world and compares its
// dump with the page, so that the page says what Orb writes.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/world/world_test_util.h"
#include "world/r3d.h"

namespace {

// The page's world: scale 0 only, each row one grid cell of floor and wall textures 1 and 2, 3 and 4.
std::string TinyWorldBytes() {
    r3D world;
    world.SizeX = kWorldSize;
    world.SizeY = kWorldSize;
    world.MaxScale = 0;
    world.BuildGridWorld(0, 1, 1, 2, 3, 4);
    world.BuildGridWorld(1, 1, 1, 2, 3, 4);
    world.ComputeHRefs();
    std::ostringstream out(std::ios::binary);
    world.Save(out, WorldPrefixes{});
    return out.str();
}

// The bytes as `hexdump -C` shows them: an offset, 16 bytes in two groups of 8, the printable ones
// between bars; a line equal to the one before is a single "*" however many there are; the length
// last.
std::string CanonicalDump(const std::string& bytes) {
    std::string dump, previous;
    bool starred = false;
    char text[100];
    for (size_t at = 0; at < bytes.size(); at += 16) {
        const std::string line = bytes.substr(at, 16);
        if (line == previous && line.size() == 16) {
            if (!starred) dump += "*\n";
            starred = true;
            continue;
        }
        starred = false;
        previous = line;
        std::snprintf(text, sizeof text, "%08zx ", at);
        dump += text;
        for (size_t i = 0; i < 16; ++i) {
            if (i == 8) dump += ' ';
            if (i < line.size()) {
                std::snprintf(text, sizeof text, " %02x", static_cast<unsigned char>(line[i]));
                dump += text;
            } else {
                dump += "   ";
            }
        }
        dump += "  |";
        for (const char c : line) dump += c >= 0x20 && c < 0x7F ? c : '.';
        dump += "|\n";
    }
    std::snprintf(text, sizeof text, "%08zx\n", bytes.size());
    return dump + text;
}

// The text between the page's "```hexdump" line and the closing "```".
std::string PageDump() {
    std::ifstream page(ORB_WORLD_FILE_PAGE);
    std::string line, dump;
    bool inside = false;
    while (std::getline(page, line)) {
        if (inside && line == "```") return dump;
        if (inside) dump += line + "\n";
        if (line == "```hexdump") inside = true;
    }
    return "";
}

TEST(WorldFilePage, TheDumpOnThePageIsWhatOrbWrites) {
    const std::string bytes = TinyWorldBytes();
    // The page's world is a world Orb loads.
    EXPECT_EQ(world_test::LoadRefusal(bytes), "");
    const std::string dump = CanonicalDump(bytes);
    EXPECT_EQ(PageDump(), dump) << "docs/world-file.md should show:\n" << dump;
}

}  // namespace

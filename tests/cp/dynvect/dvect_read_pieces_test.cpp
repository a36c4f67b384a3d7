// A record much larger than the pieces a seekable stream is read and relocated in: every offset
// becomes the right reference on both sides of a piece boundary, and a bad offset is refused
// wherever it lies, with nothing of the record kept.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "cp/dynvect/dvect.h"
#include "tests/cp/dynvect/dvect_test_util.h"

namespace orb {
namespace {

using test::ErrorCode;

constexpr uint32_t Id = 500;
constexpr uint32_t Entries = 100000;  // middle-level offsets: 400000 bytes
constexpr uint32_t NullOffset = 0xFFFFFFFF;

void Put32(std::string& s, uint32_t v) {
    s.append(reinterpret_cast<const char*>(&v), 4);
}

// Three levels: 8 bytes at the bottom; a middle record of Entries offsets, entry i naming byte i % 8
// (null where i % 7 == 3); a top of two entries naming middle entries 0 and Entries - 1.
std::string BigMiddleStream(uint32_t damagedEntry = Entries, uint32_t damage = 0) {
    std::string s;
    Put32(s, Id);
    Put32(s, 8);
    for (char c = 1; c <= 8; ++c) s.push_back(c);
    Put32(s, Id + 1);
    Put32(s, 4 * Entries);
    for (uint32_t i = 0; i < Entries; ++i)
        Put32(s, i == damagedEntry ? damage : i % 7 == 3 ? NullOffset : i % 8);
    Put32(s, Id + 2);
    Put32(s, 8);
    Put32(s, 0);
    Put32(s, 4 * (Entries - 1));
    return s;
}

TEST(DVectReadPieces, LargeRecordRelocatesAcrossPieces) {
    uint32_t top[2] = {};
    DVect d(Id, 3, 0, top, sizeof top);
    std::istringstream in(BigMiddleStream(), std::ios::binary);
    d.Read(in);
    const DVectLevel* middle = d.First->Next;
    const uint32_t bottom = ArenaRef(middle->Next->ROM_Data);
    ASSERT_EQ(middle->ROM_Len, static_cast<int32_t>(4 * Entries));
    for (uint32_t i = 0; i < Entries; ++i) {
        uint32_t ref;
        std::memcpy(&ref, middle->ROM_Data + 4 * i, 4);
        ASSERT_EQ(ref, i % 7 == 3 ? 0 : bottom + i % 8) << i;
    }
    EXPECT_EQ(top[0], ArenaRef(middle->ROM_Data));
    EXPECT_EQ(top[1], ArenaRef(middle->ROM_Data) + 4 * (Entries - 1));
}

TEST(DVectReadPieces, BadOffsetAnywhereIsRefused) {
    // The first and last entries, and both sides of every plausible piece boundary (64 KiB to 256 KiB).
    for (const uint32_t entry : {0u, 16383u, 16384u, 65535u, 65536u, Entries - 1}) {
        for (const uint32_t damage : {8u, 0xFFFFFFFEu}) {
            uint32_t top[2] = {};
            DVect d(Id, 3, 0, top, sizeof top);
            std::istringstream in(BigMiddleStream(entry, damage), std::ios::binary);
            EXPECT_EQ(ErrorCode([&] { d.Read(in); }), 16) << entry << " " << damage;
            EXPECT_EQ(d.First->Next->ROM_Data, nullptr) << entry;
            EXPECT_EQ(top[0] | top[1], 0u) << entry;
        }
    }
}

}  // namespace
}  // namespace orb

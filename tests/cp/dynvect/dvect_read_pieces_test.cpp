// SPDX-License-Identifier: MIT
// A record much larger than the pieces a seekable stream is read and relocated in: every offset
// becomes the right reference on both sides of a piece boundary, and a bad offset is refused
// wherever it lies, with nothing of the record kept. Read from its file on several threads, a record
// of megabytes gives the same references, and of several bad offsets the same one is named.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cp/dynvect/dvect.h"
#include "tests/cp/dynvect/dvect_test_util.h"
#include "tests/scratch_dir.h"

namespace orb {
namespace {

using test::ErrorCode;

constexpr uint32_t Id = 500;
constexpr uint32_t Entries = 100000;  // middle-level offsets: 400000 bytes
constexpr uint32_t NullOffset = 0xFFFFFFFF;

void Put32(std::string& s, uint32_t v) {
    s.append(reinterpret_cast<const char*>(&v), 4);
}

// Three levels: 8 bytes at the bottom; a middle record of `entries` offsets, entry i naming byte
// i % 8 (null where i % 7 == 3); a top of two entries naming the first and the last middle entry.
// The entries in `damaged` name `damage` instead.
std::string BigMiddleStream(uint32_t entries, const std::vector<uint32_t>& damaged, uint32_t damage) {
    std::string s;
    Put32(s, Id);
    Put32(s, 8);
    for (char c = 1; c <= 8; ++c) s.push_back(c);
    Put32(s, Id + 1);
    Put32(s, 4 * entries);
    size_t next = 0;
    for (uint32_t i = 0; i < entries; ++i) {
        const bool bad = next < damaged.size() && damaged[next] == i;
        next += bad;
        Put32(s, bad ? damage : i % 7 == 3 ? NullOffset : i % 8);
    }
    Put32(s, Id + 2);
    Put32(s, 8);
    Put32(s, 0);
    Put32(s, 4 * (entries - 1));
    return s;
}
std::string BigMiddleStream(uint32_t damagedEntry = Entries, uint32_t damage = 0) {
    return BigMiddleStream(Entries, {damagedEntry}, damage);
}

// The same stream as a file, read through the stream and, on `threads` threads, through the file:
// "" or the refusal's "<code>: <detail>", with the middle level's references.
struct FileRead {
    std::string Refusal;
    std::vector<uint32_t> Refs;
};
FileRead ReadFile(const std::string& bytes, int threads) {
    const std::string path = (testing_scratch::ScratchDir("orb_dvect_read") / "middle.dvect").string();
    std::ofstream(path, std::ios::binary) << bytes;
    std::ifstream in(path, std::ios::binary);
    const int descriptor = open(path.c_str(), O_RDONLY);
    EXPECT_GE(descriptor, 0);
    FileRead result;
    uint32_t top[2] = {};
    {
        DVect d(Id, 3, 0, top, sizeof top);
        try {
            d.Read(in, ParallelReads{descriptor, threads});
            const DVectLevel* middle = d.First->Next;
            result.Refs.resize(static_cast<size_t>(middle->ROM_Len) / 4);
            std::memcpy(result.Refs.data(), middle->ROM_Data, static_cast<size_t>(middle->ROM_Len));
            // Relative to the bottom level's block, which the two reads place alike.
            const uint32_t bottom = ArenaRef(middle->Next->ROM_Data);
            for (uint32_t& r : result.Refs) r = r != 0 ? r - bottom : NullOffset;
            EXPECT_EQ(top[1], ArenaRef(middle->ROM_Data) + static_cast<uint32_t>(middle->ROM_Len) - 4);
            EXPECT_EQ(in.tellg(), static_cast<std::streamoff>(bytes.size()));
        } catch (const DVectError& e) {
            result.Refusal = std::to_string(e.Code) + ": " + e.Detail();
            EXPECT_EQ(d.First->Next->ROM_Data, nullptr);
            EXPECT_EQ(top[0] | top[1], 0u);
        }
    }
    close(descriptor);
    std::remove(path.c_str());
    return result;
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

TEST(DVectReadPieces, RecordOfMegabytesReadOnThreadsLikeThroughTheStream) {
    constexpr uint32_t kBig = 3 << 20;  // 12 MiB of offsets: read in parts
    const FileRead alone = ReadFile(BigMiddleStream(kBig, {}, 0), 1);
    ASSERT_EQ(alone.Refusal, "");
    ASSERT_EQ(alone.Refs.size(), kBig);
    for (uint32_t i = 0; i < kBig; i += 4099) ASSERT_EQ(alone.Refs[i], i % 7 == 3 ? NullOffset : i % 8) << i;
    for (const int threads : {2, 3, 8}) {
        const FileRead shared = ReadFile(BigMiddleStream(kBig, {}, 0), threads);
        EXPECT_EQ(shared.Refusal, "") << threads;
        EXPECT_TRUE(shared.Refs == alone.Refs) << threads;
    }
    // Bad offsets in several parts: the first in the record is named, as the stream names it.
    for (const std::vector<uint32_t>& damaged : std::vector<std::vector<uint32_t>>{
             {kBig - 1}, {2000000, kBig - 1}, {65536, 1500000, 2900000}, {0, 3000000}}) {
        const std::string bytes = BigMiddleStream(kBig, damaged, 9);
        const FileRead one = ReadFile(bytes, 1);
        EXPECT_NE(
            one.Refusal.find("the reference at payload byte " + std::to_string(4ull * damaged[0]) + " "),
            std::string::npos)
            << one.Refusal;
        for (const int threads : {2, 8}) EXPECT_EQ(ReadFile(bytes, threads).Refusal, one.Refusal) << threads;
    }
}

}  // namespace
}  // namespace orb

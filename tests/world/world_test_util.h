// SPDX-License-Identifier: MIT
// Helpers of the world tests: small worlds, world files in memory, and a snapshot of a world taken
// through the renderer views.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "world/r3d.h"

namespace world_test {

// A file name in the temporary directory, unique to this process.
inline std::string TempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("orb_world_" + std::to_string(getpid()) + "_" + name))
        .string();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Sets the 2048 x 2048 world frame with scales 0..10.
inline void SetWorldFrame(r3D& world) {
    world.SizeX = kWorldSize;
    world.SizeY = kWorldSize;
    world.MaxScale = kWorldMaxScale;
}

// The grid world in both orientations with HRefs: a loadable world.
inline void BuildGrid(r3D& world, int32_t gridSize) {
    SetWorldFrame(world);
    world.BuildGridWorld(0, gridSize, 40, 41, 42, 43);
    world.BuildGridWorld(1, gridSize, 40, 41, 42, 43);
    world.ComputeHRefs();
}

// Loads `bytes` from memory into a fresh world and checks it: "" when it loads and is sound;
// "W<code>: <detail>" for a WorldError; "D<code>" for a DVectError.
inline std::string LoadRefusal(const std::string& bytes) {
    std::istringstream in(bytes, std::ios::binary);
    try {
        r3D world;
        world.Load(in);
        return world.CheckTables();
    } catch (const WorldError& e) {
        return "W" + std::to_string(e.Code) + ": " + e.Detail();
    } catch (const orb::DVectError& e) {
        return "D" + std::to_string(e.Code);
    }
}

inline std::string SaveToBytes(r3D& world) {
    std::ostringstream out(std::ios::binary);
    world.Save(out);
    return out.str();
}

inline uint32_t GetU32(const std::string& bytes, size_t at) {
    uint32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

inline void PutU32(std::string& bytes, size_t at, uint32_t v) {
    std::memcpy(bytes.data() + at, &v, 4);
}

// One level record of a world file: its tag, and where its payload lies in the file.
struct Record {
    uint32_t Tag;
    size_t Header;   // file offset of the tag
    size_t Payload;  // file offset of the first payload byte
    uint32_t Length;
};

// The eleven level records behind the header: Patterns (4), ZStarts (3), HStarts (2), HRefs (2).
inline std::vector<Record> Records(const std::string& file) {
    std::vector<Record> records;
    size_t at = sizeof(WorldFileHeader);
    while (at + 8 <= file.size()) {
        const Record r{GetU32(file, at), at, at + 8, GetU32(file, at + 4)};
        records.push_back(r);
        at = r.Payload + r.Length;
    }
    return records;
}

// A record by tag.
inline Record RecordOf(const std::string& file, uint32_t tag) {
    for (const Record& r : Records(file)) {
        if (r.Tag == tag) return r;
    }
    return Record{0, 0, 0, 0};
}

// Everything the renderer can see of one cluster. A pattern is its texels; an open run is empty.
struct ClusterSnap {
    uint32_t Start = 0;
    std::vector<uint16_t> WallZ;
    std::vector<std::vector<uint8_t>> WallP;
    std::vector<uint16_t> FlatZ;
    std::vector<std::vector<uint8_t>> FlatP;
    int32_t Up = -1;    // HRefsUp entry, -1 without an HRefsUp row
    int32_t Down = -1;  // HRefsDown entry, -1 without an HRefsDown row
    bool operator==(const ClusterSnap&) const = default;
};
using RowSnap = std::vector<ClusterSnap>;
using WorldSnap = std::map<int32_t, RowSnap>;

// The texels of a pattern: in a packed world mask + 1 of them, in a world built in memory (not
// converted) as many as its length word says.
inline std::vector<uint8_t> PatternBytes(const r3D& world, uint32_t ref) {
    if (ref == 0) return {};
    const uint8_t* p = PatternTexels(ref);
    const bool packed = (world.Patterns.Last->Flags & orb::ROM_Layout) != 0;
    const int32_t length = packed ? PatternMask(p) + 1 : world.Patterns.Last->DataLen(ref);
    return std::vector<uint8_t>(p, p + length);
}

inline std::vector<uint16_t> ZBytes(Heights z) {
    std::vector<uint16_t> out;
    for (int32_t i = 0;; ++i) {
        out.push_back(z[i]);
        if (z[i] == kHeightEnd) return out;
    }
}

// Walks every filled slot through the views.
inline WorldSnap Snapshot(const r3D& world) {
    WorldSnap snap;
    for (int32_t s = 0; s < kRowSlots; ++s) {
        const int32_t n = world.RowClusterCount(s);
        if (n == 0) continue;
        RowSnap row(n);
        for (int32_t k = 0; k < n; ++k) {
            ClusterSnap& c = row[k];
            c.Start = ClusterStartValue(s, k);
            c.WallZ = ZBytes(WallZs(s, k));
            for (size_t i = 0; i + 1 < c.WallZ.size(); ++i)
                c.WallP.push_back(PatternBytes(world, WallPatterns(s, k)[i]));
            if (k + 1 < n) {
                c.FlatZ = ZBytes(FlatZs(s, k));
                for (size_t i = 0; i + 1 < c.FlatZ.size(); ++i) {
                    c.FlatP.push_back(PatternBytes(world, FlatSurfacePatterns(s, k)[i]));
                }
            }
            if (HRefsUp[s] != 0) c.Up = ClusterRefUp(s, k);
            if (HRefsDown[s] != 0) c.Down = ClusterRefDown(s, k);
        }
        snap[s] = std::move(row);
    }
    return snap;
}

// Where things lie in a world file. Offsets are file offsets; a stored reference is the offset of
// its target in the payload of the next lower level's record.
class FileMap {
  public:
    explicit FileMap(std::string& file) : File(file) {}

    // The top entry of slot s (0..16383) of the table whose deepest tag is id, with `levels` levels.
    size_t Top(uint32_t id, int32_t levels, int32_t s) const {
        return RecordOf(File, id + static_cast<uint32_t>(levels) - 1).Payload + 4u * static_cast<uint32_t>(s);
    }
    // The target of the reference stored at `at`, in the record tagged `tag`.
    size_t Follow(size_t at, uint32_t tag) const { return RecordOf(File, tag).Payload + GetU32(File, at); }
    // Record tagged `tag`: payload offset and length.
    Record Level(uint32_t tag) const { return RecordOf(File, tag); }

    // Rows of slot s (view half 0: Ver / Up, 1: Flat / Down).
    size_t StartsRow(int32_t s) const { return Follow(Top(kHStartsID, 2, s), kHStartsID); }
    size_t ZRowEntry(int32_t half, int32_t s, int32_t k) const {
        return Follow(Top(kZStartsID, 3, half * kRowSlots + s), kZStartsID + 1) + 4u * k;
    }
    size_t ZListOf(int32_t half, int32_t s, int32_t k) const {
        return Follow(ZRowEntry(half, s, k), kZStartsID);
    }
    size_t PatternRowEntry(int32_t half, int32_t s, int32_t k) const {
        return Follow(Top(kPatternsID, 4, half * kRowSlots + s), kPatternsID + 2) + 4u * k;
    }
    size_t PatternListOf(int32_t half, int32_t s, int32_t k) const {
        return Follow(PatternRowEntry(half, s, k), kPatternsID + 1);
    }
    // The first texel of pattern i of cluster k; the byte before it is the mask.
    size_t PatternOf(int32_t half, int32_t s, int32_t k, int32_t i) const {
        return Follow(PatternListOf(half, s, k) + 4u * i, kPatternsID);
    }
    size_t RefsRow(int32_t half, int32_t s) const {
        return Follow(Top(kHRefsID, 2, half * kRowSlots + s), kHRefsID);
    }

    void Put32(size_t at, uint32_t v) { PutU32(File, at, v); }
    void Put16(size_t at, uint16_t v) {
        File[at] = static_cast<char>(v & 0xFF);
        File[at + 1] = static_cast<char>(v >> 8);
    }
    void Put8(size_t at, uint8_t v) { File[at] = static_cast<char>(v); }
    uint8_t Get8(size_t at) const { return static_cast<uint8_t>(File[at]); }

  private:
    std::string& File;
};

}  // namespace world_test

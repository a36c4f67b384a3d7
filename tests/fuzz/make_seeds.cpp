// SPDX-License-Identifier: MIT
// orb_fuzz_seeds DIR: writes the seed inputs of the fuzz targets into DIR/world and DIR/bmp (the
// committed corpus is tests/fuzz/corpus; run this again when the file formats change).
//
// World seeds: the grid world at MaxScale 10 and 0, and a varied world whose first rows carry
// interior clusters with open and solid runs, several surfaces, long patterns and cluster starts that
// coincide with the neighbour row's, also with camera bytes behind the tables (fuzz_inputs.h), and the
// varied world written with 1- and 2-byte length prefixes on the deepest levels of ZStarts, HStarts and
// HRefs, which put their elements at odd and at 2-mod-4 offsets. BMP seeds
// beside the fixtures of tests/bmp: an RLE4 picture and an RLE8 picture with delta codes, absolute runs and
// an early end of bitmap, made by hand because the writer makes neither.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bmp/bmp.h"
#include "camera/orb.h"
#include "world/r3d.h"

namespace {

void SetFrame(r3D& world, int32_t maxScale) {
    world.SizeX = kWorldSize;
    world.SizeY = kWorldSize;
    world.MaxScale = maxScale;
}

void WriteGrid(const std::string& path, int32_t maxScale) {
    r3D world;
    SetFrame(world, maxScale);
    world.BuildGridWorld(0, 16, 40, 41, 42, 43);
    world.BuildGridWorld(1, 16, 40, 41, 42, 43);
    world.ComputeHRefs();
    world.Save(path.c_str());
}

std::vector<uint8_t> Ramp(int32_t n, int32_t first) {
    std::vector<uint8_t> v(n);
    for (int32_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(first + i * 7);
    return v;
}

// The grid world with x-rows 1..8 and y-rows 1..4 of scale 0 replaced by rows of interior clusters.
void WriteVaried(const std::string& path, const WorldPrefixes& prefixes = {}) {
    r3D world;
    SetFrame(world, kWorldMaxScale);
    world.BuildGridWorld(0, 16, 40, 41, 42, 43);
    world.BuildGridWorld(1, 16, 40, 41, 42, 43);
    const uint8_t border[] = {42};
    const uint8_t floor[] = {40};
    const std::vector<uint8_t> brick = Ramp(16, 60);
    const std::vector<uint8_t> glass = Ramp(256, 3);
    const std::vector<uint8_t> tiles = Ramp(8, 90);
    const std::vector<uint8_t> roof = Ramp(128, 11);
    for (int32_t o = XRows; o <= YRows; ++o) {
        world.BeginScale(o, 0);
        for (int32_t r = 1; r <= (o == XRows ? 8 : 4); ++r) {
            world.BeginRow(r);
            world.BeginCluster();
            world.AddWallRun(0, border, 1);
            world.EndHeights();
            world.BeginFlats();
            world.AddFlatSurface(0, floor, 1);
            world.EndHeights();
            world.EndCluster(0);
            // Neighbouring rows share some starts (100, 300) and differ in others.
            const int32_t starts[] = {100, 140 + r, 300, 1000 + 16 * r};
            for (int32_t c = 0; c < 4; ++c) {
                world.BeginCluster();
                if (c % 2 == 0) {
                    world.AddWallRun(0, brick.data(), 16);
                    world.AddWallRun(10 + r, nullptr, 0);
                    world.AddWallRun(40, glass.data(), 256);
                    world.AddWallRun(32000, border, 1);
                } else {
                    world.AddWallRun(0, nullptr, 0);
                    world.AddWallRun(5 * r, tiles.data(), 8);
                }
                world.EndHeights();
                world.BeginFlats();
                world.AddFlatSurface(0, tiles.data(), 8);
                if (c != 1) world.AddFlatSurface(30 + c, roof.data(), 128);
                if (c == 2) world.AddFlatSurface(32766, floor, 1);
                world.EndHeights();
                world.EndCluster(starts[c]);
            }
            world.BeginCluster();
            world.AddWallRun(0, border, 1);
            world.EndHeights();
            world.BeginFlats();
            world.EndCluster(2047);
            world.EndRow();
        }
        world.CheckScaleDone();
    }
    world.ComputeHRefs();
    world.Save(path.c_str(), prefixes);
}

// Appends camera bytes to a world file (fuzz_inputs.h): x 20, y 60, height 15, looking along +y and a
// little towards -x at the interior clusters of the varied world.
void AppendCamera(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::ifstream in(from, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const uint8_t camera[] = {20, 0, 60, 0, 15, 0, Heading_PlusY, 20};
    bytes.append(reinterpret_cast<const char*>(camera), sizeof camera);
    std::ofstream(to, std::ios::binary) << bytes;
}

void PutLE(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A BMP file with a 16- or 256-entry grey palette and the given RLE codes.
void WriteRle(const std::string& path, int32_t width, int32_t height, int32_t bits,
              const std::vector<uint8_t>& codes) {
    const uint32_t entries = 1u << bits;
    const uint32_t offBits = 54 + 4 * entries;
    std::vector<uint8_t> file;
    PutLE(file, kBmpSignature, 2);
    PutLE(file, offBits + static_cast<uint32_t>(codes.size()), 4);
    PutLE(file, 0, 4);
    PutLE(file, offBits, 4);
    PutLE(file, 40, 4);
    PutLE(file, static_cast<uint32_t>(width), 4);
    PutLE(file, static_cast<uint32_t>(height), 4);
    PutLE(file, 1, 2);
    PutLE(file, static_cast<uint32_t>(bits), 2);
    PutLE(file, bits == 8 ? kCompressionRle8 : kCompressionRle4, 4);
    PutLE(file, static_cast<uint32_t>(codes.size()), 4);
    PutLE(file, 2835, 4);
    PutLE(file, 2835, 4);
    PutLE(file, entries, 4);
    PutLE(file, 0, 4);
    for (uint32_t i = 0; i < entries; ++i) {
        const uint8_t grey = static_cast<uint8_t>(i * 255 / (entries - 1));
        file.insert(file.end(), {grey, grey, grey, 0});
    }
    file.insert(file.end(), codes.begin(), codes.end());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: orb_fuzz_seeds DIR\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir / "world");
    std::filesystem::create_directories(dir / "bmp");
    try {
        WriteGrid((dir / "world" / "seed_grid16.dat").string(), kWorldMaxScale);
        WriteGrid((dir / "world" / "seed_grid16_maxscale0.dat").string(), 0);
        WriteVaried((dir / "world" / "seed_varied.dat").string());
        AppendCamera(dir / "world" / "seed_varied.dat", dir / "world" / "seed_varied_camera.dat");
        // Elements at any byte offset.
        WriteVaried((dir / "world" / "seed_varied_prefix2.dat").string(), WorldPrefixes{2, 2, 2});
        const std::filesystem::path odd = dir / "world" / "seed_varied_prefix1.dat";
        WriteVaried(odd.string(), WorldPrefixes{1, 1, 1});
        AppendCamera(odd, dir / "world" / "seed_varied_prefix1_camera.dat");
        std::filesystem::remove(odd);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orb_fuzz_seeds: %s\n", e.what());
        return 1;
    }
    // RLE4 7 x 6: encoded runs of both phases, an absolute run (padded), a delta, end of line and bitmap.
    WriteRle((dir / "bmp" / "seed_rle4_7x6.bmp").string(), 7, 6, 4,
             {5, 0x12, 2,    0x34, 0,    0,           // row 0: 1 2 1 2 1, 3 4
              0, 5,    0x56, 0x78, 0x90, 0,    0, 0,  // row 1: absolute 5 6 7 8 9 (3 bytes, pad)
              0, 2,    3,    1,    4,    0xAB, 0, 0,  // delta +3, +1 from row 2: 4 pixels from x 3 of row 3
              7, 0xCD, 0,    1});                     // row 4: 7 pixels, end of bitmap
    // RLE8 9 x 7: runs, an odd absolute run, a delta across rows, an early end of bitmap.
    WriteRle((dir / "bmp" / "seed_rle8_9x7.bmp").string(), 9, 7, 8,
             {9, 200, 0,  0,                        // row 0: 9 x 200
              0, 3,   10, 20, 30, 0,  6, 40, 0, 0,  // row 1: absolute 10 20 30 (pad), 6 x 40
              0, 2,   4,  2,  5,  77, 0, 0,         // delta +4, +2 from row 2: 5 x 77 from x 4 of row 4
              2, 1,   0,  1});                      // row 5: 1 1, end of bitmap
    return 0;
}

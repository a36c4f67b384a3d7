// SPDX-License-Identifier: MIT
// Shared pieces of the world-making tests: scratch folders, hand-made .vox files and PNG pictures.
#pragma once

#include <png.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace orb::authoring::test {

// A folder of its own under $TMPDIR for one test, removed with the object.
class ScratchDir {
  public:
    // The process id keeps test programs running at the same time apart, and the counter keeps
    // objects within one process apart: the first two folders end in _0 and _1. The counter is
    // atomic, so objects made on different threads still get different numbers.
    ScratchDir() {
        static std::atomic<int> counter{0};
        Path = std::filesystem::temp_directory_path() /
               ("orb_authoring_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
        std::filesystem::create_directories(Path);
    }
    // The error_code form reports a failed removal through ec instead of throwing; an exception
    // leaving a destructor would end the test program.
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(Path, ec);
    }
    // Only joins the path and creates nothing, so it can also name a file that is meant to be
    // absent or is written later.
    std::string File(const std::string& name) const { return (Path / name).string(); }
    std::string Write(const std::string& name, const std::string& text) const {
        // The stream is a temporary that closes at the end of this statement, so the text is
        // flushed before the path is handed back and the caller can open the file at once.
        std::ofstream(File(name), std::ios::binary) << text;
        return File(name);
    }
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        // Binary mode and an explicit length keep zero bytes and line ends as they are, which .vox
        // content needs.
        std::ofstream(File(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                          static_cast<std::streamsize>(bytes.size()));
        return File(name);
    }
    std::filesystem::path Path;
};

// Builds .vox bytes chunk by chunk.
class VoxBytes {
  public:
    static void Int(std::vector<uint8_t>& out, int32_t v) {
        // Lowest byte first, whatever the host's byte order: 150 becomes 96 00 00 00 in hex. The
        // cast to unsigned makes -1 come out as FF FF FF FF.
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    }
    static void Str(std::vector<uint8_t>& out, const std::string& s) {
        // The length goes first and no terminating zero follows: "_t" takes 4 + 2 bytes.
        Int(out, static_cast<int32_t>(s.size()));
        out.insert(out.end(), s.begin(), s.end());
    }
    static void Dict(std::vector<uint8_t>& out, const std::vector<std::pair<std::string, std::string>>& pairs) {
        // The pairs keep the order given, and an empty dictionary is still written, as a count of
        // zero in four bytes.
        Int(out, static_cast<int32_t>(pairs.size()));
        for (const auto& [k, v] : pairs) {
            Str(out, k);
            Str(out, v);
        }
    }
    static std::vector<uint8_t> Chunk(const char* id, const std::vector<uint8_t>& content,
                                      const std::vector<uint8_t>& children = {}) {
        // Copies exactly four characters, so id must have at least that many. The header is 12
        // bytes: the id, then the size of the content and the size of the children, counted apart.
        // `children` must hold finished chunks laid end to end, headers included.
        std::vector<uint8_t> out(id, id + 4);
        Int(out, static_cast<int32_t>(content.size()));
        Int(out, static_cast<int32_t>(children.size()));
        out.insert(out.end(), content.begin(), content.end());
        out.insert(out.end(), children.begin(), children.end());
        return out;
    }
    static std::vector<uint8_t> Size(int32_t x, int32_t y, int32_t z) {
        std::vector<uint8_t> c;
        // The comma operator fixes the order x, y, z. With 12 bytes of content the finished chunk
        // is 24 bytes long.
        Int(c, x), Int(c, y), Int(c, z);
        return Chunk("SIZE", c);
    }
    // Voxels as (x, y, z, colour) quadruples.
    static std::vector<uint8_t> Xyzi(const std::vector<std::array<uint8_t, 4>>& voxels) {
        std::vector<uint8_t> c;
        // The voxel count is part of the content, so n voxels give a content size of 4 + 4n.
        Int(c, static_cast<int32_t>(voxels.size()));
        for (const auto& v : voxels) c.insert(c.end(), v.begin(), v.end());
        return Chunk("XYZI", c);
    }
    // An RGBA chunk whose colour index i (1..255) is (i, 255 - i, 7, 255).
    static std::vector<uint8_t> Rgba() {
        std::vector<uint8_t> c;
        // The first entry written belongs to colour index 1, not 0, hence the start at 1. The
        // 256th entry wraps in the casts to (0, 255, 7, 255).
        for (int i = 1; i <= 256; ++i) {
            c.push_back(static_cast<uint8_t>(i));
            c.push_back(static_cast<uint8_t>(255 - i));
            c.push_back(7);
            c.push_back(255);
        }
        return Chunk("RGBA", c);
    }
    // One frame: "_t" and "_r" when given (a rotation byte in decimal).
    static std::vector<uint8_t> Transform(int32_t id, int32_t child, const std::string& translation,
                                          const std::string& rotation = "") {
        std::vector<uint8_t> c;
        Int(c, id);
        Dict(c, {});
        // After the child come two ids left at -1 and the frame count. That count of 1 promises
        // exactly one dictionary, which is why the frame below is written even when it has no
        // keys.
        Int(c, child), Int(c, -1), Int(c, -1), Int(c, 1);
        std::vector<std::pair<std::string, std::string>> frame;
        if (!translation.empty()) frame.emplace_back("_t", translation);
        if (!rotation.empty()) frame.emplace_back("_r", rotation);
        Dict(c, frame);
        return Chunk("nTRN", c);
    }
    static std::vector<uint8_t> Group(int32_t id, const std::vector<int32_t>& children) {
        std::vector<uint8_t> c;
        Int(c, id);
        Dict(c, {});
        // The count comes from the vector, so a group without children is well formed and ends in
        // a zero.
        Int(c, static_cast<int32_t>(children.size()));
        for (int32_t k : children) Int(c, k);
        return Chunk("nGRP", c);
    }
    static std::vector<uint8_t> ShapeNode(int32_t id, int32_t model) {
        std::vector<uint8_t> c;
        Int(c, id);
        Dict(c, {});
        // One model, followed by that model's own dictionary; the dictionary before it belongs to
        // the node.
        Int(c, 1), Int(c, model);
        Dict(c, {});
        return Chunk("nSHP", c);
    }
    // "VOX ", version 150, MAIN with the given children.
    static std::vector<uint8_t> File(const std::vector<std::vector<uint8_t>>& children) {
        std::vector<uint8_t> body;
        for (const auto& c : children) body.insert(body.end(), c.begin(), c.end());
        std::vector<uint8_t> out = {'V', 'O', 'X', ' '};
        Int(out, 150);
        // MAIN has no content of its own, so the whole body counts as its children. A file with a
        // single SIZE chunk is 8 + 12 + 24 = 44 bytes.
        const std::vector<uint8_t> main = Chunk("MAIN", {}, body);
        out.insert(out.end(), main.begin(), main.end());
        return out;
    }
};

// Writes a PNG: grey (channels 1) or RGB (channels 3), 8 or 16 bits, `samples` row-major from the top.
inline bool WritePng(const std::string& path, int32_t width, int32_t height, int channels, int bits,
                     const std::vector<uint16_t>& samples) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // One row is reused for the whole picture; 5 RGB pixels of 16 bits need 5 * 3 * 2 = 30 bytes.
    // It is built before setjmp, so a jump back from libpng does not skip its destructor.
    std::vector<uint8_t> row(static_cast<size_t>(width) * channels * (bits / 8));
    // With no error handler given, libpng reports a failure in the calls below by jumping back
    // here with a nonzero value. The cleanup then runs and the caller gets false; what was written
    // so far stays on disk.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, width, height, bits, channels == 1 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t i = 0; i < width * channels; ++i) {
            // `i` counts samples rather than pixels, so `samples` must hold width * height *
            // channels values, with the channels of a pixel side by side.
            const uint16_t v = samples[static_cast<size_t>(y) * width * channels + i];
            if (bits == 16) {
                row[2 * i] = static_cast<uint8_t>(v >> 8);  // PNG samples are big-endian
                row[2 * i + 1] = static_cast<uint8_t>(v);
            } else {
                // Only the low byte is kept at 8 bits, so samples are expected in 0..255 there.
                row[i] = static_cast<uint8_t>(v);
            }
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return true;
}

}  // namespace orb::authoring::test

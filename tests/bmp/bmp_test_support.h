// SPDX-License-Identifier: MIT
// Helpers of the BMP tests: BMP files built byte by byte, scratch files, plain PPM pictures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bmp/bmp.h"

namespace bmp_test {

// A BMP file described field by field; Bytes() lays it out with bfOffBits and bfSize computed unless
// they were set by hand (non-zero).
struct FileImage {
    BitmapFileHeader File{};
    BitmapInfoHeader Info{};
    std::vector<RgbQuad> Palette;
    std::vector<uint8_t> PixelData;  // exactly the bytes after the palette

    std::vector<uint8_t> Bytes() const;
};

// An 8-bit (or other) file of `width` x `height` with `paletteEntries` grey entries and the given data.
FileImage MakeImage(int32_t width, int32_t height, uint16_t bits, uint32_t compression,
                    uint32_t paletteEntries, std::vector<uint8_t> pixelData);

// Uncompressed 8-bit pixel data for rows of `width` values (padded to a multiple of 4), stored in the
// order given.
std::vector<uint8_t> PlainRows8(const std::vector<std::vector<uint8_t>>& rows);

// A file in the system's temporary directory, named after the running test, removed at destruction.
class ScratchFile {
  public:
    explicit ScratchFile(const std::string& suffix);
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    const char* Path() const { return path_.c_str(); }
    void Write(const std::vector<uint8_t>& bytes) const;
    std::vector<uint8_t> Read() const;

  private:
    std::string path_;
};

std::vector<uint8_t> ReadFileBytes(const std::string& path);

// A picture of RGB pixels, row 0 at the top.
struct RgbPicture {
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<uint8_t> Rgb;  // Width * Height * 3 bytes
    bool operator==(const RgbPicture&) const = default;
};

// Reads a PPM picture (P3 text or P6 binary, maxval 255). Returns false when it cannot.
bool ReadPpm(const std::string& path, RgbPicture& out);

// The colours of a loaded BMP (top row first): 1/4/8-bit through the palette, 24-bit as stored.
RgbPicture ColoursOf(const BMP& bmp);

// Reads `image` into `bmp` through a scratch file with ReadBMP's `options`; the outcome is in
// bmp.Error_Code.
void ReadImage(BMP& bmp, const FileImage& image, uint32_t options = 0);
// As ReadImage, and records a test failure naming the error unless the read succeeded.
void ReadImageOk(BMP& bmp, const FileImage& image, uint32_t options = 0);

// Path of a committed fixture file (tests/bmp/fixtures/<name>).
std::string Fixture(const std::string& name);

// True when ImageMagick's convert runs here.
bool HaveConvert();
// Runs `convert IN ppm:OUT` and reads the result; false when convert fails.
bool DecodeWithConvert(const std::string& in, RgbPicture& out);

}  // namespace bmp_test

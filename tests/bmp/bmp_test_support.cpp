// SPDX-License-Identifier: MIT
#include "tests/bmp/bmp_test_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace bmp_test {

// Fills in the offset and size on copies of the headers, and only where they are 0, so a test can
// set a wrong value and have it written as it stands. For a 3 x 4 image with 256 colours the
// offset is 54 + 1024 = 1078 and the size 1078 + 16 = 1094.
std::vector<uint8_t> FileImage::Bytes() const {
    BitmapFileHeader fh = File;
    BitmapInfoHeader ih = Info;
    const uint32_t off = static_cast<uint32_t>(14 + 40 + 4 * Palette.size());
    if (fh.bfOffBits == 0) fh.bfOffBits = off;
    if (fh.bfSize == 0) fh.bfSize = static_cast<uint32_t>(off + PixelData.size());
    std::vector<uint8_t> out(sizeof fh + sizeof ih);
    // The headers go out as they lie in memory, so the structs must be 14 and 40 bytes without
    // padding, or the offset computed above would miss the pixels.
    std::memcpy(out.data(), &fh, sizeof fh);
    std::memcpy(out.data() + sizeof fh, &ih, sizeof ih);
    for (const RgbQuad& q : Palette) out.insert(out.end(), {q.rgbBlue, q.rgbGreen, q.rgbRed, q.rgbReserved});
    out.insert(out.end(), PixelData.begin(), PixelData.end());
    return out;
}

// Does not check the pixel data against the width, height or depth, so the same function serves
// for plain rows, RLE codes and data that is too short.
FileImage MakeImage(int32_t width, int32_t height, uint16_t bits, uint32_t compression,
                    uint32_t paletteEntries, std::vector<uint8_t> pixelData) {
    FileImage f;
    f.File.bfType = kBmpSignature;
    f.Info.biSize = 40;
    f.Info.biWidth = width;
    f.Info.biHeight = height;
    f.Info.biPlanes = 1;
    f.Info.biBitCount = bits;
    f.Info.biCompression = compression;
    f.Info.biSizeImage = static_cast<uint32_t>(pixelData.size());
    f.Info.biClrUsed = paletteEntries;
    for (uint32_t i = 0; i < paletteEntries; ++i) {
        // An even grey ramp from 0 to 255: 16 entries go up in steps of 17, and with 256 entry i
        // is the grey i. The inner test avoids a division by zero for a single entry.
        const uint8_t g = static_cast<uint8_t>(i * 255 / (paletteEntries > 1 ? paletteEntries - 1 : 1));
        f.Palette.push_back(RgbQuad{g, g, g, 0});
    }
    // The move comes last because biSizeImage is taken from the vector's size above.
    f.PixelData = std::move(pixelData);
    return f;
}

std::vector<uint8_t> PlainRows8(const std::vector<std::vector<uint8_t>>& rows) {
    std::vector<uint8_t> out;
    for (const auto& row : rows) {
        out.insert(out.end(), row.begin(), row.end());
        // Rounding the total rounds this row, since every earlier row already ended on a multiple
        // of 4. A row of 3 bytes gains one zero, a row of 4 none.
        out.resize((out.size() + 3) / 4 * 4, 0);
    }
    return out;
}

// Only builds the path; Write creates the file. The test's name and the process id keep parallel
// runs apart, but two objects with one suffix in the same test share a path.
ScratchFile::ScratchFile(const std::string& suffix) {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "orb_bmp_test";
    for (char& c : name) {
        // Names of parameterised tests contain slashes, which would be taken for directories.
        if (c == '/') c = '_';
    }
    path_ = (std::filesystem::temp_directory_path() /
             ("orb_bmp_" + name + "_" + std::to_string(::getpid()) + "_" + suffix))
                .string();
}

ScratchFile::~ScratchFile() {
    std::remove(path_.c_str());
}

void ScratchFile::Write(const std::vector<uint8_t>& bytes) const {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> ScratchFile::Read() const {
    return ReadFileBytes(path_);
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    // A file that cannot be opened gives an empty vector, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

namespace {

// Next whitespace-separated token of a PPM header, skipping comments.
bool NextToken(std::istream& in, std::string& token) {
    token.clear();
    int c;
    while ((c = in.get()) != EOF) {
        if (c == '#') {
            while ((c = in.get()) != EOF && c != '\n') {
            }
            continue;
        }
        if (std::isspace(c)) {
            // The one whitespace character that ends a token is consumed with it. After the
            // maximum value of a P6 file the stream therefore stands on the first pixel byte.
            if (!token.empty()) return true;
            continue;
        }
        token.push_back(static_cast<char>(c));
    }
    // The last sample of a text file may end at the end of the file without whitespace and still
    // counts.
    return !token.empty();
}

}  // namespace

bool ReadPpm(const std::string& path, RgbPicture& out) {
    std::ifstream in(path, std::ios::binary);
    std::string magic, w, h, maxval;
    if (!NextToken(in, magic) || !NextToken(in, w) || !NextToken(in, h) || !NextToken(in, maxval))
        return false;
    // With a maximum of 255 the samples are byte values already and need no scaling.
    if ((magic != "P3" && magic != "P6") || maxval != "255") return false;
    out.Width = std::stoi(w);
    out.Height = std::stoi(h);
    out.Rgb.assign(static_cast<size_t>(out.Width) * out.Height * 3, 0);
    if (magic == "P6") {
        in.read(reinterpret_cast<char*>(out.Rgb.data()), static_cast<std::streamsize>(out.Rgb.size()));
        // A short file is refused here, but the picture has already been resized and partly
        // filled, so callers must look at the result before using it.
        return in.gcount() == static_cast<std::streamsize>(out.Rgb.size());
    }
    std::string v;
    for (uint8_t& b : out.Rgb) {
        if (!NextToken(in, v)) return false;
        b = static_cast<uint8_t>(std::stoi(v));
    }
    return true;
}

// Reads the stored bytes directly instead of through the row accessors, so it needs decoded pixel
// data, not kept RLE8 codes. The result is always top row first, in red, green, blue order.
RgbPicture ColoursOf(const BMP& bmp) {
    RgbPicture p;
    p.Width = bmp.Info_Header.biWidth;
    const int32_t h = bmp.Info_Header.biHeight;
    p.Height = h < 0 ? -h : h;
    p.Rgb.resize(static_cast<size_t>(p.Width) * p.Height * 3);
    const uint32_t bits = bmp.Info_Header.biBitCount;
    for (int32_t y = 0; y < p.Height; ++y) {
        // Top row y is stored row (height - 1 - y) of a bottom-up file, row y of a top-down one.
        const int32_t stored = h > 0 ? p.Height - 1 - y : y;
        const uint8_t* row = bmp.Data + static_cast<size_t>(stored) * bmp.Width_In_Bytes;
        for (int32_t x = 0; x < p.Width; ++x) {
            uint8_t* px = &p.Rgb[(static_cast<size_t>(y) * p.Width + x) * 3];
            if (bits == 24) {
                // The file stores blue, green, red, so the ends are swapped.
                px[0] = row[3 * x + 2];
                px[1] = row[3 * x + 1];
                px[2] = row[3 * x];
                continue;
            }
            uint32_t index = 0;
            if (bits == 8) index = row[x];
            // The leftmost pixel sits in the high bits: an even x takes the high half here, and at
            // one bit x = 0 takes bit 7.
            if (bits == 4) index = (row[x / 2] >> ((x & 1) ? 0 : 4)) & 0x0F;
            if (bits == 1) index = (row[x / 8] >> (7 - (x & 7))) & 1;
            const RgbQuad& q = bmp.Palette[index];
            px[0] = q.rgbRed;
            px[1] = q.rgbGreen;
            px[2] = q.rgbBlue;
        }
    }
    return p;
}

std::string Fixture(const std::string& name) {
    return std::string(ORB_BMP_FIXTURES) + "/" + name;
}

bool HaveConvert() {
    // The shell also returns a nonzero status when the command is not installed.
    return std::system("convert -version >/dev/null 2>&1") == 0;
}

bool DecodeWithConvert(const std::string& in, RgbPicture& out) {
    ScratchFile ppm("peer.ppm");
    const std::string cmd =
        "convert '" + in + "' -compress none ppm:'" + std::string(ppm.Path()) + "' 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) return false;
    // The picture is read before the scratch file's destructor deletes it on return.
    return ReadPpm(ppm.Path(), out);
}

void ReadImage(BMP& bmp, const FileImage& image, uint32_t options) {
    ScratchFile file("in.bmp");
    file.Write(image.Bytes());
    // Any failure is left in Error_Code, for tests that expect a refusal; ReadImageOk is for the
    // others.
    bmp.ReadBMP(file.Path(), options);
}

void ReadImageOk(BMP& bmp, const FileImage& image, uint32_t options) {
    ReadImage(bmp, image, options);
    EXPECT_EQ(bmp.Error_Code, 0) << bmp.BMPErrorName();
}

}  // namespace bmp_test

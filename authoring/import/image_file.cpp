// SPDX-License-Identifier: MIT
#include "authoring/import/image_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "authoring/import/colour_cube.h"
#include "authoring/import/picture_pixels.h"
#include "bmp/bmp.h"
#include "cp/readable_file.h"

namespace orb::authoring {

// Reads a picture file into the grey and cube arrays of a Picture. ReadPicture looks at the first
// eight bytes and passes the path on to the PNG or the BMP reader, which opens the file again for
// itself. The BMP reader checks size and depth before Allocate sizes the arrays, then fills them
// row by row.
void Allocate(Picture& picture, int32_t width, int32_t height, int32_t bits) {
    picture.Width = width;
    picture.Height = height;
    picture.GreyBits = bits;
    picture.Grey.assign(static_cast<size_t>(width) * height, 0);
    picture.Cube.assign(static_cast<size_t>(width) * height, kCubeBase);
}

namespace {

std::string ReadBmpPicture(const std::string& path, Picture& picture) {
    BMP bmp;
    bmp.ReadBMP(path.c_str());
    if (bmp.Error_Code != 0) return path + ": " + bmp.BMPErrorName();
    const BitmapInfoHeader& info = bmp.Info_Header;
    const int32_t width = info.biWidth;
    // A BMP header may give a negative height to mark rows stored from the top, so only the
    // magnitude is the size.
    const int32_t height = std::abs(info.biHeight);
    if (width < 1 || height < 1 || width > kMaxPictureSide || height > kMaxPictureSide) {
        return path + ": the picture is larger than " + std::to_string(kMaxPictureSide) + " a side";
    }
    const int bits = info.biBitCount;
    if (bits != 8 && bits != 24 && bits != 32) return path + ": only 8-, 24- and 32-bit BMPs are read";
    if (bits == 8 && bmp.Alloc_Pallete == 0) return path + ": an 8-bit BMP without a palette";
    if (bits == 8) {
        bmp.MapToCube(0, 0, 0);
        if (bmp.Error_Code != 0) return path + ": " + bmp.BMPErrorName();
    }
    Allocate(picture, width, height, 8);
    std::vector<uint8_t> raw(static_cast<size_t>(bmp.Width_In_Bytes) + 4);
    std::vector<uint8_t> mapped(static_cast<size_t>(width) + 4);
    for (int32_t y = 0; y < height; ++y) {
        bmp.GetRow(raw.data(), y, false);
        if (bits == 8) bmp.GetMappedRow(mapped.data(), y, false);
        for (int32_t x = 0; x < width; ++x) {
            const size_t i = static_cast<size_t>(y) * width + x;
            if (bits == 8) {
                const RgbQuad& q = bmp.Palette[raw[x]];
                picture.Grey[i] = Luminance(q.rgbRed, q.rgbGreen, q.rgbBlue);
                // Cube promises indices from 40 up, so a mapped index below that is raised: 12
                // becomes 40.
                picture.Cube[i] = mapped[x] < kCubeBase ? kCubeBase : mapped[x];
            } else {
                // Pixels lie 3 or 4 bytes apart, so pixel 10 starts at byte 30 or 40; the fourth
                // byte of a 32-bit pixel is not used.
                const uint8_t* p = raw.data() + static_cast<size_t>(x) * (bits / 8);  // blue, green, red
                picture.Grey[i] = Luminance(p[2], p[1], p[0]);
                picture.Cube[i] = CubeIndex(p[2], p[1], p[0]);
            }
        }
    }
    return "";
}

}  // namespace

std::string ReadPicture(const std::string& path, Picture& picture) {
    // Cleared first, so that a failed read does not leave an earlier picture behind.
    picture = Picture{};
    std::string why;
    std::FILE* f = OpenRegularStream(path, why);
    if (f == nullptr) return path + ": cannot open the file: " + why;
    unsigned char head[8] = {};
    const size_t got = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    // A PNG needs all eight bytes, while two are enough to tell a BMP, so a shorter file still
    // reaches the second test.
    if (got == sizeof head && std::memcmp(head, kPngSignature, sizeof head) == 0)
        return ReadPngPicture(path, picture);
    if (got >= 2 && head[0] == 'B' && head[1] == 'M') return ReadBmpPicture(path, picture);
    return path + ": neither a PNG nor a BMP file";
}

}  // namespace orb::authoring

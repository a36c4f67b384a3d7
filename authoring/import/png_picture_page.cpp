// SPDX-License-Identifier: MIT
// ReadPngPicture in the web page: the browser's own PNG decoder (createImageBitmap, without colour
// conversion or premultiplied alpha) hands over 8-bit RGBA pixels. The page is built without libpng and
// zlib, and the browser decodes every PNG it can show. Its canvas is 8 bits a component, so a 16-bit
// height image is read at 8 bits (GreyBits 8) here; whether a picture is grey comes from its header.
#include <emscripten.h>

#include <cstdio>
#include <vector>

#include "authoring/import/colour_cube.h"
#include "authoring/import/picture_pixels.h"
#include "cp/readable_file.h"

// clang-format off
// Decodes the PNG of `size` bytes at `bytes` into width x height RGBA pixels at `rgba`; 0, or -1 when
// the browser cannot decode it or its size is not width x height.
EM_ASYNC_JS(int, orb_page_decode_png, (const uint8_t* bytes, int size, uint8_t* rgba, int width, int height), {
    try {
        const blob = new Blob([HEAPU8.slice(bytes, bytes + size)], { type: "image/png" });
        const bitmap = await createImageBitmap(blob, { colorSpaceConversion: "none", premultiplyAlpha: "none" });
        if (bitmap.width !== width || bitmap.height !== height) return -1;
        const canvas = new OffscreenCanvas(width, height);
        const context = canvas.getContext("2d", { colorSpace: "srgb" });
        context.drawImage(bitmap, 0, 0);
        HEAPU8.set(context.getImageData(0, 0, width, height).data, rgba);
        return 0;
    } catch (e) {
        return -1;
    }
});
// clang-format on

namespace orb::authoring {

namespace {

uint32_t BigEndian32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

}  // namespace

std::string ReadPngPicture(const std::string& path, Picture& picture) {
    std::string why;
    std::FILE* f = OpenRegularStream(path, why);
    if (f == nullptr) return path + ": cannot open the file: " + why;
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
        bytes.insert(bytes.end(), chunk, chunk + got);
    const bool readFailed = std::ferror(f) != 0;
    std::fclose(f);
    if (readFailed) return path + ": cannot read the file";
    // The signature, then the IHDR chunk: length, "IHDR", width, height, bit depth, colour type.
    if (bytes.size() < 33 || BigEndian32(&bytes[8]) != 13 ||
        std::string(bytes.begin() + 12, bytes.begin() + 16) != "IHDR") {
        return path + ": not a readable PNG (no header)";
    }
    const uint32_t width = BigEndian32(&bytes[16]);
    const uint32_t height = BigEndian32(&bytes[20]);
    if (width < 1 || height < 1 || width > kMaxPictureSide || height > kMaxPictureSide) {
        return path + ": the picture is larger than " + std::to_string(kMaxPictureSide) + " a side";
    }
    const bool grey = (bytes[25] & 2) == 0;  // colour types 0 and 4: grey, with or without alpha
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    if (orb_page_decode_png(bytes.data(), static_cast<int>(bytes.size()), rgba.data(),
                            static_cast<int>(width), static_cast<int>(height)) != 0) {
        return path + ": not a readable PNG (the browser cannot decode it)";
    }
    Allocate(picture, static_cast<int32_t>(width), static_cast<int32_t>(height), 8);
    for (size_t i = 0; i < picture.Grey.size(); ++i) {
        const uint8_t* p = &rgba[i * 4];
        picture.Grey[i] = grey ? p[0] : Luminance(p[0], p[1], p[2]);
        picture.Cube[i] = CubeIndex(p[0], p[1], p[2]);
    }
    return "";
}

}  // namespace orb::authoring

// SPDX-License-Identifier: MIT
#include "cp/image/indexed_png.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cp/atomic_file.h"

namespace orb {

namespace {

// libpng's failures come back as a longjmp to EncodePng, without its default message on stderr: the
// caller reports the failure once, naming the file.
[[noreturn]] void PngError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void PngWarning(png_structp, png_const_charp) {}

// Encodes the picture into `file`. libpng reports failures by longjmp to here; nothing with a
// destructor lives in this frame.
bool EncodePng(std::FILE* file, const uint8_t* pixels, int width, int height, const Rgb8* palette) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_color colours[256];
        for (int i = 0; i < 256; ++i) colours[i] = png_color{palette[i].R, palette[i].G, palette[i].B};
        png_set_PLTE(png, info, colours, 256);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y) {
            png_write_row(png, const_cast<png_bytep>(pixels + static_cast<size_t>(y) * width));
        }
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    return ok;
}

}  // namespace

bool WriteIndexedPng(const std::string& path, const uint8_t* pixels, int width, int height,
                     const Rgb8* palette, std::string* error) {
    if (width <= 0 || height <= 0) {
        if (error != nullptr) *error = "empty picture";
        return false;
    }
    // Written under a temporary name and renamed when complete: a failed write leaves the old file.
    AtomicFile out(path);
    if (!out.IsOpen()) {
        if (error != nullptr) *error = out.Error();
        return false;
    }
    if (!EncodePng(out.Stream(), pixels, width, height, palette)) {
        // A write that failed (a full disk) left its cause in errno and the stream's error flag.
        const int cause = errno;
        if (error != nullptr) *error = std::ferror(out.Stream()) ? std::strerror(cause) : "cannot be encoded";
        return false;
    }
    if (!out.Commit()) {
        if (error != nullptr) *error = out.Error();
        return false;
    }
    return true;
}

}  // namespace orb

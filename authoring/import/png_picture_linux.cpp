// SPDX-License-Identifier: MIT
// ReadPngPicture on the host: libpng, any colour type, 8 or 16 bits.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

#include "authoring/import/colour_cube.h"
#include "authoring/import/picture_pixels.h"
#include "cp/readable_file.h"

namespace orb::authoring {

namespace {

// Reads a PNG through libpng in two stages, header and then rows, each behind its own setjmp.
// ReadPngPicture checks the layout, makes one buffer with a pointer to each row, and turns the
// decoded samples into grey and cube values. PngReader owns the libpng structs and the file
// throughout, so each return releases them, and its Error carries libpng's message from the
// callback to the returned text.
struct PngReader {
    png_structp Png = nullptr;
    png_infop Info = nullptr;
    std::FILE* File = nullptr;
    std::string Error;  // libpng's message of the last failure
    ~PngReader() {
        // Also runs when the file did not open or a struct was not made: libpng ignores a null
        // read struct, and Info is passed only once it exists.
        png_destroy_read_struct(&Png, Info != nullptr ? &Info : nullptr, nullptr);
        if (File != nullptr) std::fclose(File);
    }
};

// libpng reports failures through longjmp; the message is kept for the caller.
void PngError(png_structp png, png_const_charp message) {
    // Copied before the jump, since libpng may have built the message in a stack buffer that the
    // jump discards.
    static_cast<PngReader*>(png_get_error_ptr(png))->Error = message;
    png_longjmp(png, 1);
}
// Replaces libpng's default handler, which prints to stderr; reading goes on after a warning.
void PngWarning(png_structp, png_const_charp) {}

// Bits, Channels and RowBytes describe the rows after conversion, Grey the colour type stored in
// the file.
struct PngLayout {
    int32_t Width, Height;
    int Bits, Channels;
    bool Grey;
    size_t RowBytes;
};

// The two steps that may longjmp hold no object with a destructor, so that the jump skips none.
bool ReadPngLayout(PngReader& reader, PngLayout& layout) {
    // A jump target is valid only while the function that set it is running, so ReadPngRows sets
    // its own.
    if (setjmp(png_jmpbuf(reader.Png)) != 0) return false;
    png_init_io(reader.Png, reader.File);
    // Set before the header is read, so that an oversized picture fails there, before the image
    // buffer is sized from it.
    png_set_user_limits(reader.Png, kMaxPictureSide, kMaxPictureSide);
    png_read_info(reader.Png, reader.Info);
    layout.Width = static_cast<int32_t>(png_get_image_width(reader.Png, reader.Info));
    layout.Height = static_cast<int32_t>(png_get_image_height(reader.Png, reader.Info));
    layout.Grey = (png_get_color_type(reader.Png, reader.Info) & PNG_COLOR_MASK_COLOR) == 0;
    // Palettes become RGB, grey below 8 bits becomes 8 bits; transparency is dropped; 16-bit samples
    // are handed out little-endian.
    png_set_expand(reader.Png);
    png_set_strip_alpha(reader.Png);
    if (png_get_bit_depth(reader.Png, reader.Info) == 16) png_set_swap(reader.Png);
    png_set_interlace_handling(reader.Png);
    // Must follow the conversions requested above: it updates Info to the rows as delivered. A
    // palette picture of 4-bit indices then reports 3 channels of 8 bits.
    png_read_update_info(reader.Png, reader.Info);
    layout.Bits = png_get_bit_depth(reader.Png, reader.Info);
    layout.Channels = png_get_channels(reader.Png, reader.Info);
    layout.RowBytes = png_get_rowbytes(reader.Png, reader.Info);
    return true;
}

bool ReadPngRows(PngReader& reader, png_bytep* rows) {
    if (setjmp(png_jmpbuf(reader.Png)) != 0) return false;
    png_read_image(reader.Png, rows);
    // Reads on past the pixels, so a file cut short after them fails too.
    png_read_end(reader.Png, nullptr);
    return true;
}

}  // namespace

std::string ReadPngPicture(const std::string& path, Picture& picture) {
    PngReader reader;
    std::string why;
    reader.File = OpenRegularStream(path, why);
    if (reader.File == nullptr) return path + ": cannot open the file: " + why;
    reader.Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, PngError, PngWarning);
    if (reader.Png == nullptr) return path + ": out of memory";
    reader.Info = png_create_info_struct(reader.Png);
    if (reader.Info == nullptr) return path + ": out of memory";
    PngLayout layout{};
    if (!ReadPngLayout(reader, layout)) return path + ": not a readable PNG (" + reader.Error + ")";
    const int bits = layout.Bits;
    const int channels = layout.Channels;
    // The pixel loop's offsets rely on tightly packed rows: 100 pixels of 16-bit RGB must take 100
    // * 3 * 2 = 600 bytes.
    if ((bits != 8 && bits != 16) || (channels != 1 && channels != 3) ||
        layout.RowBytes != static_cast<size_t>(layout.Width) * channels * (bits / 8)) {
        return path + ": unsupported PNG layout";
    }
    const int32_t width = layout.Width;
    const int32_t height = layout.Height;
    std::vector<png_byte> image(layout.RowBytes * height);
    std::vector<png_bytep> rows(height);
    for (int32_t y = 0; y < height; ++y) rows[y] = image.data() + layout.RowBytes * y;
    if (!ReadPngRows(reader, rows.data())) return path + ": not a readable PNG (" + reader.Error + ")";

    Allocate(picture, width, height, bits);
    for (int32_t y = 0; y < height; ++y) {
        const png_byte* p = rows[y];
        for (int32_t x = 0; x < width; ++x) {
            uint32_t c[3];
            for (int k = 0; k < channels; ++k) {
                const size_t at = (static_cast<size_t>(x) * channels + k) * (bits / 8);
                // The low byte comes first after png_set_swap: bytes 0x34, 0x12 give 0x1234.
                c[k] = bits == 16 ? p[at] | (p[at + 1] << 8) : p[at];
            }
            if (channels == 1) c[1] = c[2] = c[0];
            const size_t i = static_cast<size_t>(y) * width + x;
            picture.Grey[i] = layout.Grey ? static_cast<uint16_t>(c[0]) : Luminance(c[0], c[1], c[2]);
            // The cube takes 8-bit components, so a 16-bit sample gives its high byte, 0x1234
            // becoming 0x12, while Grey keeps the full range.
            const int shift = bits == 16 ? 8 : 0;
            picture.Cube[i] =
                CubeIndex(static_cast<uint8_t>(c[0] >> shift), static_cast<uint8_t>(c[1] >> shift),
                          static_cast<uint8_t>(c[2] >> shift));
        }
    }
    return "";
}

}  // namespace orb::authoring

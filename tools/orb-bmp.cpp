// SPDX-License-Identifier: MIT
// orb-bmp: inspects and prepares BMP textures for world building.
//
//   orb-bmp info FILE [--keep-rle]                         headers and palette
//   orb-bmp pixels FILE [--keep-rle]                       pixel data
//   orb-bmp convert IN OUT [--rle]                         rewrite plain or RLE8-encoded
//   orb-bmp half IN OUT [--shift-x] [--shift-y] [--rle]    half-size copy by majority vote
//   orb-bmp colors IN N OUT [--rle]                        reduce to at most N colours
//
// The commands that write OUT name it on standard output ("orb-bmp: wrote OUT (W x H, ...)"). A failed
// BMP operation prints "orb-bmp: <file>: <error text>" and exits with 1; a wrong command line names the
// offending argument and exits with 2.
#include <iostream>
#include <string>

#include "bmp/bmp.h"
#include "cp/atomic_file.h"
#include "cp/coded_error.h"
#include "cp/command_line.h"
#include "cp/readable_file.h"

namespace {

// Reports a BMP failure on `file` and gives the exit status.
int Failed(const BMP& bmp, const std::string& file) {
    return orb::Fail("orb-bmp", file + ": " + bmp.BMPErrorName());
}

// Writes OUT and names it on standard output, as every program names the file it wrote.
int Write(BMP& bmp, const std::string& in, const std::string& file, bool rle) {
    bmp.WriteBMP(file.c_str(), rle ? kWriteRle8 : 0);
    // A picture RLE8 cannot hold is a fault of the input, not of the file to be written.
    if (bmp.Error_Code == BMP_Needs8Bits) return Failed(bmp, in);
    if (bmp.Error_Code == BMP_CannotOpenFile) {
        // The BMP's error code holds no reason; opening the file once more finds it.
        const orb::AtomicFile again(file);
        if (!again.IsOpen())
            return orb::Fail("orb-bmp", file + ": " + bmp.BMPErrorName() + ": " + again.Error());
    }
    if (bmp.Error_Code) return Failed(bmp, file);
    const BitmapInfoHeader& h = bmp.Info_Header;
    std::cout << "orb-bmp: wrote " << file << " (" << h.biWidth << " x " << (h.biHeight < 0 ? -h.biHeight : h.biHeight)
              << ", " << h.biBitCount << " bits per pixel, " << (rle ? "RLE8" : "uncompressed") << ")\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Inspects and prepares 8-bit BMP textures for world building (orb-bmp COMMAND --help\n"
                 "describes each command).",
                 "orb-bmp"};
    orb::SetUpCommandLine(app, {"info FILE [--keep-rle]", "pixels FILE [--keep-rle]", "convert IN OUT [--rle]",
                                "half IN OUT [--shift-x] [--shift-y] [--rle]", "colors IN N OUT [--rle]"});

    std::string in, out;
    unsigned colours = 0;
    bool keepRle = false, rle = false, shiftX = false, shiftY = false;
    CLI::App* info = app.add_subcommand("info", "Print the headers and the palette");
    CLI::App* pixels = app.add_subcommand(
        "pixels", "Print the pixel data (hex bytes, hex digits or bits by row);\n"
                  "with --keep-rle an RLE8 file's codes as stored, by row");
    CLI::App* convert = app.add_subcommand(
        "convert", "Read IN and write OUT uncompressed, or RLE8-encoded with --rle\n"
                   "(RLE8 needs 8 bits per pixel)");
    CLI::App* half = app.add_subcommand(
        "half", "Write a half-size copy of an 8-bit bottom-up IN: every output\n"
                "pixel is the majority of a 2 x 2 block; the shifts start the\n"
                "blocks one column / row early, pixels outside the picture\n"
                "counting as index 0");
    CLI::App* reduce = app.add_subcommand(
        "colors", "Merge the least used colours of an 8-bit IN into their nearest\n"
                  "until at most N are in use, and write OUT");
    for (CLI::App* c : {info, pixels, convert, half, reduce}) c->group("Commands");
    for (CLI::App* c : {info, pixels}) {
        c->add_option("FILE", in, "The BMP file")->required()->check(orb::NotEmpty("a file name"));
        c->add_flag("--keep-rle", keepRle, "Keep an RLE8 file's codes as stored instead of decoding them");
    }
    for (CLI::App* c : {convert, half, reduce}) {
        c->add_option("IN", in, "The BMP file to read")->required()->check(orb::NotEmpty("a file name"));
        if (c == reduce) {
            c->add_option("N", colours, "The number of colours to keep, 1 to 256")->required()->check(orb::InRange(1, 256));
        }
        c->add_option("OUT", out, "The BMP file to write")->required()->check(orb::NotEmpty("a file name"));
        c->add_flag("--rle", rle, "Write OUT RLE8-encoded");
    }
    half->add_flag("--shift-x", shiftX, "Start the blocks one column early");
    half->add_flag("--shift-y", shiftY, "Start the blocks one row early");
    if (const auto status = orb::ParseCommandLine(app, argc, argv)) return *status;

    // The BMP reader and writer report through their error codes; anything thrown beyond them (memory
    // running out) is one line naming the input too.
    try {
        if (const std::string why = orb::WhyUnreadable(in); !why.empty()) {
            return orb::Fail("orb-bmp", in + ": cannot open the BMP file: " + why);
        }
        BMP bmp;
        if (*info || *pixels) {
            bmp.ReadBMP(in.c_str(), keepRle ? kReadKeepRle8 : 0);
            if (bmp.Error_Code) return Failed(bmp, in);
            if (*info) {
                bmp.DumpMain(std::cout);
                bmp.DumpPalette(std::cout);
            } else {
                bmp.DumpData(std::cout);
                if (bmp.Error_Code) return Failed(bmp, in);
            }
            return 0;
        }

        bmp.ReadBMP(in.c_str(), 0);
        if (bmp.Error_Code) return Failed(bmp, in);
        if (*convert) return Write(bmp, in, out, rle);
        if (*half) {
            BMP halved;
            halved.HalfSizeVote(bmp, shiftX, shiftY, 0);
            if (halved.Error_Code) return Failed(halved, in);
            return Write(halved, in, out, rle);
        }
        bmp.ReduceColors(colours);
        if (bmp.Error_Code) return Failed(bmp, in);
        return Write(bmp, in, out, rle);
    } catch (const std::exception& e) {
        return orb::Fail("orb-bmp", in + ": " + orb::ErrorMessage(e));
    }
}

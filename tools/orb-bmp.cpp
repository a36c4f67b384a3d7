// orb-bmp: inspects and prepares BMP textures for world building.
//
//   orb-bmp info FILE [--keep-rle]                         headers and palette
//   orb-bmp pixels FILE [--keep-rle]                       pixel data
//   orb-bmp convert IN OUT [--rle]                         rewrite plain or RLE8-encoded
//   orb-bmp half IN OUT [--shift-x] [--shift-y] [--rle]    half-size copy by majority vote
//   orb-bmp colors IN N OUT [--rle]                        reduce to at most N colours
//
// A failed BMP operation prints "orb-bmp: <file>: <error text>" and exits with 1; a wrong command line
// prints the usage and exits with 2.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "bmp/bmp.h"

namespace {

constexpr const char* kUsage =
    "usage: orb-bmp COMMAND ARGUMENTS...\n"
    "Inspects and prepares 8-bit BMP textures for world building.\n"
    "\n"
    "commands:\n"
    "  info FILE [--keep-rle]     print the headers and the palette\n"
    "  pixels FILE [--keep-rle]   print the pixel data (hex bytes, hex digits or bits by row);\n"
    "                             with --keep-rle an RLE8 file's codes are printed as stored, by row\n"
    "  convert IN OUT [--rle]     read IN and write OUT uncompressed, or RLE8-encoded with --rle\n"
    "                             (RLE8 needs 8 bits per pixel)\n"
    "  half IN OUT [--shift-x] [--shift-y] [--rle]\n"
    "                             write a half-size copy of an 8-bit bottom-up IN: every output pixel\n"
    "                             is the majority of a 2 x 2 block; the shifts start the blocks one\n"
    "                             column / row early, pixels outside the picture counting as index 0\n"
    "  colors IN N OUT [--rle]    merge the least used colours of an 8-bit IN into their nearest\n"
    "                             until at most N are in use, and write OUT\n"
    "  --help                     show this text\n"
    "\n"
    "A failure prints the file and the error text and exits with 1; a wrong command line exits with 2.\n";

int Usage(const char* problem) {
    std::cerr << "orb-bmp: " << problem << "\n\n" << kUsage;
    return 2;
}

// Reports a BMP failure on `file` and gives the exit status.
int Failed(const BMP& bmp, const std::string& file) {
    std::cerr << "orb-bmp: " << file << ": " << bmp.BMPErrorName() << '\n';
    return 1;
}

// The command's arguments split into positional ones and the flags it allows.
struct Arguments {
    std::vector<std::string> Positional;
    std::vector<std::string> Flags;
    bool Has(const char* flag) const {
        for (const std::string& f : Flags) {
            if (f == flag) return true;
        }
        return false;
    }
};

bool Split(int argc, char** argv, const std::vector<std::string>& allowed, Arguments& out,
           std::string& problem) {
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
            bool known = false;
            for (const std::string& f : allowed) known = known || f == a;
            if (!known) {
                problem = "unknown option " + a;
                return false;
            }
            out.Flags.push_back(a);
        } else {
            out.Positional.push_back(a);
        }
    }
    return true;
}

int Write(BMP& bmp, const std::string& file, bool rle) {
    bmp.WriteBMP(file.c_str(), rle ? kWriteRle8 : 0);
    return bmp.Error_Code ? Failed(bmp, file) : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage("no command given");
    const std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << kUsage;
        return 0;
    }

    struct Command {
        const char* Name;
        size_t Positional;
        std::vector<std::string> Flags;
    };
    static const Command kCommands[] = {
        {"info", 1, {"--keep-rle"}}, {"pixels", 1, {"--keep-rle"}},
        {"convert", 2, {"--rle"}},   {"half", 2, {"--shift-x", "--shift-y", "--rle"}},
        {"colors", 3, {"--rle"}},
    };
    const Command* cmd = nullptr;
    for (const Command& c : kCommands) {
        if (command == c.Name) cmd = &c;
    }
    if (!cmd) return Usage(("unknown command " + command).c_str());
    Arguments args;
    std::string problem;
    if (!Split(argc, argv, cmd->Flags, args, problem)) return Usage(problem.c_str());
    if (args.Positional.size() != cmd->Positional) {
        return Usage(
            (command + " takes " + std::to_string(cmd->Positional) + " file or number arguments").c_str());
    }

    const std::string& in = args.Positional[0];
    BMP bmp;
    if (command == "info" || command == "pixels") {
        bmp.ReadBMP(in.c_str(), args.Has("--keep-rle") ? kReadKeepRle8 : 0);
        if (bmp.Error_Code) return Failed(bmp, in);
        if (command == "info") {
            bmp.DumpMain(std::cout);
            bmp.DumpPalette(std::cout);
        } else {
            bmp.DumpData(std::cout);
            if (bmp.Error_Code) return Failed(bmp, in);
        }
        return 0;
    }

    unsigned long colours = 0;
    if (command == "colors") {
        const std::string& n = args.Positional[1];
        char* end = nullptr;
        colours = std::strtoul(n.c_str(), &end, 10);
        if (n.empty() || *end != '\0' || n[0] == '-' || colours > 256) {
            return Usage(("N must be a number of colours from 0 to 256, not " + n).c_str());
        }
    }

    bmp.ReadBMP(in.c_str(), 0);
    if (bmp.Error_Code) return Failed(bmp, in);
    const bool rle = args.Has("--rle");
    if (command == "convert") return Write(bmp, args.Positional[1], rle);
    if (command == "half") {
        BMP half;
        half.HalfSizeVote(bmp, args.Has("--shift-x"), args.Has("--shift-y"), 0);
        if (half.Error_Code) return Failed(half, in);
        return Write(half, args.Positional[1], rle);
    }
    bmp.ReduceColors(static_cast<uint32_t>(colours));
    if (bmp.Error_Code) return Failed(bmp, in);
    return Write(bmp, args.Positional[2], rle);
}

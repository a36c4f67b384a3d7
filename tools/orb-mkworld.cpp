// orb-mkworld: builds world files.
//
//   orb-mkworld [-o FILE] [--textures DIR]   the demo world (default FILE: SWORLD1.DAT)
//   orb-mkworld --grid G [-o FILE]           the test grid of period G (1..128), both orientations
//   orb-mkworld --help
//
// Every world written has SizeX = SizeY = 2048, MaxScale 10, rows at every scale in both
// orientations, HRefs by the neighbour-row rule, and the patterns level with one-byte mask prefixes.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>

#include "cp/dynvect/dvect_error.h"
#include "authoring/demo/demo_world.h"
#include "world/r3d.h"

#ifndef ORB_TEXTURE_DIR
#define ORB_TEXTURE_DIR "assets/textures"
#endif

namespace {

// Grid world colours (cube indices): light and dark grey floors, red and yellow walls.
constexpr uint8_t kGridFloorA = 40 + 36 * 4 + 6 * 4 + 4;
constexpr uint8_t kGridFloorB = 40 + 36 * 1 + 6 * 2 + 1;
constexpr uint8_t kGridWallA = 40 + 36 * 5 + 6 * 1 + 0;
constexpr uint8_t kGridWallB = 40 + 36 * 5 + 6 * 5 + 0;

void Usage(std::FILE* out) {
    std::fprintf(out,
                 "Usage: orb-mkworld [-o FILE] [--textures DIR]\n"
                 "       orb-mkworld --grid G [-o FILE]\n"
                 "\n"
                 "Builds a world file (2048 x 2048 cells, scales 0..10, both row orientations).\n"
                 "\n"
                 "  (no --grid)     the demo world: a walled town in a ring of mountains, its textures\n"
                 "                  read from the 8-bit BMPs in DIR (default %s)\n"
                 "  --grid G        the test grid: floor and wall bands of period G cells (1..128;\n"
                 "                  a G that is not a power of two gives patterns that cannot be written)\n"
                 "  -o FILE         the file to write (default SWORLD1.DAT in the current directory)\n"
                 "  --help          this text\n",
                 ORB_TEXTURE_DIR);
}

// Progress on a terminal: one line rewritten in place.
class Progress {
  public:
    Progress() : Active(isatty(STDERR_FILENO) != 0) {}
    void Show(int32_t orientation, int32_t scale, int32_t done, int32_t rows) const {
        if (!Active) return;
        std::fprintf(stderr, "\r  %s, scale %2d: %4d / %4d rows", orientation == 0 ? "x-rows" : "y-rows",
                     scale, done, rows);
        std::fflush(stderr);
    }
    void Note(const char* text) const {
        if (!Active) return;
        std::fprintf(stderr, "\r  %-40s", text);
        std::fflush(stderr);
    }
    void Done() const {
        if (Active) std::fprintf(stderr, "\r%60s\r", "");
    }

  private:
    bool Active;
};

int Fail(const std::string& text) {
    std::fprintf(stderr, "orb-mkworld: %s\n", text.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string output = "SWORLD1.DAT";
    std::string textures = ORB_TEXTURE_DIR;
    int grid = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            Usage(stdout);
            return 0;
        }
        if ((arg == "-o" || arg == "--textures" || arg == "--grid") && i + 1 >= argc) {
            return Fail(arg + " needs a value (see --help)");
        }
        if (arg == "-o") {
            output = argv[++i];
        } else if (arg == "--textures") {
            textures = argv[++i];
        } else if (arg == "--grid") {
            char* end = nullptr;
            const long g = std::strtol(argv[++i], &end, 10);
            if (end == argv[i] || *end != '\0' || g < 1 || g > 128) {
                return Fail(std::string("grid size must be a number from 1 to 128, not '") + argv[i] + "'");
            }
            grid = static_cast<int>(g);
        } else {
            Usage(stderr);
            return Fail("unknown argument '" + arg + "'");
        }
    }

    const auto started = std::chrono::steady_clock::now();
    const Progress progress;
    try {
        r3D world;
        std::string summary;
        if (grid > 0) {
            world.SizeX = kWorldSize;
            world.SizeY = kWorldSize;
            world.MaxScale = kWorldMaxScale;
            world.BuildGridWorld(0, grid, kGridFloorA, kGridFloorB, kGridWallA, kGridWallB);
            world.BuildGridWorld(1, grid, kGridFloorA, kGridFloorB, kGridWallA, kGridWallB);
            world.ComputeHRefs();
            summary = "grid world of period " + std::to_string(grid);
        } else {
            orb::demo::DemoWorldFigures figures;
            const std::string error = orb::demo::BuildDemoWorld(
                world, textures, figures,
                [&](int32_t o, int32_t s, int32_t done, int32_t rows) { progress.Show(o, s, done, rows); });
            if (!error.empty()) return Fail(error);
            summary = "demo world: " + std::to_string(figures.Compiled.Rows) + " rows, " +
                      std::to_string(figures.Compiled.Clusters) + " clusters, " +
                      std::to_string(figures.Profiles) + " column profiles";
        }
        progress.Note("writing");
        world.Save(output.c_str());
        progress.Done();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::error_code ec;
        const auto bytes = std::filesystem::file_size(output, ec);
        std::printf("orb-mkworld: wrote %s (%s, %llu bytes) in %.2f s\n", output.c_str(), summary.c_str(),
                    static_cast<unsigned long long>(ec ? 0 : bytes), seconds);
    } catch (const WorldError& e) {
        progress.Done();
        return Fail(std::string("world error ") + std::to_string(e.Code) + ": " + e.Message());
    } catch (const orb::DVectError& e) {
        progress.Done();
        return Fail(std::string("vector store error ") + std::to_string(e.Code) + ": " + e.what());
    } catch (const std::exception& e) {
        progress.Done();
        return Fail(e.what());
    }
    return 0;
}

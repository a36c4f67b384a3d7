// SPDX-License-Identifier: MIT
// orb-mkworld: builds world files.
//
//   orb-mkworld [-o FILE] [--textures DIR]   the demo world (default FILE: SWORLD1.DAT)
//   orb-mkworld --grid G [-o FILE]           the test grid of period G (1, 2, 4, ... 128), both orientations
//   orb-mkworld SCENE.toml [-o FILE]         a scene file (authoring/scene/scene_file.h)
//   orb-mkworld --heightmap FILE [--colormap FILE] [--height-scale S] [--repeat] [--shade none] [-o FILE]
//   orb-mkworld --vox MODEL.vox [--scale S] [--shade none] [-o FILE]
//   (--heightmap and --vox are shaded, by slope and by face, unless --shade none)
//   any of these with --prefix W or --prefix Z,H,R: length prefixes of the deepest levels
//
// A failure prints one line naming the file and exits 1; a bad command line exits 2.
// Every world written has SizeX = SizeY = 2048, MaxScale 10, rows at every scale in both
// orientations, HRefs by the neighbour-row rule, and the patterns level with one-byte mask prefixes.
// Nothing is written before the whole build succeeded, and the write itself goes to a temporary file
// renamed over FILE when complete (r3D::Save), so a failed build never destroys an existing world file.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>

#include "authoring/demo/demo_world.h"
#include "authoring/scene/one_input_scenes.h"
#include "authoring/scene/scene_compiler.h"
#include "authoring/scene/scene_file.h"
#include "cp/atomic_file.h"
#include "cp/coded_error.h"
#include "cp/command_line.h"
#include "cp/installed_data.h"
#include "cp/printable_text.h"
#include "cp/readable_file.h"
#include "world/r3d.h"

#ifndef ORB_TEXTURE_DIR
#define ORB_TEXTURE_DIR "assets/textures"
#endif

namespace {

// The longest message shown: a scene names its own parts and files in it.
constexpr size_t kMessageLength = 400;

// Grid world colours (cube indices): light and dark grey floors, red and yellow walls.
constexpr uint8_t kGridFloorA = 40 + 36 * 4 + 6 * 4 + 4;
constexpr uint8_t kGridFloorB = 40 + 36 * 1 + 6 * 2 + 1;
constexpr uint8_t kGridWallA = 40 + 36 * 5 + 6 * 1 + 0;
constexpr uint8_t kGridWallB = 40 + 36 * 5 + 6 * 5 + 0;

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

// The periods of the test grid: a band's pattern is G cells long, and a world file holds patterns of
// power-of-two lengths only.
CLI::Validator GridPeriod() {
    return CLI::Validator(
        [](const std::string& text) {
            int g = 0;
            size_t end = 0;
            try {
                g = std::stoi(text, &end);
            } catch (const std::exception&) {
                end = 0;
            }
            if (end == text.size() && end > 0 && g >= 1 && g <= 128 && (g & (g - 1)) == 0) return std::string();
            return "takes a power of two from 1 to 128 (1, 2, 4, 8, 16, 32, 64 or 128), not '" + text + "'";
        },
        "");
}

}  // namespace

int main(int argc, char** argv) {
    std::string output = "SWORLD1.DAT";
    // Installed, the textures are in share/orb/textures; run from the build folder, in the source tree.
    const std::string installed = orb::InstalledDataFolder();
    std::string textures = installed.empty() ? std::string(ORB_TEXTURE_DIR) : installed + "/textures";
    int grid = 0;
    std::string sceneFile, heightmap, colormap, vox;
    double heightScale = 1.0;
    int scale = 1;
    std::string shade;  // "" (the input's own shading), "none", "slope" or "faces"
    bool repeat = false;
    WorldPrefixes prefixes;
    CLI::App app{"Builds a world file (2048 x 2048 cells, scales 0..10, both row orientations): the demo\n"
                 "world, a walled town in a ring of mountains; the test grid; or a world of a scene file, a\n"
                 "height image or a voxel model. --prefix goes with any of them.",
                 "orb-mkworld"};
    orb::SetUpCommandLine(app, {"[-o FILE] [--textures DIR]", "--grid G [-o FILE]", "SCENE [-o FILE]",
                                "--heightmap FILE [--colormap FILE] [--height-scale S]",
                                "--vox MODEL.vox [--scale S] [-o FILE]"});
    app.add_option("-o,--output", output, "The file to write (default SWORLD1.DAT)")
        ->type_name("FILE")
        ->check(orb::NotEmpty("a file name"));
    app.add_option("--textures", textures,
                   "The folder of the demo world's 8-bit BMP textures, where a\n"
                   "scene's file names not found beside it are looked for too\n"
                   "(default: share/orb/textures of the installation, or\n"
                   "assets/textures of the source tree when run from the build folder)")
        ->type_name("DIR")
        ->check(orb::NotEmpty("a folder"));
    app.add_option("--grid", grid,
                   "Build the test grid instead: floor and wall bands of period\n"
                   "G cells, a power of two from 1 to 128")
        ->type_name("G")
        ->check(GridPeriod());
    app.add_option("SCENE", sceneFile, "A scene file (TOML) to build")->check(orb::NotEmpty("a file name"));
    app.add_option("--heightmap", heightmap,
                   "Build a terrain from this height image (8- or 16-bit grey,\nPNG or BMP), centred on the world")
        ->type_name("FILE")
        ->check(orb::NotEmpty("a file name"));
    app.add_option("--colormap", colormap,
                   "The terrain's colour image (a height image of another size is\nresampled to it)")
        ->type_name("FILE")
        ->check(orb::NotEmpty("a file name"));
    app.add_option("--height-scale", heightScale,
                   "World units per grey step of an 8-bit image, 0 to 32766 (a\n16-bit image counts in 1/256 steps; default 1)")
        ->type_name("S")
        ->check(orb::InRange(0.0, 32766.0));
    app.add_option("--vox", vox, "Build a world of this MagicaVoxel model, east of the start")
        ->type_name("MODEL.vox")
        ->check(orb::NotEmpty("a file name"));
    app.add_option("--scale", scale, "Cells and units per voxel of --vox, 1 to 256 (default 1)")
        ->type_name("S")
        ->check(orb::InRange(1, 256));
    app.add_option("--shade", shade,
                   "Shading of --heightmap (by slope: \"slope\") or --vox (by the way\n"
                   "each face looks: \"faces\"), on by default; \"none\" turns it off")
        ->type_name("none|slope|faces")
        ->check(CLI::IsMember({"none", "slope", "faces"}));
    app.add_flag("--repeat", repeat,
                 "Lay the --heightmap terrain edge to edge over the whole world\n"
                 "(default: one terrain on a ground of its edge colours)");
    app.add_option_function<std::string>(
           "--prefix",
           [&](const std::string& text) {
               std::string error;
               if (!ParseWorldPrefixes(text, prefixes, error)) throw CLI::ValidationError("--prefix", error);
           },
           "Length-prefix widths in bytes (0, 1, 2 or 4) of the deepest\n"
           "levels of ZStarts, HStarts and HRefs: one for all three, or\n"
           "Z,H,R (default 0: none). Widths of 1 and 2 put z lists and\n"
           "rows at odd offsets, as the format allows")
        ->type_name("W|Z,H,R");
    if (const auto status = orb::ParseCommandLine(app, argc, argv)) return *status;
    const int inputs = (grid > 0) + !sceneFile.empty() + !heightmap.empty() + !vox.empty();
    if (inputs > 1) {
        std::fprintf(stderr, "orb-mkworld: give one of --grid, a scene file, --heightmap and --vox"
                             " (see orb-mkworld --help)\n");
        return orb::kExitUsage;
    }
    if ((!colormap.empty() || heightScale != 1.0) && heightmap.empty()) {
        std::fprintf(stderr, "orb-mkworld: --colormap and --height-scale go with --heightmap"
                             " (see orb-mkworld --help)\n");
        return orb::kExitUsage;
    }
    if ((shade == "slope" && heightmap.empty()) || (shade == "faces" && vox.empty()) ||
        (shade == "none" && heightmap.empty() && vox.empty())) {
        std::fprintf(stderr,
                     "orb-mkworld: --shade slope goes with --heightmap, --shade faces with --vox"
                     " (see orb-mkworld --help)\n");
        return orb::kExitUsage;
    }
    if (repeat && heightmap.empty()) {
        std::fprintf(stderr,
                     "orb-mkworld: --repeat goes with --heightmap"
                     " (see orb-mkworld --help)\n");
        return orb::kExitUsage;
    }
    if (scale != 1 && vox.empty()) {
        std::fprintf(stderr, "orb-mkworld: --scale goes with --vox"
                             " (see orb-mkworld --help)\n");
        return orb::kExitUsage;
    }

    // The readers of these files would take a folder for an empty file.
    const std::pair<const std::string*, const char*> files[] = {
        {&sceneFile, "the scene file"}, {&heightmap, "the height image"}, {&colormap, "the colour image"},
        {&vox, "the model"}};
    for (const auto& [path, what] : files) {
        if (path->empty()) continue;
        if (const std::string why = orb::WhyUnreadable(*path); !why.empty()) {
            return orb::Fail("orb-mkworld", *path + ": cannot open " + what + ": " + why);
        }
    }

    // The demo world's textures: a missing folder is said as such, not as its first missing texture.
    if (inputs == 0) {
        std::error_code ec;
        if (!std::filesystem::is_directory(textures, ec)) {
            const std::errc why = std::filesystem::exists(textures, ec) ? std::errc::not_a_directory
                                                                        : std::errc::no_such_file_or_directory;
            return orb::Fail("orb-mkworld", textures + ": cannot open the textures folder: " +
                                                std::make_error_code(why).message());
        }
    }

    const auto started = std::chrono::steady_clock::now();
    const Progress progress;
    // The file a failure is laid to: the input while the world is built, the output once it is written.
    std::string culprit = grid > 0             ? output
                          : !sceneFile.empty() ? sceneFile
                          : !heightmap.empty() ? heightmap
                          : !vox.empty()       ? vox
                                               : textures;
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
        } else if (!sceneFile.empty() || !heightmap.empty() || !vox.empty()) {
            orb::authoring::Scene scene;
            std::string error;
            if (!sceneFile.empty()) {
                scene.LibraryFolder = textures;  // names not found beside the scene: the textures folder
                error = orb::authoring::ReadSceneFile(sceneFile, scene);
            } else if (!heightmap.empty()) {
                error = orb::authoring::HeightmapScene(heightmap, colormap, heightScale, scene,
                                                       {shade != "none", repeat});
            } else {
                error = orb::authoring::ModelScene(vox, scale, scene, {shade != "none", false});
            }
            // A scene's messages quote its names and keys: escaped and cut, they stay one readable line.
            if (!error.empty()) return orb::Fail("orb-mkworld", orb::PrintableText(error, kMessageLength));
            orb::authoring::SceneFigures figures;
            error = orb::authoring::CompileScene(
                world, scene, figures, [&](const std::string& step) { progress.Note(step.c_str()); },
                [&](int32_t o, int32_t s, int32_t done, int32_t rows) { progress.Show(o, s, done, rows); });
            progress.Done();
            for (const std::string& note : figures.Notes)
                std::fprintf(stderr, "orb-mkworld: note: %s\n",
                             orb::PrintableText(note, kMessageLength).c_str());
            // A scene's own faults name their part; the file goes in front when the scene is a file.
            if (!error.empty())
                return orb::Fail(
                    "orb-mkworld",
                    orb::PrintableText(sceneFile.empty() ? error : sceneFile + ": " + error, kMessageLength));
            summary = std::string(!sceneFile.empty() ? "scene" : !heightmap.empty() ? "terrain" : "model") + ": " +
                      std::to_string(figures.Compiled.Rows) + " rows, " + std::to_string(figures.Compiled.Clusters) +
                      " clusters, " + std::to_string(figures.Profiles) + " column profiles, " +
                      std::to_string(figures.Textures) + " textures";
        } else {
            orb::demo::DemoWorldFigures figures;
            const std::string error = orb::demo::BuildDemoWorld(
                world, textures, figures,
                [&](int32_t o, int32_t s, int32_t done, int32_t rows) { progress.Show(o, s, done, rows); });
            if (!error.empty()) return orb::Fail("orb-mkworld", error);
            summary = "demo world from " + textures + ": " + std::to_string(figures.Compiled.Rows) + " rows, " +
                      std::to_string(figures.Compiled.Clusters) + " clusters, " +
                      std::to_string(figures.Profiles) + " column profiles";
        }
        progress.Note("writing");
        culprit = output;
        // r3D::Save writes through a temporary file beside FILE and renames it into place when complete.
        world.Save(output.c_str(), prefixes);
        progress.Done();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::error_code ec;
        const auto bytes = std::filesystem::file_size(output, ec);
        std::fprintf(orb::IsStandardOutput(output) ? stderr : stdout,
                     "orb-mkworld: wrote %s (%s, %llu bytes) in %.2f s\n", output.c_str(), summary.c_str(),
                     static_cast<unsigned long long>(ec ? 0 : bytes), seconds);
    } catch (const std::exception& e) {
        progress.Done();
        return orb::Fail("orb-mkworld", culprit + ": " + orb::ErrorMessage(e));
    }
    return 0;
}

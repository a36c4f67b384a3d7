// SPDX-License-Identifier: MIT
// orb-mkworld: builds world files.
//
//   orb-mkworld [-o FILE] [--textures DIR]   the demo world (default FILE: SWORLD1.DAT)
//   orb-mkworld --grid G [-o FILE]           the test grid of period G (1, 2, 4, ... 128), both orientations
//   orb-mkworld SCENE [-o FILE]              a scene file, a .vox model or a height image, told
//                                            apart by their first bytes (authoring/scene/content_table.h)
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
#include <vector>

#include "authoring/demo/demo_world.h"
#include "authoring/scene/content_table.h"
#include "authoring/scene/scene_compiler.h"
#include "cp/atomic_file.h"
#include "cp/coded_error.h"
#include "cp/command_line.h"
#include "cp/installed_data.h"
#include "cp/printable_text.h"
#include "world/r3d.h"

#ifndef ORB_TEXTURE_DIR
#define ORB_TEXTURE_DIR "assets/textures"
#endif

namespace {

// The longest message line: a scene's messages quote its names and keys, which reach the terminal
// escaped and cut to this.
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
            if (end == text.size() && end > 0 && g >= 1 && g <= 128 && (g & (g - 1)) == 0)
                return std::string();
            return "takes a power of two from 1 to 128 (1, 2, 4, 8, 16, 32, 64 or 128), not '" + text + "'";
        },
        "");
}

// A failure's line, its quotes of the input escaped and cut so that it stays one readable line.
int Fail(const std::string& text) {
    return orb::Fail("orb-mkworld", orb::PrintableText(text, kMessageLength));
}

int Usage(const char* text) {
    std::fprintf(stderr, "orb-mkworld: %s (see orb-mkworld --help)\n", text);
    return orb::kExitUsage;
}

using orb::authoring::ContentKind;
using orb::authoring::ContentReader;

// The content to build: the file named by a kind's option, or the SCENE argument (any kind, by its
// first bytes).
struct ContentInput {
    const ContentReader* Kind = nullptr;  // null: recognised from the file
    std::string File;
};

// The content options, each for its own kind, and the refusal when it is given without one.
struct KindOption {
    const char* Name;
    ContentKind Kind;
    const char* Misfit;
};
constexpr KindOption kKindOptions[] = {
    {"--colormap", ContentKind::Heightmap, "--colormap and --height-scale go with --heightmap"},
    {"--height-scale", ContentKind::Heightmap, "--colormap and --height-scale go with --heightmap"},
    {"--repeat", ContentKind::Heightmap, "--repeat goes with --heightmap"},
    {"--scale", ContentKind::Model, "--scale goes with --vox"}};

// Builds the world of `input` into `world`; "" or the failure. `summary` says what was built.
std::string BuildInput(r3D& world, const ContentInput& input, const orb::authoring::ContentOptions& options,
                       const Progress& progress, std::string& summary) {
    orb::authoring::OpenedContent content;
    std::string error =
        orb::authoring::ReadContent(input.File, options, content, input.Kind, "the scene file");
    if (!error.empty()) return error;
    if (content.Reader->Read == nullptr) {
        return input.File + (content.Recognised
                                 ? ": a world file already (orb and orb-render open it as it is)"
                                 : ": neither a scene file (TOML), a .vox model nor a PNG or BMP image");
    }
    orb::authoring::SceneFigures figures;
    error = orb::authoring::BuildContent(
        world, content, figures, [&](const std::string& step) { progress.Note(step.c_str()); },
        [&](int32_t o, int32_t s, int32_t done, int32_t rows) { progress.Show(o, s, done, rows); });
    progress.Done();
    for (const std::string& note : figures.Notes)
        std::fprintf(stderr, "orb-mkworld: note: %s\n", orb::PrintableText(note, kMessageLength).c_str());
    // A scene's own faults name their part; the file goes in front when the content is a scene file.
    if (!error.empty()) return content.Reader->Kind == ContentKind::Scene ? input.File + ": " + error : error;
    summary = std::string(content.Reader->Name) + ": " + std::to_string(figures.Compiled.Rows) + " rows, " +
              std::to_string(figures.Compiled.Clusters) + " clusters, " + std::to_string(figures.Profiles) +
              " column profiles, " + std::to_string(figures.Textures) + " textures";
    return "";
}
// What the command line asks for.
struct Settings {
    std::string Output = "SWORLD1.DAT";
    std::string Textures;
    int Grid = 0;
    std::vector<ContentInput> Inputs;
    orb::authoring::ContentOptions Options;
    std::string Shade;  // "" (the input's own shading), "none", "slope" or "faces"
    WorldPrefixes Prefixes;
};

void AddOptions(CLI::App& app, Settings& s) {
    orb::SetUpCommandLine(app, {"[-o FILE] [--textures DIR]", "--grid G [-o FILE]", "SCENE [-o FILE]",
                                "--heightmap FILE [--colormap FILE] [--height-scale S]",
                                "--vox MODEL.vox [--scale S] [-o FILE]"});
    app.add_option("-o,--output", s.Output, "The file to write (default SWORLD1.DAT)")
        ->type_name("FILE")
        ->check(orb::NotEmpty("a file name"));
    app.add_option("--textures", s.Textures,
                   "The folder of the demo world's 8-bit BMP textures, where a\n"
                   "scene's file names not found beside it are looked for too\n"
                   "(default: share/orb/textures of the installation, or\n"
                   "assets/textures of the source tree when run from the build folder)")
        ->type_name("DIR")
        ->check(orb::NotEmpty("a folder"));
    app.add_option("--grid", s.Grid,
                   "Build the test grid instead: floor and wall bands of period\n"
                   "G cells, a power of two from 1 to 128")
        ->type_name("G")
        ->check(GridPeriod());
    // The content: the SCENE argument (of any kind, by its first bytes) and one option per kind that
    // the table names one for.
    for (const ContentReader& reader : orb::authoring::ContentReaders()) {
        if (reader.Read == nullptr) continue;
        const bool argument = reader.Option[0] == '\0';
        CLI::Option* option = app.add_option_function<std::string>(
            argument ? reader.ValueName : reader.Option,
            [&s, &reader, argument](const std::string& file) {
                s.Inputs.push_back({argument ? nullptr : &reader, file});
            },
            reader.Description);
        if (!argument) option->type_name(reader.ValueName);
        option->check(orb::NotEmpty("a file name"));
    }
    app.add_option("--colormap", s.Options.ColourFile,
                   "The terrain's colour image (a height image of another size is\nresampled to it)")
        ->type_name("FILE")
        ->check(orb::NotEmpty("a file name"));
    app.add_option("--height-scale", s.Options.HeightScale,
                   "World units per grey step of an 8-bit image, 0 to 32766 (a\n16-bit image counts in 1/256 "
                   "steps; default 1)")
        ->type_name("S")
        ->check(orb::InRange(0.0, 32766.0));
    app.add_option("--scale", s.Options.Scale, "Cells and units per voxel of --vox, 1 to 256 (default 1)")
        ->type_name("S")
        ->check(orb::InRange(1, 256));
    app.add_option("--shade", s.Shade,
                   "Shading of --heightmap (by slope: \"slope\") or --vox (by the way\n"
                   "each face looks: \"faces\"), on by default; \"none\" turns it off")
        ->type_name("none|slope|faces")
        ->check(CLI::IsMember({"none", "slope", "faces"}));
    app.add_flag("--repeat", s.Options.Repeat,
                 "Lay the --heightmap terrain edge to edge over the whole world\n"
                 "(default: one terrain on a ground of its edge colours)");
    app.add_option_function<std::string>(
           "--prefix",
           [&s](const std::string& text) {
               std::string error;
               if (!ParseWorldPrefixes(text, s.Prefixes, error))
                   throw CLI::ValidationError("--prefix", error);
           },
           "Length-prefix widths in bytes (0, 1, 2 or 4) of the deepest\n"
           "levels of ZStarts, HStarts and HRefs: one for all three, or\n"
           "Z,H,R (default 0: none). Widths of 1 and 2 put z lists and\n"
           "rows at odd offsets, as the format allows")
        ->type_name("W|Z,H,R");
}

// "" when the options fit together, else the usage error.
const char* Misfit(const CLI::App& app, const Settings& s) {
    if ((s.Grid > 0) + s.Inputs.size() > 1) return "give one of --grid, a scene file, --heightmap and --vox";
    // An option of one kind of content goes only with a file of that kind.
    for (const KindOption& o : kKindOptions) {
        if (app.count(o.Name) == 0) continue;
        const bool fits =
            !s.Inputs.empty() && (s.Inputs[0].Kind == nullptr || s.Inputs[0].Kind->Kind == o.Kind);
        if (!fits) return o.Misfit;
    }
    // --shade names the shading of the one kind that has it; "none" fits both.
    if (!s.Shade.empty()) {
        const ContentReader* kind = s.Inputs.empty() ? nullptr : s.Inputs[0].Kind;
        const bool known = kind != nullptr;
        const bool fits =
            s.Shade == "none"
                ? !s.Inputs.empty() &&
                      (!known || kind->Kind == ContentKind::Heightmap || kind->Kind == ContentKind::Model)
                : !s.Inputs.empty() && (!known || kind->Kind == (s.Shade == "slope" ? ContentKind::Heightmap
                                                                                    : ContentKind::Model));
        if (!fits) return "--shade slope goes with --heightmap, --shade faces with --vox";
    }
    return "";
}

// Builds what the settings ask for into `world`; "" or the failure, and what was built in `summary`.
std::string BuildWorld(r3D& world, const Settings& s, const Progress& progress, std::string& summary) {
    if (s.Grid > 0) {
        world.SizeX = kWorldSize;
        world.SizeY = kWorldSize;
        world.MaxScale = kWorldMaxScale;
        world.BuildGridWorld(0, s.Grid, kGridFloorA, kGridFloorB, kGridWallA, kGridWallB);
        world.BuildGridWorld(1, s.Grid, kGridFloorA, kGridFloorB, kGridWallA, kGridWallB);
        world.ComputeHRefs();
        summary = "grid world of period " + std::to_string(s.Grid);
        return "";
    }
    if (!s.Inputs.empty()) return BuildInput(world, s.Inputs[0], s.Options, progress, summary);
    // The demo world's textures: a missing folder is said as such, not as its first missing texture.
    std::error_code ec;
    if (!std::filesystem::is_directory(s.Textures, ec)) {
        const std::errc why = std::filesystem::exists(s.Textures, ec) ? std::errc::not_a_directory
                                                                      : std::errc::no_such_file_or_directory;
        return s.Textures + ": cannot open the textures folder: " + std::make_error_code(why).message();
    }
    orb::demo::DemoWorldFigures figures;
    const std::string error = orb::demo::BuildDemoWorld(
        world, s.Textures, figures,
        [&](int32_t o, int32_t sc, int32_t done, int32_t rows) { progress.Show(o, sc, done, rows); });
    summary = "demo world from " + s.Textures + ": " + std::to_string(figures.Compiled.Rows) + " rows, " +
              std::to_string(figures.Compiled.Clusters) + " clusters, " + std::to_string(figures.Profiles) +
              " column profiles";
    return error;
}

}  // namespace

int main(int argc, char** argv) {
    Settings settings;
    // Installed, the textures are in share/orb/textures; run from the build folder, in the source tree.
    const std::string installed = orb::InstalledDataFolder();
    settings.Textures = installed.empty() ? std::string(ORB_TEXTURE_DIR) : installed + "/textures";
    CLI::App app{
        "Builds a world file (2048 x 2048 cells, scales 0..10, both row orientations): the demo\n"
        "world, a walled town in a ring of mountains; the test grid; or a world of a scene file, a\n"
        "height image or a voxel model. --prefix goes with any of them.",
        "orb-mkworld"};
    AddOptions(app, settings);
    if (const auto status = orb::ParseCommandLine(app, argc, argv)) return *status;
    if (const char* misfit = Misfit(app, settings); misfit[0] != '\0') return Usage(misfit);
    settings.Options.Shade = settings.Shade != "none";
    // A scene's file names not found beside it: the textures folder.
    settings.Options.LibraryFolder = settings.Textures;

    const auto started = std::chrono::steady_clock::now();
    const Progress progress;
    const std::string& output = settings.Output;
    // The file a failure is laid to: the input while the world is built, the output once it is written.
    std::string culprit = settings.Grid > 0          ? output
                          : !settings.Inputs.empty() ? settings.Inputs[0].File
                                                     : settings.Textures;
    try {
        r3D world;
        std::string summary;
        if (const std::string error = BuildWorld(world, settings, progress, summary); !error.empty()) {
            return Fail(error);
        }
        progress.Note("writing");
        culprit = output;
        // r3D::Save writes through a temporary file beside FILE and renames it into place when complete.
        world.Save(output.c_str(), settings.Prefixes);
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
        return Fail(culprit + ": " + orb::ErrorMessage(e));
    }
    return 0;
}

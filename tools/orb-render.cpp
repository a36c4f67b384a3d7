// SPDX-License-Identifier: MIT
// orb-render: renders one frame of a world headless and writes it as an 8-bit indexed PNG whose pixel
// values are the palette indices and whose palette is the demo's.
//
//   orb-render [--world FILE [--colormap C]] [--view N] [--pos X,Y,Z] [--direction XANG,YANG] [--turn A]...
//   [--fill N]
//              [--crop X,Y,W,H] [--threads N] [--no-skip] [-o OUT.png]
//
// --world takes any content of authoring/scene/content_table.h: what is not a world file is built
// into the cache of built worlds (authoring/scene/world_cache.h) first, and its camera is the default.
// Defaults: SWORLD1.DAT, view 0, the demo's start camera (world/start_camera.h), fill 0, the
// machine's threads (at most 8), the walk's empty stretches skipped, frame.png. The file written is
// named on standard output, so a run without -o never leaves a frame.png unannounced; that line is all
// standard output gets (the world loader's own lines go to standard error with --verbose, else nowhere). A
// failure prints one line on standard error and exits 1; a bad command line exits 2.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "authoring/scene/world_cache.h"
#include "camera/orb.h"
#include "cp/atomic_file.h"
#include "cp/coded_error.h"
#include "cp/command_line.h"
#include "render/threaded_renderer.h"
#include "tools/loader_messages.h"
#include "tools/orb-render-options.h"
#include "tools/orb-render-png.h"

namespace {

alignas(64) uint8_t FrameBuffer[640 * 480];
uint8_t CropBuffer[640 * 480];

}  // namespace

int main(int argc, char** argv) {
    RenderOptions options;
    CLI::App app{
        "Renders one frame of a world headless and writes it as an 8-bit indexed PNG (pixel values\n"
        "are palette indices, the palette is the demo's).",
        "orb-render"};
    orb::SetUpCommandLine(app);
    AddRenderOptions(app, options);
    bool verbose = false;
    app.add_flag("-v,--verbose", verbose, "Show the world loader's own lines, on standard error");
    if (const auto status = orb::ParseCommandLine(app, argc, argv)) return *status;

    orb::authoring::OpenedWorld opened;
    {
        const LoaderMessages loader(verbose);
        orb::authoring::ContentOptions content;
        content.ColourFile = options.ColourFile;
        content.LibraryFolder = orb::authoring::DefaultTextureFolder();
        const orb::authoring::WorldCache cache(orb::authoring::DefaultCacheFolder());
        const std::string error =
            orb::authoring::OpenWorld(options.World, content, cache, opened, "the world file");
        if (!error.empty()) {
            return orb::Fail("orb-render", error);
        }
    }
    if (opened.HasCamera) {
        if (!options.PositionGiven) {
            options.X = opened.Camera.X;
            options.Y = opened.Camera.Y;
            options.Z = opened.Camera.Z;
        }
        if (!options.DirectionGiven) {
            options.XAng = opened.Camera.XAng;
            options.YAng = opened.Camera.YAng;
        }
    }
    int32_t width = 0, height = 0;
    try {
        auto orb = std::make_unique<Orb>();
        {
            const LoaderMessages loader(verbose);
            orb->Load(opened.WorldFile.c_str());
        }
        RenderOptionsFrame(*orb, options, FrameBuffer, width, height);
    } catch (const ThreadStartError& e) {
        return orb::Fail("orb-render", std::string("--threads: ") + e.what());
    } catch (const std::exception& e) {
        return orb::Fail("orb-render", options.World + ": " + orb::ErrorMessage(e));
    }
    int32_t cropWidth = 0, cropHeight = 0;
    CropFrame(options, FrameBuffer, width, height, CropBuffer, cropWidth, cropHeight);
    std::string error;
    if (!WriteIndexedPng(options.Output, CropBuffer, cropWidth, cropHeight, DemoPalette(), error)) {
        return orb::Fail("orb-render", options.Output + ": " + error);
    }
    std::fprintf(orb::IsStandardOutput(options.Output) ? stderr : stdout,
                 "orb-render: wrote %s (%d x %d, view %d)\n", options.Output.c_str(), cropWidth, cropHeight,
                 options.View);
    return 0;
}

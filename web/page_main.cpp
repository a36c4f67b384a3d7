// SPDX-License-Identifier: MIT
// orb in a web page: the demo on the emulated PC, shown in the page's canvas.
//
// The page puts the world into the module's file system as SWORLD1.DAT in the current folder before
// main runs, or the files of the user's own world anywhere, and passes its settings as arguments:
//   --build FILE       first makes SWORLD1.DAT of FILE, as orb opens it (its kind told by its first bytes):
//                      a world file as it is; a scene (with the files it names), a .vox model or a height
//                      image (PNG, BMP) built, and the camera starts where the built world is seen
//   --library FOLDER   where a scene's file names not found beside it are looked for (the page's textures)
//   --explore          explorer mode (walking by time, as orb --explore; keys only, no mouse turning)
//   --fps N            display refreshes per second (default 30; 0: unpaced)
//   --gated            every key read waits for the page's grant (the test in a browser), unpaced
//   --timedemo SCRIPT  the keys from SCRIPT, unpaced, and the timedemo's line at the end (as orb's)
// The demo's console lines, the timedemo's line and errors go to the page through standard output.
#include <emscripten.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "authoring/scene/content_table.h"
#include "authoring/scene/scene_compiler.h"
#include "cp/coded_error.h"
#include "platform/machine.h"
#include "platform/page_presenter.h"
#include "shell/demo_program.h"
#include "shell/explorer_driver.h"
#include "shell/host_input.h"
#include "shell/read_watch.h"
#include "world/r3d.h"

// clang-format off
// Tells the page that the program is over, and with which status (0: the exit banner; 1: a failure).
// main itself returned to the browser at its first wait, so its return value reaches no one.
EM_JS(void, orb_page_ended, (int status), {
    if (Module.onOrbExit) Module.onOrbExit(status);
});
// clang-format on

namespace {

// The world the page's content gives: built into SWORLD1.DAT in the current folder, with the camera that
// sees it.
struct PageWorld {
    bool HasCamera = false;  // a built world's camera (a world file given as it is has none)
    orb::StartCamera Camera = orb::kStartCamera;
};

// Makes SWORLD1.DAT in the current folder of `input`, read as orb reads the content it opens (the kind
// told by its first bytes): a world file is taken as it is; a scene, a .vox model or a height image is
// built, each step told to the page. Returns "" or the reason it failed, which names the file (and
// the line, for a scene).
std::string MakeWorld(const std::string& input, const std::string& library, PageWorld& made) {
    namespace authoring = orb::authoring;
    authoring::ContentOptions options;
    options.LibraryFolder = library;
    authoring::OpenedContent content;
    std::string error = authoring::ReadContent(input, options, content);
    if (!error.empty()) return error;
    if (content.Reader->Read == nullptr) {
        // The world loader says what is wrong with a file that is no world.
        if (std::rename(input.c_str(), orb::kWorldFileName) != 0)
            return input + ": cannot take the world file: " + std::strerror(errno);
        return "";
    }
    try {
        r3D world;
        authoring::SceneFigures figures;
        error = authoring::BuildContent(world, content, figures, [](const std::string& step) {
            std::printf("orb: building: %s\n", step.c_str());
            std::fflush(stdout);
        });
        for (const std::string& note : figures.Notes) std::printf("orb: note: %s\n", note.c_str());
        if (!error.empty()) return error;
        world.Save(orb::kWorldFileName);
        std::printf("orb: built %s (a %s): %lld rows, %lld clusters, %zu column profiles, %d textures\n",
                    input.c_str(), content.Reader->Name, static_cast<long long>(figures.Compiled.Rows),
                    static_cast<long long>(figures.Compiled.Clusters), figures.Profiles,
                    static_cast<int>(figures.Textures));
    } catch (const std::exception& e) {
        return input + ": " + orb::ErrorMessage(e);
    }
    made.HasCamera = true;
    made.Camera = authoring::SceneCamera(content.Described);
    return "";
}

// The demo dispatches a key: the explorer's frame (DemoProgram::ObserveDispatch).
void ExplorerFrame(void* context, uint8_t key, int32_t step) {
    static_cast<orb::ExplorerDriver*>(context)->Dispatch(key, step);
}

int RunInPage(int argc, char** argv) {
    orb::platform::PageOptions page;
    bool timedemo = false;
    bool explore = false;
    std::string build, library;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--build" && hasValue) {
            build = argv[++i];
        } else if (arg == "--library" && hasValue) {
            library = argv[++i];
        } else if (arg == "--explore") {
            explore = true;
        } else if (arg == "--fps" && hasValue) {
            page.Fps = std::atoi(argv[++i]);
        } else if (arg == "--gated") {
            page.Gated = true;
            page.Fps = 0;  // the test grants the reads: no pace to keep
        } else if (arg == "--timedemo" && hasValue) {
            std::string error;
            page.Keys = orb::platform::KeyScript::Parse(argv[++i], error);
            if (!page.Keys) {
                std::printf("orb: --timedemo: %s\n", error.c_str());
                return 2;
            }
            timedemo = true;
            page.Fps = 0;
        } else {
            std::printf("orb: %s: unknown setting of the page\n", arg.c_str());
            return 2;
        }
    }
    PageWorld world;
    if (!build.empty()) {
        if (const std::string error = MakeWorld(build, library, world); !error.empty()) {
            std::printf("orb: %s\n", error.c_str());
            return 1;
        }
    }
    orb::platform::MachineOptions machine;
    machine.Fps = 0;  // the page presenter keeps the display's pace on the browser's animation frames
    const int fps = page.Fps;
    // The page's input goes through the host's layer, as the window's does: in explorer mode the
    // explorer takes its keys.
    auto hostInput = std::make_unique<orb::HostInput>(
        std::make_unique<orb::platform::PagePresenter>(std::move(page)), orb::KeyMap{});
    orb::HostInput& input = *hostInput;
    orb::platform::Machine pc(std::move(hostInput), machine);
    orb::ReadWatch watch;
    auto program = std::make_unique<orb::DemoProgram>();
    program->ObserveReads(&orb::WatchRead, &watch);
    if (world.HasCamera) program->StartAt(world.Camera);
    std::unique_ptr<orb::ExplorerDriver> explorer;
    if (explore) {
        explorer = std::make_unique<orb::ExplorerDriver>(program->World, orb::ExplorerSettings{}, fps);
        input.Explore(explorer.get());
        program->ObserveDispatch(&ExplorerFrame, explorer.get());
    }
    const int status = program->Run();
    input.Explore(nullptr);
    program.reset();
    if (timedemo) {
        const std::string line = orb::TimedemoLine(watch);
        if (!line.empty()) std::printf("%s\n", line.c_str());
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    const int status = RunInPage(argc, argv);
    std::fflush(stdout);
    orb_page_ended(status);
    return status;
}

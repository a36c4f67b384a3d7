// SPDX-License-Identifier: MIT
// orb in a web page: the demo on the emulated PC, shown in the page's canvas.
//
// The page puts the world into the module's file system as SWORLD1.DAT in the current folder before
// main runs, or the files of the user's own world anywhere, and passes its settings as arguments:
//   --build FILE       first builds SWORLD1.DAT from FILE, as orb-mkworld does: a scene (.toml, with the
//                      files it names), a .vox model or a height image (.png, .bmp)
//   --fps N            display refreshes per second (default 30; 0: unpaced)
//   --gated            every key read waits for the page's grant (the test in a browser), unpaced
//   --timedemo SCRIPT  the keys from SCRIPT, unpaced, and the timedemo's line at the end (as orb's)
// The demo's console lines, the timedemo's line and errors go to the page through standard output.
#include <emscripten.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "authoring/scene/one_input_scenes.h"
#include "authoring/scene/scene_compiler.h"
#include "authoring/scene/scene_file.h"
#include "cp/coded_error.h"
#include "platform/machine.h"
#include "platform/page_presenter.h"
#include "shell/demo_program.h"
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

bool EndsWith(const std::string& text, const char* end) {
    const std::string tail = end;
    if (text.size() < tail.size()) return false;
    for (size_t i = 0; i < tail.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[text.size() - tail.size() + i])) != tail[i])
            return false;
    }
    return true;
}

// Builds SWORLD1.DAT in the current folder from a scene, a model or a height image, telling the page
// each step; "" or the reason it failed, which names the file (and the line, for a scene).
std::string BuildWorld(const std::string& input) {
    orb::authoring::Scene scene;
    std::string error;
    if (EndsWith(input, ".toml")) {
        error = orb::authoring::ReadSceneFile(input, scene);
    } else if (EndsWith(input, ".vox")) {
        error = orb::authoring::ModelScene(input, 1, scene);
    } else if (EndsWith(input, ".png") || EndsWith(input, ".bmp")) {
        error = orb::authoring::HeightmapScene(input, "", 1.0, scene);
    } else {
        return input + ": neither a scene (.toml), a model (.vox) nor a height image (.png, .bmp)";
    }
    if (!error.empty()) return error;
    try {
        r3D world;
        orb::authoring::SceneFigures figures;
        error = orb::authoring::CompileScene(world, scene, figures, [](const std::string& step) {
            std::printf("orb: building: %s\n", step.c_str());
            std::fflush(stdout);
        });
        for (const std::string& note : figures.Notes) std::printf("orb: note: %s\n", note.c_str());
        if (!error.empty()) return error;
        world.Save("SWORLD1.DAT");
        std::printf("orb: built %s: %lld rows, %lld clusters, %zu column profiles, %d textures\n",
                    input.c_str(), static_cast<long long>(figures.Compiled.Rows),
                    static_cast<long long>(figures.Compiled.Clusters), figures.Profiles,
                    static_cast<int>(figures.Textures));
    } catch (const std::exception& e) {
        return input + ": " + orb::ErrorMessage(e);
    }
    return "";
}

int RunInPage(int argc, char** argv) {
    orb::platform::PageOptions page;
    bool timedemo = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--build" && hasValue) {
            const std::string error = BuildWorld(argv[++i]);
            if (!error.empty()) {
                std::printf("orb: %s\n", error.c_str());
                return 1;
            }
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
    orb::platform::MachineOptions machine;
    machine.Fps = 0;  // the page presenter keeps the display's pace on the browser's animation frames
    orb::platform::Machine pc(std::make_unique<orb::platform::PagePresenter>(std::move(page)), machine);
    orb::ReadWatch watch;
    auto program = std::make_unique<orb::DemoProgram>();
    program->ObserveReads(&orb::WatchRead, &watch);
    const int status = program->Run();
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

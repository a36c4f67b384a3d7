// SPDX-License-Identifier: MIT
// orb in a web page: the demo on the emulated PC, shown in the page's canvas.
//
// The page puts the world into the module's file system as SWORLD1.DAT in the current folder before
// main runs, and passes its settings as arguments:
//   --fps N            display refreshes per second (default 30; 0: unpaced)
//   --gated            every key read waits for the page's grant (the test in a browser), unpaced
//   --timedemo SCRIPT  the keys from SCRIPT, unpaced, and the timedemo's line at the end (as orb's)
// The demo's console lines, the timedemo's line and errors go to the page through standard output.
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/machine.h"
#include "platform/page_presenter.h"
#include "shell/demo_program.h"
#include "shell/read_watch.h"

// clang-format off
// Tells the page that the program is over, and with which status (0: the exit banner; 1: a failure).
// main itself returned to the browser at its first wait, so its return value reaches no one.
EM_JS(void, orb_page_ended, (int status), {
    if (Module.onOrbExit) Module.onOrbExit(status);
});
// clang-format on

namespace {

int RunInPage(int argc, char** argv) {
    orb::platform::PageOptions page;
    bool timedemo = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--fps" && hasValue) {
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

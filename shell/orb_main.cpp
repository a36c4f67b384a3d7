// SPDX-License-Identifier: MIT
#include "shell/orb_main.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>

#include "platform/headless_presenter.h"
#include "platform/input_recorder.h"
#include "platform/key_script_recorder.h"
#include "platform/machine.h"
#include "platform/sdl_presenter.h"
#include "shell/demo_program.h"
#include "shell/display_check.h"
#include "shell/explorer_driver.h"
#include "shell/host_config.h"
#include "shell/host_input.h"
#include "shell/host_options.h"
#include "shell/program_folder.h"
#include "shell/read_watch.h"

namespace orb {

namespace {

// The demo dispatches a key: the explorer's frame (DemoProgram::ObserveDispatch).
void ExplorerFrame(void* context, uint8_t key, int32_t step) {
    static_cast<ExplorerDriver*>(context)->Dispatch(key, step);
}

}  // namespace

int OrbMain(int argc, const char* const* argv) {
    HostOptions settings;
    std::string warning;
    const std::string config = DefaultConfigPath();
    const bool configRead = ReadHostConfig(config, settings, warning);

    std::string error;
    std::optional<HostOptions> options = ParseHostOptions(argc, argv, error, settings);
    if (!options) {
        std::cerr << "orb: " << error << " (see orb --help)\n";
        return 2;
    }
    if (options->Help) {
        std::cout << HostUsage();
        return 0;
    }
    if (options->Version) {
        std::cout << HostVersionLine() << "\n";
        return 0;
    }
    if (!options->ShellCompletion.empty()) {
        std::cout << options->ShellCompletion;
        return 0;
    }
    // Said when the demo is to run, not in the answer to --help or --version.
    if (!configRead) std::cerr << "orb: " << warning << " (file ignored)\n";

    if (!ReadKeysFile(*options, error)) {
        std::cerr << "orb: " << error << "\n";
        return 1;
    }

    // Found out before SDL starts, which would print the lines of its drivers' probes first, and before
    // any file or folder is made.
    if (!options->Headless) {
        const std::string noDisplay = NoDisplayReason(DisplayEnvironment::Current());
        if (!noDisplay.empty()) {
            std::cerr << "orb: " << noDisplay << "; orb --headless runs without a window\n";
            return 1;
        }
    }

    platform::MachineOptions machine;
    std::optional<ProgramFolder> files = ProgramFolderFor(*options, DefaultHostPlaces(), error);
    if (!files) {
        std::cerr << "orb: " << error << "\n";
        return 1;
    }
    machine.Files = std::move(*files);
    if (!options->RecordDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(options->RecordDir, ec);
        if (!std::filesystem::is_directory(options->RecordDir)) {
            if (!ec) ec = std::make_error_code(std::errc::not_a_directory);
            std::cerr << "orb: " << options->RecordDir
                      << ": cannot create the folder for --record: " << ec.message() << "\n";
            return 1;
        }
        machine.RecordDir = options->RecordDir;
    }
    // What the demo read, or in explorer mode what the user's fingers did (the explorer counts every
    // read, the demo only the runs of keys).
    platform::KeyScriptRecorder recorder;
    platform::InputRecorder inputRecorder;
    const auto writeKeys = [&] {
        return options->Explore ? inputRecorder.Write(options->RecordKeys, error)
                                : recorder.Write(options->RecordKeys, error);
    };
    if (!options->RecordKeys.empty()) {
        // Found out now rather than after a long session: the script's file can be written.
        if (!writeKeys()) {
            std::cerr << "orb: " << error << "\n";
            return 1;
        }
    }

    std::unique_ptr<platform::Presenter> presenter;
    if (options->Headless) {
        presenter =
            std::make_unique<platform::HeadlessPresenter>(options->Keys.value_or(platform::KeyScript{}));
        machine.Fps = options->Timedemo ? 0 : options->Fps.value_or(0);
    } else {
        platform::SdlOptions sdl;
        sdl.Fullscreen = options->Fullscreen;
        sdl.Scale = options->Scale;
        sdl.MouseTurning = options->Explore;
        presenter = platform::SdlPresenter::Open(sdl, error);
        if (presenter == nullptr) {
            std::cerr << "orb: " << error << "; orb --headless runs without a window\n";
            return 1;
        }
        machine.Fps = options->Fps.value_or(30);
    }
    // Every run's input goes through the host's layer: the key map, and in explorer mode the explorer.
    auto hostInput = std::make_unique<HostInput>(std::move(presenter), options->KeyMapping);
    HostInput& input = *hostInput;
    platform::Machine pc(std::move(hostInput), machine);
    ReadWatch watch;
    if (!options->RecordKeys.empty() && !options->Explore) watch.Recorder = &recorder;
    if (!options->RecordKeys.empty() && options->Explore) input.Record(&inputRecorder);
    // The DOS run-time's part: the program's static objects around its entry point.
    auto program = std::make_unique<DemoProgram>();
    try {
        program->DrawOnThreads(options->Threads);
    } catch (const ThreadStartError& e) {
        std::cerr << "orb: --threads: " << e.what() << "\n";
        return 1;
    }
    program->SkipEmptySteps(options->Skip);
    program->ObserveReads(&WatchRead, &watch);
    std::unique_ptr<ExplorerDriver> explorer;
    if (options->Explore) {
        explorer = std::make_unique<ExplorerDriver>(program->World, options->Explorer, machine.Fps);
        input.Explore(explorer.get());
        program->ObserveDispatch(&ExplorerFrame, explorer.get());
    }
    int status = program->Run();
    input.Explore(nullptr);
    program.reset();

    // A demo that failed before its first key read has drawn nothing to time.
    if (options->Timedemo) {
        const std::string line = TimedemoLine(watch);
        if (!line.empty()) std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }
    if (!options->RecordKeys.empty() && !writeKeys()) {
        std::cerr << "orb: " << error << "\n";
        status = 1;
    }
    if (pc.RecordFailed()) status = 1;
    return status;
}

}  // namespace orb

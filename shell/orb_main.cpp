// SPDX-License-Identifier: MIT
#include "shell/orb_main.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <streambuf>

#include "authoring/scene/world_cache.h"
#include "cp/printable_text.h"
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
#include "shell/world_watch.h"

namespace orb {

namespace {

namespace fs = std::filesystem;

// The demo dispatches a key: the explorer's frame (DemoProgram::ObserveDispatch).
void ExplorerFrame(void* context, uint8_t key, int32_t step) {
    static_cast<ExplorerDriver*>(context)->Dispatch(key, step);
}

// The host's read observer: the timedemo and the recording (ReadWatch), and the point between two
// frames where a rebuilt world is swapped in (--watch).
struct HostReads {
    ReadWatch Watch;
    WorldWatch* World = nullptr;
    DemoProgram* Program = nullptr;
    platform::Presenter* Shown = nullptr;
    const BetweenFrames* Hook = nullptr;  // null when none was given
    int64_t Reads = 0;
};

void HostRead(void* context, uint8_t latch) {
    auto& reads = *static_cast<HostReads*>(context);
    WatchRead(&reads.Watch, latch);
    ++reads.Reads;
    if (reads.Hook != nullptr) (*reads.Hook)(reads.Reads, reads.World);
    if (reads.World != nullptr) {
        SwapInBetweenFrames(*reads.World, *reads.Program,
                            [&reads](const std::string& line) { reads.Shown->ShowHostLine(line); });
    }
}

// The world of --world or FILE: a world file as it is, other content built into the cache first
// (the build's own lines kept off the terminal, where the demo's start-up lines go). Returns "" or
// the failure.
std::string OpenContent(HostOptions& options, authoring::OpenedWorld& opened,
                        const authoring::WorldCache& cache) {
    authoring::ContentOptions content;
    content.ColourFile = options.ColourFile;
    content.LibraryFolder = authoring::DefaultTextureFolder();
    std::streambuf* const console = std::cout.rdbuf(nullptr);
    // A build can take seconds (a large height image): said on the terminal before it starts.
    const std::string error = authoring::OpenWorld(
        options.World, content, cache, opened, "the world file", [&](const std::string& world) {
            std::cerr << "orb: building " << PrintableText(options.World, 200) << " into " << world << "\n";
        });
    std::cout.rdbuf(console);
    std::cout.clear();
    if (error.empty()) options.World = opened.WorldFile;
    return error;
}

// Where the camera starts: --pos and --direction, else the built world's camera, else the demo's.
std::optional<StartCamera> StartCameraOf(const HostOptions& options, const authoring::OpenedWorld& opened) {
    if (!options.Position && !options.Direction && !opened.HasCamera) return std::nullopt;
    StartCamera camera = opened.HasCamera ? opened.Camera : kStartCamera;
    if (options.Position) {
        camera.X = (*options.Position)[0];
        camera.Y = (*options.Position)[1];
        camera.Z = (*options.Position)[2];
    }
    if (options.Direction) {
        camera.XAng = (*options.Direction)[0];
        camera.YAng = (*options.Direction)[1];
    }
    return camera;
}

}  // namespace

int OrbMain(int argc, const char* const* argv, const BetweenFrames& betweenFrames) {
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

    if (!options->ColourFile.empty() && options->World.empty()) {
        std::cerr << "orb: --colormap goes with a height image given as FILE or --world (see orb --help)\n";
        return 2;
    }
    if (options->Watch && options->World.empty()) {
        std::cerr << "orb: --watch needs a scene, model or image given as FILE or --world (see orb --help)\n";
        return 2;
    }
    const authoring::WorldCache cache(authoring::DefaultCacheFolder());
    authoring::OpenedWorld opened;
    if (!options->World.empty()) {
        if (const std::string failed = OpenContent(*options, opened, cache); !failed.empty()) {
            // A scene's messages quote its names and keys: escaped and cut, they stay one readable line.
            std::cerr << "orb: " << PrintableText(failed, 400) << "\n";
            return 1;
        }
    }
    if (options->Watch && opened.Content.Reader->Read == nullptr) {
        std::cerr << "orb: " << opened.Content.Path
                  << ": --watch follows a scene, model or image, not a world file (see orb --help)\n";
        return 2;
    }

    platform::MachineOptions machine;
    std::optional<ProgramFolder> files = ProgramFolderFor(*options, DefaultHostPlaces(), error);
    if (!files) {
        std::cerr << "orb: " << error << "\n";
        return 1;
    }
    // The demo would only say that it cannot open its SWORLD1.DAT: the host names the file it looked
    // for and how to give another. Such a run writes nothing: the demo's empty D0.TXT, made before it
    // looks for the world, is taken away again.
    std::error_code ec;
    const fs::path folder = files->Folder.empty() ? fs::current_path(ec) : fs::path(files->Folder);
    const bool worldMissing = files->Presented.empty() && !fs::exists(folder / kWorldFileName, ec);
    const bool diagnosticExisted = fs::exists(folder / "D0.TXT", ec);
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
    HostReads reads;
    ReadWatch& watch = reads.Watch;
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
    if (const auto camera = StartCameraOf(*options, opened)) program->StartAt(*camera);
    if (worldMissing) {
        program->DescribeMissingWorld("no " + std::string(kWorldFileName) + " in " + folder.string() +
                                      ": orb --world FILE opens a world, scene, model or image");
    }
    std::unique_ptr<WorldWatch> worldWatch;
    if (options->Watch) {
        worldWatch = std::make_unique<WorldWatch>(opened, cache, WorldWatch::DefaultBuilder(),
                                                  [&input] { input.Wake(); });
        if (const std::string failed = worldWatch->Start(); !failed.empty()) {
            std::cerr << "orb: " << failed << "\n";
            return 1;
        }
        reads.World = worldWatch.get();
        reads.Program = program.get();
        reads.Shown = &input;
    }
    if (betweenFrames) reads.Hook = &betweenFrames;
    program->ObserveReads(&HostRead, &reads);
    std::unique_ptr<ExplorerDriver> explorer;
    if (options->Explore) {
        explorer = std::make_unique<ExplorerDriver>(program->World, options->Explorer, machine.Fps);
        input.Explore(explorer.get());
        program->ObserveDispatch(&ExplorerFrame, explorer.get());
    }
    int status = program->Run();
    worldWatch.reset();
    input.Explore(nullptr);
    program.reset();
    if (worldMissing && !diagnosticExisted && fs::is_regular_file(folder / "D0.TXT", ec) &&
        fs::file_size(folder / "D0.TXT", ec) == 0) {
        fs::remove(folder / "D0.TXT", ec);
    }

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

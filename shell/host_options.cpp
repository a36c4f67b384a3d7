#include "shell/host_options.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>

#include "platform/headless_presenter.h"
#include "platform/machine.h"
#include "platform/sdl_presenter.h"
#include "shell/demo_program.h"

namespace orb {

const char* const kHostUsage =
    "Usage: orb [options]\n"
    "Runs the Orb demo on an emulated PC in the current directory: it loads SWORLD1.DAT and writes\n"
    "the log SWORLD1.LOG and the (empty) file D0.TXT there.\n"
    "\n"
    "Keys: arrows walk and turn, PgUp/PgDn rise and sink, S/B smaller/bigger view, F1 or any other key\n"
    "the help, Esc then Y leaves. Host keys (never seen by the demo): Alt+Enter fullscreen,\n"
    "F12 or PrintScreen a screenshot (orb-shot-NNNN.png).\n"
    "\n"
    "Options:\n"
    "  --help          this text\n"
    "  --fullscreen    start in fullscreen\n"
    "  --scale N       window size N x 640x480 (default: 2 when the screen has room, else 1)\n"
    "  --fps N         display refreshes per second, which paces the demo (default 30;\n"
    "                  0 runs as fast as possible; headless runs are unpaced unless given)\n"
    "  --headless      no window, no SDL video: keys come from --keys\n"
    "  --keys SCRIPT   comma-separated presses NAME[:N]: press, hold for N reads of the key latch\n"
    "                  (default 1), release; NAME is Up Down Left Right PgUp PgDn S B F1 Esc Y N\n"
    "                  or a decimal set-1 scan code. Implies --headless; when the script runs out,\n"
    "                  the demo ends as if its window were closed\n"
    "  --record DIR    write every presented frame as DIR/frame-NNNNN.png (indexed PNG)\n";

namespace {

bool ParseCount(const char* text, int low, int high, int& value) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != 0 || v < low || v > high) return false;
    value = static_cast<int>(v);
    return true;
}

}  // namespace

std::optional<HostOptions> ParseHostOptions(int argc, const char* const* argv, std::string& error) {
    HostOptions o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](const char*& out) {
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        const char* v = nullptr;
        if (arg == "--help" || arg == "-h") {
            o.Help = true;
        } else if (arg == "--fullscreen") {
            o.Fullscreen = true;
        } else if (arg == "--headless") {
            o.Headless = true;
        } else if (arg == "--scale") {
            if (!value(v)) return std::nullopt;
            if (!ParseCount(v, 1, 8, o.Scale)) {
                error = "--scale wants a whole number from 1 to 8, not '" + std::string(v) + "'";
                return std::nullopt;
            }
        } else if (arg == "--fps") {
            if (!value(v)) return std::nullopt;
            int fps = 0;
            if (!ParseCount(v, 0, 1000, fps)) {
                error = "--fps wants a whole number from 0 to 1000, not '" + std::string(v) + "'";
                return std::nullopt;
            }
            o.Fps = fps;
        } else if (arg == "--keys") {
            if (!value(v)) return std::nullopt;
            std::string why;
            o.Keys = platform::KeyScript::Parse(v, why);
            if (!o.Keys) {
                error = "--keys: " + why;
                return std::nullopt;
            }
            o.Headless = true;
        } else if (arg == "--record") {
            if (!value(v)) return std::nullopt;
            o.RecordDir = v;
            if (o.RecordDir.empty()) {
                error = "--record wants a directory";
                return std::nullopt;
            }
        } else {
            error = "unknown option '" + arg + "' (see orb --help)";
            return std::nullopt;
        }
    }
    return o;
}

int OrbMain(int argc, const char* const* argv) {
    std::string error;
    const std::optional<HostOptions> options = ParseHostOptions(argc, argv, error);
    if (!options) {
        std::cerr << "orb: " << error << "\n";
        return 2;
    }
    if (options->Help) {
        std::cout << kHostUsage;
        return 0;
    }
    platform::MachineOptions machine;
    if (!options->RecordDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(options->RecordDir, ec);
        if (!std::filesystem::is_directory(options->RecordDir)) {
            std::cerr << "orb: cannot create the directory " << options->RecordDir << "\n";
            return 1;
        }
        machine.RecordDir = options->RecordDir;
    }
    std::unique_ptr<platform::Presenter> presenter;
    if (options->Headless) {
        presenter =
            std::make_unique<platform::HeadlessPresenter>(options->Keys.value_or(platform::KeyScript{}));
        machine.Fps = options->Fps.value_or(0);
    } else {
        platform::SdlOptions sdl;
        sdl.Fullscreen = options->Fullscreen;
        sdl.Scale = options->Scale;
        presenter = platform::SdlPresenter::Open(sdl, error);
        if (presenter == nullptr) {
            std::cerr << "orb: " << error << " (orb --headless runs without a window)\n";
            return 1;
        }
        machine.Fps = options->Fps.value_or(30);
    }
    platform::Machine pc(std::move(presenter), machine);
    // The DOS run-time's part: the program's static objects around its entry point.
    auto program = std::make_unique<DemoProgram>();
    program->Run();
    program.reset();
    return 0;
}

}  // namespace orb

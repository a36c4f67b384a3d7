#include "shell/host_options.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <iostream>
#include <memory>

#include "platform/headless_presenter.h"
#include "platform/machine.h"
#include "platform/sdl_presenter.h"
#include "shell/demo_program.h"

namespace orb {

namespace {

// The version until the project states one of its own.
constexpr const char* kVersion = "0.0.0";

constexpr const char* kDescription =
    "Runs the Orb demo on an emulated PC in the current directory: it loads SWORLD1.DAT and writes\n"
    "the log SWORLD1.LOG and the (empty) file D0.TXT there.";

constexpr const char* kKeysText =
    "Keys: arrows walk and turn, PgUp/PgDn rise and sink, S/B smaller/bigger view, F1 or any other key\n"
    "the help, Esc then Y leaves. Host keys (never seen by the demo): Alt+Enter fullscreen,\n"
    "F12 or PrintScreen a screenshot (orb-shot-NNNN.png).";

// Usage line first, then what the program does, the options and the keys.
class HostFormatter final : public CLI::Formatter {
  public:
    std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override {
        return make_usage(app, name) + "\n" + make_description(app) + make_groups(app, mode) + "\n" +
               make_footer(app);
    }
};

// The command line of orb, writing into `o`. Options whose value needs more than a range check
// parse it in their callback and throw a ValidationError that names the option.
std::unique_ptr<CLI::App> MakeCommandLine(HostOptions& o, int& fps) {
    auto app = std::make_unique<CLI::App>(kDescription, "orb");
    auto formatter = std::make_shared<HostFormatter>();
    formatter->column_width(18);
    app->formatter(formatter);
    app->footer(kKeysText);
    app->set_help_flag("-h,--help", "this text");
    app->set_version_flag("--version", HostVersionLine(), "the version of orb");
    app->add_flag("--fullscreen", o.Fullscreen, "start in fullscreen");
    app->add_option("--scale", o.Scale, "window size N x 640x480 (default: the largest that fits)")
        ->option_text("N")
        ->type_name("N")
        ->check(CLI::Range(1, 8));
    app->add_option("--fps", fps,
                    "display refreshes per second, which paces the demo (default 30;\n"
                    "0 runs as fast as possible; headless runs are unpaced unless given)")
        ->option_text("N")
        ->type_name("N")
        ->check(CLI::Range(0, 1000));
    app->add_option("--threads", o.Threads,
                    "draw each frame on N threads (default 1: the demo as it is, one thread;\n"
                    "the pictures are the same on any number)")
        ->option_text("N")
        ->type_name("N")
        ->check(CLI::Range(1, 1024));
    app->add_flag("--headless", o.Headless, "no window, no SDL video: keys come from --keys");
    app->add_option_function<std::string>(
           "--keys",
           [&o](const std::string& text) {
               std::string why;
               o.Keys = platform::KeyScript::Parse(text, why);
               if (!o.Keys) throw CLI::ValidationError("--keys", why);
               o.Headless = true;
           },
           "comma-separated presses NAME[:N]: press, hold for N reads of the key latch\n"
           "(default 1), release; NAME is Up Down Left Right PgUp PgDn S B F1 Esc Y N\n"
           "or a decimal set-1 scan code. Implies --headless; when the script runs out,\n"
           "the demo ends as if its window were closed")
        ->option_text("SCRIPT")
        ->type_name("SCRIPT");
    app->add_option("--record", o.RecordDir,
                    "write every presented frame as DIR/frame-NNNNN.png (indexed PNG)")
        ->option_text("DIR")
        ->type_name("DIR")
        ->check(CLI::Validator(
            [](const std::string& dir) {
                return dir.empty() ? std::string("wants a directory") : std::string();
            },
            "DIR"));
    return app;
}

}  // namespace

std::string HostVersionLine() {
    return std::string("orb ") + kVersion;
}

std::string HostUsage() {
    HostOptions o;
    int fps = 0;
    return MakeCommandLine(o, fps)->help();
}

std::optional<HostOptions> ParseHostOptions(int argc, const char* const* argv, std::string& error) {
    HostOptions o;
    int fps = 0;
    const std::unique_ptr<CLI::App> app = MakeCommandLine(o, fps);
    try {
        app->parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        o.Help = true;
        return o;
    } catch (const CLI::CallForVersion&) {
        o.Version = true;
        return o;
    } catch (const CLI::ParseError& e) {
        error = e.what();
        return std::nullopt;
    }
    if (app->count("--fps") != 0) o.Fps = fps;
    return o;
}

int OrbMain(int argc, const char* const* argv) {
    std::string error;
    const std::optional<HostOptions> options = ParseHostOptions(argc, argv, error);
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
    program->DrawOnThreads(options->Threads);
    program->Run();
    program.reset();
    return 0;
}

}  // namespace orb

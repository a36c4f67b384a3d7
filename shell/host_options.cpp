// SPDX-License-Identifier: MIT
#include "shell/host_options.h"

#include <CLI/CLI.hpp>

#include <memory>

#include "cp/command_line.h"
#include "cp/readable_file.h"
#include "cp/usable_cpus.h"
#include "world/start_camera.h"

namespace orb {

namespace {

// Declares the command line once, in MakeCommandLine, and uses it both to parse arguments and to
// print the help, so the two cannot drift apart. Options write straight into a HostOptions that
// starts as a copy of the defaults, so whatever is not named keeps its value. A key script given
// as @FILE is only noted during the parse; ReadKeysFile loads it afterwards and must run before
// Keys is used. Exceptions carry the special outcomes of a parse, and ParseHostOptions turns them
// into results or a one-line error.
constexpr const char* kDescription =
    "Runs the Orb demo on an emulated PC. The demo loads SWORLD1.DAT from its current folder and\n"
    "writes the log SWORLD1.LOG and the (empty) file D0.TXT there. That folder is the current\n"
    "directory, or --dir; when neither has a SWORLD1.DAT (and no --world is given), an installed orb\n"
    "uses the installed world and keeps its files in $XDG_STATE_HOME/orb (~/.local/state/orb).\n"
    "Settings of $XDG_CONFIG_HOME/orb/orb.toml (scale, fullscreen, fps, threads, explore, the\n"
    "[explorer] speeds and the [keys] map) apply unless the command line gives them.";

constexpr const char* kKeysText =
    "Keys: arrows walk and turn, PgUp/PgDn rise and sink, S/B smaller/bigger view, F1 or any other key\n"
    "the help, Esc then Y leaves. Host keys (never seen by the demo): Alt+Enter fullscreen,\n"
    "F12 or PrintScreen a screenshot (orb-shot-NNNN.png). With --explore: arrows walk and turn by\n"
    "time, Comma/Period step sideways, F toggles flying (PgUp/PgDn rise and sink), a click in the\n"
    "window takes the mouse for turning, Ctrl+Alt gives it back.";

// A key script of the command line: the text itself, or @FILE, which ReadKeysFile reads after the
// command line was accepted (an unreadable file is a failure, not a bad command line).
void TakeKeyScript(const char* option, const std::string& text, HostOptions& o) {
    // Set before the text is checked; if a check throws, ParseHostOptions drops the whole object,
    // so no half-set options get out.
    o.Headless = true;
    if (text.starts_with('@')) {
        if (text.size() == 1) throw CLI::ValidationError(option, "@ wants a file name");
        o.KeysFile = text.substr(1);
        // Keys and KeysFile exclude each other: each branch clears what the other fills. For
        // @walk.txt, KeysFile becomes walk.txt and Keys stays empty until ReadKeysFile.
        o.Keys.reset();
        return;
    }
    std::string why;
    o.Keys = platform::KeyScript::Parse(text, why);
    if (!o.Keys) throw CLI::ValidationError(option, why);
    o.KeysFile.clear();
}

// The command line of orb, writing into `o`. Options whose value needs more than a range check
// parse it in their callback and throw a ValidationError that names the option.
std::unique_ptr<CLI::App> MakeCommandLine(HostOptions& o, int& fps) {
    // The app keeps references to `o` and `fps`, in its options and in its callbacks, so both must
    // outlive it.
    auto app = std::make_unique<CLI::App>(kDescription, "orb");
    SetUpCommandLine(*app);
    // Runs after SetUpCommandLine so that a footer set there is kept below the key text; footer()
    // replaces what was set before.
    app->footer(std::string(kKeysText) + "\n\n" + app->get_footer());
    app->add_flag("--fullscreen", o.Fullscreen, "Start in fullscreen");
    // The check applies to typed values only: the default 0, the largest size that fits, cannot be
    // given as --scale 0.
    app->add_option("--scale", o.Scale,
                    "Window size N x 640x480, N from 1 to 8 (default: the largest\n"
                    "that fits)")
        ->option_text("N")
        ->type_name("N")
        ->check(InRange(1, 8));
    // Bound to a plain int rather than to o.Fps; ParseHostOptions copies it over only when the
    // option was given.
    app->add_option("--fps", fps,
                    "Display refreshes per second, 0 to 1000, which paces the demo\n"
                    "(default 30; 0 runs as fast as possible; headless runs are\n"
                    "unpaced unless given)")
        ->option_text("N")
        ->type_name("N")
        ->check(InRange(0, 1000));
    app->add_option("--threads", o.Threads,
                    "Draw each frame on N threads, N from " + ThreadRangeText() +
                        "\n(default 1: the demo as it is, one thread; the pictures are the\n"
                        "same on any number)")
        ->option_text("N")
        ->type_name("N")
        ->check(InRange(1, MostThreads(), "a thread count"));
    app->add_flag_callback(
        "--no-skip", [&o] { o.Skip = false; },
        "Draw every step of the walk instead of skipping the stretches that\n"
        "paint nothing (for comparisons; the pictures are the same)");
    app->add_flag("--headless", o.Headless, "No window, no SDL video: keys come from --keys");
    app->add_flag("--explore", o.Explore,
                  "Walk instead of fly: movement by time (the same at every --fps),\n"
                  "the eye kept above the floor, steps climbed, walls in the way,\n"
                  "falls onto lower floors; F toggles flying; the mouse turns");
    CLI::Option* keys = app->add_option_function<std::string>(
                               "--keys", [&o](const std::string& text) { TakeKeyScript("--keys", text, o); },
                               "Comma-separated presses NAME[:N]: press, hold for N reads of\n"
                               "the key latch (default 1), release; NAME is Up Down Left Right\n"
                               "PgUp PgDn S B F1 Esc Y N, a decimal set-1 scan code or any\n"
                               "key's name (W, Space, Comma, ...). +NAME presses and keeps the\n"
                               "key down, -NAME releases it, ~N lets N reads pass, Mouse:DX\n"
                               "moves the mouse sideways; @FILE reads the script from FILE.\n"
                               "Implies --headless; when the script runs out, the demo ends\n"
                               "as if its window were closed")
                            ->option_text("SCRIPT")
                            ->type_name("SCRIPT");
    // The exclusion of --fps looks that option up by name, so --fps has to be added earlier. It
    // bars only the command line: an fps from the config file still lands in o.Fps, and OrbMain
    // runs a timedemo with 0 regardless.
    app->add_option_function<std::string>(
           "--timedemo",
           [&o](const std::string& text) {
               TakeKeyScript("--timedemo", text, o);
               o.Timedemo = true;
           },
           "Plays SCRIPT (as --keys) headless and unpaced, then prints the\n"
           "frames drawn, the seconds they took and the frames per second")
        ->option_text("SCRIPT")
        ->type_name("SCRIPT")
        ->excludes(keys)
        ->excludes("--fps");
    app->add_option("--record-keys", o.RecordKeys,
                    "Write the keys of this run (live or scripted) to FILE as a key\n"
                    "script that --keys @FILE replays, frame for frame")
        ->option_text("FILE")
        ->type_name("FILE")
        ->check(NotEmpty("a file name"));
    CLI::Option* world = app->add_option("--world", o.World,
                                         "Present FILE to the demo as the SWORLD1.DAT of its folder: a\n"
                                         "world file, or a scene (TOML), a .vox model or a height image\n"
                                         "(PNG, BMP), built into one first and kept in ~/.cache/orb")
                             ->option_text("FILE")
                             ->type_name("FILE")
                             ->check(NotEmpty("a file name"));
    // Both spellings write o.World, so they exclude each other instead of one silently replacing
    // the other's file.
    app->add_option("FILE", o.World, "The same as --world FILE")
        ->type_name("FILE")
        ->check(NotEmpty("a file name"))
        ->excludes(world);
    app->add_option("--colormap", o.ColourFile, "The colour image of a height image given as the world")
        ->option_text("C")
        ->type_name("C")
        ->check(NotEmpty("a file name"));
    app->add_option_function<std::string>(
           "--pos",
           [&o](const std::string& v) {
               // Parsed into a local first: a rejected value throws past the assignment, and
               // o.Position stays as it was. Position and Direction are separate, so with --pos
               // alone StartCameraOf takes the angles from the opened world's camera or
               // kStartCamera.
               std::array<int32_t, 3> p{};
               ParseCameraPosition("--pos", v, p.data());
               o.Position = p;
           },
           "Where the camera starts, in whole units (default: the world's\n"
           "own camera, or " +
               std::to_string(kStartCamera.X) + "," + std::to_string(kStartCamera.Y) + "," +
               std::to_string(kStartCamera.Z) + ")")
        ->option_text("X,Y,Z")
        ->type_name("X,Y,Z");
    app->add_option_function<std::string>(
           "--direction",
           [&o](const std::string& v) {
               std::array<int32_t, 2> d{};
               ParseCameraDirection("--direction", v, d.data());
               o.Direction = d;
           },
           "Its direction of sight (default: the world's own, or\n" + std::to_string(kStartCamera.XAng) +
               "," + std::to_string(kStartCamera.YAng) + ")")
        ->option_text("XANG,YANG")
        ->type_name("XANG,YANG");
    // That a world is given too, and one with sources to follow, is checked in OrbMain, not here.
    app->add_flag("--watch", o.Watch,
                  "Rebuild the world when its scene or a file the scene names\n"
                  "changes, and show it at once in place of the old one");
    app->add_option("--dir", o.Dir, "The demo's current folder (default: the current directory)")
        ->option_text("DIR")
        ->type_name("DIR")
        ->check(NotEmpty("a folder"));
    app->add_option("--record", o.RecordDir,
                    "Write every presented frame as DIR/frame-NNNNN.png (indexed PNG)")
        ->option_text("DIR")
        ->type_name("DIR")
        ->check(NotEmpty("a folder"));
    return app;
}

}  // namespace

bool ReadKeysFile(HostOptions& options, std::string& error) {
    // Also the way out for a script given inline, which TakeKeyScript has already parsed into
    // Keys.
    if (options.KeysFile.empty()) return true;
    // Asked first so that an unreadable file is reported with its cause, apart from a script with
    // bad contents.
    const std::string why = WhyUnreadable(options.KeysFile);
    if (!why.empty()) {
        error = options.KeysFile + ": cannot read the key script: " + why;
        return false;
    }
    // FromArgument names the file in front of the line and reason of a bad script.
    options.Keys = platform::KeyScript::FromArgument("@" + options.KeysFile, error);
    return options.Keys.has_value();
}

std::string HostVersionLine() {
    return std::string("orb ") + OrbVersion();
}

std::string HostUsage() {
    // Throwaway targets: nothing is parsed, but the options need something to refer to.
    HostOptions o;
    int fps = 0;
    return MakeCommandLine(o, fps)->help();
}

std::optional<HostOptions> ParseHostOptions(int argc, const char* const* argv, std::string& error,
                                            const HostOptions& defaults) {
    HostOptions o = defaults;
    // Only a starting value for the option's target; this 0 is not copied to o.Fps unless --fps is
    // given, which overwrites it first.
    int fps = o.Fps.value_or(0);
    const std::unique_ptr<CLI::App> app = MakeCommandLine(o, fps);
    try {
        // CLI11 derives its help and version requests from ParseError, so their handlers must
        // stand above the general one, or --help would end as an error. The other fields may be
        // partly filled in those cases, so the caller tests Help, Version and ShellCompletion
        // first.
        app->parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        o.Help = true;
        return o;
    } catch (const CLI::CallForVersion&) {
        o.Version = true;
        return o;
    } catch (const ShellCompletionRequest& request) {
        o.ShellCompletion = request.Script;
        return o;
    } catch (const CLI::ParseError& e) {
        // CLI11's messages name the option or argument concerned; kept to one line.
        error = e.what();
        for (char& c : error) {
            if (c == '\n') c = ' ';
        }
        return std::nullopt;
    }
    // Without the test, a run with neither --fps nor a config fps would get 0 in place of an empty
    // value, and OrbMain's default of 30 for a window would turn into an unpaced run. With fps =
    // 60 in the config and --fps 0 typed, the result is 0.
    if (app->count("--fps") != 0) o.Fps = fps;
    return o;
}

}  // namespace orb

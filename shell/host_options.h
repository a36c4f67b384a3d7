// Options of the emulated PC that runs the demo, parsed before the demo's entry point (which takes
// none), and the host program `orb` built on them.
#pragma once

#include <optional>
#include <string>

#include "platform/key_script.h"

namespace orb {

struct HostOptions {
    bool Help = false;     // --help: print HostUsage() and exit 0
    bool Version = false;  // --version: print HostVersionLine() and exit 0
    bool Fullscreen = false;
    int Scale = 0;           // window size in multiples of 640 x 480; 0: the largest that fits, at most 2
    std::optional<int> Fps;  // refreshes per second; default 30 in a window, unpaced headless
    bool Headless = false;
    std::optional<platform::KeyScript> Keys;  // --keys; implies Headless
    std::string RecordDir;
    int Threads = 1;  // --threads: threads each frame is drawn on
};

// Parses argv[1..]. On a bad command line returns nothing and sets `error` to a one-line reason
// that names the offending argument; --help and --version are results (Help, Version), not errors.
std::optional<HostOptions> ParseHostOptions(int argc, const char* const* argv, std::string& error);

// The text of --help, and the line of --version.
std::string HostUsage();
std::string HostVersionLine();

// The program `orb`: parses the options, starts the emulated PC with the chosen presenter, runs the
// demo in the current directory and returns the process exit status (0; 1 for a failure; 2 for a
// bad command line).
int OrbMain(int argc, const char* const* argv);

}  // namespace orb

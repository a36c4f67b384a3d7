// Options of the emulated PC that runs the demo, parsed before the demo's entry point (which takes
// none), and the host program `orb` built on them.
#pragma once

#include <optional>
#include <string>

#include "platform/key_script.h"

namespace orb {

struct HostOptions {
    bool Help = false;
    bool Fullscreen = false;
    int Scale = 0;           // window size in multiples of 640 x 480; 0: the largest that fits, at most 2
    std::optional<int> Fps;  // refreshes per second; default 30 in a window, unpaced headless
    bool Headless = false;
    std::optional<platform::KeyScript> Keys;  // --keys; implies Headless
    std::string RecordDir;
};

// Parses argv[1..]; on an error returns nothing and sets `error` to a one-line reason.
std::optional<HostOptions> ParseHostOptions(int argc, const char* const* argv, std::string& error);

// The text of --help.
extern const char* const kHostUsage;

// The program `orb`: parses the options, starts the emulated PC with the chosen presenter, runs the
// demo in the current directory and returns the process exit status (0, or 1/2 for a host failure or
// a bad option).
int OrbMain(int argc, const char* const* argv);

}  // namespace orb

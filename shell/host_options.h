// SPDX-License-Identifier: MIT
// Options of the emulated PC that runs the demo, parsed before the demo's entry point (which takes
// none).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/key_script.h"
#include "shell/explorer.h"
#include "shell/key_map.h"

namespace orb {

struct HostOptions {
    bool Help = false;            // --help: print HostUsage() and exit 0
    bool Version = false;         // --version: print HostVersionLine() and exit 0
    std::string ShellCompletion;  // --shell-completion SHELL: print this script and exit 0
    bool Fullscreen = false;
    int Scale = 0;           // window size in multiples of 640 x 480; 0: the largest that fits the screen
    std::optional<int> Fps;  // refreshes per second; default 30 in a window, unpaced headless
    bool Headless = false;
    std::optional<platform::KeyScript> Keys;  // --keys or --timedemo; implies Headless
    std::string KeysFile;                     // --keys @FILE or --timedemo @FILE: read by ReadKeysFile
    bool Timedemo = false;                    // --timedemo: Keys unpaced, then the frame rate
    std::string RecordDir;                    // --record: every presented frame as a PNG
    std::string RecordKeys;                   // --record-keys: the run's key reads as a key script
    // --world FILE or FILE: a world file presented as SWORLD1.DAT, or a scene, a .vox model or a height
    // image built into one first (OrbMain); empty: the folder's own
    std::string World;
    std::string ColourFile;  // --colormap: the colour image of a height image given as the world
    std::optional<std::array<int32_t, 3>> Position;   // --pos: where the camera starts, whole units
    std::optional<std::array<int32_t, 2>> Direction;  // --direction: its direction of sight
    bool Watch = false;         // --watch: rebuild and swap in the world when its content changes
    std::string Dir;            // --dir: the program's current folder; empty: see ProgramFolderFor
    int Threads = 1;            // --threads: threads each frame is drawn on
    bool Skip = true;           // false with --no-skip: the frames draw every step of the walk
    bool Explore = false;       // --explore (config: explore = true): walk by time instead of flying
    ExplorerSettings Explorer;  // config [explorer]: speeds and the body of the explorer
    KeyMap KeyMapping;          // config [keys]: the keys the demo and the explorer receive
};

// Parses argv[1..] over `defaults` (the settings of the config file): what the command line names
// wins. On a bad command line returns nothing and sets `error` to a one-line reason that names the
// offending argument; --help and --version are results (Help, Version), not errors.
std::optional<HostOptions> ParseHostOptions(int argc, const char* const* argv, std::string& error,
                                            const HostOptions& defaults = {});

// Reads the key script of --keys @FILE or --timedemo @FILE into Keys; without one, does nothing. A file
// that cannot be read or holds a bad script is a failure, not a bad command line: returns false and
// sets `error` to a one-line reason that starts with the file's name.
bool ReadKeysFile(HostOptions& options, std::string& error);

// The text of --help, and the line of --version.
std::string HostUsage();
std::string HostVersionLine();

}  // namespace orb

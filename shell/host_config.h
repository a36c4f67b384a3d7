// SPDX-License-Identifier: MIT
// The config file of the host options: $XDG_CONFIG_HOME/orb/orb.toml (~/.config/orb/orb.toml without
// it), in TOML:
//
//     scale = 2          # window size in multiples of 640 x 480 (1..8)
//     fullscreen = false
//     fps = 30           # display refreshes per second (0..1000; 0: unpaced)
//     threads = 4        # threads each frame is drawn on (1..4 per usable CPU, at least 16)
//     explore = true     # walk instead of fly (--explore)
//
//     [explorer]         # the explorer's speeds and body, in world units (cells) and degrees
//     walk_speed = 120   # units per second (1..2000)
//     turn_speed = 90    # degrees per second with the turn keys (1..1000)
//     climb_speed = 120  # units per second of rising and sinking while flying (1..2000)
//     eye_height = 34    # the eye above the floor (1..500)
//     step_height = 8    # the highest step walked up (0..500)
//     mouse_turn = 0.15  # degrees per count of mouse motion (0.001..10)
//
//     [keys]             # KEY = "KEY IT ACTS AS", in both modes (platform/key_names.h for the names;
//     w = "Up"           # the explorer's own: Fly, StrafeLeft, StrafeRight)
//     a = "StrafeLeft"
//
// Each setting acts as its option would; an option on the command line wins over it.
#pragma once

#include <string>
#include <string_view>

#include "shell/host_options.h"

namespace orb {

// The config file's path from the environment; empty when neither XDG_CONFIG_HOME nor HOME is set.
std::string DefaultConfigPath();

// The largest config file read (1 MiB).
inline constexpr size_t kConfigFileLimit = size_t{1} << 20;

// Reads the settings of `path` into `settings`. A missing file is no error and changes nothing. A file
// that cannot be read or parsed, names an unknown setting, or gives a value of the wrong type or out
// of range is ignored as a whole: `settings` stays as it was, and the result is false with `warning`
// set to "PATH:LINE:COLUMN: what is wrong" (no place where there is none). A file that is not a regular file, or larger than kConfigFileLimit, cannot be
// read.
bool ReadHostConfig(const std::string& path, HostOptions& settings, std::string& warning);

// The same for the config file's text, `path` naming it in the warning.
bool ParseHostConfig(std::string_view text, const std::string& path, HostOptions& settings,
                     std::string& warning);

}  // namespace orb

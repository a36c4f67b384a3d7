// SPDX-License-Identifier: MIT
// The config file of the host options: $XDG_CONFIG_HOME/orb/orb.toml (~/.config/orb/orb.toml without
// it), in TOML:
//
//     scale = 2          # window size in multiples of 640 x 480 (1..8)
//     fullscreen = false
//     fps = 30           # display refreshes per second (0..1000; 0: unpaced)
//     threads = 4        # threads each frame is drawn on (1..4 per usable CPU, at least 16)
//
// Each setting acts as its option would; an option on the command line wins over it.
#pragma once

#include <string>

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

}  // namespace orb

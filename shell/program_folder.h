// SPDX-License-Identifier: MIT
// Where the host puts the demo's files: its current folder and the world presented in it.
#pragma once

#include <optional>
#include <string>

#include "cp/program_files.h"
#include "shell/host_options.h"

namespace orb {

// The places outside the current directory that the host knows of.
struct HostPlaces {
    std::string InstalledWorld;  // the world installed with the program: share/orb/SWORLD1.DAT
                                 // beside its bin/ folder in the install layout (need not exist)
    std::string StateFolder;     // per-user files: $XDG_STATE_HOME/orb, ~/.local/state/orb without
                                 // it; empty when neither can be found
};

// The places of this process: from the executable's own path and the environment.
HostPlaces DefaultHostPlaces();

// The program's folder and presented files for the options:
// - --dir DIR (an existing folder) is the current folder, else the current directory;
// - --world FILE (a file that can be read) is presented as SWORLD1.DAT;
// - with neither, when the current directory has no SWORLD1.DAT but the installed world exists,
//   that world is presented and the state folder (created when missing) is the current folder.
// On failure (DIR no folder, FILE unreadable, the state folder cannot be made) returns nothing and sets
// `error`.
std::optional<ProgramFolder> ProgramFolderFor(const HostOptions& options, const HostPlaces& places,
                                              std::string& error);

}  // namespace orb

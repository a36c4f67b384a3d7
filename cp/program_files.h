// SPDX-License-Identifier: MIT
// Where the files the demo program names are on the host.
//
// The demo names its files as a DOS program does: SWORLD1.DAT, SWORLD1.LOG and D0.TXT, in its
// current folder. The emulated PC that runs it may set that folder and present another file under
// one of those names, as a DOS emulator mounts a folder: an installed demo then finds the installed
// world and keeps its log in a per-user folder, while the program itself is unchanged. Without a
// setting, a name is used as it stands (the process's current directory).
//
// The setting belongs to the emulated PC that runs (platform::Machine sets it at its start and
// clears it at its end); programs without one, such as the command-line tools, always see names
// used as they stand.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace orb {

struct ProgramFolder {
    std::string Folder;  // host folder of the program's current folder; empty: the process's own
    // Program file names (DOS names, compared without regard to case) and the host files presented
    // under them, wherever those are.
    std::vector<std::pair<std::string, std::string>> Presented;
};

// The host path of the program file `name`: a presented file, or `name` in the folder.
std::string ProgramFilePath(const std::string& name);

// Sets (or, with a default ProgramFolder, clears) the program's folder and presented files.
void SetProgramFolder(ProgramFolder folder);

}  // namespace orb

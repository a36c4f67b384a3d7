// SPDX-License-Identifier: MIT
// Where an installed Orb keeps its data: the demo world SWORLD1.DAT and the folder textures/, in
// share/orb under the prefix the running program is installed in. It is found from the program's own
// path (/proc/self/exe), so an installation staged in DESTDIR, or moved to another prefix, finds its
// own data.
#pragma once

#include <string>

namespace orb {

// The data folder of the installation the running program belongs to (e.g. "/usr/share/orb"), or ""
// when there is none: a program run from its build folder has no share/orb beside it.
std::string InstalledDataFolder();

}  // namespace orb

// SPDX-License-Identifier: MIT
// Whether a file the user named can be read, found out before a program hands it to a reader whose
// errors say less (the demo's "Cannot Open File", a folder read as an empty file), so that the
// failure names the file and the system's reason: "NAME: FILE: cannot open the world file: REASON".
#pragma once

#include <string>

namespace orb {

// Empty when `path` opens for reading as a file; otherwise the reason, as the system words it
// ("No such file or directory", "Permission denied", "Is a directory").
std::string WhyUnreadable(const std::string& path);

}  // namespace orb

// Whether the host can read a file the user named, found out before the demo starts, so that a
// failure names the file and the system's reason instead of leaving the demo to say only that it
// cannot open "its" file.
#pragma once

#include <string>

namespace orb {

// Empty when `path` opens for reading as a file; otherwise the reason, as the system words it
// ("No such file or directory", "Permission denied", "Is a directory").
std::string WhyUnreadable(const std::string& path);

}  // namespace orb

// SPDX-License-Identifier: MIT
#include "shell/display_check.h"

#include <cstdlib>
#include <filesystem>

namespace orb {

namespace {

// A variable set to the empty string counts as unset, the same as null.
bool Set(const char* value) {
    return value != nullptr && value[0] != '\0';
}

}  // namespace

DisplayEnvironment DisplayEnvironment::Current() {
    DisplayEnvironment e;
    // getenv hands out pointers into the environment itself, so these hold only until a variable
    // is changed.
    e.Display = std::getenv("DISPLAY");
    e.WaylandDisplay = std::getenv("WAYLAND_DISPLAY");
    e.RuntimeDir = std::getenv("XDG_RUNTIME_DIR");
    e.VideoDriver = std::getenv("SDL_VIDEODRIVER");
    return e;
}

std::string NoDisplayReason(const DisplayEnvironment& e) {
    if (Set(e.Display) || Set(e.WaylandDisplay) || Set(e.VideoDriver)) return "";
    // A Wayland client without WAYLAND_DISPLAY connects to the default socket.
    std::error_code ec;
    // Passing `ec` keeps exists from throwing; a path that cannot be examined counts as no socket.
    if (Set(e.RuntimeDir) && std::filesystem::exists(std::filesystem::path(e.RuntimeDir) / "wayland-0", ec))
        return "";
    return "no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
}

}  // namespace orb

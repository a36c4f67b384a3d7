// SPDX-License-Identifier: MIT
// Whether the environment offers SDL a display to open the demo's window on, judged before SDL video
// starts. Without one, SDL would try its video drivers in turn (the Wayland client library printing
// its own complaint about XDG_RUNTIME_DIR on the way) and end on a driver that shows nothing; the host
// says so in one line of its own instead.
#pragma once

#include <string>

namespace orb {

// The variables that decide it (null: unset).
struct DisplayEnvironment {
    const char* Display = nullptr;         // DISPLAY: an X server
    const char* WaylandDisplay = nullptr;  // WAYLAND_DISPLAY: a Wayland compositor's socket
    const char* RuntimeDir = nullptr;      // XDG_RUNTIME_DIR: where the default socket wayland-0 lives
    const char* VideoDriver = nullptr;     // SDL_VIDEODRIVER: the drivers SDL is told to use

    // This process's environment.
    static DisplayEnvironment Current();
};

// Empty when a window may open: DISPLAY or WAYLAND_DISPLAY is set, XDG_RUNTIME_DIR holds a Wayland
// socket wayland-0, or SDL_VIDEODRIVER names a driver (which SDL then tries, its errors its own).
// Otherwise the reason, for a message that starts "orb: ".
std::string NoDisplayReason(const DisplayEnvironment& environment);

}  // namespace orb

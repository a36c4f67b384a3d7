// SPDX-License-Identifier: MIT
// The demo's start camera: where the demo places its camera before its first frame.
//
// Every world Orb builds is made to be first seen from here: the demo world's citadel plaza lies 34
// units under it, and a scene's `start` point is moved onto it. orb-render draws from it by default and
// the benchmark path begins with it.
#pragma once

#include <cstdint>

namespace orb {

struct StartCamera {
    int32_t X, Y, Z;     // the camera's cell and eye height, in whole world units (Orb::Place)
    int32_t Heading;     // Orb::Place's heading code (4: +y), overridden by the direction that follows
    int32_t XAng, YAng;  // the direction of sight (Orb::SetDirection; 1048576 is a full-length component)
    bool operator==(const StartCamera&) const = default;
};

// Looking east along +x, turned about 10 degrees towards +y.
inline constexpr StartCamera kStartCamera{1259, 1229, 340, 4, 1048576, 186244};

}  // namespace orb

// SPDX-License-Identifier: MIT
// The fixed camera path of the benchmarks and of the frame-hash test: a walk through the demo world's
// city and its open spaces, heights from 20 to 400, every octant, turns of every size.
#pragma once

#include <cstdint>
#include <vector>

struct BenchCamera {
    int32_t X, Y, Z;     // whole units, as Place takes them
    int32_t XAng, YAng;  // direction as SetDirection takes it (zAng 0)
    int32_t Turn;        // one Turn(Turn) applied after SetDirection (0: none)
};

// The path: always the same cameras in the same order (at least 64).
std::vector<BenchCamera> BenchPath();

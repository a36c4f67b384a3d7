// SPDX-License-Identifier: MIT
// Frames of a list of benchmark cameras, hashed: what the tests that pin the pictures of orb-bench's
// cases share.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "camera/orb.h"
#include "cp/fnv1a.h"
#include "tests/render/render_test_support.h"
#include "tools/bench_path.h"

namespace rtest {

// As orb-bench places its cameras.
inline void SetUpCamera(Orb& orb, const BenchCamera& c) {
    orb.Place(c.X, c.Y, c.Z, 4);
    orb.SetDirection(c.XAng, c.YAng, 0);
    if (c.Turn != 0) orb.Turn(c.Turn);
}

// The hash of view `view`'s frames of the cameras, one after the other, each drawn by `draw` into a
// 640 x 480 frame filled with 0; each frame's own hash is printed with ORB_PRINT_FRAME_HASHES set, to
// find the camera whose picture changed.
template <typename Draw>
uint64_t CamerasHash(Orb& orb, int view, const std::vector<BenchCamera>& cameras, const Draw& draw) {
    std::vector<uint8_t> frame(640 * 480);
    const bool print = std::getenv("ORB_PRINT_FRAME_HASHES") != nullptr;
    uint64_t h = orb::kFnv1aBasis;
    int index = 0;
    for (const BenchCamera& c : cameras) {
        SetUpView(orb, view, frame.data());
        SetUpCamera(orb, c);
        std::fill(frame.begin(), frame.end(), uint8_t{0});
        draw(orb);
        h = orb::Fnv1a(frame.data(), frame.size(), h);
        if (print) {
            std::printf("view %d camera %d: %016llx\n", view, index,
                        static_cast<unsigned long long>(orb::Fnv1a(frame.data(), frame.size())));
        }
        ++index;
    }
    return h;
}

}  // namespace rtest

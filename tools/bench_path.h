// SPDX-License-Identifier: MIT
// The fixed camera path of the benchmarks and of the frame-hash test: a walk through the demo world's
// city and its open spaces, heights from 20 to 400, every octant, turns of every size. Beside it, the
// benchmarks' two other cases: low poses over a terrain of gentle relief, and frames of sky alone.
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

// The terrain case's height image: kReliefSide x kReliefSide pixels of gentle relief (a few long waves
// of heights 0..126, at most about one unit per cell). ReliefHeight gives pixel (i, j), j counted
// from the top row, as the world compiler reads a height image.
inline constexpr int32_t kReliefSide = 1024;
inline constexpr int32_t kReliefHighest = 126;
int32_t ReliefHeight(int32_t i, int32_t j);

// Sixteen poses over that image standing on the world with its top-left pixel on cell (originX,
// originY + kReliefSide - 1): from 20 to 160 units above the ground under them, level, each looking
// across the terrain from near one side of it towards the other.
std::vector<BenchCamera> TerrainPoses(int32_t originX, int32_t originY);

// Frames of sky alone: the camera at z 2046 over the world's middle, level, in eight directions.
std::vector<BenchCamera> SkyPoses();

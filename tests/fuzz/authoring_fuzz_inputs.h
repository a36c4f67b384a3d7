// SPDX-License-Identifier: MIT
// The work of the world-making fuzz targets, one call per input, shared by the libFuzzer programs
// and by the regression test that replays their corpora in the ordinary build. As in fuzz_inputs.h,
// each call must return normally whatever the bytes hold; a broken promise of the code under test
// aborts.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

// Parses the bytes as a .vox file. When they parse, every voxel lies inside its model, every
// instance names a model, and the placed voxels lie inside the extent PlaceVoxels reports, without
// two at one place. Returns whether the file was accepted.
bool RunVoxInput(const uint8_t* data, size_t size);

// Parses the bytes as a scene file. When they parse, every material index of the scene names a
// material, every shape has a volume and a filling, and placements keep their ranges; a refusal
// names a line and column ("fuzz.toml:LINE:COLUMN: "). Returns whether the scene was accepted.
bool RunSceneInput(const uint8_t* data, size_t size);

}  // namespace fuzz

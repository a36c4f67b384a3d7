// SPDX-License-Identifier: MIT
// libFuzzer target: .vox files through the model reader and the placing of their voxels.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/authoring_fuzz_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::RunVoxInput(data, size);
    return 0;
}

// SPDX-License-Identifier: MIT
// libFuzzer target: scene files through the scene parser.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/authoring_fuzz_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::RunSceneInput(data, size);
    return 0;
}

// SPDX-License-Identifier: MIT
// libFuzzer target: world files through the loader, its check and a walk of everything loaded.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/fuzz_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::RunWorldInput(data, size);
    return 0;
}

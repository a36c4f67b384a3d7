// SPDX-License-Identifier: MIT
// libFuzzer target: BMP files through ReadBMP, decoding and keeping RLE8, and the pixel accessors.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/fuzz_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::RunBmpInput(data, size);
    return 0;
}

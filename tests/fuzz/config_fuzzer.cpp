// SPDX-License-Identifier: MIT
// libFuzzer target: the host's config file through its TOML reader and the settings' checks.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/config_fuzz_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::RunConfigInput(data, size);
    return 0;
}

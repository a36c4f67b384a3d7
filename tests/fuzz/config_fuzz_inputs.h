// SPDX-License-Identifier: MIT
// The work of the config-file fuzz target, one call per input, shared by the libFuzzer program and by
// the regression test that replays its corpus in the ordinary build. Each call must return normally
// whatever the bytes hold; a broken promise of the code under test aborts.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

// Parses the bytes as the host's config file. A refusal leaves the settings as they were and is one
// line naming the file; an accepted file keeps every setting in its range. Returns whether the file
// was accepted.
bool RunConfigInput(const uint8_t* data, size_t size);

}  // namespace fuzz

// SPDX-License-Identifier: MIT
// The text of an error code in a module's name table (DVect, r3D, BMP).
//
// Each module keeps its own table of texts indexed by code; a code past the table's end (or below 0)
// reads "Unknown Error".
#pragma once

#include <cstddef>
#include <cstdint>

namespace orb {

template <size_t N>
constexpr const char* ErrorNameIn(const char* const (&names)[N], int64_t code) {
    return code >= 0 && static_cast<uint64_t>(code) < N ? names[code] : "Unknown Error";
}

}  // namespace orb

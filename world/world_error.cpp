// SPDX-License-Identifier: MIT
#include "world/world_error.h"

#include "cp/error_name.h"

namespace {

// Indexed by code; the texts are the system's own and are printed as they stand.
const char* const kWorldErrorNames[] = {
    "No Error",
    "Z Range Exceeded",
    "Pattern Len 0 not allowed in this version",
    "Pattern Len GT 256 not allowed in this version",
    "Pattern Len must be power of 2 in this version",
    "Base Array Size Does Not Match",
    "Not Enough RAM",
    "Line Outside Boundaries",
    "Depth Outside Boundaries",
    "Cannot Create File",
    "Cannot Open File",
    "Cannot Read from File - File Corrupted",
    "Cannot Write File - Of Of Disk Space?",
    "File Corrupted or Wrong Type",
};

}  // namespace

const char* WorldErrorName(uint32_t code) {
    return orb::ErrorNameIn(kWorldErrorNames, code);
}

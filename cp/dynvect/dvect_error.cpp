// SPDX-License-Identifier: MIT
#include "cp/dynvect/dvect_error.h"

#include <string>

#include "cp/error_name.h"

namespace orb {

namespace {

// Texts of the codes 0 to 18.
const char* const ErrorNames[] = {
    "No Error",
    "Out of RAM",
    "Element Not in DBase",
    "Same_Element Not in DBase",
    "Element to remove Not in DBase",
    "No Match Found",
    "Static Array Size Exceeded",
    "Incorrect Update Order",
    "Attempt to Access Non-Existing Level",
    "Cannot Set Reference from Last Level",
    "Block Operation Attempted at a Wrong Level",
    "Unexpected End Level Command",
    "Cannot Set Scalar Data at Reference Level",
    "Disk Read Error Occurred",
    "Disk Write Error Occurred",
    "ROM Length Not Supported for Middle Dimentions",
    "File Corrupted or Wrong Type File (ID mismatch)",
    "Item Length Must be Power of 2",
    "Optim Failed to Remove All Redundant Elements",
};

}  // namespace

// The code is the index into ErrorNames, so the order of the texts has to follow the values of
// DVectErrorCode: code 16, DVE_Corrupted, picks the seventeenth text.
const char* DVectErrorName(uint32_t code) {
    return ErrorNameIn(ErrorNames, code);
}

// Builds a new error with the same code and leaves this one as it is, so the caller has to throw
// the result. With where "T" and detail "x" the new detail is "T, x"; without a detail it is "T"
// alone, with no separator left hanging.
DVectError DVectError::Within(const std::string& where, const char* separator) const {
    return DVectError(Code, HasDetail() ? where + separator + Detail() : where);
}

}  // namespace orb

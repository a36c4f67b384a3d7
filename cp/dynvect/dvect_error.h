// SPDX-License-Identifier: MIT
// Errors of the multi-level vector store.
//
// Every failure of the store is thrown as a DVectError carrying one unsigned code; DVectErrorName
// gives the code's text. A failure to read a stream also carries a detail text that says where and
// what: the level, the record's position in the stream and what is wrong with it (the owner of the
// store may put its table's name in front). The store catches its own errors only to add to their
// detail.
#pragma once

#include <cstdint>
#include <string>

#include "cp/coded_error.h"

namespace orb {

// The codes the store throws. 0 and 5 are never thrown; any code above 18 is "Unknown Error".
enum DVectErrorCode : uint32_t {
    DVE_No_Error = 0,
    DVE_Out_Of_RAM = 1,             // arena, record table, buffer or level object allocation failed
    DVE_Not_In_DBase = 2,           // a lookup by content that must succeed did not
    DVE_Same_Not_In_DBase = 3,      // the optimiser found no record holding the exact pointer
    DVE_Remove_Not_In_DBase = 4,    // releasing a reference whose element is missing
    DVE_No_Match = 5,               // never thrown
    DVE_Static_Size_Exceeded = 6,   // growing a fixed buffer; a top array record larger than the fixed array
    DVE_Update_Order = 7,           // the cursor is not back at level 0
    DVE_No_Such_Level = 8,          // Down below the last level
    DVE_Ref_From_Last_Level = 9,    // a reference operation at the last level
    DVE_Block_Wrong_Level = 10,     // a block store not at the level just above the last
    DVE_Unexpected_End_Level = 11,  // EndLevel at level 0
    DVE_Scalar_At_Ref_Level = 12,   // a scalar append above the last level
    DVE_Read_Error = 13,            // a failed stream read, or a record that ends before its length
    DVE_Write_Error = 14,           // a failed stream write
    DVE_Prefix_Middle_Level = 15,   // a prefix flag on a middle level when writing
    DVE_Corrupted = 16,             // a wrong level tag, or a record whose content is impossible
    DVE_Not_Power_Of_2 = 17,        // LenToMask of a length that is not a power of two
    DVE_Optim_Failed = 18,          // the optimiser's count check failed
};

// The text of an error code, "Unknown Error" for any code without one.
const char* DVectErrorName(uint32_t code);

// The exception of the vector store: one unsigned code, named by DVectErrorName, and an optional
// detail text (cp/coded_error.h).
class DVectError : public CodedError {
  public:
    explicit DVectError(uint32_t code) noexcept : CodedError(DVectErrorName, code) {}
    DVectError(uint32_t code, std::string detail) : CodedError(DVectErrorName, code, std::move(detail)) {}
    // The same error with `where` and the separator put in front of its detail (or `where` as its
    // detail).
    DVectError Within(const std::string& where, const char* separator = ", ") const;
};

}  // namespace orb

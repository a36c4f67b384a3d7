// SPDX-License-Identifier: MIT
// Errors of the world model.
//
// Every failure of loading, converting or building a world that is not a programming error is thrown
// as a WorldError carrying one code; WorldErrorName gives the code's text, which the programs print.
// A refusal may also carry a detail text that says what is wrong where (for a damaged world file:
// the table, view, row slot and cluster of the first defect found); programs print it after the
// code's text when it is not empty. Failures of the vector store underneath are thrown as DVectError
// (cp/dynvect/dvect.h) and pass through unchanged.
#pragma once

#include <cstdint>
#include <string>

#include "cp/coded_error.h"

enum WorldErrorCode : uint32_t {
    WorldError_None = 0,
    WorldError_ZRangeExceeded = 1,
    WorldError_PatternLenZero = 2,
    WorldError_PatternLenTooLong = 3,
    WorldError_PatternLenNotPow2 = 4,
    WorldError_BaseArraySize = 5,
    WorldError_NotEnoughRam = 6,
    WorldError_LineOutside = 7,
    WorldError_DepthOutside = 8,
    WorldError_CannotCreateFile = 9,
    WorldError_CannotOpenFile = 10,
    WorldError_CannotRead = 11,
    WorldError_CannotWrite = 12,
    WorldError_FileCorrupted = 13,
};

// The text of a WorldError code; "Unknown Error" for any code outside the table.
const char* WorldErrorName(uint32_t code);

// The exception of the world model: one unsigned code, named by WorldErrorName, and an optional
// detail text (cp/coded_error.h).
class WorldError : public orb::CodedError {
  public:
    explicit WorldError(uint32_t code) noexcept : CodedError(WorldErrorName, code) {}
    WorldError(uint32_t code, std::string detail) : CodedError(WorldErrorName, code, std::move(detail)) {}
};

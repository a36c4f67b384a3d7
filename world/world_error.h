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
#include <exception>
#include <memory>
#include <string>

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

// The exception of the world model: one unsigned code, and an optional detail text. what() is
// WorldErrorName(Code) whatever the detail; Detail() is "" when there is none. Copying never throws
// (the detail is shared between copies).
class WorldError : public std::exception {
  public:
    explicit WorldError(uint32_t code) : Code(code) {}
    WorldError(uint32_t code, std::string detail)
        : Code(code), DetailText(std::make_shared<const std::string>(std::move(detail))) {}
    const char* what() const noexcept override { return WorldErrorName(Code); }
    const char* Detail() const noexcept { return DetailText ? DetailText->c_str() : ""; }
    // The text for a user: the code's name, then ": " and the detail when there is one.
    std::string Message() const { return DetailText ? std::string(what()) + ": " + *DetailText : what(); }

    uint32_t Code;

  private:
    std::shared_ptr<const std::string> DetailText;
};

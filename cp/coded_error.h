// SPDX-License-Identifier: MIT
// The exceptions that carry one unsigned code (the world model's WorldError, the vector store's
// DVectError).
//
// A module keeps its own table of texts indexed by code (cp/error_name.h) and derives its error from
// CodedError with its name function. what() is the code's text whatever the detail; a detail text,
// when there is one, says what is wrong where and is printed after the code's text. Copying never
// throws (the detail is shared between copies), so an error can be caught and thrown again freely.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

namespace orb {

class CodedError : public std::exception {
  public:
    // The text of a code in the module's table; "Unknown Error" for a code outside it.
    using NameFunction = const char* (*)(uint32_t code);

    // The code's text, as the module's name function gives it.
    const char* what() const noexcept override { return Name_(Code); }
    // The detail text; "" when there is none.
    const char* Detail() const noexcept { return DetailText_ ? DetailText_->c_str() : ""; }
    bool HasDetail() const noexcept { return DetailText_ != nullptr; }
    // The text for a user: the code's text, then ": " and the detail when there is one.
    std::string Message() const;

    uint32_t Code;

  protected:
    CodedError(NameFunction name, uint32_t code) noexcept : Code(code), Name_(name) {}
    CodedError(NameFunction name, uint32_t code, std::string detail)
        : Code(code), Name_(name), DetailText_(std::make_shared<const std::string>(std::move(detail))) {}

  private:
    NameFunction Name_;
    std::shared_ptr<const std::string> DetailText_;
};

// The text for a user of any exception the programs catch: a CodedError's Message(), otherwise
// what().
std::string ErrorMessage(const std::exception& error);

}  // namespace orb

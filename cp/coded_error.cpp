// SPDX-License-Identifier: MIT
#include "cp/coded_error.h"

namespace orb {

std::string CodedError::Message() const {
    // Tests the pointer, not the text, so an empty detail still adds ": ".
    return DetailText_ ? std::string(what()) + ": " + *DetailText_ : std::string(what());
}

std::string ErrorMessage(const std::exception& error) {
    // The pointer cast yields null for other exceptions instead of throwing.
    if (const auto* coded = dynamic_cast<const CodedError*>(&error)) return coded->Message();
    return error.what();
}

}  // namespace orb

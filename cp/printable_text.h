// SPDX-License-Identifier: MIT
// Text taken from a file, made fit to print in a one-line message: control characters (and the bytes
// that are no UTF-8) escaped as \xNN, so that no escape sequence of the file reaches the terminal, and
// cut after `most` characters with "..." so that a long line stays readable.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orb {

std::string PrintableText(std::string_view text, size_t most = 60);

}  // namespace orb

// SPDX-License-Identifier: MIT
// 8-bit indexed PNG output: screenshots, recorded frames and headless renders.
#pragma once

#include <cstdint>
#include <string>

#include "cp/image/palette.h"

namespace orb {

// Writes width x height palette indices (row-major, `width` bytes a row) as an 8-bit indexed PNG whose
// pixel values are the indices and whose palette is the 256 entries of `palette`. False when the
// picture is empty or the file cannot be created or written, with the reason in `*error` when given
// (e.g. "No space left on device"). The file is written whole or not at all (AtomicFile): a failure
// leaves the old file, if any, under `path`.
bool WriteIndexedPng(const std::string& path, const uint8_t* pixels, int width, int height,
                     const Rgb8* palette, std::string* error = nullptr);

}  // namespace orb

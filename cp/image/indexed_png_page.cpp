// SPDX-License-Identifier: MIT
// WriteIndexedPng in the web page, which is built without libpng: the page shows its frames in a canvas
// and offers no recording or screenshot file, so no caller there writes a PNG. A call fails and says
// why, as a file that cannot be written does.
#include "cp/image/indexed_png.h"

namespace orb {

bool WriteIndexedPng(const std::string&, const uint8_t*, int, int, const Rgb8*, std::string* error) {
    if (error != nullptr) *error = "this build writes no PNG files";
    return false;
}

}  // namespace orb

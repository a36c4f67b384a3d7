// SPDX-License-Identifier: MIT
#include "cp/printable_text.h"

#include <cstdint>
#include <cstdio>

namespace orb {

namespace {

// The length of the well-formed UTF-8 sequence of two to four bytes at the start of `text`, or 0.
size_t Utf8Length(std::string_view text) {
    const auto lead = static_cast<uint8_t>(text[0]);
    const size_t n = lead >= 0xC2 && lead < 0xE0   ? 2
                     : lead >= 0xE0 && lead < 0xF0 ? 3
                     : lead >= 0xF0 && lead < 0xF5 ? 4
                                                   : 0;
    if (n == 0 || text.size() < n) return 0;
    for (size_t i = 1; i < n; ++i) {
        if ((static_cast<uint8_t>(text[i]) & 0xC0) != 0x80) return 0;
    }
    // C1 controls (U+0080..U+009F) are escaped like the others.
    if (lead == 0xC2 && static_cast<uint8_t>(text[1]) < 0xA0) return 0;
    return n;
}

}  // namespace

std::string PrintableText(std::string_view text, size_t most) {
    std::string out;
    size_t shown = 0;
    for (size_t i = 0; i < text.size();) {
        if (shown == most) return out + "...";
        const auto byte = static_cast<uint8_t>(text[i]);
        if (byte >= 0x20 && byte < 0x7F) {
            out += static_cast<char>(byte);
            ++i;
        } else if (const size_t n = byte >= 0x80 ? Utf8Length(text.substr(i)) : 0; n > 0) {
            out.append(text.substr(i, n));
            i += n;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
            ++i;
        }
        ++shown;
    }
    return out;
}

}  // namespace orb

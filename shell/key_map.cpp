// SPDX-License-Identifier: MIT
#include "shell/key_map.h"

#include <algorithm>
#include <cctype>

namespace orb {

namespace {

// Translates keys through a table of 256 slots, indexed by make code plus 128 for extended keys.
// Map fills a slot and Apply reads just one, so mappings do not chain: with W to Up and Up to S, W
// gives Up.
bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

std::optional<Key> ActionKeyOfName(std::string_view name) {
    if (SameName(name, "Fly")) return platform::KeyOfName("F");
    if (SameName(name, "StrafeLeft")) return platform::KeyOfName("Comma");
    if (SameName(name, "StrafeRight")) return platform::KeyOfName("Period");
    return platform::KeyOfName(name);
}

void KeyMap::Map(Key from, Key to) {
    uint16_t& slot = To_[from.Code | (from.Extended ? 0x80 : 0)];
    if (slot == 0) ++Count_;
    // The 0x100 marks the slot as used even for target code 0. Extended 0x48 is stored as 0x1C8,
    // which Apply splits again. Codes must stay below 0x80, the extended bit.
    slot = static_cast<uint16_t>(0x100 | to.Code | (to.Extended ? 0x80 : 0));
}

Key KeyMap::Apply(Key key) const {
    const uint16_t slot = To_[key.Code | (key.Extended ? 0x80 : 0)];
    if (slot == 0) return key;
    return Key{static_cast<uint8_t>(slot & 0x7F), (slot & 0x80) != 0};
}

}  // namespace orb

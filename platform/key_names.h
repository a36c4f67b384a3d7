// SPDX-License-Identifier: MIT
// Names of the keys of a PC keyboard and their set-1 make codes, as the presenters deliver them
// (letters by their QWERTY positions; the extended flag is the 0xE0 prefix of the arrow, page and
// other keys of the extended keypad).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orb::platform {

struct Key {
    uint8_t Code = 0;  // set-1 make code, 1..127
    bool Extended = false;
    bool operator==(const Key&) const = default;
};

// The key of a name, in any case: the letters, digits, F1..F11 and the named keys (Esc, Tab, Space,
// Enter, Backspace, LShift, RShift, LCtrl, RCtrl, CapsLock, Up, Down, Left, Right, PgUp, PgDn, Home,
// End, Insert, Delete, Minus, Equals, LeftBracket, RightBracket, Semicolon, Apostrophe, Grave,
// Backslash, Comma, Period, Slash).
std::optional<Key> KeyOfName(std::string_view name);
// The name of a key as KeyOfName knows it (letters in capitals), or empty for a key without one.
std::string NameOfKey(Key key);
// The names KeyOfName knows, for messages.
std::string KeyNamesText();

}  // namespace orb::platform

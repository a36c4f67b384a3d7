// SPDX-License-Identifier: MIT
#include "platform/key_names.h"

#include <algorithm>
#include <cctype>

namespace orb::platform {

namespace {

// Translates between key names and set-1 make codes in both directions. Letters, digits and
// F1..F10 are worked out from their position in a run of codes, and the table holds the rest, F11
// included. KeyOfName tries the computed groups before the table, and NameOfKey covers the same
// groups, so a name it returns is one KeyOfName accepts. Both go by code and extended flag
// together, because LCtrl and RCtrl share 0x1D and differ only in the flag.
const struct {
    const char* Name;
    uint8_t Code;
    bool Extended;
} kNamedKeys[] = {
    {"Esc", 0x01, false},          {"Minus", 0x0C, false},      {"Equals", 0x0D, false},
    {"Backspace", 0x0E, false},    {"Tab", 0x0F, false},        {"LeftBracket", 0x1A, false},
    {"RightBracket", 0x1B, false}, {"Enter", 0x1C, false},      {"LCtrl", 0x1D, false},
    {"Semicolon", 0x27, false},    {"Apostrophe", 0x28, false}, {"Grave", 0x29, false},
    {"LShift", 0x2A, false},       {"Backslash", 0x2B, false},  {"Comma", 0x33, false},
    {"Period", 0x34, false},       {"Slash", 0x35, false},      {"RShift", 0x36, false},
    {"Space", 0x39, false},        {"CapsLock", 0x3A, false},   {"F11", 0x57, false},
    {"RCtrl", 0x1D, true},         {"Home", 0x47, true},        {"Up", 0x48, true},
    {"PgUp", 0x49, true},          {"Left", 0x4B, true},        {"Right", 0x4D, true},
    {"End", 0x4F, true},           {"Down", 0x50, true},        {"PgDn", 0x51, true},
    {"Insert", 0x52, true},        {"Delete", 0x53, true},
};

// Set-1 codes of the letter keys a..z, by their QWERTY positions.
constexpr uint8_t kLetters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                  0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                  0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// The sizes are compared first because std::equal takes its length from `a` alone and would read
// past a shorter `b`. The casts matter too: std::tolower is undefined for a negative char.
bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

std::optional<Key> KeyOfName(std::string_view name) {
    if (name.size() == 1) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
        if (c >= 'a' && c <= 'z') return Key{kLetters[c - 'a'], false};
        // The digit row runs 1..9 and then 0, so '5' gives 0x02 + 4 = 0x06, while '0' needs its
        // own case at 0x0B.
        if (c >= '1' && c <= '9') return Key{static_cast<uint8_t>(0x02 + (c - '1')), false};
        if (c == '0') return Key{0x0B, false};
    }
    // At most two digits reach std::stoi, so it cannot overflow. "F05" reads as F5, code 0x3F.
    // "F11" falls through to the table, as its code 0x57 does not follow F10's 0x44; "F0" and
    // "F12" match nothing there.
    if (name.size() >= 2 && name.size() <= 3 && (name[0] == 'F' || name[0] == 'f')) {
        const std::string_view digits = name.substr(1);
        if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            const int n = std::stoi(std::string(digits));
            if (n >= 1 && n <= 10) return Key{static_cast<uint8_t>(0x3B + n - 1), false};
        }
    }
    for (const auto& k : kNamedKeys) {
        if (SameName(name, k.Name)) return Key{k.Code, k.Extended};
    }
    return std::nullopt;
}

std::string NameOfKey(Key key) {
    for (int i = 0; i < 26; ++i) {
        if (!key.Extended && kLetters[i] == key.Code) return std::string(1, static_cast<char>('A' + i));
    }
    if (!key.Extended && key.Code >= 0x02 && key.Code <= 0x0B)
        return std::string(1, key.Code == 0x0B ? '0' : static_cast<char>('1' + key.Code - 0x02));
    if (!key.Extended && key.Code >= 0x3B && key.Code <= 0x44) {
        std::string name = "F";  // appended, not "F" + ...: g++ 12 -O3 warns falsely on that operator+
        name += std::to_string(key.Code - 0x3B + 1);
        return name;
    }
    for (const auto& k : kNamedKeys) {
        if (k.Code == key.Code && k.Extended == key.Extended) return k.Name;
    }
    return {};
}

std::string KeyNamesText() {
    std::string text = "A..Z, 0..9, F1..F11";
    for (const auto& k : kNamedKeys) {
        // F11 is already part of the range in the opening text.
        if (std::string_view(k.Name) == "F11") continue;
        text += ", ";
        text += k.Name;
    }
    return text;
}

}  // namespace orb::platform

// SPDX-License-Identifier: MIT
#include "platform/key_script.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "cp/printable_text.h"
#include "cp/readable_file.h"
#include "platform/key_names.h"

namespace orb::platform {

namespace {

// The demo's own keys, by the names its scripts have always used (KeyOfName knows their codes).
constexpr const char* kDemoKeys[] = {"Up", "Down", "Left", "Right", "PgUp", "PgDn",
                                     "S",  "B",    "F1",   "Esc",   "Y",    "N"};

}  // namespace

// One to three digits are a decimal scan code, so "1" is code 1 (Esc) and not the 1 key.
// Everything else goes to KeyOfName, which also turns down an empty name and "0001". A decimal
// code yields a key that is not extended.
std::optional<std::pair<uint8_t, bool>> ScriptKey(const std::string& name) {
    if (name.empty() || name.size() > 3 || name.find_first_not_of("0123456789") != std::string::npos) {
        const std::optional<Key> key = KeyOfName(name);
        if (!key) return std::nullopt;
        return std::make_pair(key->Code, key->Extended);
    }
    const int code = std::atoi(name.c_str());
    if (code < 1 || code > 127) return std::nullopt;
    return std::make_pair(static_cast<uint8_t>(code), false);
}

// Matches on the make code alone, so 0x48 gives "Up" whatever the key's extended flag was. The
// result of KeyOfName is used unchecked: each name in kDemoKeys must be one that KeyOfName knows.
// A key outside that list becomes its number, so Space (0x39) is written as "57".
std::string ScriptKeyName(uint8_t makeCode) {
    for (const char* name : kDemoKeys) {
        if (KeyOfName(name)->Code == makeCode) return name;
    }
    return std::to_string(makeCode);
}

// Names a key through the full name table. The 5 key has code 6 and the name "5", which ScriptKey
// would take for code 5, so the result is "6" instead.
std::string ScriptKeyName(uint8_t makeCode, bool extended) {
    const std::string name = NameOfKey(Key{makeCode, extended});
    // A digit key's name would read as a scan code.
    if (name.empty() || name.find_first_not_of("0123456789") == std::string::npos)
        return std::to_string(makeCode);
    return name;
}

namespace {

// A whole number of at most `digits` digits, optionally signed; nothing for anything else.
std::optional<int> Count(const std::string& text, size_t digits, bool sign) {
    const size_t first = sign && !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    // Turns down empty text, a sign with nothing after it, too many digits and any other
    // character. The callers allow 6 digits, which keeps std::atoi within the range of an int.
    if (text.size() == first || text.size() - first > digits ||
        text.find_first_not_of("0123456789", first) != std::string::npos)
        return std::nullopt;
    // The sign is still part of the text here, so "-40" gives -40.
    return std::atoi(text.c_str());
}

// The text without its comments, which run from '#' to the end of their line.
std::string WithoutComments(const std::string& text) {
    std::string plain;
    bool comment = false;
    for (const char c : text) {
        if (c == '#') comment = true;
        // The flag is cleared before the append, so the line break itself is kept. Commas inside a
        // comment vanish with it: "Up, # go" followed by a line "Down" is two entries, but with
        // the comma after the '#' the two names would run into one unknown entry.
        if (c == '\n') comment = false;
        if (!comment) plain += c;
    }
    return plain;
}

}  // namespace

// Cuts the text at commas, trims each entry and lets its first character choose the form: '+' and
// '-' for single key steps, '~' for a wait, otherwise Mouse:DX or NAME[:N]. The first bad entry
// ends the parse, and the steps gathered so far are dropped with the local script.
std::optional<KeyScript> KeyScript::Parse(const std::string& text, std::string& error) {
    // Blanks and line breaks around entries are allowed, so that a script file can be laid out in
    // lines.
    const std::string plain = WithoutComments(text);
    KeyScript script;
    size_t at = 0;
    // The test is <= so that the piece after a last comma is still looked at: "Up," leaves an
    // empty entry, which is an error, and so does empty text. The last entry sets `at` to size +
    // 1, which ends the loop.
    while (at <= plain.size()) {
        const size_t comma = std::min(plain.find(',', at), plain.size());
        std::string entry = plain.substr(at, comma - at);
        const size_t first = entry.find_first_not_of(" \t\r\n");
        entry = first == std::string::npos
                    ? std::string()
                    : entry.substr(first, entry.find_last_not_of(" \t\r\n") + 1 - first);
        // An empty entry gets '\0', matches none of the signs and is turned down further on as an
        // unknown key.
        const char sign = entry.empty() ? '\0' : entry[0];
        if (sign == '+' || sign == '-') {
            const auto key = ScriptKey(entry.substr(1));
            if (!key) {
                error = "unknown key '" + PrintableText(entry.substr(1)) + "' in key script entry '" +
                        PrintableText(entry) + "'";
                return std::nullopt;
            }
            if (sign == '+') script.Press(key->first, key->second);
            if (sign == '-') script.Release(key->first, key->second);
            at = comma + 1;
            continue;
        }
        if (sign == '~') {
            // No sign is allowed in the count, so "~+3" is an error, and so is "~0".
            const std::optional<int> reads = Count(entry.substr(1), 6, false);
            if (!reads || *reads < 1) {
                error = "bad read count in key script entry '" + PrintableText(entry) + "' (want ~N, N >= 1)";
                return std::nullopt;
            }
            script.Hold(*reads);
            at = comma + 1;
            continue;
        }
        const size_t colon = entry.find(':');
        const std::string name = entry.substr(0, colon);
        // Compared exactly, unlike key names, which match in any case: "mouse:5" is reported as an
        // unknown key.
        if (name == "Mouse") {
            const std::optional<int> dx =
                colon == std::string::npos ? std::nullopt : Count(entry.substr(colon + 1), 6, true);
            if (!dx) {
                error = "bad mouse motion in key script entry '" + PrintableText(entry) + "' (want Mouse:DX)";
                return std::nullopt;
            }
            script.Motion(*dx);
            at = comma + 1;
            continue;
        }
        int reads = 1;
        if (colon != std::string::npos) {
            const std::string count = entry.substr(colon + 1);
            // The assignment sits last in the condition, so std::atoi runs only on one to six
            // digits. "Up:3" gives 3, while "Up:" and "Up:0" are errors.
            if (count.empty() || count.size() > 6 ||
                count.find_first_not_of("0123456789") != std::string::npos ||
                (reads = std::atoi(count.c_str())) < 1) {
                error =
                    "bad hold count in key script entry '" + PrintableText(entry) + "' (want NAME:N, N >= 1)";
                return std::nullopt;
            }
        }
        const auto key = ScriptKey(name);
        if (!key) {
            error = "unknown key '" + PrintableText(name) +
                    "' in key script (names: Up Down Left Right PgUp PgDn S B F1 Esc Y N, another key's "
                    "name, or a scan code 1..127)";
            return std::nullopt;
        }
        script.Tap(key->first, key->second, reads);
        at = comma + 1;
    }
    return script;
}

// Takes the script from the argument itself or, after '@', from a file. Parse treats text without
// entries as an error, so a file of blanks and comments is caught before it and gives an empty
// script; an empty argument still goes to Parse and fails.
std::optional<KeyScript> KeyScript::FromArgument(const std::string& argument, std::string& error) {
    if (argument.empty() || argument[0] != '@') return Parse(argument, error);
    const std::string path = argument.substr(1);
    std::string text;
    // A non-empty result is the reason for the failure; an empty one means that `text` can be
    // used.
    if (const std::string why = ReadTextFile(path, kKeyScriptFileLimit, text); !why.empty()) {
        error = path + ": cannot read the key script: " + why;
        return std::nullopt;
    }
    // A file may hold no entries at all: the recording of a run in which no key was read.
    if (WithoutComments(text).find_first_not_of(" \t\r\n") == std::string::npos) return KeyScript{};
    std::optional<KeyScript> script = Parse(text, error);
    // Parse knows nothing of the file, so its path is put in front of the reason here.
    if (!script) error = path + ": " + error;
    return script;
}

KeyScript& KeyScript::Press(uint8_t makeCode, bool extended) {
    Steps_.push_back(ScriptStep{ScriptStep::Kind::Press, makeCode, extended, 0});
    return *this;
}

KeyScript& KeyScript::Release(uint8_t makeCode, bool extended) {
    Steps_.push_back(ScriptStep{ScriptStep::Kind::Release, makeCode, extended, 0});
    return *this;
}

// A count of zero or less adds no step, so each Hold step in the list lets at least one read pass.
KeyScript& KeyScript::Hold(int reads) {
    if (reads > 0) Steps_.push_back(ScriptStep{ScriptStep::Kind::Hold, 0, false, reads});
    return *this;
}

KeyScript& KeyScript::Motion(int32_t mouseX) {
    Steps_.push_back(ScriptStep{ScriptStep::Kind::Motion, 0, false, 0, mouseX});
    return *this;
}

// Tap(code, extended, 3) becomes four steps: Press, Hold 3, Release, Hold 1. Without the last one,
// the second press in "S,S" would follow the release with no read in between, and the program
// would see one long press.
KeyScript& KeyScript::Tap(uint8_t makeCode, bool extended, int reads) {
    return Press(makeCode, extended).Hold(reads).Release(makeCode, extended).Hold(1);
}

}  // namespace orb::platform

#include "platform/key_script.h"

#include <cstdlib>

namespace orb::platform {

std::optional<std::pair<uint8_t, bool>> ScriptKey(const std::string& name) {
    static const struct {
        const char* Name;
        uint8_t Code;
        bool Extended;
    } kNames[] = {{"Up", 0x48, true},   {"Down", 0x50, true}, {"Left", 0x4B, true}, {"Right", 0x4D, true},
                  {"PgUp", 0x49, true}, {"PgDn", 0x51, true}, {"S", 0x1F, false},   {"B", 0x30, false},
                  {"F1", 0x3B, false},  {"Esc", 0x01, false}, {"Y", 0x15, false},   {"N", 0x31, false}};
    for (const auto& k : kNames) {
        if (name == k.Name) return std::make_pair(k.Code, k.Extended);
    }
    if (name.empty() || name.size() > 3 || name.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    const int code = std::atoi(name.c_str());
    if (code < 1 || code > 127) return std::nullopt;
    return std::make_pair(static_cast<uint8_t>(code), false);
}

std::optional<KeyScript> KeyScript::Parse(const std::string& text, std::string& error) {
    KeyScript script;
    size_t at = 0;
    while (at <= text.size()) {
        const size_t comma = std::min(text.find(',', at), text.size());
        const std::string entry = text.substr(at, comma - at);
        const size_t colon = entry.find(':');
        const std::string name = entry.substr(0, colon);
        int reads = 1;
        if (colon != std::string::npos) {
            const std::string count = entry.substr(colon + 1);
            if (count.empty() || count.size() > 6 ||
                count.find_first_not_of("0123456789") != std::string::npos ||
                (reads = std::atoi(count.c_str())) < 1) {
                error = "bad hold count in key script entry '" + entry + "' (want NAME:N, N >= 1)";
                return std::nullopt;
            }
        }
        const auto key = ScriptKey(name);
        if (!key) {
            error =
                "unknown key '" + name +
                "' in key script (names: Up Down Left Right PgUp PgDn S B F1 Esc Y N, or a scan code 1..127)";
            return std::nullopt;
        }
        script.Tap(key->first, key->second, reads);
        at = comma + 1;
    }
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

KeyScript& KeyScript::Hold(int reads) {
    if (reads > 0) Steps_.push_back(ScriptStep{ScriptStep::Kind::Hold, 0, false, reads});
    return *this;
}

KeyScript& KeyScript::Tap(uint8_t makeCode, bool extended, int reads) {
    return Press(makeCode, extended).Hold(reads).Release(makeCode, extended).Hold(1);
}

}  // namespace orb::platform

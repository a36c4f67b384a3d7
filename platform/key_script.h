// SPDX-License-Identifier: MIT
// A key script for the headless presenter: what the user's fingers do, counted in reads of the
// program's key state.
//
// Text form (the host option --keys): a comma-separated list of entries. NAME[:N] presses the key,
// keeps it held for N service points (reads of the program's key latch, default 1), releases it, and
// lets one more read pass with no key down before the next press. NAME is one of Up Down Left Right
// PgUp PgDn S B F1 Esc Y N, a decimal set-1 scan code (1..127), or another key's name
// (platform/key_names.h: W, Space, Comma, ...). For keys held together and for the explorer there are
// also single steps: +NAME presses a key and keeps it down, -NAME releases it, ~N lets N reads pass,
// Mouse:DX moves the mouse DX counts sideways (rightwards > 0). Blanks and line breaks around entries
// are allowed, and '#' starts a comment that runs to the end of its line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orb::platform {

struct ScriptStep {
    enum class Kind : uint8_t { Press, Release, Hold, Motion };
    Kind What = Kind::Hold;
    uint8_t MakeCode = 0;   // Press, Release: set-1 make code
    bool Extended = false;  // Press, Release: sent with the 0xE0 prefix
    int Reads = 0;          // Hold: number of service points that pass
    int32_t MouseX = 0;     // Motion: sideways mouse counts, rightwards > 0
};

// The largest key script file read (16 MiB: hours of a recorded run).
inline constexpr size_t kKeyScriptFileLimit = size_t{16} << 20;

class KeyScript {
  public:
    // Parses the text form; on an error returns nothing and sets `error` to a one-line reason.
    static std::optional<KeyScript> Parse(const std::string& text, std::string& error);
    // The argument of --keys: the text form, or "@FILE" for the text form read from FILE (the
    // error then names the file; a file without entries is an empty script).
    static std::optional<KeyScript> FromArgument(const std::string& argument, std::string& error);

    KeyScript& Press(uint8_t makeCode, bool extended = false);
    KeyScript& Release(uint8_t makeCode, bool extended = false);
    KeyScript& Hold(int reads);
    KeyScript& Motion(int32_t mouseX);
    // Press, hold for `reads`, release, one free read: one entry of the text form.
    KeyScript& Tap(uint8_t makeCode, bool extended, int reads = 1);

    const std::vector<ScriptStep>& Steps() const { return Steps_; }

  private:
    std::vector<ScriptStep> Steps_;
};

// The key of a script name: its make code and whether it is an extended key.
std::optional<std::pair<uint8_t, bool>> ScriptKey(const std::string& name);
// The script name of a make code: its name when it has one, else its decimal code.
std::string ScriptKeyName(uint8_t makeCode);
// The script name of a key with its extended flag, which ScriptKey gives back: one of the names
// above, another key's name, or the decimal code.
std::string ScriptKeyName(uint8_t makeCode, bool extended);

}  // namespace orb::platform

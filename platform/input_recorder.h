// SPDX-License-Identifier: MIT
// Records what the user's fingers did, read by read, as a key script of single steps (+NAME, -NAME,
// ~N, Mouse:DX; key_script.h) that the headless presenter plays back the same way.
//
// The steps that arrive before the program's k-th read of its key state (in the presenter's Poll of
// that read, or in a Wait before it) are written before that read's hold, so that the headless
// presenter, which hands over every step up to the next hold at each Poll, delivers them before the
// same read. Every read is kept, also the reads of nothing, since a host that moves by frames (the
// explorer) counts them. Key scripts of the text form NAME:N, which KeyScriptRecorder writes from
// the latch reads, stay the form of the demo's own runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/key_script.h"

namespace orb::platform {

class InputRecorder {
  public:
    InputRecorder();

    // A key went down or up (its set-1 code as the presenter delivered it, before any remapping).
    void Key(uint8_t makeCode, bool extended, bool pressed);
    // The mouse moved sideways by dx counts.
    void Mouse(int32_t dx);
    // One read of the key state passed (the presenter's Poll, after the steps it delivered).
    void Read();

    // The text form of the steps so far, eight entries a line.
    std::string Text() const;
    // Writes a comment line, Text() and a line end to `path`, whole or not at all. On failure returns
    // false and sets `error`: "FILE: cannot write the key script: REASON".
    bool Write(const std::string& path, std::string& error) const;

  private:
    void Flush();
    std::vector<ScriptStep> Steps_;
    int Reads_ = 0;  // reads since the last step, not yet written
};

}  // namespace orb::platform

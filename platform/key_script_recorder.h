// SPDX-License-Identifier: MIT
// Records what a program read from its key latch as a key script that replays it.
//
// The demo acts only on the values it reads from its key latch, one per service point: a run of N
// reads of the same key is N frames (or one help page held N reads), and only whether a read is 0
// or differs from the reads before it matters, never how many reads of 0 pass. So the reads map to
// the text form of KeyScript: each run of one non-zero value becomes NAME:N, and the one free read
// that follows every entry stands for the reads of 0 between runs (or for none, when one key
// replaced another while held, which the program cannot tell from a release in between). Replayed
// headless, the script gives the same reads of every key and therefore the same frames.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace orb::platform {

class KeyScriptRecorder {
  public:
    KeyScriptRecorder();

    // One read of the key latch (0, or the set-1 make code of the latched key). Called between
    // frames; allocates only when the reserved runs are used up.
    void Read(uint8_t latch);

    // The text form of the reads so far ("" when no key was read), laid out eight entries a line.
    std::string Text() const;

    // Writes a comment line, Text() and a line end to `path`, whole or not at all (AtomicFile). On
    // failure returns false and sets `error`: "FILE: cannot write the key script: REASON".
    bool Write(const std::string& path, std::string& error) const;

  private:
    std::vector<std::pair<uint8_t, int>> Runs_;  // key and reads, in order
    uint8_t Last_ = 0;                           // the previous read
};

}  // namespace orb::platform

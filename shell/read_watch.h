// SPDX-License-Identifier: MIT
// What the host watches of the demo's key reads: the span a timedemo times, and the recording of the
// keys read (orb and the web page share it).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/key_script_recorder.h"

namespace orb {

struct ReadWatch {
    using Clock = std::chrono::steady_clock;
    platform::KeyScriptRecorder* Recorder = nullptr;  // not null: every read is recorded
    bool Started = false;
    Clock::time_point Start{}, Last{};
    int FramesAtStart = 0, FramesAtLast = 0;
};

// The demo's read observer (DemoProgram::ObserveReads) over a ReadWatch (`context`): the timedemo's
// clock starts at the first read, after loading and the first picture, and stops at the last, after the
// last frame the keys asked for and before the demo's way out (closing the log, restoring the text mode,
// the exit banner), which is no frame's time.
void WatchRead(void* context, uint8_t latch);

// The timedemo's line, "timedemo: F frames, S seconds, R fps"; empty when the demo read no key (it
// failed before its first picture).
std::string TimedemoLine(const ReadWatch& watch);

}  // namespace orb

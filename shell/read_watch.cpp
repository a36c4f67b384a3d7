// SPDX-License-Identifier: MIT
#include "shell/read_watch.h"

#include <cstdio>

#include "platform/machine.h"

namespace orb {

// Marks the time and frame count of the demo's first and latest key reads, and turns their
// differences into the timedemo's line once the demo is over.
void WatchRead(void* context, uint8_t latch) {
    auto& watch = *static_cast<ReadWatch*>(context);
    const ReadWatch::Clock::time_point now = ReadWatch::Clock::now();
    const int frames = platform::Pc().FramesShown();
    if (!watch.Started) {
        watch.Started = true;
        watch.Start = now;
        watch.FramesAtStart = frames;
    }
    watch.Last = now;
    watch.FramesAtLast = frames;
    if (watch.Recorder != nullptr) watch.Recorder->Read(latch);
}

std::string TimedemoLine(const ReadWatch& watch) {
    if (!watch.Started) return {};
    const int frames = watch.FramesAtLast - watch.FramesAtStart;
    // A single read leaves both marks equal, and the rate is then printed as 0.0 instead of
    // dividing by zero. 300 frames in 10 seconds give 30.0 fps.
    const double seconds = std::chrono::duration<double>(watch.Last - watch.Start).count();
    char line[96];
    std::snprintf(line, sizeof line, "timedemo: %d frames, %.3f seconds, %.1f fps", frames, seconds,
                  seconds > 0 ? frames / seconds : 0.0);
    return line;
}

}  // namespace orb

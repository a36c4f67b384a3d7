// SPDX-License-Identifier: MIT
#include "cp/usable_cpus.h"

#include <algorithm>

namespace orb {

int ThreadsForWork(uint64_t work, uint64_t perThread, int most) {
    // perThread must not be 0; 250 units at 100 each want 3 threads.
    const uint64_t wanted = 1 + work / perThread;
    // A zero or negative `most` becomes 1 before the cast, which would make a negative one huge.
    const uint64_t limit = static_cast<uint64_t>(std::max(1, std::min(most, UsableCpus())));
    return static_cast<int>(std::min(wanted, limit));
}

int MostThreads() {
    // 2 CPUs give 8, raised to 16; 300 give 1200, cut to 1024.
    return std::clamp(4 * UsableCpus(), 16, 1024);
}

std::string ThreadRangeText() {
    return "1 to " + std::to_string(MostThreads()) + " (4 per usable CPU, at least 16)";
}

}  // namespace orb

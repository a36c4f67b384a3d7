// SPDX-License-Identifier: MIT
// UsableCpus on a Linux host: the process's affinity mask.
#include <sched.h>

#include <algorithm>
#include <thread>

#include "cp/usable_cpus.h"

namespace orb {

int UsableCpus() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace orb

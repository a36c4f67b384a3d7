// SPDX-License-Identifier: MIT
// How many CPUs this process may run on: the threads worth starting for work shared among them.
#pragma once

#include <cstdint>

namespace orb {

// The CPUs in the process's affinity mask (taskset, cgroups' cpusets), at least 1; the machine's
// hardware threads when the mask cannot be read. A process pinned to 2 of 15 cores gets 2.
int UsableCpus();

// Threads for `work` units shared among threads of about `perThread` units each: 1 + work / perThread,
// at most `most` and UsableCpus(). A small job takes one thread: starting one costs a tenth of a
// millisecond or more.
int ThreadsForWork(uint64_t work, uint64_t perThread, int most);

}  // namespace orb

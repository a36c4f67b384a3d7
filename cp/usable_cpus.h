// SPDX-License-Identifier: MIT
// How many CPUs this process may run on: the threads worth starting for work shared among them.
#pragma once

#include <cstdint>
#include <string>

namespace orb {

// The CPUs in the process's affinity mask (taskset, cgroups' cpusets), at least 1; the machine's
// hardware threads when the mask cannot be read. A process pinned to 2 of 15 cores gets 2.
int UsableCpus();

// Threads for `work` units shared among threads of about `perThread` units each: 1 + work / perThread,
// at most `most` and UsableCpus(). A small job takes one thread: starting one costs a tenth of a
// millisecond or more.
int ThreadsForWork(uint64_t work, uint64_t perThread, int most);

// The most threads a user may ask a frame to be drawn on (--threads, threads =): 4 per usable CPU, at
// least 16, at most 1024. More than the CPUs never draws faster; far more only costs stacks.
int MostThreads();

// "1 to N (4 per usable CPU, at least 16)": the range of MostThreads() for a help text or refusal.
std::string ThreadRangeText();

}  // namespace orb

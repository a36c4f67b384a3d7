// How many CPUs this process may run on: the threads worth starting for work shared among them.
#pragma once

namespace orb {

// The CPUs in the process's affinity mask (taskset, cgroups' cpusets), at least 1; the machine's
// hardware threads when the mask cannot be read. A process pinned to 2 of 15 cores gets 2.
int UsableCpus();

}  // namespace orb

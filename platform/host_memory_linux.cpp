// SPDX-License-Identifier: MIT
// ReadHostMemory on a Linux host: sysinfo(2).
#include <sys/sysinfo.h>

#include "platform/host_memory.h"

namespace orb::platform {

HostMemory ReadHostMemory() {
    struct sysinfo info {};
    sysinfo(&info);
    const uint64_t unit = info.mem_unit ? info.mem_unit : 1;
    return HostMemory{uint64_t{info.freeram} * unit, uint64_t{info.totalram} * unit,
                      uint64_t{info.freeswap} * unit, uint64_t{info.totalswap} * unit};
}

}  // namespace orb::platform

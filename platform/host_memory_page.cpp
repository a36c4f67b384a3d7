// SPDX-License-Identifier: MIT
// ReadHostMemory in a WebAssembly page: the module's heap is the machine's memory. It may grow to
// emscripten_get_heap_max() bytes; what it has not grown to yet counts as free, and there is no swap.
#include <emscripten/heap.h>

#include "platform/host_memory.h"

namespace orb::platform {

HostMemory ReadHostMemory() {
    const uint64_t most = emscripten_get_heap_max();
    const uint64_t now = emscripten_get_heap_size();
    return HostMemory{most > now ? most - now : 0, most, 0, 0};
}

}  // namespace orb::platform

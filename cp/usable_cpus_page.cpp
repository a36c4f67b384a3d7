// SPDX-License-Identifier: MIT
// UsableCpus in a WebAssembly page: the page is built without threads (it works from any static
// host, and threads need a page served with cross-origin isolation), so all work stays on one.
#include "cp/usable_cpus.h"

namespace orb {

int UsableCpus() {
    return 1;
}

}  // namespace orb

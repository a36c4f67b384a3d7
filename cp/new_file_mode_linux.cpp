// SPDX-License-Identifier: MIT
// NewFileMode on a Linux host: 0666 less the process's umask (read by setting it and setting it back).
#include <sys/stat.h>

#include "cp/new_file_mode.h"

namespace orb {

mode_t NewFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace orb

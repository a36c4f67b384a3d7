// SPDX-License-Identifier: MIT
// The permissions a file newly created by open(path, O_CREAT, 0666) gets: what AtomicFile gives a file
// it writes where none was.
#pragma once

#include <sys/types.h>

namespace orb {

mode_t NewFileMode();

}  // namespace orb

// SPDX-License-Identifier: MIT
// NewFileMode in the web page: the page's file system lives in its memory, for its one user. Its
// umask starts at 0777, which would leave a new file unreadable even to the program that wrote it (a
// world built in the page could not be loaded), so new files are readable and writable by their owner
// and readable by all, as under the usual umask 022.
#include "cp/new_file_mode.h"

namespace orb {

mode_t NewFileMode() {
    return 0644;
}

}  // namespace orb

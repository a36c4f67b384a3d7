// SPDX-License-Identifier: MIT
// A folder of the test process's own for the files a test writes.
//
// The folder is <system temporary folder>/<prefix>-<process id> ($TMPDIR, else /tmp), created on first
// use and left in place, so that the pictures a failing test writes can be looked at. Tests running in
// parallel, also from two checkouts, never write the same name.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

namespace testing_scratch {

inline std::filesystem::path ScratchDir(const std::string& prefix) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace testing_scratch

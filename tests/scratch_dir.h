// SPDX-License-Identifier: MIT
// A folder of the test process's own for the files a test writes.
//
// The folder is <system temporary folder>/<prefix>-<process id> ($TMPDIR, else /tmp), created on first
// use and removed with everything in it when the process that made it ends, so that a run of the suite
// leaves the temporary folder as it found it. With ORB_KEEP_SCRATCH set in the environment the folders
// stay, so that the pictures a failing test writes can be looked at. Tests running in parallel, also
// from two checkouts, never write the same name.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace testing_scratch {

namespace detail {

// The folders made, each with the process that made it: a child forked by a death test ends without
// taking its parent's folders along.
struct Folders {
    std::vector<std::pair<std::filesystem::path, pid_t>> Made;
    ~Folders() {
        if (std::getenv("ORB_KEEP_SCRATCH") != nullptr) return;
        for (const auto& [dir, maker] : Made) {
            std::error_code ignored;
            if (maker == getpid()) std::filesystem::remove_all(dir, ignored);
        }
    }
};

inline Folders& Made() {
    static Folders folders;
    return folders;
}

}  // namespace detail

inline std::filesystem::path ScratchDir(const std::string& prefix) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    auto& made = detail::Made().Made;
    if (std::find(made.begin(), made.end(), std::pair{dir, getpid()}) == made.end())
        made.emplace_back(dir, getpid());
    return dir;
}

}  // namespace testing_scratch

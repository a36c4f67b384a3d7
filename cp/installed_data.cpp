// SPDX-License-Identifier: MIT
#include "cp/installed_data.h"

#include <filesystem>
#include <system_error>

#ifndef ORB_DATA_FROM_BIN
#define ORB_DATA_FROM_BIN "../share/orb"
#endif

namespace orb {

std::string InstalledDataFolder() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return "";
    // For /usr/bin/orb the join gives /usr/bin/../share/orb, which becomes /usr/share/orb by text
    // alone, without following links.
    const std::filesystem::path folder = (exe.parent_path() / ORB_DATA_FROM_BIN).lexically_normal();
    // With ec passed, a folder that cannot be examined gives "" instead of throwing.
    if (!std::filesystem::is_directory(folder, ec)) return "";
    return folder.string();
}

}  // namespace orb

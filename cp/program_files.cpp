// SPDX-License-Identifier: MIT
#include "cp/program_files.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace orb {

namespace {

// SetProgramFolder replaces this whole; ProgramFilePath reads it at each call, so paths returned
// earlier do not change.
ProgramFolder gFolder;

bool SameDosName(const std::string& a, const std::string& b) {
    // With both ends given, names of different lengths compare unequal.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
    });
}

}  // namespace

std::string ProgramFilePath(const std::string& name) {
    // The first match wins, and its host path is returned without Folder in front.
    for (const auto& [dosName, hostFile] : gFolder.Presented) {
        if (SameDosName(dosName, name)) return hostFile;
    }
    if (gFolder.Folder.empty()) return name;
    return (std::filesystem::path(gFolder.Folder) / name).string();
}

void SetProgramFolder(ProgramFolder folder) {
    gFolder = std::move(folder);
}

}  // namespace orb

// SPDX-License-Identifier: MIT
// The diagnostic text file D0.TXT: created empty in the program's current folder (ProgramFilePath) at
// program start and closed at program end. Nothing is written to it.
#pragma once

#include <fstream>

#include "cp/program_files.h"

namespace orb {

class DiagnosticFile {
  public:
    static constexpr const char* kName = "D0.TXT";

    DiagnosticFile() : Stream(ProgramFilePath(kName), std::ios::out | std::ios::trunc) {}

    std::ofstream Stream;
};

}  // namespace orb

// The diagnostic text file D0.TXT: created empty in the current directory at program start and
// closed at program end. Nothing is written to it.
#pragma once

#include <fstream>

namespace orb {

class DiagnosticFile {
  public:
    static constexpr const char* kName = "D0.TXT";

    DiagnosticFile() : Stream(kName, std::ios::out | std::ios::trunc) {}

    std::ofstream Stream;
};

}  // namespace orb

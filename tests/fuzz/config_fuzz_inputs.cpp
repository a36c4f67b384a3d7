// SPDX-License-Identifier: MIT
#include "tests/fuzz/config_fuzz_inputs.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cp/usable_cpus.h"
#include "shell/host_config.h"

namespace fuzz {

namespace {

// Gives the host's config reader arbitrary bytes and checks its answer on both paths: a refusal
// must have a well-formed message and leave Scale alone, an accepted file must give settings
// within their ranges. Require prints the warning with the broken rule and aborts.
void Require(bool holds, const char* what, const std::string& warning) {
    if (holds) return;
    std::fprintf(stderr, "config fuzz: %s (warning '%s')\n", what, warning.c_str());
    std::abort();
}

}  // namespace

bool RunConfigInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    orb::HostOptions settings;
    // A valid scale set beforehand, so that a refused file which still wrote another scale is
    // noticed below.
    settings.Scale = 5;
    std::string warning;
    const bool accepted = orb::ParseHostConfig(text, "fuzz.toml", settings, warning);
    if (!accepted) {
        Require(warning.rfind("fuzz.toml:", 0) == 0, "a refusal that does not name the file", warning);
        Require(warning.find('\n') == std::string::npos, "a refusal of more than one line", warning);
        Require(settings.Scale == 5, "a refused file changed the settings", warning);
        return false;
    }
    Require(warning.empty() || warning.rfind("fuzz.toml", 0) == 0, "a note that does not name the file",
            warning);
    Require(settings.Scale >= 1 && settings.Scale <= 8, "scale out of its range", warning);
    // An unset Fps passes; only a value that is present must lie in 0 to 1000.
    Require(!settings.Fps || (*settings.Fps >= 0 && *settings.Fps <= 1000), "fps out of its range", warning);
    Require(settings.Threads >= 0 && settings.Threads <= orb::MostThreads(), "threads out of its range",
            warning);
    return true;
}

}  // namespace fuzz

// SPDX-License-Identifier: MIT
// The program `orb`: the demo on the emulated PC, with the host's options.
#pragma once

namespace orb {

// Reads the config file, parses the options, starts the emulated PC with the chosen presenter in the
// program's folder, runs the demo and returns the process exit status: 0; 1 for a failure of the demo
// or of the host (no display, a recording or log that could not be written); 2 for a bad command
// line.
int OrbMain(int argc, const char* const* argv);

}  // namespace orb

// SPDX-License-Identifier: MIT
// The program `orb`: the demo on the emulated PC, with the host's options.
#pragma once

#include <cstdint>
#include <functional>

namespace orb {

class WorldWatch;

// Called at each of the demo's key reads, between two frames, with the number of reads so far (from
// 1) and, under --watch, the watch (else null), before a rebuilt world is taken: what lets a test
// change the content at a chosen frame and wait for its rebuild, so that the frames do not depend on
// how fast the machine builds.
using BetweenFrames = std::function<void(int64_t read, WorldWatch* watch)>;

// Reads the config file, parses the options, starts the emulated PC with the chosen presenter in the
// program's folder, runs the demo and returns the process exit status: 0; 1 for a failure of the demo
// or of the host (no display, a recording or log that could not be written); 2 for a bad command
// line.
int OrbMain(int argc, const char* const* argv, const BetweenFrames& betweenFrames = {});

}  // namespace orb

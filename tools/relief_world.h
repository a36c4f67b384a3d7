// SPDX-License-Identifier: MIT
// The world of the terrain case: the relief of tools/bench_path.h as a terrain of one ground colour,
// built through a height image, as `orb --heightmap` would build it. orb-bench times it unshaded; the
// terrain frame test pins its pictures shaded by slope, so that every cell shows in them.
#pragma once

#include <cstdint>
#include <string>

#include "authoring/import/shading.h"

// Writes ReliefHeight's image as a grey PNG into `folder`, compiles it as a terrain whose top-left pixel
// stands on cell (originX, originY + kReliefSide - 1), and saves the world to `worldFile`. Returns "" or
// the error.
std::string BuildReliefWorld(const std::string& folder, const std::string& worldFile, int32_t originX,
                             int32_t originY, orb::authoring::Shading shade);

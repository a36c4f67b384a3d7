// SPDX-License-Identifier: MIT
// The consistency check of a column ray's height increments, reported on the serial diagnostic
// channel. The demo does not call it; it is there for a debugging session with a serial peer.
#pragma once

#include <cstdint>

#include "display/serial_channel.h"

namespace orb {

// Checks the four 32.32 height values of one column ray of a view with `vHalf` rows above and below
// the horizon: each step must be its increment times vHalf (the exact fixed-point product modulo
// 2^64), and the increment per non-dominant row crossed must not be below the increment per
// dominant-axis cell (a ray crosses at most as many rows as cells). Returns true when they agree.
// Otherwise sends "zInc Problem: " and the four values (zShort_Inc, zShort_Step, zLong_Inc,
// zLong_Step, each "%12.5f ") and a line feed through the channel's D-senders, so only while its
// enable flag is set, and returns false.
bool CheckHeightIncrements(SerialChannel& channel, int64_t zShortInc, int64_t zShortStep, int64_t zLongInc,
                           int64_t zLongStep, int32_t vHalf);

}  // namespace orb

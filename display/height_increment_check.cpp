// SPDX-License-Identifier: MIT
#include "display/height_increment_check.h"

namespace orb {

namespace {

// v * n modulo 2^64 (unsigned, so that the product never overflows a signed type).
int64_t TimesRows(int64_t v, int32_t n) {
    // n is widened with its sign first, so n = -1 becomes 2^64 - 1 and the product is -v modulo
    // 2^64.
    return static_cast<int64_t>(static_cast<uint64_t>(v) * static_cast<uint64_t>(static_cast<int64_t>(n)));
}

}  // namespace

bool CheckHeightIncrements(SerialChannel& channel, int64_t zShortInc, int64_t zShortStep, int64_t zLongInc,
                           int64_t zLongStep, int32_t vHalf) {
    const bool consistent = zShortStep == TimesRows(zShortInc, vHalf) &&
                            zLongStep == TimesRows(zLongInc, vHalf) && zLongInc >= zShortInc;
    if (consistent) return true;
    channel.DSend("zInc Problem: ");
    channel.DSendFixed(zShortInc);
    channel.DSendFixed(zShortStep);
    channel.DSendFixed(zLongInc);
    channel.DSendFixed(zLongStep);
    channel.DSend("\n");
    return false;
}

}  // namespace orb

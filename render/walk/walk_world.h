// SPDX-License-Identifier: MIT
// The world views as the column walk reads them: row slot s, cluster k, run or surface i.
//
// These follow the references of world/world_views.h with FollowKnownRef, without a null test, because
// every row, list and pattern the walk reaches exists (the border invariant and the table check of a
// loaded world guarantee it). Only wall patterns may be 0 (an open run); callers test them before following.
// Start values, neighbour references and z lists may lie at any byte offset of their blocks: they are
// read through unaligned-safe arrays, which compile to the same plain loads.
#pragma once

#include <algorithm>
#include <cstdint>

#include "world/world_views.h"

namespace orb::render::walk {

// HStarts[s]: one rising start value per cluster.
inline StartValues Starts(int32_t s) {
    return StartValues(FollowKnownRef<uint8_t>(::HStarts[s]));
}
// HRefsUp[s] / HRefsDown[s]: per cluster, the index of a cluster of row s+1 / s-1.
inline ClusterRefs RefsUp(int32_t s) {
    return ClusterRefs(FollowKnownRef<uint8_t>(::HRefsUp[s]));
}
inline ClusterRefs RefsDown(int32_t s) {
    return ClusterRefs(FollowKnownRef<uint8_t>(::HRefsDown[s]));
}
// VerZStarts[s][k] and VerPatterns[s][k]: the wall profile of cluster k. "Known": unlike the world's
// WallZs and FlatZs, which give nullptr for a missing list, these follow the references untested.
inline Heights KnownWallZs(int32_t s, int32_t k) {
    return Heights(FollowKnownRef<uint8_t>(FollowKnownRef<uint32_t>(VerZStarts[s])[k]));
}
inline const uint32_t* KnownWallPats(int32_t s, int32_t k) {
    return FollowKnownRef<uint32_t>(FollowKnownRef<uint32_t>(VerPatterns[s])[k]);
}
// FlatZStarts[s][k] and FlatPatterns[s][k]: the flat profile of cluster k (not the row's last).
inline Heights KnownFlatZs(int32_t s, int32_t k) {
    return Heights(FollowKnownRef<uint8_t>(FollowKnownRef<uint32_t>(FlatZStarts[s])[k]));
}
inline const uint32_t* KnownFlatPats(int32_t s, int32_t k) {
    return FollowKnownRef<uint32_t>(FollowKnownRef<uint32_t>(FlatPatterns[s])[k]);
}
// A pattern's texels; texels[-1] is its mask (length - 1).
inline const uint8_t* Texels(uint32_t pattern) {
    return FollowKnownRef<uint8_t>(pattern);
}

// Heights above the highest storable one are searched as 32766, so that every run or surface search
// stops at the 0x7FFF terminator; the texel of a wall still follows the true height.
inline int32_t SearchHeight(int32_t h) {
    return std::min<int32_t>(h, kMaxHeight);
}

// The cluster of the row with start values `starts` that holds position value v, searching forwards
// from cluster k (which must not lie past the answer), and never past the row's last cluster, whose
// start value is `lastStart`: the search reads the entry after a cluster only when that cluster is not
// the last. Signed compares: a ray position can lie outside the world.
// The cluster of the row with start values `starts` that holds position value v, by bisection over its
// clusters 0 .. `last` (the row's last cluster): the largest k <= last with starts[k] <= v, or 0 when v
// lies before the row. The same answer as ClusterForward from cluster 0, in log2(clusters) reads.
inline int32_t ClusterHolding(StartValues starts, int32_t v, int32_t last) {
    int32_t lo = 0, hi = last;  // starts[lo] <= v (or lo = 0), and the answer is at most hi
    while (lo < hi) {
        const int32_t mid = (lo + hi + 1) >> 1;
        if (static_cast<int32_t>(starts[mid]) <= v) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    return lo;
}

inline int32_t ClusterForward(StartValues starts, int32_t v, int32_t k, uint32_t lastStart) {
    while (starts[k] != lastStart && v >= static_cast<int32_t>(starts[k + 1])) ++k;
    return k;
}

}  // namespace orb::render::walk

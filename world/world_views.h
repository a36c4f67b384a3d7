// SPDX-License-Identifier: MIT
// The world's static top arrays and the seven renderer views over them.
//
// Each of the four world tables keeps its top level in one of the static arrays below (zero at start,
// fixed address, never freed). An entry is a row reference: a uint32_t offset into the vector-store
// arena (cp/dynvect/arena.h), 0 for "no row". The renderer and the dumps index the views directly:
//
//     VerPatterns[s][k][i][z & mask]    wall texel: row s, cluster k, run i, height z
//
// which, spelled out with the typed helpers of this header, is
//
//     const uint32_t* row = RowRefs(VerPatterns[s]);    // one pattern-list reference per cluster
//     const uint32_t* list = PatternList(row[k]);        // one pattern reference per run (0: open run)
//     const uint8_t* p = PatternTexels(list[i]);         // L texels; p[-1] is the mask L - 1
//     uint8_t texel = p[z & PatternMask(p)];
//
// Nothing here checks bounds: a loaded world has been checked as a whole (r3D::CheckTables), and the
// lists end in the 0x7FFF terminator instead of carrying counts.
//
// A world file may place z lists, HStarts rows and HRefs rows at any byte offset of their blocks (their
// levels may be written with length prefixes of 1, 2 or 4 bytes), so those are read as Heights,
// StartValues and ClusterRefs, arrays whose every load is unaligned-safe (cp/unaligned.h). The rows of
// list references and the pattern lists are middle levels of 4-byte entries, always aligned.
//
// Slot s is a row slot 0..8191 (world/row_slot.h). The views are the halves of the top arrays:
//
//     view           top array    entry of the row element     deeper
//     VerPatterns    Patterns[s]        pattern list per cluster   pattern per wall run (0 = open)
//     FlatPatterns   Patterns[8192+s]   pattern list per cluster   pattern per surface (never 0)
//     VerZStarts     ZStarts[s]         z list per cluster         z starts, then 0x7FFF
//     FlatZStarts    ZStarts[8192+s]    z list per cluster         surface heights, then 0x7FFF
//     HStarts        HStarts[s]         32-bit start value per cluster (slot form of the position)
//     HRefsUp        HRefs[s]           16-bit cluster index in row s+1
//     HRefsDown      HRefs[8192+s]      16-bit cluster index in row s-1
//
// A Flat row has one entry per cluster except the last; a Ver, HStarts or HRefs row one per cluster.
// The arrays are process-wide: one world exists at a time (r3D asserts it).
#pragma once

#include <cstdint>

#include "cp/dynvect/arena.h"
#include "cp/unaligned.h"
#include "world/row_slot.h"

// Top arrays of the four tables, the storage of each table's level 0 (Static_Table).
extern uint32_t PatternsTop[2][kRowSlots];  // [0]: Ver rows, [1]: Flat rows; 65536 bytes
extern uint32_t ZStartsTop[2][kRowSlots];   // [0]: Ver rows, [1]: Flat rows; 65536 bytes
extern uint32_t HStartsTop[kRowSlots];      // 32768 bytes
extern uint32_t HRefsTop[2][kRowSlots];     // [0]: Up rows, [1]: Down rows; 65536 bytes

// The renderer views: fixed arrays of 8192 row references each.
inline constexpr const uint32_t (&VerPatterns)[kRowSlots] = PatternsTop[0];
inline constexpr const uint32_t (&FlatPatterns)[kRowSlots] = PatternsTop[1];
inline constexpr const uint32_t (&VerZStarts)[kRowSlots] = ZStartsTop[0];
inline constexpr const uint32_t (&FlatZStarts)[kRowSlots] = ZStartsTop[1];
// Inside members of r3D (and of classes derived from it) the table member HStarts hides this view:
// write ::HStarts there.
inline constexpr const uint32_t (&HStarts)[kRowSlots] = HStartsTop;
inline constexpr const uint32_t (&HRefsUp)[kRowSlots] = HRefsTop[0];
inline constexpr const uint32_t (&HRefsDown)[kRowSlots] = HRefsTop[1];

// A z list (16-bit heights), an HStarts row (32-bit start values), an HRefs row (16-bit cluster indices).
using Heights = orb::UnalignedArray<uint16_t>;
using StartValues = orb::UnalignedArray<uint32_t>;
using ClusterRefs = orb::UnalignedArray<uint16_t>;

// --- Following references (one addition to the arena base each; ref 0 gives nullptr) ---

// A reference the caller knows is not 0: the same one addition without the null test. The column walk
// follows every row, list and pattern this way, since the border invariant and the table check of a
// loaded world guarantee that each one it reaches exists (only open wall runs are 0, and it tests those).
template <typename T>
inline const T* FollowKnownRef(uint32_t ref) {
    return reinterpret_cast<const T*>(orb::ArenaBase + ref);
}

// A Patterns or ZStarts row (Ver or Flat): one list reference per cluster.
inline const uint32_t* RowRefs(uint32_t row) {
    return orb::ArenaPtr<const uint32_t>(row);
}
// An HStarts row: one 32-bit start value per cluster, rising.
inline StartValues StartRow(uint32_t row) {
    return StartValues(orb::ArenaPtr(row));
}
// An HRefs row: one 16-bit cluster index per cluster.
inline ClusterRefs HRefRow(uint32_t row) {
    return ClusterRefs(orb::ArenaPtr(row));
}
// A z list: 16-bit heights, 0 first, rising, then 0x7FFF.
inline Heights ZList(uint32_t list) {
    return Heights(orb::ArenaPtr(list));
}
// A pattern list: one pattern reference per wall run or flat surface.
inline const uint32_t* PatternList(uint32_t list) {
    return orb::ArenaPtr<const uint32_t>(list);
}
// A pattern's texels; nullptr for an open wall run.
inline const uint8_t* PatternTexels(uint32_t pattern) {
    return orb::ArenaPtr<const uint8_t>(pattern);
}
// The mask (length - 1) of a pattern: the byte before its first texel. In a table built in memory it
// is valid only after ConvertPatterns.
inline uint8_t PatternMask(const uint8_t* texels) {
    return texels[-1];
}

// --- Row s, cluster k, through the views ---
inline uint32_t ClusterStartValue(int32_t s, int32_t k) {
    return StartRow(HStarts[s])[k];
}
inline Heights WallZs(int32_t s, int32_t k) {
    return ZList(RowRefs(VerZStarts[s])[k]);
}
inline const uint32_t* WallPatterns(int32_t s, int32_t k) {
    return PatternList(RowRefs(VerPatterns[s])[k]);
}
inline Heights FlatZs(int32_t s, int32_t k) {
    return ZList(RowRefs(FlatZStarts[s])[k]);
}
inline const uint32_t* FlatSurfacePatterns(int32_t s, int32_t k) {
    return PatternList(RowRefs(FlatPatterns[s])[k]);
}
inline uint16_t ClusterRefUp(int32_t s, int32_t k) {
    return HRefRow(HRefsUp[s])[k];
}
inline uint16_t ClusterRefDown(int32_t s, int32_t k) {
    return HRefRow(HRefsDown[s])[k];
}

// --- Searches ---

// The cluster of row s that holds position value v (slot form: position + crossing base + scale
// base), searching forwards from cluster k, which must not lie past the answer. The result satisfies
// HStarts[s][k] <= v < HStarts[s][k+1]; v must lie before the start of the row's last cluster, whose
// entry after it does not exist.
inline int32_t FindClusterForward(int32_t s, uint32_t v, int32_t k) {
    const StartValues starts = StartRow(HStarts[s]);
    while (v >= starts[k + 1]) ++k;
    return k;
}
// The same, searching backwards from cluster k, which must not lie before the answer.
inline int32_t FindClusterBackward(int32_t s, uint32_t v, int32_t k) {
    const StartValues starts = StartRow(HStarts[s]);
    while (v < starts[k]) --k;
    return k;
}
// The cluster of row s holding v, searching from cluster 0.
inline int32_t FindCluster(int32_t s, uint32_t v) {
    return FindClusterForward(s, v, 0);
}

// The run (or surface interval) of a z list that holds height z (0..32766): the largest i with
// list[i] <= z. The terminator ends the search.
inline int32_t FindRun(Heights list, int32_t z) {
    int32_t i = 0;
    while (z >= list[i + 1]) ++i;
    return i;
}

// --- Texels ---

// Texel of a solid wall run with pattern texels p at height z. Texture coordinates are absolute:
// the pattern repeats along z from world height 0, whatever the run's start.
inline uint8_t WallTexel(const uint8_t* p, int32_t z) {
    return p[z & PatternMask(p)];
}
// Texel of a flat surface with pattern texels p at the cell whose position value (slot form) is v.
// A mask never exceeds 255, so v counts only by its low 8 bits. At scales 0..4 every pattern, and at
// scale d every pattern of at most 2^(12-d) texels, gives the same texel for v as for the bare
// position, since both bases are multiples of 2^(12-d).
inline uint8_t FlatTexel(const uint8_t* p, uint32_t v) {
    return p[(v & 0xFFu) & PatternMask(p)];
}

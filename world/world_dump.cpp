// SPDX-License-Identifier: MIT
// The world dumps: single table entries, one cluster, and the two clusters of a ray's position.
//
// Indices and arguments print as signed decimals, table values as unsigned ones, pattern references
// as "0x" and hexadecimal digits (0x0 for an open run). Lines marked endl flush the stream. The
// arguments come from people following a ray by hand (and from command lines), so each is checked
// against the world before anything is printed: WorldError 7 for a slot without a row, 8 for a
// cluster or list index outside it.
#include <iostream>
#include <ostream>
#include <utility>

#include "world/r3d.h"

namespace {

// Entries of the HRefsUp row of slot s that may be read: n in a loaded world (checked on loading),
// the row's length in a world built in memory, 0 when the row is missing.
int32_t HRefEntries(const orb::DVect& hrefs, int32_t s, int32_t n) {
    const uint32_t row = HRefsUp[s];
    if (row == 0) return 0;
    if ((hrefs.Last->Flags & orb::ROM_Layout) != 0) return n;
    return hrefs.Last->DataLen(row) / 2;
}

// Index of the terminator of a z list.
int32_t TerminatorIndex(Heights z) {
    int32_t i = 0;
    while (z[i] < kHeightEnd) ++i;
    return i;
}

void PrintPattern(std::ostream& os, uint32_t pattern) {
    os << "0x" << std::hex << pattern << std::dec;
}

// A cluster's wall or flat profile: its z list up to and with the terminator, then one pattern
// reference per run or surface.
void PrintProfile(std::ostream& os, const char* zLabel, const char* patternLabel, Heights z,
                  const uint32_t* patterns) {
    os << zLabel << " at CLuster:\n";
    for (int32_t i = 0;; ++i) {
        os << i << ":" << z[i] << " ";
        if (z[i] >= kHeightEnd) break;
    }
    os << std::endl;

    os << patternLabel << " at CLuster:\n";
    for (int32_t i = 0; z[i] < kHeightEnd; ++i) {
        os << i << ":";
        PrintPattern(os, patterns[i]);
        os << " ";
    }
    os << std::endl;
}

}  // namespace

// A slot with a row (and its Ver and Flat rows), and a cluster index inside that row.
void r3D::CheckClusterArgs(int32_t s, int32_t k) const {
    if (s < 0 || s >= kRowSlots || RowClusterCount(s) == 0 || VerZStarts[s] == 0 || VerPatterns[s] == 0) {
        throw WorldError(WorldError_LineOutside);
    }
    if (k < 0 || k >= RowClusterCount(s)) throw WorldError(WorldError_DepthOutside);
}

void r3D::DumpZStart(int32_t s, int32_t k, int32_t i) const {
    DumpZStart(s, k, i, std::cout);
}

void r3D::DumpZStart(int32_t s, int32_t k, int32_t i, std::ostream& os) const {
    CheckClusterArgs(s, k);
    const Heights z = WallZs(s, k);
    if (i < 0 || i > TerminatorIndex(z)) throw WorldError(WorldError_DepthOutside);
    os << "ZStarts[" << s << "," << k << "," << i << "]= " << z[i] << std::endl;
}

void r3D::DumpHStart(int32_t s, int32_t k) const {
    DumpHStart(s, k, std::cout);
}

void r3D::DumpHStart(int32_t s, int32_t k, std::ostream& os) const {
    CheckClusterArgs(s, k);
    os << "HStarts[" << s << "," << k << "]= " << ClusterStartValue(s, k) << std::endl;
}

void r3D::DumpHRef(int32_t s, int32_t k) const {
    DumpHRef(s, k, std::cout);
}

void r3D::DumpHRef(int32_t s, int32_t k, std::ostream& os) const {
    CheckClusterArgs(s, k);
    if (k >= HRefEntries(HRefs, s, RowClusterCount(s))) throw WorldError(WorldError_LineOutside);
    os << "HRefs[" << s << "," << k << "]= " << ClusterRefUp(s, k) << std::endl;
}

void r3D::DumpCluster(int32_t s, int32_t k) const {
    DumpCluster(s, k, std::cout);
}

void r3D::DumpCluster(int32_t s, int32_t k, std::ostream& os) const {
    CheckClusterArgs(s, k);
    const int32_t n = RowClusterCount(s);
    // The first sections print the entry after k, and the last cluster has no flat profile.
    if (k + 1 >= n || FlatZStarts[s] == 0 || FlatPatterns[s] == 0) throw WorldError(WorldError_DepthOutside);

    os << "HStarts leading to Cluster:\n";
    for (int32_t i = 0; i <= k + 1; ++i) os << i << ":" << ClusterStartValue(s, i) << " ";
    os << std::endl;

    os << "HRefsUp leading to Cluster:\n";
    const int32_t refs = HRefEntries(HRefs, s, n);
    for (int32_t i = 0; i <= k + 1 && i < refs; ++i) os << i << ":" << ClusterRefUp(s, i) << " ";
    os << std::endl;

    PrintProfile(os, "VerZStarts", "VerPatterns", WallZs(s, k), WallPatterns(s, k));
    PrintProfile(os, "FlatZStarts", "FlatPatterns", FlatZs(s, k), FlatSurfacePatterns(s, k));
}

void r3D::DumpPosition(int32_t domCoord, int32_t domCluster, int32_t ndoCoord, int32_t ndoCluster) const {
    DumpPosition(domCoord, domCluster, ndoCoord, ndoCluster, std::cout);
}

void r3D::DumpPosition(int32_t domCoord, int32_t domCluster, int32_t ndoCoord, int32_t ndoCluster,
                       std::ostream& os) const {
    // Both cluster dumps are checked before the header is printed.
    for (const auto& [s, k] : {std::pair{ndoCoord, domCluster}, std::pair{domCoord, ndoCluster}}) {
        CheckClusterArgs(s, k);
        if (k + 1 >= RowClusterCount(s) || FlatZStarts[s] == 0 || FlatPatterns[s] == 0) {
            throw WorldError(WorldError_DepthOutside);
        }
    }
    os << "**** Position Dump **********************************\n";
    os << "DOM_Coord=" << domCoord << "   "
       << "DOM_Cluster=" << domCluster << "   "
       << "NDO_Coord=" << ndoCoord << "   "
       << "NDO_Cluster=" << ndoCluster << "   " << std::endl;
    os << "TABLES[iNDO_Coord][iDOM_CLuster]\n";
    DumpCluster(ndoCoord, domCluster, os);
    os << "TABLES[iDOM_Coord][iNDO_CLuster]\n";
    DumpCluster(domCoord, ndoCluster, os);
}

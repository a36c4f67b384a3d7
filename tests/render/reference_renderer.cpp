// SPDX-License-Identifier: MIT
#include "tests/render/reference_renderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "camera/column_routine_id.h"
#include "camera/orb.h"
#include "render/render_list.h"
#include "world/row_slot.h"
#include "world/world_views.h"

namespace rtest {
namespace {

constexpr int64_t kOne = int64_t{1} << 32;

// ---- world lookups, bounds-checked by the row's cluster count

struct Lists {
    Heights Z;
    const uint32_t* Patterns = nullptr;
};

int32_t ClusterOf(const r3D& world, int32_t slot, int64_t v) {
    const int32_t n = world.RowClusterCount(slot);
    const StartValues starts = StartRow(HStarts[slot]);
    if (n <= 0 || v < starts[0]) return -1;
    int32_t k = 0;
    while (k + 1 < n && starts[k + 1] <= v) ++k;
    return k;
}

// The cluster of row `slot` that starts exactly at v, or -1.
int32_t ClusterStartingAt(const r3D& world, int32_t slot, int64_t v) {
    const int32_t k = ClusterOf(world, slot, v);
    return k >= 0 && StartRow(HStarts[slot])[k] == v ? k : -1;
}

bool IsLastCluster(const r3D& world, int32_t slot, int32_t k) {
    return k == world.RowClusterCount(slot) - 1;
}

// A wall that every sight line meets: one solid run from 0.
bool FullWall(int32_t slot, int32_t k) {
    return WallZs(slot, k)[1] == kHeightEnd && WallPatterns(slot, k)[0] != 0;
}

// The texel of the wall of (slot, k) at integer height h, or -1 when the wall is open there.
int WallTexelAt(int32_t slot, int32_t k, int64_t h) {
    const Heights z = WallZs(slot, k);
    const uint32_t* p = WallPatterns(slot, k);
    int32_t j = 0;
    while (z[j + 1] != kHeightEnd && h >= z[j + 1]) ++j;
    if (p[j] == 0) return -1;
    return WallTexel(PatternTexels(p[j]), static_cast<int32_t>(h));
}

// ---- the event list of one column: everything a sight line of that column can meet, in order

struct Event {
    enum Kind { Boundary, Crossing, Switch, Finish } What = Boundary;
    int64_t Offset = 0;  // distance along the dominant axis from the camera corner, 2^-32 cells of scale 0
    int32_t Scale = 0;
    // The flats of the segment that ends here (the cluster the ray crossed), with the cell's texel index.
    int32_t FlatRow = -1, FlatCluster = -1;
    uint32_t FlatTexel = 0;
    // The wall standing at this event (boundary or crossing), or at a switch the walls of the fix-up
    // (a cluster of the dominant row starting at the coarse row) and of the coarse cell's near boundary.
    int32_t WallRow = -1, WallCluster = -1;
    int32_t Wall2Row = -1, Wall2Cluster = -1;
};

struct ColumnEvents {
    std::vector<Event> Events;
};

int32_t PositiveMod(int64_t v, int64_t m) {
    return static_cast<int32_t>(((v % m) + m) % m);
}

ColumnEvents BuildEvents(const Orb& orb, const ColumnRay& ray) {
    ColumnEvents out;
    const ColumnRoutineId id = ColumnRoutineFromIndex(ray.Func);
    const bool domX = id.Dom == DomAxis::X;
    const int32_t sd = id.SD, sn = id.SN;
    const int64_t S = static_cast<uint32_t>(static_cast<int64_t>(ray.zShort_Inc));
    const int64_t L = static_cast<int64_t>(ray.zLong_Inc);
    const int64_t step = static_cast<int64_t>(ray.xpyRatio);
    const int32_t camX = orb.xOrg >> 8, camY = orb.yOrg >> 8;
    const int64_t camDom = domX ? camX : camY;
    const int64_t camNdo = domX ? camY : camX;
    const int32_t maxScale = orb.MaxScale;

    int32_t k = 0;
    auto domBase = [&](int32_t s) { return (domX ? 0 : 4096) + ScaleBaseOf(s); };
    auto ndoBase = [&](int32_t s) { return (domX ? 4096 : 0) + ScaleBaseOf(s); };

    uint64_t accShort = 0;
    // Fine (scale 0) cell and row of the ray; the coarse ones are these shifted by the scale.
    int64_t cell = sd > 0 ? camDom : camDom - 1;
    int64_t row = sn > 0 ? camNdo : camNdo - 1;
    int64_t m = 1;                  // distance of the next cell boundary (fine cells)
    int64_t n = 1;                  // fine rows to the next row crossing
    int64_t lastBoundary = camDom;  // line of the last boundary passed (the camera corner at first)

    auto flatsOf = [&](Event& e, int64_t fineCell, int64_t fineRow) {
        const int64_t c = fineCell >> k, r = fineRow >> k;
        const int32_t slot = static_cast<int32_t>(ndoBase(k) + r);
        const int32_t cl = ClusterOf(orb, slot, c + domBase(k));
        if (cl < 0 || IsLastCluster(orb, slot, cl)) return;
        e.FlatRow = slot;
        e.FlatCluster = cl;
        e.FlatTexel = static_cast<uint32_t>(c + domBase(k)) & 0xFFu;
    };

    for (int guard = 0; guard < 200000; ++guard) {
        const int64_t unit = int64_t{1} << k;
        const int64_t ob = m * kOne;
        const int64_t oc = n * step;
        const bool isBoundary = ob <= oc;
        const bool near = isBoundary ? accShort + S < static_cast<uint64_t>(kOne) : ((n * L) >> k) < kOne;
        if (!near) {
            // ---- scale switch at the last boundary passed, aligned to the coarser grid
            if (k >= maxScale) {
                Event e;
                e.What = Event::Finish;
                out.Events.push_back(e);
                return out;
            }
            const int64_t xb = lastBoundary;
            int64_t xB = xb;
            if (((xb - 0) >> k) & 1) {
                xB = xb - sd * unit;
                accShort -= S;
            }
            accShort >>= 1;
            const bool rowStepped = sn > 0 && ((row >> k) & 1) == 0;
            ++k;
            const int64_t mB = (xB - camDom) * sd;  // >= 0
            const int64_t oB = mB * kOne;
            const int64_t fineCellAfter = sd > 0 ? xB : xB - 1;
            // Fine crossings before B (ties: the crossing at B is still ahead).
            const int64_t crossed = oB > 0 ? (oB - 1) / step : 0;
            const int64_t fineRow = sn > 0 ? camNdo + crossed : camNdo - 1 - crossed;
            cell = fineCellAfter;
            row = fineRow;
            const int64_t newUnit = int64_t{1} << k;
            m = mB + newUnit;
            n = crossed + 1;
            while (PositiveMod(camNdo + sn * n, newUnit) != 0) ++n;
            lastBoundary = xB;

            Event e;
            e.What = Event::Switch;
            e.Offset = oB;
            e.Scale = k;
            flatsOf(e, cell, row);
            const int64_t cc = cell >> k, rc = row >> k;
            if (rowStepped) {
                const int32_t domSlot = static_cast<int32_t>(domBase(k) + cc);
                const int32_t cl = ClusterStartingAt(orb, domSlot, rc + ndoBase(k));
                if (cl >= 0) {
                    e.WallRow = domSlot;
                    e.WallCluster = cl;
                }
            }
            const int32_t ndoSlot = static_cast<int32_t>(ndoBase(k) + rc);
            const int32_t nearWall = ClusterStartingAt(orb, ndoSlot, (xB >> k) + domBase(k));
            if (nearWall >= 0) {
                e.Wall2Row = ndoSlot;
                e.Wall2Cluster = nearWall;
            }
            out.Events.push_back(e);
            if (nearWall >= 0 && FullWall(ndoSlot, nearWall)) return out;
            continue;
        }
        Event e;
        if (isBoundary) {
            accShort += S;
            const int64_t x = camDom + sd * m;  // the boundary's line
            const int64_t before = cell;
            const int64_t after = sd > 0 ? x : x - 1;
            e.What = Event::Boundary;
            e.Offset = ob;
            e.Scale = k;
            flatsOf(e, before, row);
            const int32_t ndoSlot = static_cast<int32_t>(ndoBase(k) + (row >> k));
            const int32_t cl = ClusterStartingAt(orb, ndoSlot, (x >> k) + domBase(k));
            if (cl >= 0) {
                e.WallRow = ndoSlot;
                e.WallCluster = cl;
            }
            out.Events.push_back(e);
            if (cl >= 0 && FullWall(ndoSlot, cl)) return out;
            cell = after;
            lastBoundary = x;
            m += unit;
        } else {
            const int64_t y = camNdo + sn * n;  // the crossing's line
            e.What = Event::Crossing;
            e.Offset = oc;
            e.Scale = k;
            flatsOf(e, cell, row);
            const int32_t domSlot = static_cast<int32_t>(domBase(k) + (cell >> k));
            const int32_t cl = ClusterStartingAt(orb, domSlot, (y >> k) + ndoBase(k));
            if (cl >= 0) {
                e.WallRow = domSlot;
                e.WallCluster = cl;
            }
            out.Events.push_back(e);
            if (cl >= 0 && FullWall(domSlot, cl)) return out;
            row += sn * unit;
            n += unit;
        }
    }
    return out;
}

// ---- one pixel

// The highest surface F of list z with lo < F <= hi, or -1.
int32_t SurfaceIn(Heights z, int64_t lo, int64_t hi, bool highest) {
    int32_t found = -1;
    for (int32_t i = 0; z[i] != kHeightEnd; ++i) {
        if (z[i] > lo && z[i] <= hi) {
            found = i;
            if (!highest) break;
        }
    }
    return found;
}

int FlatTexelOf(const Event& e, int32_t i) {
    const uint8_t* p = PatternTexels(FlatSurfacePatterns(e.FlatRow, e.FlatCluster)[i]);
    return FlatTexel(p, e.FlatTexel);
}

// The palette index the sight line of row offset r (negative below the horizon) meets, or -1.
int TracePixel(const ColumnEvents& events, int64_t camZ, int64_t S, int32_t r) {
    const double z0 = static_cast<double>(camZ) + 0x7FFFFFFF / 4294967296.0;
    const double slope = static_cast<double>(r) * static_cast<double>(S) / 4294967296.0;  // per fine cell
    auto height = [&](int64_t offset, int32_t scale) {
        return std::ldexp(z0 + slope * (static_cast<double>(offset) / 4294967296.0), -scale);
    };
    int64_t from = 0;
    for (const Event& e : events.Events) {
        if (e.What == Event::Finish) return 0;
        if (e.What == Event::Switch) {
            const double h = height(e.Offset, e.Scale);
            const int64_t hi = static_cast<int64_t>(std::floor(h));
            if (e.FlatRow >= 0) {
                const Heights z = FlatZs(e.FlatRow, e.FlatCluster);
                const int64_t target = r < 0 ? hi + 1 : hi;
                for (int32_t i = 0; z[i] != kHeightEnd; ++i) {
                    if (z[i] == target) return FlatTexelOf(e, i);
                }
            }
            if (e.WallRow >= 0) {
                const int t = WallTexelAt(e.WallRow, e.WallCluster, hi);
                if (t >= 0) return t;
            }
            if (e.Wall2Row >= 0) {
                const int t = WallTexelAt(e.Wall2Row, e.Wall2Cluster, hi);
                if (t >= 0) return t;
            }
            from = e.Offset;
            continue;
        }
        const int64_t ha = static_cast<int64_t>(std::floor(height(from, e.Scale)));
        const int64_t hb = static_cast<int64_t>(std::floor(height(e.Offset, e.Scale)));
        if (e.FlatRow >= 0) {
            const Heights z = FlatZs(e.FlatRow, e.FlatCluster);
            if (r < 0 && hb < ha) {
                const int32_t i = SurfaceIn(z, hb, ha, true);
                if (i >= 0) return FlatTexelOf(e, i);
            } else if (r >= 0 && hb > ha) {
                const int32_t i = SurfaceIn(z, ha, hb, false);
                if (i >= 0) return FlatTexelOf(e, i);
            }
        }
        if (e.WallRow >= 0) {
            const int t = WallTexelAt(e.WallRow, e.WallCluster, hb);
            if (t >= 0) return t;
        }
        from = e.Offset;
    }
    return -1;
}

}  // namespace

void ReferenceRender(const Orb& orb) {
    const int64_t camZ = orb.zOrg >> 8;
    for (int32_t c = 0; c < orb.hVideo_Range; ++c) {
        const ColumnRay& ray = orb.ColumnRays[c];
        const ColumnEvents events = BuildEvents(orb, ray);
        const int64_t S = static_cast<uint32_t>(static_cast<int64_t>(ray.zShort_Inc));
        uint8_t* bottom = orb.Video_Origin + c;
        for (int32_t k = 0; k < orb.vVideo_Range; ++k) {
            const int32_t r = k - orb.vVideo_Half;
            const int v = TracePixel(events, camZ, S, r);
            if (v >= 0) bottom[-static_cast<ptrdiff_t>(k) * orb.hVideo_Size] = static_cast<uint8_t>(v);
        }
    }
}

}  // namespace rtest

// SPDX-License-Identifier: MIT
// The column walk: one template body for the 40 column routine entries.
//
// A routine follows its column's ray outwards from the camera, one non-dominant (NDO) row per step, and
// paints the open spans of the Render List from their ends inwards with the floors, ceilings and walls
// their sight lines meet. SD and SN are the signs (+1 or -1) of the ray's steps along the dominant (DOM)
// and the non-dominant axis; Class is the slope class 1..5 (classes 4 and 5 jump DomRow to the cell of
// the crossing and search NdoCluster from cluster 0 instead of following HRefs through every row).
// Signs and class are template parameters, so that no inner loop tests a direction or a class.
//
// One step: the row crossing (its wall and the clusters of the next row), AccLong += LongInc, DomPos
// moves by DomStep, and the cells crossed are drawn in portions cut at the cluster starts of NdoRow
// (FlatPass), with each cluster's wall (CellWall) between them. A step in which AccLong reaches one unit
// (a far step) is drawn only until AccShort would reach one unit; then the scale switches and the walk
// resumes at the coarser scale. The routine returns the moment the last span closes.
//
// Positions are in row-slot form: DomPos, DomRow and the cluster starts of NdoRow include DomBase,
// NdoRow and the cluster starts of DomRow include NdoBase. They are compared as signed 32-bit values: a
// ray that hardly moves along NDO can have its pending crossing far outside the world.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

#include "camera/column_routine_id.h"
#include "cp/assert.h"
#include "cp/fixed_point.h"
#include "render/render_list.h"
#include "render/skip_bounds.h"
#include "render/walk/flat_pass.h"
#include "render/walk/scale_switch.h"
#include "render/walk/walk_world.h"
#include "render/walk/wall_drawers.h"

namespace orb::render::walk {

template <int SD, int SN, int Class>
class ColumnWalk {
    static_assert((SD == 1 || SD == -1) && (SN == 1 || SN == -1) && Class >= 1 && Class <= 5);

  public:
    // The body: walks from the entry state (set by the entry) until the Render List is empty.
    static void Run() {
        ColumnStateRecord& cs = ColumnContext().ColumnState;
        Next next = Next::StepOnly;  // an entry begins with the step, no row crossing first
        const SkipBounds* const skip = ColumnContext().Skip;
        int32_t skipWait = 0;  // steps to walk before the next try to skip
        for (;;) {
            if (next != Next::StepOnly && RowCrossing(next == Next::Crossing)) return;
            if (skip != nullptr && --skipWait < 0) {
                Skipped skipped;
                while ((skipped = SkipEmptySteps(*skip)) == Skipped::Stretch) {
                }
                if (skipped == Skipped::Finished) return;
                // A try that failed is likely to fail again over the next few steps: the heights of the
                // span ends move by less than a band per step. One that failed only because the scale
                // switches within two steps is made again at the next step, which may start the
                // stretch at the coarser scale at once.
                skipWait = skipped == Skipped::BeforeSwitch ? 0 : kSkipRetrySteps;
            }
            cs.AccLong += cs.LongInc;
            const bool far = IntPart(cs.AccLong) != 0;
            cs.DomPos += SD * cs.DomStep;
            const int32_t cursor = cs.DomRow;
            if constexpr (Class < 4) FollowDomRows(IntPart(cs.DomPos));
            next = DrawPortions(cursor, IntPart(cs.DomPos), true, far);
            if (next == Next::Switched) {
                next = ResumeAfterSwitch();
            } else if (Class < 4 && next == Next::Crossing) {
                next = Next::CrossingInSameCell;  // FollowDomRows brought the ray to the crossing's cell
            }
            if (next == Next::Finished) return;
        }
    }

  private:
    enum class Next {
        Finished,            // the last span closed
        Crossing,            // the step is drawn: row crossing next
        CrossingInSameCell,  // the same, the ray already standing in the crossing's cell
        Switched,            // the scale switched inside the step
        StepOnly,            // (entry) the step without a crossing before it
    };

    // Steps walked after a failed try to skip before the next try.
    static constexpr int32_t kSkipRetrySteps = 10;

    // The boxes of tiles a try to skip tests, in turn: level (kSkipTileShifts) and tiles per axis (1 or 2).
    struct SkipTry {
        int32_t Level, Extent;
    };
    // The second, of the largest tiles, only when the first allows the whole of its stretch and that
    // ends at the edge of the box: elsewhere it seldom finds the room, and each box tried costs.
    static constexpr SkipTry kSkipTries[] = {{1, 2}, {2, 2}, {1, 1}, {0, 2}, {0, 1}};

    enum class Skipped {
        None,          // the next step may paint: it is drawn as usual
        BeforeSwitch,  // fewer than two near steps are left at this scale (perhaps after a stretch as
                       // below): they are drawn as usual
        Stretch,       // steps were skipped, up to and with the row crossing of the last one
        Finished,      // that row crossing closed the last span
    };

    // Skips the stretch of steps ahead when the skip bounds prove that none of them paints or switches
    // the scale: at least two near steps, within a box of tiles from the ray's own (kSkipTries), whose
    // cells keep AccShort below one unit, and over which every height of every span end stays in bands
    // the box leaves clear. A box over whose whole stretch some end reaches one of its bands still
    // offers the shorter stretch before any end can (ShorterSteps); the longest stretch found is taken. All
    // state then moves as the single steps would move it, by the same sums (k steps: k times the per-row
    // crossing amounts; C cells: C times the per-cell ones): the heights of every span, AccLong, AccShort,
    // DomPos. The walk then stands where the last step's row crossing begins, with DomRow at the ray's cell
    // and NdoCluster found by bisection (what the search of classes 4 and 5 from cluster 0 finds, and
    // following the neighbour references), and that crossing is made; where it enters a row of the scale,
    // the cluster of that row holding the ray is found by bisection too and the next stretch is tried at
    // once, otherwise the crossing follows DomCluster's neighbour reference as usual.
    static Skipped SkipEmptySteps(const SkipBounds& bounds) {
        ColumnStateRecord& cs = ColumnContext().ColumnState;
        if (cs.AccLong < 0 || cs.LongInc <= 0 || cs.AccShort < 0 || cs.AccShort > int64_t{0xFFFFFFFF})
            return Skipped::None;
        const int32_t scale = ScaleOfRows(cs.ScaleHalf);
        if (scale > bounds.MaxScale()) return Skipped::None;
        const SkipScale& g = bounds.Scale(scale);
        int32_t dom = cs.DomRow - cs.DomBase;
        int32_t ndo = cs.NdoRow - cs.NdoBase;
        if (dom < 0 || dom >= g.Rows || ndo < 0 || ndo >= g.Rows) return Skipped::None;
        const bool domIsX = cs.DomBase < kOrientationSlots;
        // What bounds a stretch in any box: its steps must be near steps (AccLong stays below one unit),
        // and its cells must keep AccShort below one unit and be at most kMaxPortionCells. A stretch has
        // two steps at least: with fewer near steps left (the step before a scale switch) no box can be
        // skipped.
        int64_t nearSteps = (int64_t{0xFFFFFFFF} - cs.AccLong) / cs.LongInc;
        if (nearSteps < 2) return Skipped::BeforeSwitch;
        // One stretch a turn; a stretch that ends in a row of the scale goes on to the next at once.
        for (;;) {
            // The bands of the span ends where they stand: a tile that has any of them cannot be skipped.
            RenderSpan* const first = ColumnContext().Head()->Next;
            int64_t lo = INT64_MAX, hi = INT64_MIN;
            for (const RenderSpan* s = first; s != nullptr; s = s->Next) {
                lo = std::min({lo, s->First_zLong, s->First_zShort, s->Last_zLong, s->Last_zShort});
                hi = std::max({hi, s->First_zLong, s->First_zShort, s->Last_zLong, s->Last_zShort});
            }
            const uint64_t bandsNow = HeightBands(g, lo, hi);
            // Every box holds the ray's own small tile, so each box's mask holds that tile's: when the tile
            // has bands of the span ends, no box can be skipped.
            {
                const SkipLevel& t = g.Levels[0];
                const int32_t domTile = dom >> t.TileShift, ndoTile = ndo >> t.TileShift;
                if ((domIsX ? t.Mask(domTile, ndoTile) : t.Mask(ndoTile, domTile)) & bandsNow)
                    return Skipped::None;
            }

            // The large tiles first, for the longer stretch; a box of tiles reaches past the edge of the
            // ray's own tile, so that a ray standing near that edge still skips.
            const int64_t pos = cs.DomPos - IntToFixed(cs.DomBase);  // DomPos in scale coordinates, 32.32
            const int64_t maxCells =
                std::min<int64_t>(kMaxPortionCells, (int64_t{0xFFFFFFFF} - cs.AccShort) / cs.ShortInc);
            // The longest stretch found so far: its steps and the cell it ends in.
            struct Stretch {
                int64_t Steps;
                int32_t End;
            } best{0, 0};
            bool extend = false;  // the first box's stretch is whole and ends at its edge: try the larger box
            // Unrolled, so that each box's level and extent are constants in its copy of the body.
#pragma GCC unroll 8
            for (const SkipTry& attempt : kSkipTries) {
                if (attempt.Level == kSkipLevels - 1) {
                    if (!extend) continue;
                } else if (extend) {
                    break;
                }
                const SkipLevel& t = g.Levels[attempt.Level];
                const int32_t domTile = dom >> t.TileShift, ndoTile = ndo >> t.TileShift;
                // The box: the ray's tile, or 2 x 2 tiles reaching one tile on in the ray's direction along
                // each axis (within the scale; the pair's union may hold a tile behind the ray at the
                // scale's edge, which only makes it stricter).
                int32_t domLast = domTile, ndoLast = ndoTile;
                uint64_t mask;
                if (attempt.Extent == 1) {
                    mask = domIsX ? t.Mask(domTile, ndoTile) : t.Mask(ndoTile, domTile);
                } else {
                    domLast = std::clamp(domTile + SD, 0, t.Tiles - 1);
                    ndoLast = std::clamp(ndoTile + SN, 0, t.Tiles - 1);
                    if (domLast == domTile && ndoLast == ndoTile) continue;  // no larger than the tile
                    const int32_t a = std::min(domTile, domLast), b = std::min(ndoTile, ndoLast);
                    mask = domIsX ? t.Pair(a, b) : t.Pair(b, a);
                }
                if (mask & bandsNow) continue;
                const int32_t side = 1 << t.TileShift;
                // Steps whose crossed rows stay in the box, and whose end cells too (the box's last cell
                // along the dominant axis: boxEnd), and within maxCells of the ray's cell.
                const int64_t rows =
                    SN < 0 ? ndo - (ndoLast << t.TileShift) + 1 : (ndoLast << t.TileShift) + side - ndo;
                const int32_t boxEnd = SD < 0 ? domLast << t.TileShift : (domLast << t.TileShift) + side - 1;
                int64_t k = StepsWithin(std::min(rows, nearSteps), dom, pos, boxEnd, maxCells);
                if (k < 2) continue;
                const int32_t end = IntPart(cs.DomPos + k * SD * cs.DomStep);
                const int64_t cells = SD * static_cast<int64_t>(end - cs.DomRow);
                // The heights of every span end at the far end of the stretch.
                int64_t farLo = lo, farHi = hi;
                for (const RenderSpan* s = first; s != nullptr; s = s->Next) {
                    farLo = std::min({farLo, s->First_zLong + k * s->First_zHLong_Step,
                                      s->First_zShort + cells * s->First_zHShort_Step,
                                      s->Last_zLong + k * s->Last_zHLong_Step,
                                      s->Last_zShort + cells * s->Last_zHShort_Step});
                    farHi = std::max({farHi, s->First_zLong + k * s->First_zHLong_Step,
                                      s->First_zShort + cells * s->First_zHShort_Step,
                                      s->Last_zLong + k * s->Last_zHLong_Step,
                                      s->Last_zShort + cells * s->Last_zHShort_Step});
                }
                if (mask & HeightBands(g, farLo, farHi)) {
                    // Some end reaches a band of the box before the stretch ends: a shorter stretch is a
                    // candidate; a smaller box may yet allow a longer one.
                    const int64_t shorter =
                        ShorterSteps(g, mask, bandsNow, lo, hi, k, dom, pos, boxEnd, maxCells);
                    if (shorter > best.Steps)
                        best = Stretch{shorter, IntPart(cs.DomPos + shorter * SD * cs.DomStep)};
                    continue;
                }
                if (k > best.Steps) best = Stretch{k, end};
                if (&attempt == &kSkipTries[0] && k < nearSteps) {
                    extend = true;
                    continue;
                }
                break;
            }
            if (best.Steps < 2) return Skipped::None;
            {
                const int64_t k = best.Steps;
                const int32_t end = best.End;
                const int64_t cells = SD * static_cast<int64_t>(end - cs.DomRow);
                cs.AccLong += k * cs.LongInc;
                cs.DomPos += k * SD * cs.DomStep;
                cs.AccShort += cells * cs.ShortInc;
                for (RenderSpan* s = first; s != nullptr; s = s->Next) {
                    s->First_zLong += k * s->First_zHLong_Step;
                    s->Last_zLong += k * s->Last_zHLong_Step;
                    s->First_zShort += cells * s->First_zHShort_Step;
                    s->Last_zShort += cells * s->Last_zHShort_Step;
                }
                cs.NdoRow += static_cast<int32_t>(k - 1) * SN;
                cs.DomRow = end;
                // A start for the crossing's search at or before its answer (the first cluster of DomRow that
                // starts at or after NdoRow, or after NdoRow + 1), as following the neighbour references
                // gives.
                cs.NdoCluster = ClusterHolding(Starts(cs.DomRow), SN < 0 ? cs.NdoRow - 1 : cs.NdoRow,
                                               bounds.LastCluster(cs.DomRow));
                // The crossing needs DomCluster only to find the cluster of the next row holding DomRow.
                // Where that row is a row of this scale, bisection over it finds that cluster at once (the
                // one cluster whose start is at or before DomRow and whose successor's is after it), with no
                // bisection over this row and no neighbour reference; otherwise the crossing follows them.
                const int32_t entered = ndo + static_cast<int32_t>(k) * SN;
                if (entered >= 0 && entered < g.Rows) {
                    if (CrossingWall(false)) return Skipped::Finished;
                    cs.NdoRow += SN;
                    cs.DomCluster = ClusterHolding(Starts(cs.NdoRow), end, bounds.LastCluster(cs.NdoRow));
                    // A further try would pass every check before the near steps (the ray's cells and
                    // rows are in the scale, AccLong and AccShort grew and stay below one unit) and find
                    // nearSteps - k of them (AccLong grew by k times LongInc): with fewer than two it
                    // would answer BeforeSwitch, so that is answered now; otherwise it is made here.
                    if (nearSteps - k < 2) return Skipped::BeforeSwitch;
                    nearSteps -= k;
                    dom = end - cs.DomBase;
                    ndo = entered;
                    continue;
                }
                cs.DomCluster = ClusterHolding(Starts(cs.NdoRow), end, bounds.LastCluster(cs.NdoRow));
                return RowCrossing(false) ? Skipped::Finished : Skipped::Stretch;
            }
        }
    }

    // The most steps, at most `steps` (those of a stretch in the box that ends at boxEnd, over which some
    // span end reaches a band of the box's mask), over which no end can reach one: at most maxCells cells
    // from the ray's cell (dom, pos: StepsWithin). An end moves by at most the steepest fall or rise of
    // any end times the steps (zLong) or cells (zShort), so these bound every end's heights at the far
    // end of the shorter stretch, and those in between lie between its two ends. Out of line: most tries
    // never need it.
    [[gnu::noinline]] static int64_t ShorterSteps(const SkipScale& g, uint64_t mask, uint64_t bands,
                                                  int64_t lo, int64_t hi, int64_t steps, int32_t dom,
                                                  int64_t pos, int32_t boxEnd, int64_t maxCells) {
        int64_t fallLong = 0, riseLong = 0, fallShort = 0, riseShort = 0;  // 0: none falls or rises
        for (const RenderSpan* s = ColumnContext().Head()->Next; s != nullptr; s = s->Next) {
            fallLong = std::min({fallLong, s->First_zHLong_Step, s->Last_zHLong_Step});
            riseLong = std::max({riseLong, s->First_zHLong_Step, s->Last_zHLong_Step});
            fallShort = std::min({fallShort, s->First_zHShort_Step, s->Last_zHShort_Step});
            riseShort = std::max({riseShort, s->First_zHShort_Step, s->Last_zHShort_Step});
        }
        const BandRoom room = RoomInBands(g, mask, bands, lo, hi);
        int64_t cellLimit = maxCells;
        if (riseLong > 0) steps = std::min(steps, room.Up / riseLong);
        if (fallLong < 0) steps = std::min(steps, room.Down / -fallLong);
        if (riseShort > 0) cellLimit = std::min(cellLimit, room.Up / riseShort);
        if (fallShort < 0) cellLimit = std::min(cellLimit, room.Down / -fallShort);
        return StepsWithin(steps, dom, pos, boxEnd, cellLimit);
    }

    // The most steps, at most `steps`, whose end cell IntPart(DomPos + k * SD * DomStep) lies at or before
    // boxEnd (scale coordinates: dom and pos are the ray's cell and DomPos) and at most cellLimit cells
    // from the ray's cell. The end cell moves on with k, so that is one division; below 2 when not even
    // two steps fit.
    static int64_t StepsWithin(int64_t steps, int32_t dom, int64_t pos, int32_t boxEnd, int64_t cellLimit) {
        const int64_t domStep = ColumnContext().ColumnState.DomStep;
        int64_t room;  // how far DomPos may move, 32.32
        if constexpr (SD < 0) {
            const int64_t farthest = std::max<int64_t>(boxEnd, dom - cellLimit);
            room = pos - IntToFixed(static_cast<int32_t>(farthest));
        } else {
            const int64_t farthest = std::min<int64_t>(boxEnd, dom + cellLimit);
            room = IntToFixed(static_cast<int32_t>(farthest + 1)) - 1 - pos;
        }
        if (room < 0) return 0;
        return std::min(steps, room / domStep);
    }

    // The bands of the heights from lo to hi (32.32), widened by two units each way; every band when hi
    // reaches the highest storable height, where the walk's searches clamp.
    static uint64_t HeightBands(const SkipScale& g, int64_t lo, int64_t hi) {
        const int64_t loUnit = (lo >> 32) - 2, hiUnit = (hi >> 32) + 2;
        if (hiUnit >= kMaxHeight) return ~uint64_t{0};
        return g.Bands(static_cast<int32_t>(std::max<int64_t>(loUnit, INT32_MIN)),
                       static_cast<int32_t>(std::max<int64_t>(hiUnit, 0)));
    }

    // How far (32.32) heights from lo to hi may fall (Down) and rise (Up) and keep their bands (as
    // HeightBands gives them) clear of a nonzero mask that the bands of lo..hi, `bands`, leave clear: up
    // to the band below them that the mask has, and up to the band above them or the highest storable
    // height. INT64_MAX where nothing limits.
    struct BandRoom {
        int64_t Down, Up;
    };
    static BandRoom RoomInBands(const SkipScale& g, uint64_t mask, uint64_t bands, int64_t lo, int64_t hi) {
        // bands is one run of bits; the mask's bands below it and above it.
        const uint64_t below = mask & ((bands & (~bands + 1)) - 1);
        const uint64_t above = mask ^ below;
        BandRoom room{INT64_MAX, INT64_MAX};
        if (below != 0) {
            // The lowest height whose band, widened by two units down, stays above the mask's band.
            const int32_t lowest = ((63 - std::countl_zero(below)) + 1) << g.HeightShift;
            room.Down = lo - IntToFixed(lowest + 2);
        }
        // The highest height whose band, widened by two units up, stays below the mask's band above, and
        // below the highest storable height.
        const int32_t ceiling =
            above != 0 ? std::min<int32_t>(kMaxHeight, std::countr_zero(above) << g.HeightShift) : kMaxHeight;
        room.Up = IntToFixed(ceiling - 2) - 1 - hi;
        return room;
    }

    // Draws the portions of the current step from cell `cursor` up to the cell e in which the step
    // ends. first: the first portion of the step lies ahead (zL not yet at the step's crossing).
    [[gnu::always_inline]] static Next DrawPortions(int32_t cursor, int32_t e, bool first, bool far) {
        ColumnStateRecord& cs = ColumnContext().ColumnState;
        // NdoRow changes only at the crossing and the scale switch, which come after the portions.
        const StartValues starts = Starts(cs.NdoRow);
        const uint32_t* const flatZs = FollowKnownRef<uint32_t>(FlatZStarts[cs.NdoRow]);
        for (;;) {
            bool last;
            int32_t n;
            if constexpr (SD < 0) {
                const int32_t start = static_cast<int32_t>(starts[cs.DomCluster]);
                last = e >= start;
                n = last ? cursor - e : cursor - start + 1;
            } else {
                const int32_t end = static_cast<int32_t>(starts[cs.DomCluster + 1]);
                last = e < end;
                n = last ? e - cursor : end - cursor;
            }
            ORB_ASSERT_TEXT("render", n >= 0, "a portion runs against the direction of travel");
            const int32_t fit = PortionFit(n);
            if (fit < n) {
                // AccShort would reach one unit inside this portion: draw what fits, then switch.
                if (fit > 0) {
                    if (first ? FlatPass<SD, true, false>(flatZs, fit, cursor)
                              : FlatPass<SD, false, false>(flatZs, fit, cursor)) {
                        return Next::Finished;
                    }
                } else if (first) {
                    AdvanceToCrossing();
                }
                cs.DomRow = cursor + SD * fit;
                return Switch();
            }
            const bool tail = last && !far;
            bool done;
            if (first) {
                done = tail ? FlatPass<SD, true, true>(flatZs, n, cursor)
                            : FlatPass<SD, true, false>(flatZs, n, cursor);
            } else {
                done = tail ? FlatPass<SD, false, true>(flatZs, n, cursor)
                            : FlatPass<SD, false, false>(flatZs, n, cursor);
            }
            if (done) return Next::Finished;
            if (last) {
                if (!far) return Next::Crossing;
                cs.DomRow = e;  // a far step has no tail: switch before its crossing
                return Switch();
            }
            // Leave the cluster across the wall standing on the boundary just reached.
            if constexpr (SD < 0) {
                if (CellWall(cs.NdoRow, cs.DomCluster)) return Next::Finished;
                cursor = static_cast<int32_t>(starts[cs.DomCluster]) - 1;
                --cs.DomCluster;
            } else {
                ++cs.DomCluster;
                if (CellWall(cs.NdoRow, cs.DomCluster)) return Next::Finished;
                cursor = static_cast<int32_t>(starts[cs.DomCluster]);
            }
            first = false;
        }
    }

    // Follows the neighbour references of the rows the step crosses along the dominant axis, up to the
    // row of cell e, before the step's portions are drawn: DomRow and NdoCluster move as the row
    // crossing at the end of the step would move them, which then finds the ray in that row already.
    // The loads form one chain (each index comes from the previous one); made here, they proceed while
    // the portions are drawn, which read neither value. A step that switches the scale sets DomRow
    // before the switch and searches NdoCluster afresh there, so the early values never outlive the
    // scale they belong to. A step can end beyond the rows of the current scale; the crossing never walks
    // there (the border's wall ends the column first), and neither does this: e stops at the scale's
    // first or last row.
    [[gnu::always_inline]] static void FollowDomRows(int32_t e) {
        ColumnStateRecord& cs = ColumnContext().ColumnState;
        int32_t row = cs.DomRow, k = cs.NdoCluster;
        if constexpr (SD < 0) {
            e = std::max(e, cs.DomBase);
            for (; row > e; --row) k = RefsDown(row)[k];
        } else {
            e = std::min(e, cs.DomBase + cs.ScaleHalf - 1);
            for (; row < e; ++row) k = RefsUp(row)[k];
        }
        cs.DomRow = row;
        cs.NdoCluster = k;
    }

    static Next Switch() {
        return ScaleSwitch<SD, SN>() ? Next::Finished : Next::Switched;
    }

    // The walk after a scale switch: the wall at the current cell's near boundary, then the rest of the
    // step at the new scale. A far step again (class 5) switches again.
    static Next ResumeAfterSwitch() {
        ColumnStateRecord& cs = ColumnContext().ColumnState;
        for (;;) {
            const StartValues starts = Starts(cs.NdoRow);
            if constexpr (SD < 0) {
                if (starts[cs.DomCluster] == LastStart(cs.DomBase)) {
                    // The coarse cell is the row's last position: its border wall closes the column.
                    if (CellWall(cs.NdoRow, cs.DomCluster)) return Next::Finished;
                    FinishOpenSpans();
                    return Next::Finished;
                }
                if (cs.DomRow + 1 == static_cast<int32_t>(starts[cs.DomCluster + 1]) &&
                    CellWall(cs.NdoRow, cs.DomCluster + 1)) {
                    return Next::Finished;
                }
            } else {
                if (cs.DomRow == static_cast<int32_t>(starts[cs.DomCluster]) &&
                    CellWall(cs.NdoRow, cs.DomCluster)) {
                    return Next::Finished;
                }
                if (starts[cs.DomCluster] == LastStart(cs.DomBase)) {
                    FinishOpenSpans();
                    return Next::Finished;
                }
            }
            const int32_t e = IntPart(cs.DomPos);
            if (e == cs.DomRow) {
                // The step ends in this cell: only its tail is left.
                cs.CellCursor = cs.DomRow;
                cs.PortionCells = 0;
                if (FlatPass<SD, false, true>(0, cs.DomRow)) return Next::Finished;
                return Next::CrossingInSameCell;
            }
            const Next next = DrawPortions(cs.DomRow, e, false, IntPart(cs.AccLong) != 0);
            if (next != Next::Switched) return next;
        }
    }

    // The row crossing that ends a step: DomRow follows the ray to the crossing's cell (unless the ray
    // already stands there), the wall of a cluster of DomRow that starts at the crossing is painted, and
    // NdoRow moves on with its cluster holding DomRow. Returns true when the last span closed.
    static bool RowCrossing(bool walkDomRow) {
        if (CrossingWall(walkDomRow)) return true;
        // The cluster of the next NDO row that holds DomRow, from the neighbour reference.
        ColumnStateRecord& cs = ColumnContext().ColumnState;
        const ClusterRefs refs = SN < 0 ? RefsDown(cs.NdoRow) : RefsUp(cs.NdoRow);
        int32_t k = refs[SD < 0 ? cs.DomCluster + 1 : cs.DomCluster];
        cs.NdoRow += SN;
        const StartValues next = Starts(cs.NdoRow);
        if constexpr (SD < 0) {
            while (cs.DomRow < static_cast<int32_t>(next[k])) --k;
        } else {
            while (cs.DomRow >= static_cast<int32_t>(next[k + 1])) ++k;
        }
        cs.DomCluster = k;
        return false;
    }

    // The row crossing up to its wall: DomRow follows the ray to the crossing's cell (unless the ray
    // already stands there) and the wall of a cluster of DomRow that starts at the crossing is painted,
    // leaving NdoCluster on the cluster of DomRow holding the row beyond. Returns true when the last span
    // closed.
    [[gnu::always_inline]] static bool CrossingWall(bool walkDomRow) {
        ColumnStateRecord& cs = ColumnContext().ColumnState;
        ORB_ASSERT_VALUES("render", walkDomRow || cs.DomRow == IntPart(cs.DomPos),
                          "a row crossing without the walk to its cell needs the ray in that cell",
                          ORB_VALUE(cs.DomRow), ORB_VALUE(IntPart(cs.DomPos)));
        if (walkDomRow) {
            if constexpr (Class >= 4) {
                // A step crosses a dozen rows or more: the search below starts from cluster 0 of the
                // crossing's row, or, where the frame's skip bounds know that row's last cluster, from
                // the cluster their bisection finds at or before its answer (as SkipEmptySteps does):
                // the same answer in log2(clusters) reads instead of one per cluster up to NdoRow.
                cs.DomRow = IntPart(cs.DomPos);
                const SkipBounds* const bounds = ColumnContext().Skip;
                cs.NdoCluster = bounds != nullptr && cs.ScaleHalf >= ScaleRowsOf(bounds->MaxScale())
                                    ? ClusterHolding(Starts(cs.DomRow), SN < 0 ? cs.NdoRow - 1 : cs.NdoRow,
                                                     bounds->LastCluster(cs.DomRow))
                                    : 0;
            } else {
                const int32_t e = IntPart(cs.DomPos);
                if constexpr (SD < 0) {
                    while (cs.DomRow > e) {
                        cs.NdoCluster = RefsDown(cs.DomRow)[cs.NdoCluster];
                        --cs.DomRow;
                    }
                } else {
                    while (cs.DomRow < e) {
                        cs.NdoCluster = RefsUp(cs.DomRow)[cs.NdoCluster];
                        ++cs.DomRow;
                    }
                }
            }
        }
        // The wall of the cluster of DomRow that starts at the higher of the two NDO rows.
        const StartValues rowStarts = Starts(cs.DomRow);
        if constexpr (SN < 0) {
            int32_t c = cs.NdoCluster;
            while (cs.NdoRow > static_cast<int32_t>(rowStarts[c])) ++c;
            if (cs.NdoRow == static_cast<int32_t>(rowStarts[c]) && RowWall(cs.DomRow, c)) return true;
            cs.NdoCluster = c - 1;
        } else {
            const int32_t entered = cs.NdoRow + 1;
            int32_t c = cs.NdoCluster;
            while (entered > static_cast<int32_t>(rowStarts[c + 1])) ++c;
            cs.NdoCluster = c;
            if (entered == static_cast<int32_t>(rowStarts[c + 1])) {
                if (RowWall(cs.DomRow, c + 1)) return true;
                cs.NdoCluster = c + 1;
            }
        }
        return false;
    }
};

// The entry of body (SD, SN, Class) for dominant axis Dom: the walk's start state at the camera's cell
// corner, from the clusters LocateCamera found.
template <DomAxis Dom, int SD, int SN, int Class>
void ColumnEntry() {
    ColumnStateRecord& cs = ColumnContext().ColumnState;
    const CameraCellRecord& cam = CameraCell;
    const bool domX = Dom == DomAxis::X;
    cs.DomBase = OwnBaseOf(domX ? XRows : YRows);
    cs.NdoBase = OwnBaseOf(domX ? YRows : XRows);
    const int32_t camDom = domX ? cam.CamX : cam.CamYSlot;
    const int32_t camNdo = domX ? cam.CamYSlot : cam.CamX;
    cs.NdoRow = SN < 0 ? camNdo - 1 : camNdo;
    cs.DomRow = SD < 0 ? camDom - 1 : camDom;
    // Just below the start cell's upper edge when moving down, at its lower edge when moving up.
    cs.DomPos = MakeFixed(cs.DomRow, SD < 0 ? 0xFFFFFFFFu : 0u);
    // DomCluster: the cluster of NdoRow holding DomRow; NdoCluster: the cluster of DomRow holding NdoRow.
    // "At" holds the camera's own position, "Before" the one just below it.
    if (domX) {
        cs.DomCluster = SN < 0 ? (SD < 0 ? cam.YPrevClusterBefore : cam.YPrevClusterAt)
                               : (SD < 0 ? cam.YClusterBefore : cam.YClusterAt);
        cs.NdoCluster = SD < 0 ? (SN < 0 ? cam.XPrevClusterBefore : cam.XPrevClusterAt)
                               : (SN < 0 ? cam.XClusterBefore : cam.XClusterAt);
    } else {
        cs.DomCluster = SN < 0 ? (SD < 0 ? cam.XPrevClusterBefore : cam.XPrevClusterAt)
                               : (SD < 0 ? cam.XClusterBefore : cam.XClusterAt);
        cs.NdoCluster = SD < 0 ? (SN < 0 ? cam.YPrevClusterBefore : cam.YPrevClusterAt)
                               : (SN < 0 ? cam.YClusterBefore : cam.YClusterAt);
    }
    // Classes 2 and 3 share one body.
    ColumnWalk<SD, SN, Class == 3 ? 2 : Class>::Run();
}

}  // namespace orb::render::walk

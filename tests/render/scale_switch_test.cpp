// SPDX-License-Identifier: MIT
// The scale switch on a hand-set column state: the back-up of the pending row crossing, and the fix-up
// that paints the rows lying less than one unit below a floor at the switch.
//
// Each case sets the state a far step leaves (a ray along +-x, one span) at scale 0 and calls the
// switch of its direction group directly; the expected values are worked out by hand in the comments.
// The pictures of whole frames change by a few pixels only when either part goes wrong, so the state
// is checked here instead.
#include <gtest/gtest.h>

#include <memory>

#include "cp/fixed_point.h"
#include "render/render_frame.h"
#include "render/walk/scale_switch.h"
#include "tests/render/render_test_support.h"
#include "tests/render/test_world.h"
#include "world/world_views.h"

namespace {

using rtest::CellType;
using rtest::GuardedFrame;
using rtest::TestWorld;

constexpr uint8_t kTopA = 201, kTopB = 202, kTopC = 203, kTopD = 204, kCanvas = 7;

// A plateau 8 units high over the whole world. At scale 1 its top lies at 4, and its 4-texel top
// pattern keeps every second texel: A C.
TestWorld PlateauWorld() {
    TestWorld w;
    w.BorderWall = w.AddPattern({60});
    const int side = w.AddPattern({70});
    const int top = w.AddPattern({kTopA, kTopB, kTopC, kTopD});
    const int plateau = w.AddType(CellType{w.AddPattern({100}), {{0, 8, side, top, top}}});
    w.TypeAt = [=](int32_t, int32_t) { return plateau; };
    return w;
}

constexpr int64_t Fixed(int32_t i, uint32_t f = 0) {
    return MakeFixed(i, f);
}
constexpr uint32_t kHalf = 0x80000000u, kQuarter = 0x40000000u, kEighth = 0x20000000u;

// One switch: the scale-0 state a far step leaves (DOM = x, so DomBase 0 and NdoBase 4096), and what
// the switch must make of it.
struct SwitchCase {
    const char* Name;
    bool (*Switch)();
    int32_t DomRow;    // scale 0, the first cell whose far boundary was not drawn
    int64_t DomPos;    // scale 0, where the step ends
    int32_t NdoRow;    // scale 0, y-row (without its base 4096)
    int64_t DomStep;
    // Expected after the switch (scale 1: DomBase 2048, NdoBase 6144).
    int32_t NdoRowAfter;
    int64_t DomPosAfter;
    int64_t AccLongAfter;
    int32_t RowsPainted;  // by the fix-up, from the bottom pixel up
    int64_t First_zLongAfter;
    int64_t Last_zLongAfter;
};

// In every case AccLong = 1.5, LongInc = 0.5, AccShort = 0.875, ShortInc = 0.25, and the span's bottom
// end has zL 40, sL -3, zS 5, sS -2 and its top end zL 60, sL 3, zS 20, sS 2. Halving gives AccLong
// 0.75 and zL 20 (bottom) and 30 (top).
const SwitchCase kCases[] = {
    // sD = sN = -1. The step from the crossing at 100.625 ends at 99.5; cell 100 is the second half of
    // coarse cell 50, so the cell state steps back (AccShort 0.625, bottom zS 7, top zS 18); row 200 is
    // the second half of coarse row 100, so the pending crossing is a coarse one and stays. Halved:
    // DomRow 50, NdoRow 100, DomPos 49.75. The crossing one step back, 49.75 + 1.125 = 50.875, lies in
    // coarse cell 50: it becomes pending again (NdoRow 101, AccLong 0.25, zL 23 and 27).
    // The bottom zS is 3.5 (AccShort 0.3125), less than one unit below the plateau's top at 4: the fix-up
    // paints two rows (3.5, 3.8125; then 4.125) with texel 2098 & 1 = 0 of the coarse pattern, A, and
    // moves the bottom zL by 2 * 0.25.
    {"backs up the crossing that falls in the current cell, then fixes up the floor",
     &orb::render::walk::ScaleSwitch<-1, -1>, 100, Fixed(99, kHalf), 200, Fixed(1, kEighth), 6144 + 101,
     Fixed(2048 + 50, kHalf + kQuarter + kEighth), Fixed(0, kQuarter), 2, Fixed(23, kHalf), Fixed(27)},
    // sD = sN = -1 with a longer step: from the crossing at 102.5 to 100.0; cell 101 is a first half and
    // row 200 a second half, so nothing steps. Halved: DomRow 50, DomPos 50.0; the crossing one step
    // back, 52.5, lies behind the current cell: no back-up. The bottom zS is 2.5, more than one unit
    // below the top at 4: no fix-up.
    {"leaves a crossing behind the current cell", &orb::render::walk::ScaleSwitch<-1, -1>, 101, Fixed(100),
     200, Fixed(2, kHalf), 6144 + 100, Fixed(2048 + 50), Fixed(0, kHalf + kQuarter), 0, Fixed(20), Fixed(30)},
    // sD = sN = +1, the mirror of the first case: from the crossing at 101.375 to 102.5; cell 101 is the
    // second half of coarse cell 50 (cell state steps back), row 201 the second half of coarse row 100
    // (no row step). Halved: DomPos 51.25; one step back, 50.125, lies in coarse cell 50: back-up to
    // NdoRow 99. The fix-up paints as in the first case (no wall: the row state was not stepped).
    {"backs up in the mirrored direction", &orb::render::walk::ScaleSwitch<+1, +1>, 101, Fixed(102, kHalf),
     201, Fixed(1, kEighth), 6144 + 99, Fixed(2048 + 50, kEighth), Fixed(0, kQuarter), 2, Fixed(23, kHalf),
     Fixed(27)},
};

class ScaleSwitchTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        orb = std::make_unique<Orb>();
        PlateauWorld().Build(*orb);
        orb->PlaceCamera();
    }
    static void TearDownTestSuite() { orb.reset(); }

    // Opens a column through StartColumn (which links the span and resets ColumnState) and then sets
    // the state of `c` at scale 0.
    RenderSpan* OpenCaseColumn(const SwitchCase& c) {
        rtest::SetUpView(*orb, 3, frame.Frame());
        frame.Fill(kCanvas);
        LocateCamera(*orb);
        const int32_t column = orb->hVideo_Half;
        RenderSpan* s = StartColumn(orb->ColumnRays[column], orb->Video_Origin + column);
        ColumnStateRecord& cs = ColumnState;
        cs.DomBase = 0;
        cs.NdoBase = 4096;
        cs.ScaleHalf = 2048;
        cs.DomRow = c.DomRow;
        cs.DomPos = c.DomPos;
        cs.NdoRow = 4096 + c.NdoRow;
        cs.DomCluster = 0;
        cs.NdoCluster = 0;
        cs.DomStep = c.DomStep;
        cs.AccLong = Fixed(1, kHalf);
        cs.LongInc = Fixed(0, kHalf);
        cs.AccShort = Fixed(0, kHalf + kQuarter + kEighth);
        cs.ShortInc = kQuarter;
        s->First_zLong = Fixed(40);
        s->First_zHLong_Step = Fixed(-3);
        s->First_zShort = Fixed(5);
        s->First_zHShort_Step = Fixed(-2);
        s->Last_zLong = Fixed(60);
        s->Last_zHLong_Step = Fixed(3);
        s->Last_zShort = Fixed(20);
        s->Last_zHShort_Step = Fixed(2);
        return s;
    }

    static std::unique_ptr<Orb> orb;
    GuardedFrame frame;
};
std::unique_ptr<Orb> ScaleSwitchTest::orb;

TEST_F(ScaleSwitchTest, MovesTheStateToTheCoarserScale) {
    for (const SwitchCase& c : kCases) {
        SCOPED_TRACE(c.Name);
        RenderSpan* s = OpenCaseColumn(c);
        uint8_t* const bottom = s->First_Pixel;
        uint8_t* const top = s->Last_Pixel;
        ASSERT_FALSE(c.Switch()) << "the column must stay open";
        const ColumnStateRecord& cs = ColumnState;
        ASSERT_EQ(FlatZs(cs.NdoRow, cs.DomCluster)[1], 4) << "the plateau's top at scale 1";
        EXPECT_EQ(cs.ScaleHalf, 1024);
        EXPECT_EQ(cs.DomBase, 2048);
        EXPECT_EQ(cs.NdoBase, 6144);
        EXPECT_EQ(cs.DomRow, 2048 + 50);
        EXPECT_EQ(cs.CellCursor, 2048 + 50);
        EXPECT_EQ(cs.NdoRow, c.NdoRowAfter);
        EXPECT_EQ(cs.DomPos, c.DomPosAfter) << Fixed32_32ToReal(cs.DomPos);
        EXPECT_EQ(cs.AccLong, c.AccLongAfter) << Fixed32_32ToReal(cs.AccLong);
        EXPECT_EQ(s->Last_zLong, c.Last_zLongAfter) << Fixed32_32ToReal(s->Last_zLong);
        EXPECT_EQ(s->First_zLong, c.First_zLongAfter) << Fixed32_32ToReal(s->First_zLong);

        // The fix-up's rows: texel A of the plateau's coarse top, then the rest of the column untouched.
        ASSERT_EQ(RenderListHead->Next, s);
        EXPECT_EQ(s->First_Pixel, bottom - static_cast<ptrdiff_t>(c.RowsPainted) * Pitch);
        EXPECT_EQ(s->Last_Pixel, top) << "no ceiling at the top end's height";
        for (int32_t r = 0; r < c.RowsPainted + 2; ++r) {
            const uint8_t want = r < c.RowsPainted ? kTopA : kCanvas;
            EXPECT_EQ(bottom[-static_cast<ptrdiff_t>(r) * Pitch], want) << "row " << r << " up";
        }
        ResetRenderList();
    }
}

}  // namespace

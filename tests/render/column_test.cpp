// SPDX-License-Identifier: MIT
// The frame driver and the column walk on small worlds: what a column does, observed from outside.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "cp/fixed_point.h"
#include "render/render_frame.h"
#include "render/walk/walk_world.h"
#include "tests/render/reference_renderer.h"
#include "tests/render/render_test_support.h"
#include "tests/render/test_world.h"

namespace {

using rtest::CellType;
using rtest::GuardedFrame;
using rtest::kUnlimited;
using rtest::TestWorld;

int FreeCount() {
    int n = 0;
    for (RenderSpan* p = FreeList; p != RenderSpanPoolEnd && n <= kRenderSpanPoolSize; p = p->Next) ++n;
    return n;
}

// Colours of the small worlds below.
constexpr uint8_t kGround = 100, kBorder = 60, kBlockWall = 200, kBlockTop = 120, kBlockBottom = 130,
                  kBack = 90;

// An open floor, a floating block [10, 20) across every y for 1064 <= x < 1070, a tall back wall at
// x >= 1100, and a cluster boundary (another ground texture) at y = 1000 in every x-row.
TestWorld BlockWorld() {
    TestWorld w;
    const int ground = w.AddPattern({kGround});
    const int ground2 = w.AddPattern({kGround + 1});
    w.BorderWall = w.AddPattern({kBorder});
    const int blockWall = w.AddPattern({kBlockWall});
    const int top = w.AddPattern({kBlockTop});
    const int bottom = w.AddPattern({kBlockBottom});
    const int back = w.AddPattern({kBack});
    const int open = w.AddType(CellType{ground, {}});
    const int open2 = w.AddType(CellType{ground2, {}});
    const int block = w.AddType(CellType{ground, {{10, 20, blockWall, top, bottom}}});
    const int wall = w.AddType(CellType{ground, {{0, kUnlimited, back, top, bottom}}});
    w.TypeAt = [=](int32_t x, int32_t y) {
        if (x >= 1100 && x < 1200) return wall;
        if (x >= 1064 && x < 1070) return block;
        return y < 1000 ? open2 : open;
    };
    return w;
}

class ColumnTest : public ::testing::Test {
  protected:
    void Build(const TestWorld& w) {
        orb = std::make_unique<Orb>();
        w.Build(*orb);
        orb->PlaceCamera();
    }
    // Draws the columns one by one as RenderFrame does, checking the Render List after each.
    void RenderColumnsChecked() {
        LocateCamera(*orb);
        for (int32_t c = 0; c < orb->hVideo_Range; ++c) {
            const ColumnRay& ray = orb->ColumnRays[c];
            StartColumn(ray, orb->Video_Origin + c);
            ColumnRoutines[ray.Func]();
            ASSERT_EQ(RenderListHead->Next, nullptr) << "column " << c;
            ASSERT_EQ(FreeCount(), kRenderSpanPoolSize - 1) << "column " << c;
        }
    }
    uint8_t Pixel(int32_t column, int32_t rowsUp) const {
        return orb->Video_Origin[column - static_cast<ptrdiff_t>(rowsUp) * orb->hVideo_Size];
    }

    GuardedFrame frame;
    std::unique_ptr<Orb> orb;
};

TEST_F(ColumnTest, AWallRightInFrontFillsEachColumnInItsFirstStep) {
    Build(BlockWorld());
    rtest::SetUpView(*orb, 0, frame.Frame());
    // One unit inside the low x border, looking along -x: the border wall stands on the far boundary
    // of the first cell.
    orb->Place(1, 1500, 10, Heading_MinusX);
    orb->SetDirection(-1048576, 100000, 0);
    frame.Fill(7);
    LocateCamera(*orb);
    for (int32_t c = 0; c < orb->hVideo_Range; ++c) {
        const ColumnRay& ray = orb->ColumnRays[c];
        StartColumn(ray, orb->Video_Origin + c);
        ColumnRoutines[ray.Func]();
        ASSERT_EQ(RenderListHead->Next, nullptr);
        ASSERT_EQ(FreeCount(), kRenderSpanPoolSize - 1) << "column " << c;
        // One step only: AccLong has been advanced once, no scale switch happened.
        EXPECT_EQ(ColumnState.AccLong, static_cast<int64_t>(ray.zLong_Inc)) << "column " << c;
        EXPECT_EQ(ColumnState.ScaleHalf, 2048);
        for (int32_t r = 0; r < orb->vVideo_Range; ++r) ASSERT_EQ(Pixel(c, r), kBorder) << c << "," << r;
    }
}

TEST_F(ColumnTest, AFloatingBlockSplitsTheSpanAtItsBottom) {
    Build(BlockWorld());
    rtest::SetUpView(*orb, 0, frame.Frame());
    orb->Place(1024, 1500, 15, Heading_PlusX);
    orb->SetDirection(1048576, 0, 0);
    frame.Fill(7);
    RenderColumnsChecked();
    // The centre column's ray runs along +x: the block's near face is the boundary x = 1064, 40 cells
    // from the camera corner. A row sees the face when its sight line there lies in [10, 20).
    const int32_t c = orb->hVideo_Half;
    const ColumnRay& ray = orb->ColumnRays[c];
    const int64_t z0 = MakeFixed(15, 0x7FFFFFFF);
    const int64_t perRow =
        40 * static_cast<int64_t>(static_cast<uint32_t>(static_cast<int64_t>(ray.zShort_Inc)));
    int sawBelow = 0, sawFace = 0, sawAbove = 0;
    for (int32_t k = 0; k < orb->vVideo_Range; ++k) {
        const int32_t r = k - orb->vVideo_Half;
        const int32_t h = IntPart(z0 + r * perRow);
        const uint8_t v = Pixel(c, k);
        if (h < 10) {
            EXPECT_NE(v, kBlockWall) << "row " << r << " passes below the block";
            sawBelow += v == kGround || v == kBlockBottom || v == kBack;
        } else if (h < 20) {
            EXPECT_EQ(v, kBlockWall) << "row " << r << " meets the block's face";
            ++sawFace;
        } else {
            EXPECT_NE(v, kBlockWall) << "row " << r << " passes above the block";
            sawAbove += v == kBlockTop || v == kBack;
        }
    }
    EXPECT_GT(sawBelow, 10);
    EXPECT_GT(sawFace, 10);
    EXPECT_GT(sawAbove, 10);
}

TEST_F(ColumnTest, TheScaleSwitchesOnlyForFarRays) {
    Build(BlockWorld());
    rtest::SetUpView(*orb, 3, frame.Frame());
    // The block 40 cells ahead stops the middle rows before any switch; the back wall is 76 cells
    // ahead. Looking back along -x the border is 1024 cells away: several switches.
    orb->Place(1024, 1500, 15, Heading_PlusX);
    orb->SetDirection(1048576, 0, 0);
    LocateCamera(*orb);
    const int32_t c = orb->hVideo_Half;
    StartColumn(orb->ColumnRays[c], orb->Video_Origin + c);
    ColumnRoutines[orb->ColumnRays[c].Func]();
    EXPECT_EQ(ColumnState.ScaleHalf, 2048);

    orb->SetDirection(-1048576, 0, 0);
    LocateCamera(*orb);
    StartColumn(orb->ColumnRays[c], orb->Video_Origin + c);
    ColumnRoutines[orb->ColumnRays[c].Func]();
    EXPECT_LE(ColumnState.ScaleHalf, 2048 >> 2) << "a ray over 1000 cells of floor switches scale repeatedly";
    EXPECT_EQ(RenderListHead->Next, nullptr);
}

TEST_F(ColumnTest, LocateCameraOnAndOffAClusterStart) {
    Build(BlockWorld());
    // In every x-row a cluster starts at y = 1000 (position value 1000 + 4096).
    orb->Place(1024, 1000, 5, Heading_PlusX);
    LocateCamera(*orb);
    EXPECT_EQ(CameraCell.CamX, 1024);
    EXPECT_EQ(CameraCell.CamYSlot, 1000 + 4096);
    EXPECT_EQ(CameraCell.CamZ, 5);
    EXPECT_EQ(StartRow(HStarts[1024])[CameraCell.XClusterAt], 1000u + 4096u);
    EXPECT_EQ(CameraCell.XClusterBefore, CameraCell.XClusterAt - 1);
    EXPECT_EQ(StartRow(HStarts[1023])[CameraCell.XPrevClusterAt], 1000u + 4096u);
    EXPECT_EQ(CameraCell.XPrevClusterBefore, CameraCell.XPrevClusterAt - 1);
    // The y-row 1000 holds the block's clusters; the camera at x = 1024 is not on a start there.
    EXPECT_EQ(CameraCell.YClusterBefore, CameraCell.YClusterAt);
    EXPECT_EQ(CameraCell.YPrevClusterBefore, CameraCell.YPrevClusterAt);

    orb->Place(1024, 1001, 5, Heading_PlusX);
    LocateCamera(*orb);
    EXPECT_EQ(CameraCell.XClusterBefore, CameraCell.XClusterAt);
    EXPECT_EQ(StartRow(HStarts[1024])[CameraCell.XClusterAt], 1000u + 4096u);

    // On an x-row start: x = 1064 starts the block in every y-row.
    orb->Place(1064, 1500, 5, Heading_PlusX);
    LocateCamera(*orb);
    EXPECT_EQ(StartRow(HStarts[1500 + 4096])[CameraCell.YClusterAt], 1064u);
    EXPECT_EQ(CameraCell.YClusterBefore, CameraCell.YClusterAt - 1);
}

TEST_F(ColumnTest, TheFractionOfTheCameraPositionChangesNothing) {
    orb = std::make_unique<Orb>();
    orb->Load(rtest::DemoWorldPath().c_str());
    GuardedFrame second;
    for (int view : {0, 3}) {
        rtest::SetUpView(*orb, view, frame.Frame());
        orb->Place(1259, 1229, 340, Heading_PlusY);
        orb->SetDirection(1048576, 186244, 0);
        frame.Fill(7);
        RenderFrame(*orb);
        rtest::SetUpView(*orb, view, second.Frame());
        orb->SetDirection(1048576, 186244, 0);
        orb->SetPosition(1259 * 256 + 255, 1229 * 256 + 131, 340 * 256 + 77);
        second.Fill(7);
        RenderFrame(*orb);
        EXPECT_EQ(std::memcmp(frame.Frame(), second.Frame(), GuardedFrame::kFrameBytes), 0)
            << "view " << view;
    }
}

// A world that stores fewer scales than a far ray reaches: the ray ends where the coarsest stored
// scale would have to switch, its open spans painted with index 0, instead of reading rows that do
// not exist.
TEST_F(ColumnTest, AWorldWithTooFewScalesEndsFarRaysInsteadOfReadingMissingRows) {
    orb = std::make_unique<Orb>();
    BlockWorld().Build(*orb, 1);
    orb->PlaceCamera();
    rtest::SetUpView(*orb, 3, frame.Frame());
    orb->Place(1024, 1500, 30, Heading_MinusX);  // 1024 cells of floor to the border
    orb->SetDirection(-1048576, 300000, 0);
    frame.Fill(7);
    RenderColumnsChecked();
    long unpainted = 0, ended = 0;
    for (size_t i = 0; i < GuardedFrame::kFrameBytes; ++i) {
        if (!rtest::InWindow(*orb, i)) continue;
        unpainted += frame.Frame()[i] == 7;
        ended += frame.Frame()[i] == 0;
    }
    EXPECT_EQ(unpainted, 0);
    EXPECT_GT(ended, 0);
}

// The smallest views the view set-up accepts (three rows, a few columns, the projection near its limit):
// per-row height changes over half a unit, a scale switch after the first cell boundary, per-row
// changes that round to 0 after it. Every pixel is still painted and nothing outside is written.
TEST_F(ColumnTest, TinyViewsWithLargeStepsStaySafe) {
    Build(BlockWorld());
    GuardedFrame guarded;
    long frames = 0;
    for (int32_t x = 900; x < 1200; x += 7) {
        for (int32_t dir = 0; dir < 8; ++dir) {
            // Window columns 10..14 (4 rendered), rows 100..103 (3 rendered), distance 3, scale 1.3.
            orb->ViewSetup(guarded.Frame(), 640, 480, 10, 14, 100, 103, 3, 1.3);
            const int32_t F = 1048576;
            const int32_t dirs[8][2] = {{F, F},     {-F, F},     {-F, -F}, {F, -F},
                                        {F, F / 3}, {-F / 5, F}, {F, 0},   {0, -F}};
            orb->Place(x, 1400 + dir * 13, 5 + (x % 40), Heading_PlusX);
            orb->SetDirection(dirs[dir][0], dirs[dir][1], 0);
            guarded.Fill(7);
            RenderColumnsChecked();
            for (size_t i = 0; i < guarded.All().size(); ++i) {
                const ptrdiff_t offset =
                    static_cast<ptrdiff_t>(i) - static_cast<ptrdiff_t>(GuardedFrame::kGuardBytes);
                const bool inWindow = offset >= 0 &&
                                      offset < static_cast<ptrdiff_t>(GuardedFrame::kFrameBytes) &&
                                      rtest::InWindow(*orb, static_cast<size_t>(offset));
                ASSERT_EQ(guarded.All()[i] == 7, !inWindow)
                    << "camera " << x << " dir " << dir << " byte " << offset;
            }
            ++frames;
        }
    }
    EXPECT_GT(frames, 300);
}

// A search from cluster 0 stops at the row's last cluster: it never reads the entry after it, which
// does not exist (here a value that would let an unguarded search run on).
TEST(ClusterSearchTest, NeverReadsPastTheLastCluster) {
    const uint32_t startWords[] = {0, 10, 500, 1023, 0xFFFFFFFFu};
    const StartValues starts(startWords);
    EXPECT_EQ(orb::render::walk::ClusterForward(starts, 0, 0, 1023), 0);
    EXPECT_EQ(orb::render::walk::ClusterForward(starts, 9, 0, 1023), 0);
    EXPECT_EQ(orb::render::walk::ClusterForward(starts, 10, 0, 1023), 1);
    EXPECT_EQ(orb::render::walk::ClusterForward(starts, 1022, 0, 1023), 2);
    EXPECT_EQ(orb::render::walk::ClusterForward(starts, 1023, 0, 1023), 3);
    const uint32_t poisonedWords[] = {0, 10, 1023, 0};  // the word after the row is not a start value
    const StartValues poisoned(poisonedWords);
    EXPECT_EQ(orb::render::walk::ClusterForward(poisoned, 1023, 0, 1023), 2);
    EXPECT_EQ(orb::render::walk::ClusterForward(poisoned, 5000, 0, 1023), 2);
}

// A scale switch near the high border can put the ray's coarse cell on a row's last position (the
// border cluster, which has no flat profile) or its coarse row on the last row. The walk then stays
// inside the rows, and the border wall closes the column; the picture agrees with the reference.
TEST_F(ColumnTest, AScaleSwitchOnTheBorderCellEndsOnTheBorderWall) {
    Build(BlockWorld());
    rtest::SetUpView(*orb, 3, frame.Frame());
    orb->Place(1000, 1500, 20, Heading_PlusX);
    orb->SetDirection(1048576, 0, 0);
    // The number of cell boundaries a ray of direction (1048576, yAng) passes before its first switch:
    // the last one at which AccShort stays below one unit.
    auto cellsBeforeSwitch = [&](int32_t yAng) {
        orb->SetDirection(1048576, yAng, 0);
        const ColumnRay& ray = orb->ColumnRays[orb->hVideo_Half];
        return static_cast<int32_t>(0xFFFFFFFFu /
                                    static_cast<uint32_t>(static_cast<int64_t>(ray.zShort_Inc)));
    };
    struct Case {
        int32_t X, Y, YAng;
        int32_t DomRow, NdoRow;  // where the centre column's walk must end (slot form), or -1
    };
    // The first two: the switch falls on the boundary x = 2046, whose coarse cell 1023 is the last
    // position of the scale-1 rows. The third: the ray stays in y-row 2046 until the switch, and its
    // coarse row 1023 is the last of scale 1.
    const Case cases[] = {{2046 - cellsBeforeSwitch(40000), 1500, 40000, 2048 + 1023, -1},
                          {2046 - cellsBeforeSwitch(-40000), 1500, -40000, 2048 + 1023, -1},
                          {1400, 2046, 1000, -1, 4096 + 2048 + 1023}};
    for (const Case& c : cases) {
        GuardedFrame slow;
        rtest::SetUpView(*orb, 3, frame.Frame());
        orb->Place(c.X, c.Y, 20, Heading_PlusX);
        orb->SetDirection(1048576, c.YAng, 0);
        frame.Fill(7);
        RenderColumnsChecked();
        // The centre column, again: where its walk ended.
        const int32_t centre = orb->hVideo_Half;
        StartColumn(orb->ColumnRays[centre], orb->Video_Origin + centre);
        ColumnRoutines[orb->ColumnRays[centre].Func]();
        EXPECT_EQ(ColumnState.ScaleHalf, 1024);
        if (c.DomRow >= 0) {
            EXPECT_EQ(ColumnState.DomRow, c.DomRow);
        }
        if (c.NdoRow >= 0) {
            EXPECT_EQ(ColumnState.NdoRow, c.NdoRow);
        }
        rtest::SetUpView(*orb, 3, slow.Frame());
        orb->Place(c.X, c.Y, 20, Heading_PlusX);
        orb->SetDirection(1048576, c.YAng, 0);
        slow.Fill(7);
        rtest::ReferenceRender(*orb);
        long unpainted = 0, different = 0;
        for (size_t i = 0; i < GuardedFrame::kFrameBytes; ++i) {
            if (!rtest::InWindow(*orb, i)) continue;
            unpainted += frame.Frame()[i] == 7;
            different += frame.Frame()[i] != slow.Frame()[i];
        }
        EXPECT_EQ(unpainted, 0) << c.X << "," << c.Y;
        EXPECT_LE(different, 20) << c.X << "," << c.Y;
    }
}

}  // namespace

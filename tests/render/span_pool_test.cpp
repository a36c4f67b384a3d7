// SPDX-License-Identifier: MIT
// Columns that need many open spans at once: walls of thin slats seen from afar, with a window between
// every two slats, in all four views. The pool holds a span for every row of the tallest view, so no
// column runs out of spans: every window shows what lies behind it, as in the per-pixel reference
// picture, and the free list is never emptied (the fallback that paints instead of splitting is never
// reached). A pool entry that a frame takes is written; one it never takes keeps a mark, and since the
// free list is a stack, the entries taken are the most spans open at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "camera/view_mode_table.h"
#include "render/render_frame.h"
#include "tests/render/reference_renderer.h"
#include "tests/render/render_test_support.h"
#include "tests/render/test_world.h"
#include "tests/scratch_dir.h"
#include "tests/world/world_test_util.h"

namespace {

using rtest::CellType;
using rtest::GuardedFrame;
using rtest::kUnlimited;
using rtest::TestWorld;

constexpr uint8_t kSlat = 230, kSlatFlat = 231, kBack = 90, kCanary = 7;
constexpr int64_t kUntaken = INT64_MIN + 0x5A5A;  // First_zLong of an entry no span has used

// Slats [2i, 2i + 1) for every i below 400 in the one-cell-thick wall x = 1385, a backdrop from
// x = 1395 on. Seen along +x from 0.9 Distance cells before it (361 in view 0), at height 300, one
// screen row changes the height by 0.9 units at the slat wall, which is still drawn at scale 0: nearly
// every window gets a row of its own.
constexpr int32_t kSlatWallX = 1385;
TestWorld SlatWorld() {
    TestWorld w;
    w.BorderWall = w.AddPattern({60});
    const int ground = w.AddPattern({100});
    const int slatWall = w.AddPattern({kSlat});
    const int slatFlat = w.AddPattern({kSlatFlat});
    const int back = w.AddPattern({kBack});
    CellType slats{ground, {}};
    for (int i = 0; i < 400; ++i) slats.Spans.push_back({2 * i, 2 * i + 1, slatWall, slatFlat, slatFlat});
    const int open = w.AddType(CellType{ground, {}});
    const int slat = w.AddType(slats);
    const int wall = w.AddType(CellType{ground, {{0, kUnlimited, back, slatFlat, slatFlat}}});
    w.TypeAt = [=](int32_t x, int32_t) {
        if (x == kSlatWallX) return slat;
        if (x >= 1395 && x < 1500) return wall;
        return open;
    };
    return w;
}

// Runs of rows in column c (bottom to top) whose pixel is not the slat wall: the windows seen, each of
// which was an open span when the slat wall was drawn.
int Windows(const Orb& orb, const uint8_t* frame, int32_t c) {
    const uint8_t* bottom = frame + (orb.Video_Origin - orb.Frame_Address) + c;
    int runs = 0;
    bool inRun = false;
    for (int32_t k = 0; k < orb.vVideo_Range; ++k) {
        const bool window = bottom[-static_cast<ptrdiff_t>(k) * orb.hVideo_Size] != kSlat;
        runs += window && !inRun;
        inRun = window;
    }
    return runs;
}

// Marks every span entry of the pool (linked by the view set-up) as untaken.
void MarkPool() {
    for (int i = 1; i < kRenderSpanPoolSize; ++i) RenderSpanPool[i].First_zLong = kUntaken;
}
// The most spans that were open at once since MarkPool.
int SpansTaken() {
    int taken = 0;
    for (int i = 1; i < kRenderSpanPoolSize; ++i) taken += RenderSpanPool[i].First_zLong != kUntaken;
    return taken;
}

TEST(SpanPoolTest, HoldsASpanForEveryRowOfEveryView) {
    for (const ViewMode& v : ViewModeTable) {
        if (v.Mode == 0) break;
        EXPECT_LT(v.vVideo_End - v.vVideo_Start, kRenderSpanPoolSize);
        EXPECT_LE(ViewModeHeight(v), kMaxViewRows);
    }
    EXPECT_EQ(kRenderSpanPoolSize, kMaxViewRows + 1);
}

TEST(SpanPoolTest, SlatsSeenFromAfarShowEveryWindowInEveryView) {
    auto orb = std::make_unique<Orb>();
    SlatWorld().Build(*orb);
    orb->PlaceCamera();
    GuardedFrame fast, ideal;
    int mostWindows = 0;
    for (int view = 0; view < 4; ++view) {
        SCOPED_TRACE("view " + std::to_string(view));
        const int32_t x = kSlatWallX - ViewModeTable[view].Distance * 9 / 10;
        rtest::SetUpView(*orb, view, ideal.Frame());
        rtest::SetCamera(*orb, x, 1024, 300, 1048576, 0);
        ideal.Fill(kCanary);
        rtest::ReferenceRender(*orb);

        rtest::SetUpView(*orb, view, fast.Frame());
        rtest::SetCamera(*orb, x, 1024, 300, 1048576, 0);
        fast.Fill(kCanary);
        MarkPool();
        RenderFrame(*orb);
        const int taken = SpansTaken();

        // The free list never ran dry, and the frame left the pool whole.
        EXPECT_LT(taken, kRenderSpanPoolSize - 1);
        EXPECT_EQ(RenderListHead->Next, nullptr);
        int free = 0;
        for (RenderSpan* p = FreeList; p != RenderSpanPoolEnd && free < kRenderSpanPoolSize; p = p->Next) ++free;
        EXPECT_EQ(free, kRenderSpanPoolSize - 1);

        // Every pixel of the window painted, nothing outside it written, and the picture the reference's.
        long differ = 0, outside = 0;
        for (size_t i = 0; i < fast.All().size(); ++i) {
            const ptrdiff_t offset = static_cast<ptrdiff_t>(i) - static_cast<ptrdiff_t>(GuardedFrame::kGuardBytes);
            const bool inWindow = offset >= 0 && offset < static_cast<ptrdiff_t>(GuardedFrame::kFrameBytes) &&
                                  rtest::InWindow(*orb, static_cast<size_t>(offset));
            if (inWindow) {
                differ += fast.All()[i] != ideal.All()[i];
                EXPECT_NE(fast.All()[i], kCanary) << "unpainted byte " << offset;
            } else {
                outside += fast.All()[i] != kCanary;
            }
        }
        EXPECT_EQ(outside, 0);
        EXPECT_EQ(differ, 0);
        // Each column shows nearly a window per two rows.
        int columnsOver99 = 0, most = 0;
        for (int32_t c = 0; c < orb->hVideo_Range; ++c) {
            const int want = Windows(*orb, ideal.Frame(), c);
            EXPECT_EQ(Windows(*orb, fast.Frame(), c), want) << "column " << c;
            EXPECT_GE(2 * want, orb->vVideo_Range * 8 / 10) << "column " << c;
            columnsOver99 += want > 99;
            most = std::max(most, want);
        }
        std::printf("view %d: %d columns show more than 99 windows, at most %d; %d spans open at most\n", view,
                    columnsOver99, most, taken);
        EXPECT_LE(most, taken);
        mostWindows = std::max(mostWindows, most);
        if (HasFailure() || std::getenv("ORB_DUMP") != nullptr) {
            const std::filesystem::path dir = testing_scratch::ScratchDir("orb-span-pool-test");
            const std::string name = std::to_string(view) + ".png";
            rtest::WriteFramePng(*orb, fast.Frame(), (dir / ("slats_fast_" + name)).string());
            rtest::WriteFramePng(*orb, ideal.Frame(), (dir / ("slats_ideal_" + name)).string());
        }
    }
    // The world needs what the old pool of 99 spans could not give.
    EXPECT_GE(mostWindows, 100);
}

// The slat world's file with every slat of its walls made open: the slat walls become stacks of open
// runs, one unit high each, as a world-building program may well write them (nothing asks that
// neighbouring runs differ). Nothing solid shows between two such runs, so the splits at their
// boundaries leave spans that touch: more than half the rows of a column can be open spans at once.
std::string OpenRunsFile() {
    std::string file;
    {
        r3D world;
        SlatWorld().BuildTables(world);
        std::ostringstream out(std::ios::binary);
        world.Save(out);
        file = out.str();
    }
    // Every pattern is one texel, so the slat's offset is that of its texel in the patterns record.
    const world_test::Record patterns = world_test::RecordOf(file, kPatternsID);
    const uint32_t slat = static_cast<uint32_t>(file.find(static_cast<char>(kSlat), patterns.Payload) -
                                                patterns.Payload);
    const world_test::Record lists = world_test::RecordOf(file, kPatternsID + 1);
    int opened = 0;
    for (size_t at = lists.Payload; at < lists.Payload + lists.Length; at += 4) {
        if (world_test::GetU32(file, at) != slat) continue;
        world_test::PutU32(file, at, 0xFFFFFFFFu);
        ++opened;
    }
    EXPECT_GE(opened, 400);  // the 400 slats of at least one wall
    return file;
}

TEST(SpanPoolTest, StackedOpenRunsNeedMoreThanHalfTheRowsAndFindThemInThePool) {
    std::istringstream in(OpenRunsFile(), std::ios::binary);
    auto orb = std::make_unique<Orb>();
    orb->r3D::Load(in);
    orb->PlaceCamera();
    GuardedFrame fast, ideal;
    const int32_t x = kSlatWallX - ViewModeTable[0].Distance * 9 / 10;
    rtest::SetUpView(*orb, 0, ideal.Frame());
    rtest::SetCamera(*orb, x, 1024, 300, 1048576, 0);
    ideal.Fill(kCanary);
    rtest::ReferenceRender(*orb);
    rtest::SetUpView(*orb, 0, fast.Frame());
    rtest::SetCamera(*orb, x, 1024, 300, 1048576, 0);
    fast.Fill(kCanary);
    MarkPool();
    RenderFrame(*orb);
    const int taken = SpansTaken();
    std::printf("%d spans open at most in a column of %d rows\n", taken, orb->vVideo_Range);
    EXPECT_GT(taken, (orb->vVideo_Range + 1) / 2 + 1);
    EXPECT_LT(taken, kRenderSpanPoolSize - 1);
    long differ = 0;
    for (size_t i = 0; i < GuardedFrame::kFrameBytes; ++i) differ += fast.Frame()[i] != ideal.Frame()[i];
    EXPECT_EQ(differ, 0);
}

}  // namespace

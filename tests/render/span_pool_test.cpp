// A column that needs more open spans than the pool holds: a wall of thin slats seen from afar, with
// a window between every two slats. The pool's 99 spans must be enough to keep the column safe: no
// span is taken from an empty free list, nothing outside the window is written, every pixel is
// painted, and only the windows that found no span are filled with the wall.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "render/render_frame.h"
#include "tests/render/reference_renderer.h"
#include "tests/render/render_test_support.h"
#include "tests/render/test_world.h"
#include "tests/scratch_dir.h"

namespace {

using rtest::CellType;
using rtest::GuardedFrame;
using rtest::kUnlimited;
using rtest::TestWorld;

constexpr uint8_t kSlat = 230, kSlatFlat = 231, kBack = 90, kCanary = 7;

// Slats [2i, 2i + 1) for every i below 400 in the one-cell-thick wall x = 1385, a backdrop from
// x = 1395 on. Seen from (1024, 1024, 300) along +x in view 0, the slat wall stands 361 cells away,
// where one screen row changes the height by 0.9 units: nearly every window gets a row of its own.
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
        if (x == 1385) return slat;
        if (x >= 1395 && x < 1500) return wall;
        return open;
    };
    return w;
}

// Runs of rows in column c (bottom to top) whose pixel is not the slat wall: the windows seen.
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

TEST(SpanPoolTest, AColumnNeedingMoreThan99SpansStaysSafeAndLosesOnlyTheWindowsBeyond) {
    auto orb = std::make_unique<Orb>();
    SlatWorld().Build(*orb);
    orb->PlaceCamera();
    GuardedFrame fast, ideal;

    rtest::SetUpView(*orb, 0, ideal.Frame());
    rtest::SetCamera(*orb, 1024, 1024, 300, 1048576, 0);
    ideal.Fill(kCanary);
    rtest::ReferenceRender(*orb);

    rtest::SetUpView(*orb, 0, fast.Frame());
    rtest::SetCamera(*orb, 1024, 1024, 300, 1048576, 0);
    fast.Fill(kCanary);
    RenderFrame(*orb);

    // Safe: every window pixel painted, nothing outside written, the pool intact.
    const uint8_t* base = fast.All().data();
    long unpainted = 0, outside = 0;
    for (size_t i = 0; i < fast.All().size(); ++i) {
        const ptrdiff_t offset = (base + i) - fast.Frame();
        const bool inWindow = offset >= 0 && offset < static_cast<ptrdiff_t>(GuardedFrame::kFrameBytes) &&
                              rtest::InWindow(*orb, static_cast<size_t>(offset));
        if (inWindow) {
            unpainted += base[i] == kCanary;
        } else {
            outside += base[i] != kCanary;
        }
    }
    EXPECT_EQ(unpainted, 0);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(RenderListHead->Next, nullptr);
    int free = 0;
    for (RenderSpan* p = FreeList; p != RenderSpanPoolEnd && free <= kRenderSpanPoolSize; p = p->Next) ++free;
    EXPECT_EQ(free, 99);

    // The world does need more spans than the pool has, and the picture degrades no more than needed:
    // a pixel differs from the ideal picture only where a window was filled with the slat wall, and a
    // column keeps all its windows up to the pool's size.
    int columnsOverPool = 0;
    long filled = 0;
    for (int32_t c = 0; c < orb->hVideo_Range; ++c) {
        const int want = Windows(*orb, ideal.Frame(), c);
        const int got = Windows(*orb, fast.Frame(), c);
        if (want > 99) ++columnsOverPool;
        EXPECT_GE(got, std::min(want, 99) - 1) << "column " << c;
    }
    for (size_t i = 0; i < GuardedFrame::kFrameBytes; ++i) {
        if (fast.Frame()[i] == ideal.Frame()[i]) continue;
        EXPECT_EQ(fast.Frame()[i], kSlat) << "byte " << i;
        ++filled;
    }
    std::printf("%d columns need more than 99 spans; %ld pixels of windows beyond the pool are filled\n",
                columnsOverPool, filled);
    EXPECT_GT(columnsOverPool, 100);
    if (HasFailure() || std::getenv("ORB_DUMP") != nullptr) {
        const std::filesystem::path dir = testing_scratch::ScratchDir("orb-span-pool-test");
        rtest::WriteFramePng(*orb, fast.Frame(), (dir / "slats_fast.png").string());
        rtest::WriteFramePng(*orb, ideal.Frame(), (dir / "slats_ideal.png").string());
        std::printf("frames written: %s/slats_{fast,ideal}.png\n", dir.c_str());
    }
}

}  // namespace

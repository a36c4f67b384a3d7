// SPDX-License-Identifier: MIT
// The Render List: pool linking, StartColumn, CloseSpan, SplitSpan, ResetRenderList, DumpRenderList.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <vector>

#include "cp/fixed_point.h"
#include "render/render_frame.h"
#include "render/walk/span_ops.h"
#include "tests/render/render_test_support.h"

namespace {

using rtest::GuardedFrame;

// Checks how the spans of one screen column are opened, split, closed, reset and printed. Spans in
// use hang off RenderListHead and end at null; unused ones form the free list, which ends at
// RenderSpanPoolEnd. Pool, lists, Pitch and ColumnState are globals shared by the tests, so the
// fixture sets the view up anew before each one, which relinks the pool. A test then opens a
// column, writes the per-row increments it needs into ColumnState, and splits last, because the
// split works from those increments.
int FreeCount() {
    int n = 0;
    for (RenderSpan* p = FreeList; p != RenderSpanPoolEnd; p = p->Next) {
        EXPECT_GE(p, &RenderSpanPool[1]);
        EXPECT_LT(p, RenderSpanPoolEnd);
        // At most kRenderSpanPoolSize - 1 entries can be free, so a higher count means the links
        // run in a circle; without the break the walk would not end.
        if (++n > kRenderSpanPoolSize) break;
    }
    return n;
}

std::vector<RenderSpan*> ListSpans() {
    std::vector<RenderSpan*> spans;
    for (RenderSpan* p = RenderListHead->Next; p != nullptr; p = p->Next) spans.push_back(p);
    return spans;
}

// A view set up on an empty world, with the camera height given: StartColumn needs only the camera
// height, the rays and the globals the view set-up writes.
class RenderListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        orb = std::make_unique<Orb>();
        orb->SizeX = orb->SizeY = 2048;
        orb->PlaceCamera();
        rtest::SetUpView(*orb, 0, frame.Frame());
        orb->Place(1000, 1000, 340, Heading_PlusX);
        orb->SetDirection(1048576, 186244, 0);
        CameraCell.CamZ = 340;
    }
    RenderSpan* Open(int column = 279) {
        return StartColumn(orb->ColumnRays[column], orb->Video_Origin + column);
    }
    // Splits the only span of a fresh column twice, at rows 100 and 200 above its bottom, with the
    // tracked height zS made to rise by exactly one unit per row.
    std::vector<RenderSpan*> ThreeSpans() {
        RenderSpan* s = Open();
        // Set after Open, since StartColumn clears AccShort to 0.
        ColumnState.AccShort = IntToFixed(1) - 1;  // just under a unit per row
        // From 0, 100 rows give just under 100 and the 101st reaches integer part 100, so the
        // splits fall 101 and 201 rows above the bottom, both inside the column's 358.
        s->First_zShort = IntToFixed(0);
        RenderSpan* n = SplitSpan<TrackedHeight::Short>(s, 100);
        SplitSpan<TrackedHeight::Short>(n, 200);
        return ListSpans();
    }

    // Declared before orb, so it is destroyed after it: orb keeps the address of these bytes.
    GuardedFrame frame;
    std::unique_ptr<Orb> orb;
};

TEST_F(RenderListTest, ViewSetupLinksEverySpanEntryIntoTheFreeList) {
    // The last entry's Next is one past the array, the same address as RenderSpanPoolEnd, so the
    // free list needs no separate terminator.
    for (int i = 0; i < kRenderSpanPoolSize; ++i) EXPECT_EQ(RenderSpanPool[i].Next, &RenderSpanPool[i] + 1);
    EXPECT_EQ(FreeList, &RenderSpanPool[1]);
    EXPECT_EQ(FreeCount(), kRenderSpanPoolSize - 1);
    EXPECT_EQ(Pitch, 640);
    EXPECT_EQ(ColumnSpan, 640 * 358);
}

TEST_F(RenderListTest, StartColumnOpensOneSpanOverTheWholeColumn) {
    RenderSpan* s = Open();
    EXPECT_EQ(s, &RenderSpanPool[1]);
    EXPECT_EQ(RenderListHead->Next, s);
    EXPECT_EQ(s->Prev, RenderListHead);
    EXPECT_EQ(s->Next, nullptr);
    EXPECT_EQ(FreeCount(), kRenderSpanPoolSize - 2);
    EXPECT_EQ(s->First_Pixel, orb->Video_Origin + 279);
    EXPECT_EQ((s->First_Pixel - s->Last_Pixel) / Pitch, 358);
    // The fraction 0x7FFFFFFF is half a unit less 2^-32, so both ends start just under 340.5; the
    // dump's rounded output shows it as 340.5.
    EXPECT_EQ(s->First_zLong, MakeFixed(340, 0x7FFFFFFF));
    EXPECT_EQ(s->Last_zShort, MakeFixed(340, 0x7FFFFFFF));
    const ColumnRay& ray = orb->ColumnRays[279];
    // Both ends start at one height and part as the ray advances, the bottom end taking the
    // negated step and the top end the plain one. The cast comes before the minus, so the negation
    // is done in 64 bits.
    EXPECT_EQ(s->First_zHShort_Step, -static_cast<int64_t>(ray.zShort_Step));
    EXPECT_EQ(s->Last_zHLong_Step, static_cast<int64_t>(ray.zLong_Step));
    EXPECT_EQ(ColumnState.ScaleHalf, 2048);
    EXPECT_EQ(ColumnState.AccShort, 0);
    EXPECT_EQ(ColumnState.AccLong, 0);
    EXPECT_EQ(ColumnState.DomStep, static_cast<int64_t>(ray.xpyRatio));
}

TEST_F(RenderListTest, DumpOfAnEmptyListWritesNothing) {
    RenderListHead->Next = nullptr;
    std::ostringstream out;
    DumpRenderList(out);
    EXPECT_EQ(out.str(), "");
}

TEST_F(RenderListTest, DumpOfAJustOpenedSpan) {
    RenderSpan* s = Open();
    std::ostringstream out;
    DumpRenderList(out);
    const ColumnRay& ray = orb->ColumnRays[279];
    auto real = [](int64_t v) {
        std::ostringstream os;
        os << Fixed32_32ToReal(v);
        return os.str();
    };
    // How a null pointer prints is up to the library, so the expected text is streamed as well
    // instead of written out.
    auto ptr = [](const void* p) {
        std::ostringstream os;
        os << p;
        return os.str();
    };
    auto line = [](const char* label, const std::string& value) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%30s = ", label);
        return std::string(buf) + value + "\n";
    };
    const int64_t step = static_cast<int64_t>(ray.zLong_Step);
    const int64_t shortStep = static_cast<int64_t>(ray.zShort_Step);
    const std::string expected =
        line("p->Next", ptr(nullptr)) + line("p->Prev", ptr(RenderListHead)) +
        line("p->First_zLong", "340.5") + line("p->First_zHLong_Step", real(-step)) +
        line("p->First_zShort", "340.5") + line("p->First_zHShort_Step", real(-shortStep)) +
        line("(void*)(p->First_Pixel)", ptr(s->First_Pixel)) + line("p->Last_zLong", "340.5") +
        line("p->Last_zHLong_Step", real(step)) + line("p->Last_zShort", "340.5") +
        line("p->Last_zHShort_Step", real(shortStep)) + line("(void*)(p->Last_Pixel)", ptr(s->Last_Pixel)) +
        line("Dist", "358") + "********\n";
    EXPECT_EQ(out.str(), expected);
    // The expected text uses the same conversion as the dump, so this checks separately that the
    // negated step really is below zero.
    EXPECT_LT(Fixed32_32ToReal(-step), 0.0);
}

TEST_F(RenderListTest, SplitSpanFindsTheSameRowAsSteppingOneRowAtATime) {
    struct Case {
        int64_t accShort, accLong, bottomZs, bottomZl;
        int32_t zb;
        bool trackShort;
    };
    // First case: 10.5 needs 9.5 more at 0.0625 a row, so the split lands 152 rows up. Third: from
    // -5 + 2^-32, 45 rows end just under 40, so it takes 46. Fourth: 4.0625 at 3/256 a row is
    // 346.67, so 347 rows, still within the column's 358.
    const Case cases[] = {
        {0x10000000, 0x12000000, MakeFixed(10, 0x80000000), MakeFixed(10, 0), 20, true},
        {0x10000000, 0x12000000, MakeFixed(10, 0x80000000), MakeFixed(10, 0), 11, true},  // next row
        {0xFFFFFFFF, 0xFFFFFFFF, MakeFixed(-5, 0x1), MakeFixed(-5, 0x1), 40, true},
        {0x01000000, 0x03000000, MakeFixed(3, 0), MakeFixed(2, 0xF0000000), 7, false},
        {0x01000000, IntToFixed(3) + 5, MakeFixed(3, 0), MakeFixed(2, 0xF0000000), 50, false},  // AccLong > 1
        {0x40000000, 0x40000000, MakeFixed(7, 0xFFFFFFFF), MakeFixed(7, 0xFFFFFFFF), 8, true},  // one row up
    };
    for (const Case& c : cases) {
        RenderSpan* s = Open();
        ColumnState.AccShort = c.accShort;
        ColumnState.AccLong = c.accLong;
        s->First_zShort = c.bottomZs;
        s->First_zLong = c.bottomZl;
        // Copied before the split, which moves the top end of s; the untouched ends are compared
        // with this copy.
        const RenderSpan before = *s;
        // The definition: the bottom end moved up one row at a time, at least once, until the tracked
        // height's integer part is no longer below zb.
        RenderSpan e = before;
        do {
            e.First_Pixel -= Pitch;
            e.First_zHLong_Step += ColumnState.LongInc;
            e.First_zLong += ColumnState.AccLong;
            e.First_zHShort_Step += ColumnState.ShortInc;
            e.First_zShort += ColumnState.AccShort;
        } while (IntPart(c.trackShort ? e.First_zShort : e.First_zLong) < c.zb);
        RenderSpan* n =
            c.trackShort ? SplitSpan<TrackedHeight::Short>(s, c.zb) : SplitSpan<TrackedHeight::Long>(s, c.zb);
        EXPECT_EQ(n->First_Pixel, e.First_Pixel) << "zb " << c.zb;
        EXPECT_EQ(n->First_zShort, e.First_zShort);
        EXPECT_EQ(n->First_zLong, e.First_zLong);
        EXPECT_EQ(n->First_zHShort_Step, e.First_zHShort_Step);
        EXPECT_EQ(n->First_zHLong_Step, e.First_zHLong_Step);
        EXPECT_EQ(n->Last_Pixel, before.Last_Pixel);
        EXPECT_EQ(n->Last_zLong, before.Last_zLong);
        EXPECT_EQ(n->Last_zShort, before.Last_zShort);
        // s keeps the rows below: its top is one row under n's bottom.
        EXPECT_EQ(s->Last_Pixel, e.First_Pixel + Pitch);
        EXPECT_EQ(s->Last_zShort, e.First_zShort - ColumnState.AccShort);
        EXPECT_EQ(s->Last_zLong, e.First_zLong - ColumnState.AccLong);
        EXPECT_EQ(s->Last_zHShort_Step, e.First_zHShort_Step - ColumnState.ShortInc);
        EXPECT_EQ(s->First_Pixel, before.First_Pixel);
        EXPECT_EQ(s->Next, n);
        EXPECT_EQ(n->Prev, s);
        EXPECT_EQ(n->Next, nullptr);
        // The reset empties the render list first, because relinking rewrites the Next of every
        // pool entry. Relinking then restores pool order, so each case opens its column from the
        // same free list.
        ResetRenderList();
        LinkRenderSpanPool();
    }
}

TEST_F(RenderListTest, CloseSpanUnlinksAndReportsTheLastClose) {
    std::vector<RenderSpan*> spans = ThreeSpans();
    ASSERT_EQ(spans.size(), 3u);
    // The three closes cover a middle span, the first one and the only one left. The result is
    // true just for the close that empties the list, which tells the caller that the column is
    // finished.
    EXPECT_FALSE(CloseSpan(spans[1]));
    EXPECT_EQ(spans[0]->Next, spans[2]);
    EXPECT_EQ(spans[2]->Prev, spans[0]);
    EXPECT_EQ(FreeList, spans[1]);
    EXPECT_FALSE(CloseSpan(spans[0]));
    EXPECT_EQ(RenderListHead->Next, spans[2]);
    EXPECT_EQ(spans[2]->Prev, RenderListHead);
    EXPECT_TRUE(CloseSpan(spans[2]));
    EXPECT_EQ(RenderListHead->Next, nullptr);
    EXPECT_EQ(FreeCount(), kRenderSpanPoolSize - 1);
}

TEST_F(RenderListTest, ResetRenderListPutsTheSpansAtTheFreeListHeadLowestFirst) {
    std::vector<RenderSpan*> spans = ThreeSpans();
    ASSERT_EQ(spans.size(), 3u);
    // Saved before the reset moves FreeList: the whole chain is put in front of the old head, so
    // the top span must link to it. Closing the spans one by one from the bottom would leave them
    // in reverse order instead.
    RenderSpan* const oldFree = FreeList;
    ResetRenderList();
    EXPECT_EQ(RenderListHead->Next, nullptr);
    EXPECT_EQ(FreeList, spans[0]);
    EXPECT_EQ(spans[0]->Next, spans[1]);
    EXPECT_EQ(spans[1]->Next, spans[2]);
    EXPECT_EQ(spans[2]->Next, oldFree);
    EXPECT_EQ(FreeCount(), kRenderSpanPoolSize - 1);
    // An empty list stays as it is.
    ResetRenderList();
    EXPECT_EQ(FreeList, spans[0]);
    EXPECT_EQ(FreeCount(), kRenderSpanPoolSize - 1);
}

}  // namespace

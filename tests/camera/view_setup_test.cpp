// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "camera/column_routine_id.h"
#include "camera/orb.h"
#include "camera/view_mode_table.h"
#include "render/render_list.h"

namespace {

constexpr int32_t F = kFullDirection;

uint8_t Frame[640 * 480];

class ViewSetupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        orb = std::make_unique<Orb>();
        orb->SizeX = 2048;
        orb->SizeY = 2048;
        orb->PlaceCamera();
    }
    void SetUpView(int row) {
        const ViewMode& v = ViewModeTable[row];
        orb->ViewSetup(Frame, ViewModeWidth(v), ViewModeHeight(v), v.hVideo_Start, v.hVideo_End,
                       v.vVideo_Start, v.vVideo_End, v.Distance, v.vScale);
    }
    std::unique_ptr<Orb> orb;
};

void ScramblePool() {
    for (RenderSpan& span : RenderSpanPool) span.Next = nullptr;
    FreeList = &RenderSpanPool[42];
}

TEST_F(ViewSetupTest, RowZeroViewFieldsGlobalsAndPool) {
    ScramblePool();
    SetUpView(0);
    EXPECT_EQ(orb->Frame_Address, Frame);
    EXPECT_EQ(orb->hVideo_Size, 640);
    EXPECT_EQ(orb->vVideo_Size, 480);
    EXPECT_EQ(orb->hVideo_Start, 40);
    EXPECT_EQ(orb->hVideo_End, 599);
    EXPECT_EQ(orb->vVideo_Start, 40);
    EXPECT_EQ(orb->vVideo_End, 399);  // parities differ already
    EXPECT_EQ(orb->Distance, 401);
    EXPECT_EQ(orb->hVideo_Range, 559);
    EXPECT_EQ(orb->vVideo_Range, 359);
    EXPECT_EQ(orb->hVideo_Half, 279);
    EXPECT_EQ(orb->vVideo_Half, 179);
    EXPECT_EQ(orb->hVideo_Medium, 319);
    EXPECT_EQ(orb->vVideo_Medium, 219);
    EXPECT_EQ(orb->Video_Origin, Frame + 399 * 640 + 40);
    EXPECT_EQ(Pitch, 640);
    EXPECT_EQ(ColumnSpan, 640 * 358);
    for (int i = 0; i < kRenderSpanPoolSize; ++i)
        EXPECT_EQ(RenderSpanPool[i].Next, &RenderSpanPool[0] + i + 1) << i;
    EXPECT_EQ(FreeList, &RenderSpanPool[1]);
}

TEST_F(ViewSetupTest, EqualParityShortensTheWindowButNotTheOrigin) {
    orb->ViewSetup(Frame, 640, 480, 0, 320, 0, 200, 340, 1.0);
    EXPECT_EQ(orb->vVideo_End, 199);
    EXPECT_EQ(orb->Video_Origin, Frame + 200 * 640);
    EXPECT_EQ(orb->vVideo_Range, 199);
    EXPECT_EQ(orb->vVideo_Half, 99);
    EXPECT_EQ(orb->vVideo_Medium, 99);
    EXPECT_EQ(ColumnSpan, 640 * 198);
}

TEST_F(ViewSetupTest, ZRangeExceededLeavesRaysAndGlobalsUntouched) {
    SetUpView(0);
    const std::vector<uint8_t> rays(reinterpret_cast<uint8_t*>(orb->ColumnRays),
                                    reinterpret_cast<uint8_t*>(orb->ColumnRays + kMaxColumns));
    ScramblePool();
    Pitch = 12345;
    ColumnSpan = 777;
    try {
        // vVideo_Half 180: 180 * 2.236067978 / 401 = 1.00372.
        orb->ViewSetup(Frame, 640, 480, 40, 599, 40, 401, 401, 1.0);
        ADD_FAILURE() << "the Z range check passed";
    } catch (const WorldError& e) {
        EXPECT_EQ(e.Code, 1u);
        EXPECT_STREQ(e.what(), "Z Range Exceeded");
    }
    EXPECT_EQ(orb->vVideo_Half, 180);
    EXPECT_EQ(orb->vVideo_Range, 361);
    EXPECT_EQ(orb->vVideo_End, 401);
    EXPECT_EQ(orb->Video_Origin, Frame + 401 * 640 + 40);
    EXPECT_EQ(std::memcmp(rays.data(), orb->ColumnRays, rays.size()), 0);
    EXPECT_EQ(Pitch, 12345);
    EXPECT_EQ(ColumnSpan, 777);
    EXPECT_EQ(FreeList, &RenderSpanPool[42]);
    EXPECT_EQ(RenderSpanPool[1].Next, nullptr);

    // The scale takes part: row 0's 0.99815 times 1.002 is above the limit.
    EXPECT_THROW(orb->ViewSetup(Frame, 640, 480, 40, 599, 40, 399, 401, 1.002), WorldError);
    EXPECT_NO_THROW(orb->ViewSetup(Frame, 640, 480, 40, 599, 40, 399, 401, 1.0));
}

TEST_F(ViewSetupTest, EveryTableRowPassesWithItsProjectionFactors) {
    for (int row = 0; row < kViewModeCount; ++row) {
        SCOPED_TRACE("view " + std::to_string(row));
        SetUpView(row);
        const ViewMode& v = ViewModeTable[row];
        const int32_t h = orb->hVideo_Half;
        EXPECT_EQ(orb->hVideo_Range % 2, 1);  // the table's windows have a centre column
        EXPECT_EQ(orb->vVideo_Range % 2, 1);
        for (int32_t c = 0; c < orb->hVideo_Range; ++c) {
            const double expected =
                v.vScale * orb->vVideo_Half /
                std::sqrt(static_cast<double>(v.Distance) * v.Distance + (c - h) * (c - h));
            ASSERT_DOUBLE_EQ(orb->ColumnRays[c].dHSqrt, expected) << c;
        }
        EXPECT_DOUBLE_EQ(orb->ColumnRays[h].dHSqrt, static_cast<double>(orb->vVideo_Half) / v.Distance);
    }
}

TEST_F(ViewSetupTest, CentreColumnOfAnAxisDirection) {
    SetUpView(0);
    orb->SetDirection(F, 0, 0);
    const ColumnRay& centre = orb->ColumnRays[279];
    EXPECT_EQ(centre.xpyRatio, int64_t{0x10000} << 32);
    EXPECT_EQ(centre.zLong_Inc, int64_t{16} << 32);
    EXPECT_EQ(centre.zLong_Step, int64_t{16 * 179} << 32);
    EXPECT_EQ(centre.Func, ColumnRoutineIndex(DomAxis::X, +1, +1, 5));
    for (int c = 0; c < 279; ++c) {
        const ColumnRoutineId id = ColumnRoutineFromIndex(orb->ColumnRays[c].Func);
        ASSERT_TRUE(id.Dom == DomAxis::X && id.SD == 1 && id.SN == 1) << "left column " << c;  // octant 0
    }
    for (int c = 280; c < 559; ++c) {
        const ColumnRoutineId id = ColumnRoutineFromIndex(orb->ColumnRays[c].Func);
        ASSERT_TRUE(id.Dom == DomAxis::X && id.SD == 1 && id.SN == -1) << "right column " << c;  // octant 7
    }
    // The window's edge columns look 34.8 degrees off the axis.
    EXPECT_EQ(ColumnRoutineFromIndex(orb->ColumnRays[0].Func).SlopeClass, 1);
}

TEST_F(ViewSetupTest, TurnsRecomputeTheRaysMovesDoNot) {
    SetUpView(0);
    orb->Place(1259, 1229, 340, 4);
    orb->SetDirection(F, 186244, 0);
    std::vector<uint8_t> before(reinterpret_cast<uint8_t*>(orb->ColumnRays),
                                reinterpret_cast<uint8_t*>(orb->ColumnRays + kMaxColumns));
    orb->Move(48);
    orb->Raise(-16);
    orb->Place(1000, 1000, 100, 8);
    EXPECT_EQ(std::memcmp(before.data(), orb->ColumnRays, before.size()), 0);

    orb->xAng = F;
    orb->yAng = 186244;
    orb->Turn(8);
    EXPECT_EQ(orb->yAng, 279450);
    EXPECT_NE(std::memcmp(before.data(), orb->ColumnRays, before.size()), 0);
    std::vector<uint8_t> turned(reinterpret_cast<uint8_t*>(orb->ColumnRays),
                                reinterpret_cast<uint8_t*>(orb->ColumnRays + kMaxColumns));
    orb->SetDirection(F, 279450, 0);
    EXPECT_EQ(std::memcmp(turned.data(), orb->ColumnRays, turned.size()), 0);
}

// The expected routine of a ray vector (x, y) given exactly in integers.
struct ExpectedRay {
    DomAxis Dom;
    int SD, SN;
    bool PlusOne;
};
ExpectedRay ExpectedFor(int64_t x, int64_t y) {
    const bool xDominant = std::llabs(x) >= std::llabs(y);
    const int sx = x < 0 ? -1 : 1;
    const int sy = y < 0 ? -1 : 1;
    // Odd octants: 1 (y dominant, x >= 0, y >= 0), 3, 5, 7 -- those where the dominant and the
    // non-dominant step have equal signs exactly when the dominant axis is y.
    const bool plusOne = xDominant ? (sx != sy) : (sx == sy);
    return xDominant ? ExpectedRay{DomAxis::X, sx, sy, plusOne} : ExpectedRay{DomAxis::Y, sy, sx, plusOne};
}

// For every column of a view and direction: the ray that UpdateRays stored equals the ray computed from
// the column's direction directly; its octant, entry and class follow the tables; zShort_Inc is below 1;
// and at every row crossing met before the per-row change at the cell boundaries reaches 1, the row
// crossing's per-row change lies between those of the cell boundaries around it:
// AccShort <= AccLong <= AccShort + ShortInc. The three values are truncated independently, so where a
// row crossing falls on a cell corner the order may be off by the truncation: fewer than n + k units of
// 2^-32 at the n-th crossing after k cells. Crossings are counted in `crossings`, those at a corner
// that are out of order in `cornerCrossings`.
void CheckRays(const Orb& orb, int32_t dx, int32_t dy, int64_t& crossings, int64_t& cornerCrossings) {
    const int64_t d = orb.Distance;
    const int32_t h = orb.hVideo_Half;
    const bool cameraXDominant = std::llabs(dx) > std::llabs(dy);
    for (int32_t c = 0; c < orb.hVideo_Range; ++c) {
        const ColumnRay& ray = orb.ColumnRays[c];
        const int64_t x = dx * d - int64_t{h - c} * dy;
        const int64_t y = dy * d + int64_t{h - c} * dx;

        ColumnRay reference{};
        reference.dHSqrt = ray.dHSqrt;
        if (cameraXDominant) {
            ComputeColumnRay(reference, dx, static_cast<double>(y) * dx / static_cast<double>(x),
                             orb.vVideo_Half);
        } else {
            ComputeColumnRay(reference, static_cast<double>(x) * dy / static_cast<double>(y), dy,
                             orb.vVideo_Half);
        }
        ASSERT_EQ(std::memcmp(&reference, &ray, sizeof ray), 0) << "column " << c;

        const ExpectedRay expected = ExpectedFor(x, y);
        const ColumnRoutineId id = ColumnRoutineFromIndex(ray.Func);
        ASSERT_TRUE(id.Dom == expected.Dom && id.SD == expected.SD && id.SN == expected.SN) << "column " << c;
        ASSERT_EQ(ray.zShort_Inc >> 32, 0) << "column " << c;
        ASSERT_GT(ray.zShort_Inc, 0) << "column " << c;

        // The ray as passed is (x, y) scaled by |camera's dominant component| / |that of (x, y)|.
        const __int128 dom = std::llabs(expected.Dom == DomAxis::X ? x : y);
        const __int128 ndo = std::llabs(expected.Dom == DomAxis::X ? y : x);
        const __int128 scaleNum = cameraXDominant ? std::llabs(dx) : std::llabs(dy);
        const __int128 scaleDen = cameraXDominant ? std::llabs(x) : std::llabs(y);
        const int32_t r = static_cast<int32_t>(ray.xpyRatio >> 32);
        if (ndo * scaleNum <= scaleDen) {  // NDO <= 1: along an axis
            ASSERT_EQ(ray.xpyRatio, int64_t{0x10000} << 32) << "column " << c;
            ASSERT_EQ(ray.zLong_Inc, int64_t{16} << 32) << "column " << c;
            ASSERT_EQ(id.SlopeClass, 5) << "column " << c;
            continue;
        }
        const long double ratio = static_cast<long double>(dom) / static_cast<long double>(ndo);
        const long double stored = static_cast<long double>(ray.xpyRatio) / 4294967296.0L;
        ASSERT_NEAR(static_cast<double>(stored), static_cast<double>(ratio),
                    static_cast<double>(ratio) * 1e-12 + 4e-10)
            << "column " << c;
        const int expectedClass = r < 2 ? 1 : r < 5 ? 2 : r < 12 ? 3 : (ray.zLong_Inc < 0x80000000LL ? 4 : 5);
        ASSERT_EQ(id.SlopeClass, expectedClass) << "column " << c;
        const long double longOverShort = static_cast<long double>(ray.zLong_Inc) / ray.zShort_Inc;
        ASSERT_NEAR(static_cast<double>(longOverShort / ratio), 1.0, 1e-6) << "column " << c;

        const uint64_t step = static_cast<uint64_t>(ray.xpyRatio);
        const uint64_t longInc = static_cast<uint64_t>(ray.zLong_Inc);
        const uint64_t shortInc = static_cast<uint32_t>(ray.zShort_Inc);
        for (uint64_t n = 1;; ++n) {
            const uint64_t cells = (n * step) >> 32;  // cell boundaries passed by the n-th row crossing
            const uint64_t accShort = cells * shortInc;
            if (accShort >= (uint64_t{1} << 32)) break;  // the scale has switched before this crossing
            const uint64_t accLong = n * longInc;
            ++crossings;
            if (accShort <= accLong && accLong <= accShort + shortInc) continue;
            // Out of order: only where the crossing meets a cell corner to within the truncation of the
            // three values (n units of zLong_Inc, `cells` units of ShortInc), and by no more than that.
            const uint64_t fraction = static_cast<uint32_t>(n * step);
            const uint64_t fromCorner = std::min(fraction, (uint64_t{1} << 32) - fraction);
            const uint64_t slack = n + cells;
            ASSERT_LE(static_cast<uint64_t>((static_cast<unsigned __int128>(fromCorner) * shortInc) >> 32),
                      slack)
                << "column " << c << ", row crossing " << n << ": out of order away from a corner";
            const uint64_t excess = accLong < accShort ? accShort - accLong : accLong - accShort - shortInc;
            ASSERT_LT(excess, slack) << "column " << c << ", row crossing " << n;
            ++cornerCrossings;
        }
    }
}

TEST_F(ViewSetupTest, RaysOfManyDirectionsFollowTheTablesAndOrderTheirCrossings) {
    std::vector<std::pair<int32_t, int32_t>> directions = {
        {F, 0},      {0, F},       {-F, 0}, {0, -F}, {F, F},   {-F, F},     {-F, -F},
        {F, -F},     {F, 1},       {F, -1}, {1, F},  {-1, -F}, {F, 186244}, {F, 279450},
        {955370, F}, {-F, 524288}, {F, 3},  {3, 1},  {-7, 20}, {1000, 300}, {-1000, -1000},
    };
    // Directions that make column c of view 0 an exact tie: with k = 279 - c, the direction
    // (401 + k, 401 - k) gives that column the vector (401^2 + k^2) * (1, 1); turned by 90 degrees
    // three times for the other diagonals.
    for (int32_t c : {0, 100, 278, 400, 558}) {
        const int32_t k = 279 - c;
        const int32_t a = 1000 * (401 + k);
        const int32_t b = 1000 * (401 - k);
        directions.insert(directions.end(), {{a, b}, {-b, a}, {-a, -b}, {b, -a}});
    }
    std::mt19937 random(11);
    std::uniform_int_distribution<int32_t> along(-F, F);
    std::uniform_int_distribution<int> side(0, 3);
    for (int i = 0; i < 120; ++i) {
        const int32_t t = along(random);
        switch (side(random)) {
            case 0:
                directions.push_back({F, t});
                break;
            case 1:
                directions.push_back({-F, t});
                break;
            case 2:
                directions.push_back({t, F});
                break;
            default:
                directions.push_back({t, -F});
                break;
        }
    }
    int64_t crossings = 0;
    int64_t cornerCrossings = 0;
    for (int row = 0; row < kViewModeCount; ++row) {
        SetUpView(row);
        for (const auto& [dx, dy] : directions) {
            SCOPED_TRACE("view " + std::to_string(row) + ", direction " + std::to_string(dx) + "," +
                         std::to_string(dy));
            orb->SetDirection(dx, dy, 0);
            CheckRays(*orb, dx, dy, crossings, cornerCrossings);
            if (HasFatalFailure()) return;
        }
    }
    // Corner crossings come from directions of simple ratios (axes, ties, short vectors); most are in order.
    EXPECT_GT(crossings, 10'000'000);
    EXPECT_LT(cornerCrossings * 1000, crossings);
}

std::string ReadAll(std::FILE* file) {
    std::rewind(file);
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    return text;
}

// An address as the dump writes it: "0x" and its lower-case hex digits.
std::string PointerText(const void* p) {
    char digits[2 * sizeof(uintptr_t)];
    const auto end = std::to_chars(digits, digits + sizeof digits, reinterpret_cast<uintptr_t>(p), 16).ptr;
    return "0x" + std::string(digits, end);
}

// `text` right-aligned in `width` columns.
std::string RightAligned(const std::string& text, size_t width) {
    return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

// The start of a column's line in the dump: its index in 10 columns, the address of its routine entry
// in 14.
std::string ColumnLineStart(int column, void (*routine)()) {
    return "\t " + RightAligned(std::to_string(column), 10) + " " +
           RightAligned(PointerText(reinterpret_cast<const void*>(routine)), 14) + " ";
}

// Forty distinct stand-ins for the renderer's routine entries, so that the dump's addresses show which
// entry each column's Func selects.
template <int N>
void RoutineEntry() {
    static volatile int calls;
    calls = calls + N;
}
template <size_t... I>
constexpr std::array<void (*)(), sizeof...(I)> MakeRoutineTable(std::index_sequence<I...>) {
    return {&RoutineEntry<static_cast<int>(I)>...};
}
const std::array<void (*)(), kColumnRoutineCount> kRoutines =
    MakeRoutineTable(std::make_index_sequence<kColumnRoutineCount>());

TEST_F(ViewSetupTest, StatusDumpFormat) {
    SetUpView(0);
    orb->SetDirection(F, 0, 0);
    FreeList = FreeList->Next->Next;  // two spans taken: the walk starts at entry 3
    std::FILE* log = std::tmpfile();
    ASSERT_NE(log, nullptr);
    orb->StatusDump(log, kRoutines);
    const std::string text = ReadAll(log);
    std::fclose(log);

    const std::string head =
        "### Orb: Status\n"
        "\t xOrg>>Orb_Position_Shift = 1024\n"
        "\t yOrg>>Orb_Position_Shift = 256\n"
        "\t zOrg>>Orb_Position_Shift = 128\n"
        "\n"
        "\t xAng                 = 1048576\n"
        "\t yAng                 = 0\n"
        "\t zAng                 = 0\n"
        "\t hVideo_Size          = 640\n"
        "\t vVideo_Size          = 480\n"
        "\t hVideo_Start         = 40\n"
        "\t hVideo_End           = 599\n"
        "\t vVideo_Start         = 40\n"
        "\t vVideo_End           = 399\n"
        "\t Distance             = 401\n"
        "\t hVideo_Range         = 559\n"
        "\t vVideo_Range         = 359\n"
        "\t hVideo_Half          = 279\n"
        "\t vVideo_Half          = 179\n"
        "\t hVideo_Medium        = 319\n"
        "\t vVideo_Medium        = 219\n"
        "\n\t      Index           Func       xpyRatio         zShort_Inc    zShort_Step          zLong_Inc  "
        "   "
        "zLong_Step         dHSqrt\n";
    ASSERT_EQ(text.substr(0, head.size()), head);

    // One line per column, each with the address of the entry its ray selects; the centre column's axis
    // ray takes entry 8 (body (+, +), class 5, x entry).
    ASSERT_EQ(orb->ColumnRays[279].Func, 8u);
    const std::string centre = ColumnLineStart(279, kRoutines[8]) +
                               " 65536.0000000      0.00249376544      0.4463840     16.00000000000   "
                               "2864.0000000      0.4463840\n";
    EXPECT_NE(text.find(centre), std::string::npos);
    const size_t tableEnd = text.find("\n\n\n#### Render List ####\n");
    ASSERT_NE(tableEnd, std::string::npos);
    const std::string table = text.substr(head.size(), tableEnd - head.size());
    EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 559);
    size_t at = 0;
    for (int c = 0; c < 559; ++c) {
        const std::string start = ColumnLineStart(c, kRoutines[orb->ColumnRays[c].Func]);
        ASSERT_EQ(table.compare(at, start.size(), start), 0)
            << "column " << c << ": " << table.substr(at, 40);
        at = table.find('\n', at) + 1;
    }
    EXPECT_NE(table.find("\t        558 "), std::string::npos);

    std::string list;
    for (int i = 3; i < kRenderSpanPoolSize; ++i) {
        list += " " + RightAligned(std::to_string(i), 3) + ". " + PointerText(&RenderSpanPool[i]) + "\n";
    }
    EXPECT_EQ(text.substr(tableEnd + 3 + std::strlen("#### Render List ####\n")), list);

    // Along the diagonal the columns left of the centre take y entries (odd indices), the others x ones.
    orb->SetDirection(F, F, 0);
    ASSERT_EQ(orb->ColumnRays[0].Func % 2, 1u);
    ASSERT_EQ(orb->ColumnRays[558].Func % 2, 0u);
    log = std::tmpfile();
    ASSERT_NE(log, nullptr);
    orb->StatusDump(log, kRoutines);
    const std::string diagonal = ReadAll(log);
    std::fclose(log);
    at = diagonal.find("dHSqrt\n") + 7;  // the head's yAng line is longer now
    for (int c = 0; c < 559; ++c) {
        const std::string start = ColumnLineStart(c, kRoutines[orb->ColumnRays[c].Func]);
        ASSERT_EQ(diagonal.compare(at, start.size(), start), 0) << "column " << c;
        at = diagonal.find('\n', at) + 1;
    }
}

#if defined(ORB_ASSERTIONS)
TEST_F(ViewSetupTest, WindowOutsideTheFrameOrTheRayArrayStops) {
    static uint8_t wide[700 * 300];
    EXPECT_DEATH(orb->ViewSetup(wide, 700, 300, 0, 660, 0, 199, 700, 1.0),
                 "Assertion failed: view window wider than kMaxColumns, file 3d_pos");
    EXPECT_DEATH(orb->ViewSetup(Frame, 320, 200, 0, 319, 0, 200, 340, 1.0),
                 "Assertion failed: view window rows outside the frame");
    EXPECT_DEATH(orb->ViewSetup(Frame, 320, 200, 40, 321, 0, 199, 340, 1.0),
                 "Assertion failed: view window columns outside the frame");
    EXPECT_DEATH(orb->ViewSetup(Frame, 640, 480, 0, 600, 0, 199, 300, 0.5),
                 "Assertion failed: Distance must exceed half the window width");
}

TEST_F(ViewSetupTest, ZeroDirectionStopsOnceAViewExists) {
    orb->SetDirection(0, 0, 0);  // no view yet: nothing to compute
    orb->SetDirection(0, F, 0);
    SetUpView(2);
    EXPECT_DEATH(orb->SetDirection(0, 0, 0), "Assertion failed: the camera direction has no horizontal part");
}
#endif

}  // namespace

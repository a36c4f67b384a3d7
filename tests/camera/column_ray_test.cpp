// SPDX-License-Identifier: MIT
#include "camera/column_ray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "camera/column_routine_id.h"

namespace {

// Checks the 32.32 fixed-point helpers first, then the per-column ray values built on them.
// Expected values are assembled bit by bit from an integer and a fraction, so truncation and
// single-unit differences show up exactly. The ray tests feed a direction, projection factor and
// half height through one helper, then compare the stored ratio, increments, steps and routine
// index. Death tests cover rejected input and exist only when ORB_ASSERTIONS is defined.
constexpr int64_t Fixed(int32_t integer, uint32_t fraction) {
    return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(integer)) << 32) | fraction);
}

// The centre column's projection factor of the widest view: vScale 1, vVideo_Half 179, Distance 401.
constexpr double kCentreFactor = 179.0 / 401.0;
constexpr int32_t kHalf = 179;

// The factor must be stored in dHSqrt before the call, because ComputeColumnRay takes the
// projection from the ray itself.
ColumnRay RayFor(double rx, double ry, double factor = kCentreFactor, int32_t vHalf = kHalf) {
    ColumnRay ray{};
    ray.dHSqrt = factor;
    ComputeColumnRay(ray, rx, ry, vHalf);
    return ray;
}

TEST(FixedPointTest, ToFixedTruncatesBothParts) {
    EXPECT_EQ(To32_32(4.0L), Fixed(4, 0));
    EXPECT_EQ(To32_32(0.5L), Fixed(0, 0x80000000u));
    EXPECT_EQ(To32_32(65536.0L), Fixed(0x10000, 0));
    // 1 - 2^-40 keeps the fraction's top 32 bits, it is not rounded up to 1.
    EXPECT_EQ(To32_32(1.0L - std::ldexp(1.0L, -40)), Fixed(0, 0xFFFFFFFFu));
    EXPECT_EQ(To32_32(std::ldexp(1.0L, -33)), Fixed(0, 0));
}

TEST(FixedPointTest, TimesIsTheExactProductWithTheCarryOfTheFraction) {
    // The fraction alone gives 0x80000000 * 179 = 89.5 * 2^32, so 89 carries into 179 and 0.5
    // remains: 268.5.
    EXPECT_EQ(Fixed32_32Times(Fixed(1, 0x80000000u), 179), Fixed(268, 0x80000000u));
    // 0xFFFFFFFF * 3 = 0x2'FFFFFFFD: the high 32 bits of the fraction's product reach the integer part.
    EXPECT_EQ(Fixed32_32Times(Fixed(5, 0xFFFFFFFFu), 3), Fixed(17, 0xFFFFFFFDu));
    EXPECT_EQ(Fixed32_32Times(Fixed(16, 0), 179), Fixed(2864, 0));
}

TEST(FixedPointTest, RealValueAddsTheUnsignedFractionToTheSignedInteger) {
    EXPECT_DOUBLE_EQ(Fixed32_32ToReal(Fixed(4, 0x40000000u)), 4.25);
    // Only the upper half carries the sign: -1 + 0.5 is -0.5, not -1.5.
    EXPECT_DOUBLE_EQ(Fixed32_32ToReal(Fixed(-1, 0x80000000u)), -0.5);
}

TEST(ComputeRayTest, AxisRayOfTheCentreColumn) {
    const ColumnRay ray = RayFor(1048576.0, 0.0);
    EXPECT_EQ(ray.xpyRatio, Fixed(0x10000, 0));
    EXPECT_EQ(ray.zLong_Inc, Fixed(16, 0));
    EXPECT_EQ(ray.zLong_Step, Fixed(16 * kHalf, 0));
    // L / DOM is the projection factor itself here: 179/401 / 179 = 1/401 = 10710641.6 / 2^32.
    EXPECT_EQ(ray.zShort_Inc, Fixed(0, 10710641u));
    // The step is multiplied from the already truncated increment. Converting 179/401 directly
    // would give a value about 113 units larger, so the two cannot be swapped.
    EXPECT_EQ(ray.zShort_Step, Fixed32_32Times(ray.zShort_Inc, kHalf));
    EXPECT_EQ(ray.Func, ColumnRoutineIndex(DomAxis::X, +1, +1, 5));
    EXPECT_DOUBLE_EQ(ray.dHSqrt, kCentreFactor);
}

// A non-dominant magnitude of at most 1 selects the fixed ratio 65536, so (1, -300) does not get
// its true ratio of 300.
TEST(ComputeRayTest, NonDominantOfOneStillCountsAsAnAxisRay) {
    EXPECT_EQ(RayFor(0.0, -300.0).Func, ColumnRoutineIndex(DomAxis::Y, -1, +1, 5));  // octant 6
    EXPECT_EQ(RayFor(1.0, -300.0).Func, ColumnRoutineIndex(DomAxis::Y, -1, +1, 5));
    EXPECT_EQ(RayFor(1.0, -300.0).xpyRatio, Fixed(0x10000, 0));
    // Just above 1 the ratio is computed: 300 / 1.0000001 is about 299.99997, and zLong_Inc about 0.75.
    const ColumnRay ray = RayFor(1.0000001, -300.0);
    EXPECT_EQ(ray.xpyRatio >> 32, 299);
    EXPECT_NEAR(Fixed32_32ToReal(ray.zLong_Inc),
                std::hypot(1.0000001, 300.0) * kCentreFactor / 1.0000001 / kHalf, 1e-9);
}

// Every octant of the magnitudes 8 and 2: the entry, the body's signs and the +1 of the odd octants.
TEST(ComputeRayTest, OctantTableChoosesBodyEntryAndOddOctantUnit) {
    // Rows are in octant order, counter-clockwise from +x. sD is the sign of the dominant
    // component and sN that of the other, so (-2, 8) gives Y, +1, -1.
    struct Case {
        double rx, ry;
        DomAxis dom;
        int sD, sN;
        bool plusOne;
    };
    const Case cases[] = {
        {8, 2, DomAxis::X, +1, +1, false},   {2, 8, DomAxis::Y, +1, +1, true},
        {-2, 8, DomAxis::Y, +1, -1, false},  {-8, 2, DomAxis::X, -1, +1, true},
        {-8, -2, DomAxis::X, -1, -1, false}, {-2, -8, DomAxis::Y, -1, -1, true},
        {2, -8, DomAxis::Y, -1, +1, false},  {8, -2, DomAxis::X, +1, -1, true},
    };
    for (int octant = 0; octant < 8; ++octant) {
        const Case& c = cases[octant];
        SCOPED_TRACE("octant " + std::to_string(octant));
        const ColumnRay ray = RayFor(c.rx, c.ry);
        // 8 / 2 is exact, so a set lowest bit can only be the unit added in odd octants.
        EXPECT_EQ(ray.xpyRatio, Fixed(4, c.plusOne ? 1u : 0u));
        EXPECT_EQ(ray.Func, ColumnRoutineIndex(c.dom, c.sD, c.sN, 2));
        // zLong_Inc is DOM/NDO = 4 times zShort_Inc, both truncated.
        EXPECT_NEAR(static_cast<double>(ray.zLong_Inc), 4.0 * static_cast<double>(ray.zShort_Inc), 4.0);
        EXPECT_EQ(ray.zLong_Step, Fixed32_32Times(ray.zLong_Inc, kHalf));
    }
}

TEST(ComputeRayTest, SlopeClassBoundaries) {
    struct Case {
        double rx, ry, factor;
        int32_t vHalf;
        int slopeClass;
    };
    // The class changes at ratios 2, 5 and 12. From 12 upwards zLong_Inc decides between 4 and 5.
    // The last rows use a half height of 1, which makes zLong_Inc = sqrt(580) * factor / 2, easy
    // to place on either side of 0.5.
    const Case cases[] = {
        {3.9, 2.0, kCentreFactor, kHalf, 1},  // 1.95
        {4.0, 2.0, kCentreFactor, kHalf, 2},  // exactly 2
        {9.9, 2.0, kCentreFactor, kHalf, 2},  // 4.95
        {10.0, 2.0, kCentreFactor, kHalf, 3},
        {23.9, 2.0, kCentreFactor, kHalf, 3},
        {24.0, 2.0, kCentreFactor, kHalf, 4},            // 12, zLong_Inc about 0.03
        {24.0, 2.0, 0.5, 1, 5},                          // 12, zLong_Inc about 6: steep
        {24.0, 2.0, 1.000002 / std::sqrt(580.0), 1, 5},  // zLong_Inc just above 0.5
        {24.0, 2.0, 0.999998 / std::sqrt(580.0), 1, 4},  // zLong_Inc just below 0.5
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rx) + " " + std::to_string(c.ry));
        const ColumnRay ray = RayFor(c.rx, c.ry, c.factor, c.vHalf);
        EXPECT_EQ(ColumnRoutineFromIndex(ray.Func).SlopeClass, c.slopeClass);
    }
}

TEST(ComputeRayTest, RatioTwelveClassDependsOnLongIncrement) {
    const ColumnRay shallow = RayFor(24.0, 2.0);
    EXPECT_EQ(shallow.xpyRatio, Fixed(12, 0));
    // 0x80000000 is 0.5 in 32.32 form.
    EXPECT_LT(static_cast<uint64_t>(shallow.zLong_Inc), 0x80000000u);
    EXPECT_EQ(shallow.Func, ColumnRoutineIndex(DomAxis::X, +1, +1, 4));

    const ColumnRay steep = RayFor(24.0, 2.0, 0.5, 1);
    EXPECT_EQ(steep.xpyRatio, Fixed(12, 0));
    EXPECT_GE(static_cast<uint64_t>(steep.zLong_Inc), 0x80000000u);
    EXPECT_EQ(steep.Func, ColumnRoutineIndex(DomAxis::X, +1, +1, 5));
}

TEST(ComputeRayTest, TieIsXDominant) {
    EXPECT_EQ(RayFor(5.0, 5.0).Func, ColumnRoutineIndex(DomAxis::X, +1, +1, 1));    // octant 0
    EXPECT_EQ(RayFor(-5.0, 5.0).Func, ColumnRoutineIndex(DomAxis::X, -1, +1, 1));   // octant 3
    EXPECT_EQ(RayFor(-5.0, -5.0).Func, ColumnRoutineIndex(DomAxis::X, -1, -1, 1));  // octant 4
    EXPECT_EQ(RayFor(5.0, -5.0).Func, ColumnRoutineIndex(DomAxis::X, +1, -1, 1));   // octant 7
    EXPECT_EQ(RayFor(5.0, 5.0).xpyRatio, Fixed(1, 0));
    // Octant 3 is odd, so even an exact tie carries the extra unit.
    EXPECT_EQ(RayFor(-5.0, 5.0).xpyRatio, Fixed(1, 1));
}

// -0.0 < 0 is false, so a negative zero keeps the +1 sign and its octant.
TEST(ComputeRayTest, NegativeZeroCountsAsNonNegative) {
    EXPECT_EQ(RayFor(-0.0, 7.0).Func, ColumnRoutineIndex(DomAxis::Y, +1, +1, 5));  // octant 1, axis ray
    EXPECT_EQ(RayFor(7.0, -0.0).Func, ColumnRoutineIndex(DomAxis::X, +1, +1, 5));  // octant 0
}

#if defined(ORB_ASSERTIONS)
// A projection factor of 1 makes L / DOM = sqrt(68) / 8 > 1: each octant reports its own line.
TEST(ComputeRayDeathTest, ProjectionBeyondOneStopsWithTheOctantsLine) {
    const double rx[8] = {8, 2, -2, -8, -8, -2, 2, 8};
    const double ry[8] = {2, 8, 8, 2, -2, -8, -8, -2};
    // Indexed by octant like rx and ry. The check applies before the division by the half height:
    // 1.03 / 179 would be far below 1.
    const int line[8] = {419, 421, 437, 435, 442, 444, 428, 426};
    for (int octant = 0; octant < 8; ++octant) {
        // The newline ends the match right after the line number, so a longer number cannot pass.
        EXPECT_DEATH(RayFor(rx[octant], ry[octant], 1.0),
                     "Assertion failed: d<1\\.0, file 3d_pos, line " + std::to_string(line[octant]) + "\n");
    }
}

TEST(ComputeRayDeathTest, ZeroDirectionStops) {
    // With both components zero, L / DOM is 0 / 0. That NaN fails d<1.0, as does every comparison
    // of this kind with NaN.
    EXPECT_DEATH(RayFor(0.0, 0.0), "Assertion failed: d<1\\.0, file 3d_pos");
}
#endif

}  // namespace

// SPDX-License-Identifier: MIT
// The height-increment check of column rays and its report on the serial channel.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "camera/orb.h"
#include "camera/view_mode_table.h"
#include "display/height_increment_check.h"
#include "tests/display/display_fixture.h"

using namespace orb;

namespace {

using HeightIncrements = OnEmulatedPc;

// Rays built by the camera for each row of the view table, and then rays made by hand, go through
// CheckHeightIncrements, and the text on the emulated serial port is compared with what the check
// should report. A ray that agrees sends nothing; one that does not returns false and, with the
// channel enabled, sends a line with its four values. This buffer is the picture memory handed to
// ViewSetup.
uint8_t Frame[640 * 480];

// Values carry 32 fraction bits, so dividing by 2^32 gives the number: 5368709 becomes 0.00125,
// padded to 12 characters with a space after it.
std::string Fixed(int64_t v) {
    char text[64];
    std::snprintf(text, sizeof text, "%12.5f ", static_cast<double>(v) / 4294967296.0);
    return text;
}

TEST_F(HeightIncrements, EveryRayOfTheFourViewsAgrees) {
    SerialChannel channel;
    // Enabled, so that a report on a good ray would show up in the empty-output check at the end.
    channel.Enabled = 1;
    auto orb = std::make_unique<Orb>();
    orb->SizeX = orb->SizeY = 2048;
    orb->PlaceCamera();
    int rays = 0;
    for (int row = 0; row < kViewModeCount; ++row) {
        const ViewMode& v = ViewModeTable[row];
        orb->ViewSetup(Frame, ViewModeWidth(v), ViewModeHeight(v), v.hVideo_Start, v.hVideo_End,
                       v.vVideo_Start, v.vVideo_End, v.Distance, v.vScale);
        // Both dominant axes, all four quadrants, the axis rays of the centre column and a diagonal.
        for (const auto& [x, y] : {std::pair{1048576, 186244},
                                   {1048576, 0},
                                   {-1048576, 1048576},
                                   {-300000, -1048576},
                                   {1048576, -1048575}}) {
            orb->SetDirection(x, y, 0);
            for (int32_t c = 0; c < orb->hVideo_Range; ++c, ++rays) {
                const ColumnRay& r = orb->ColumnRays[c];
                ASSERT_TRUE(CheckHeightIncrements(channel, r.zShort_Inc, r.zShort_Step, r.zLong_Inc,
                                                  r.zLong_Step, orb->vVideo_Half))
                    << "view " << row << " direction " << x << "," << y << " column " << c;
            }
        }
    }
    // Five directions over 1596 columns make 7980 rays. The count proves that the loops ran over
    // the full width of each view and did not pass by checking nothing.
    EXPECT_EQ(rays, 5 * (559 + 479 + 319 + 239));
    EXPECT_EQ(Pc.Serial().Sent(), "");
}

TEST_F(HeightIncrements, AnInconsistentRayIsReportedWithItsFourValues) {
    SerialChannel channel;
    // A ray of vVideo_Half 179: 0.00125 a row per cell, 0.03 a row per row crossed.
    const int32_t half = 179;
    const int64_t shortInc = 5368709, longInc = 128849018;
    struct Case {
        const char* What;
        int64_t ShortInc, ShortStep, LongInc, LongStep;
    };
    // Each step must be its increment times half, exact to the last fraction bit. The swapped case
    // keeps both products right and fails because the short increment is then larger than the long
    // one.
    const Case cases[] = {
        {"short step one fraction unit off", shortInc, shortInc * half + 1, longInc, longInc * half},
        {"long step one fraction unit off", shortInc, shortInc * half, longInc, longInc * half - 1},
        {"increments swapped", longInc, longInc * half, shortInc, shortInc * half},
    };
    ASSERT_TRUE(CheckHeightIncrements(channel, shortInc, shortInc * half, longInc, longInc * half, half));
    // The equal increments of a diagonal ray agree.
    ASSERT_TRUE(CheckHeightIncrements(channel, shortInc, shortInc * half, shortInc, shortInc * half, half));
    // Sent() holds everything since the test began, so the expected text grows by one line per
    // case. The disabled call must leave it as it was.
    std::string expected;
    for (const Case& c : cases) {
        channel.Enabled = 0;  // the program's setting: nothing is sent
        EXPECT_FALSE(CheckHeightIncrements(channel, c.ShortInc, c.ShortStep, c.LongInc, c.LongStep, half))
            << c.What;
        EXPECT_EQ(Pc.Serial().Sent(), expected) << c.What;
        channel.Enabled = 1;
        EXPECT_FALSE(CheckHeightIncrements(channel, c.ShortInc, c.ShortStep, c.LongInc, c.LongStep, half))
            << c.What;
        expected += "zInc Problem: " + Fixed(c.ShortInc) + Fixed(c.ShortStep) + Fixed(c.LongInc) +
                    Fixed(c.LongStep) + "\n";
        EXPECT_EQ(Pc.Serial().Sent(), expected) << c.What;
    }
}

}  // namespace

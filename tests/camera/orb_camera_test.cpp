// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "camera/orb.h"
#include "camera/view_mode_table.h"
#include "tests/scratch_dir.h"

namespace {

constexpr int32_t F = kFullDirection;

// The renderer object of a 2048 x 2048 world with its camera start, no view set up.
class OrbCameraTest : public ::testing::Test {
  protected:
    void SetUp() override {
        orb = std::make_unique<Orb>();
        orb->SizeX = 2048;
        orb->SizeY = 2048;
        orb->PlaceCamera();
    }
    void Direction(int32_t x, int32_t y) {
        orb->xAng = x;
        orb->yAng = y;
    }
    std::unique_ptr<Orb> orb;
};

TEST_F(OrbCameraTest, StartValuesInsideTheWorld) {
    EXPECT_EQ(orb->World_Extent, 0x80000);
    EXPECT_EQ(orb->xOrg, 0x40000);
    EXPECT_EQ(orb->yOrg, 0x10000);
    EXPECT_EQ(orb->zOrg, 0x8000);
    EXPECT_EQ(orb->xAng, 0);
    EXPECT_EQ(orb->yAng, F);
    EXPECT_EQ(orb->zAng, 0);
}

TEST_F(OrbCameraTest, SetPositionClampsEachCoordinate) {
    struct Case {
        int32_t in, out;
    };
    // [256, 0x80000 - 512]: one whole unit inside the low border, two inside the high one.
    const Case cases[] = {{100, 256},       {255, 256},         {256, 256},       {300000, 300000},
                          {523776, 523776}, {523777, 523776},   {600000, 523776}, {-5, 256},
                          {INT32_MIN, 256}, {INT32_MAX, 523776}};
    for (const Case& c : cases) {
        orb->SetPosition(c.in, c.in, c.in);
        EXPECT_EQ(orb->xOrg, c.out) << c.in;
        EXPECT_EQ(orb->yOrg, c.out) << c.in;
        EXPECT_EQ(orb->zOrg, c.out) << c.in;
    }
    orb->SetPosition(100, 600000, 300000);
    EXPECT_EQ(orb->xOrg, 256);
    EXPECT_EQ(orb->yOrg, 523776);
    EXPECT_EQ(orb->zOrg, 300000);
}

TEST_F(OrbCameraTest, RaiseMovesWholeUnitsAndClamps) {
    orb->SetPosition(0x40000, 0x10000, 256);
    orb->Raise(-32);
    EXPECT_EQ(orb->zOrg, 256);
    orb->Raise(16);
    EXPECT_EQ(orb->zOrg, 256 + 16 * 256);
    orb->Raise(INT32_MAX);  // no wrap-around past the top
    EXPECT_EQ(orb->zOrg, 0x80000 - 512);
    EXPECT_EQ(orb->xOrg, 0x40000);
    EXPECT_EQ(orb->yOrg, 0x10000);
}

TEST_F(OrbCameraTest, MoveFollowsTheDirectionWithTruncationTowardsZero) {
    orb->SetPosition(322304, 314624, 87040);
    Direction(F, 0);
    orb->Move(12);
    EXPECT_EQ(orb->xOrg, 325376);  // 12 whole units
    EXPECT_EQ(orb->yOrg, 314624);

    // 186244 * 12 / 4096 = 545.6: 545 both ways, not floored to -546 backwards.
    Direction(F, 186244);
    orb->Move(12);
    EXPECT_EQ(orb->xOrg, 325376 + 3072);
    EXPECT_EQ(orb->yOrg, 314624 + 545);
    orb->Move(-12);
    EXPECT_EQ(orb->xOrg, 325376);
    EXPECT_EQ(orb->yOrg, 314624);

    // A diagonal moves a units along each axis; zAng takes part too.
    Direction(-F, -F);
    orb->zAng = 4096 * 3;
    orb->Move(48);
    EXPECT_EQ(orb->xOrg, 325376 - 48 * 256);
    EXPECT_EQ(orb->yOrg, 314624 - 48 * 256);
    EXPECT_EQ(orb->zOrg, 87040 + 144);

    // Clamped at the border, without wrapping for any amount.
    orb->Move(INT32_MAX);
    EXPECT_EQ(orb->xOrg, 256);
    EXPECT_EQ(orb->yOrg, 256);
    EXPECT_EQ(orb->zOrg, 0x80000 - 512);
}

TEST_F(OrbCameraTest, PlaceHeadings) {
    struct Case {
        int32_t heading, x, y;
    };
    const Case cases[] = {
        {0, 0, F},  {4, 0, F},  {8, F, 0},  {2, -F, 0}, {1, 0, -F},  {10, -F, 0},
        {5, 0, -F}, {12, F, F}, {9, F, -F}, {6, -F, F}, {3, -F, -F}, {15, -F, -F},
    };
    for (const Case& c : cases) {
        orb->zAng = 7;
        orb->Place(1259, 1229, 340, c.heading);
        EXPECT_EQ(orb->xAng, c.x) << c.heading;
        EXPECT_EQ(orb->yAng, c.y) << c.heading;
        EXPECT_EQ(orb->zAng, 0) << c.heading;
    }
    EXPECT_EQ(orb->xOrg, 1259 * 256);
    EXPECT_EQ(orb->yOrg, 1229 * 256);
    EXPECT_EQ(orb->zOrg, 340 * 256);
    orb->Place(0, 2047, 5000, 4);
    EXPECT_EQ(orb->xOrg, 256);
    EXPECT_EQ(orb->yOrg, 0x80000 - 512);
    EXPECT_EQ(orb->zOrg, 0x80000 - 512);
}

TEST_F(OrbCameraTest, TurnSequences) {
    struct Case {
        int32_t x, y, a, xOut, yOut;
    };
    const Case cases[] = {
        {F, 0, 90, F, F},              // to the corner exactly (e = 0)
        {F, F, 8, 955370, F},          // tie: y-dominant branch
        {F, 186244, 8, F, 279450},     // along the +x side
        {-524288, F, 90, -F, 524288},  // one corner passed
        {F, 0, 200, F, F},             // above 90 counts as 90
        {F, 0, -90, F, -F},            // clockwise
        {F, 0, -200, -233016, -F},     // below -90 as given: 2330168 down the +x side, one corner passed
        {F, 0, -180, 0, -F},           // a quarter turn clockwise
        {F, 0, -270, -F, -F},          // to the second corner exactly (e = 2D)
        {F, F / 2, -270, -F / 2, -F},  // from half-way up the side: still one corner
        {F, -F / 2, -270, -F, -F},     // would pass a second corner: stops there
        {0, F, -1000, F, -F},          // y dominant, likewise
        {F, 0, INT32_MIN, -F, -F},
        {-F, 5, 1, -F, 5 - 11650},  // -x side, counter-clockwise heads towards -y
        {F, 0, 0, F, 0},
        {F, 1048575, 1, 1048576 - 11650 + 1, F},  // corner passed by a small turn
    };
    for (const Case& c : cases) {
        Direction(c.x, c.y);
        orb->Turn(c.a);
        EXPECT_EQ(orb->xAng, c.xOut) << c.x << "," << c.y << " turned " << c.a;
        EXPECT_EQ(orb->yAng, c.yOut) << c.x << "," << c.y << " turned " << c.a;
    }
}

TEST_F(OrbCameraTest, EightEighthsReturnToTheStartButNinetyStepsOfEightDoNot) {
    Direction(F, 0);
    for (int i = 0; i < 8; ++i) orb->Turn(90);
    EXPECT_EQ(orb->xAng, F);
    EXPECT_EQ(orb->yAng, 0);
    for (int i = 0; i < 8; ++i) orb->Turn(-90);
    EXPECT_EQ(orb->xAng, F);
    EXPECT_EQ(orb->yAng, 0);

    // 720 units in steps of 8: truncation in each step leaves the direction slightly short.
    for (int i = 0; i < 90; ++i) orb->Turn(8);
    EXPECT_EQ(orb->xAng, F);
    EXPECT_EQ(orb->yAng, -68);
}

TEST_F(OrbCameraTest, TurningKeepsTheDirectionOnItsSquare) {
    std::mt19937 random(5);
    std::uniform_int_distribution<int32_t> amount(-400, 90);
    for (int32_t half : {F, 1000, 3}) {
        Direction(half, 0);
        for (int i = 0; i < 5000; ++i) {
            orb->Turn(amount(random));
            ASSERT_EQ(std::max(std::abs(orb->xAng), std::abs(orb->yAng)), half) << "after turn " << i;
        }
    }
}

TEST(OrbLoadTest, LoadingAWorldPlacesTheCamera) {
    const std::filesystem::path dir = testing_scratch::ScratchDir("orb-camera-test");
    const std::string path = (dir / "world.dat").string();
    const char* name = path.c_str();
    {
        r3D world;
        world.SizeX = 2048;
        world.SizeY = 2048;
        world.MaxScale = 2;
        world.BuildGridWorld(XRows, 64, 41, 42, 43, 44);
        world.BuildGridWorld(YRows, 64, 41, 42, 43, 44);
        world.ComputeHRefs();
        world.Save(name);
    }
    {
        Orb orb;
        orb.Load(name);
        EXPECT_EQ(orb.SizeX, 2048);
        EXPECT_EQ(orb.World_Extent, 0x80000);
        EXPECT_EQ(orb.xOrg, 0x40000);
        EXPECT_EQ(orb.yOrg, 0x10000);
        EXPECT_EQ(orb.zOrg, 0x8000);
        EXPECT_EQ(orb.xAng, 0);
        EXPECT_EQ(orb.yAng, F);
        EXPECT_EQ(orb.zAng, 0);
    }
    std::filesystem::remove_all(dir);
    Orb orb;
    try {
        orb.Load("/nonexistent/SWORLD1.DAT");
        ADD_FAILURE() << "a missing world loaded";
    } catch (const WorldError& e) {
        EXPECT_EQ(e.Code, 10u);
    }
    EXPECT_EQ(orb.World_Extent, 0);  // the camera is not placed in a world that did not load
}

}  // namespace

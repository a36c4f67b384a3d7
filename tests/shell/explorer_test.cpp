// SPDX-License-Identifier: MIT
// The explorer on a small built world of known floors and walls: the eye kept above the floor, a step
// walked up and one too high, a wall, a passage too low, a fall onto the floor below, the border
// margin, flying, and the same path at 30 and at 60 frames a second.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "authoring/scene/scene_compiler.h"
#include "authoring/scene/scene_file.h"
#include "camera/orb.h"
#include "shell/explorer.h"
#include "shell/explorer_driver.h"
#include "world/cell_probe.h"

namespace orb {
namespace {

// Ground at 0; everything east of x = 1000 along the row y = 1000 (cells y 990..1009):
constexpr const char* kScene = R"(
[materials.stone]
colour = [128, 128, 128]

# A step of 6 at x 1010..1029.
[[shape]]
type = "box"
min = [1010, 990, 0]
max = [1030, 1010, 6]
material = "stone"

# A step of 12 at x 1040..1049 across the row y = 1100: higher than a step walked up.
[[shape]]
type = "box"
min = [1040, 1090, 0]
max = [1050, 1110, 12]
material = "stone"

# A wall of 100 at x 1060..1069.
[[shape]]
type = "box"
min = [1060, 900, 0]
max = [1070, 1100, 100]
material = "stone"

# A platform at 60 at x 1200..1239 to fall from.
[[shape]]
type = "box"
min = [1200, 990, 0]
max = [1240, 1010, 60]
material = "stone"

# A beam from 30 to 40 across the row y = 1200: a passage 30 high, lower than the eye and its room.
[[shape]]
type = "box"
min = [1020, 1180, 30]
max = [1030, 1220, 40]
material = "stone"
)";

class ExplorerTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        authoring::Scene scene;
        ASSERT_EQ(authoring::ParseScene(kScene, "walk.toml", scene), "");
        World = new ::Orb();
        authoring::SceneFigures figures;
        ASSERT_EQ(authoring::CompileScene(*World, scene, figures), "");
        World->PlaceCamera();
    }
    static void TearDownTestSuite() {
        delete World;
        World = nullptr;
    }

    // An explorer standing at (x, y), eye at `eye`, looking along `heading` (+x: 0, +y: 90).
    static Explorer At(double x, double y, double eye, double heading = 0, const ExplorerSettings& s = {}) {
        World->SetPosition(static_cast<int32_t>(x * 256), static_cast<int32_t>(y * 256),
                           static_cast<int32_t>(eye * 256));
        const double h = heading * 3.14159265358979323846 / 180;
        World->xAng = static_cast<int32_t>(std::lround(std::cos(h) * kFullDirection));
        World->yAng = static_cast<int32_t>(std::lround(std::sin(h) * kFullDirection));
        Explorer e(s);
        e.Start(*World);
        return e;
    }

    // Runs `frames` frames of `input` at `fps`.
    static void Run(Explorer& e, const ExplorerInput& input, int frames, int fps = 30) {
        for (int i = 0; i < frames; ++i) e.Step(input, 1.0 / fps);
    }

    static ExplorerInput Forward() {
        ExplorerInput in;
        in.Forward = true;
        return in;
    }

    static ::Orb* World;
};

::Orb* ExplorerTest::World = nullptr;

TEST_F(ExplorerTest, ProbesReadTheBuiltCells) {
    // The probes themselves, on the world above: the cells' surfaces and the walls on their edges.
    EXPECT_EQ(CellSurfaces(1000, 1000)[0], 0);
    EXPECT_EQ(CellSurfaces(1000, 1000)[1], kHeightEnd);
    EXPECT_EQ(CellSurfaces(1015, 1000)[1], 6);
    EXPECT_EQ(CellSurfaces(1025, 1200)[1], 30);
    EXPECT_EQ(CellSurfaces(1025, 1200)[2], 40);
    EXPECT_TRUE(WallSolidAcrossX(1010, 1000, 0, 6));
    EXPECT_FALSE(WallSolidAcrossX(1010, 1000, 6, 40));
    EXPECT_FALSE(WallSolidAcrossX(1005, 1000, 0, 1000));  // no cluster starts there
    EXPECT_TRUE(WallSolidAcrossX(1060, 1000, 50, 60));
    EXPECT_FALSE(WallSolidAcrossX(1060, 1000, 100, 200));
    EXPECT_TRUE(WallSolidAcrossY(1065, 900, 0, 1));
    EXPECT_TRUE(WallSolidAcrossX(1020, 1200, 35, 36));
    EXPECT_FALSE(WallSolidAcrossX(1020, 1200, 0, 30));
}

TEST_F(ExplorerTest, WalksOverFloorsStepsAndStopsAtWalls) {
    const ExplorerSettings s;
    struct Case {
        const char* What;
        double X, Y, Eye, Heading;
        int Frames;
        double EndX, EndEye;  // EndX < 0: only the eye is checked
    };
    const Case cases[] = {
        // 30 frames at 120 units a second: 120 units, the eye 34 above the ground all along.
        {"flat ground", 800, 900, 34, 0, 30, 920, 34},
        // Up the step of 6, then on along its top.
        {"step climbed", 1000, 1000, 34, 0, 5, 1020, 40},
        // From the step of 6 towards the wall of 100: stops its body radius before the wall.
        {"wall stops", 1040, 1000, 34, 0, 30, 1060 - s.BodyRadius, 34},
        // A step of 12 from the ground is higher than the 8 walked up.
        {"step too high", 1030, 1100, 34, 0, 15, 1040 - s.BodyRadius, 34},
        // The beam leaves 30 below it: less than the eye with its head room.
        {"passage too low", 1000, 1200, 34, 0, 15, 1020 - s.BodyRadius, 34},
        // Back down from the step of 6 onto the ground, without a fall.
        {"step down", 1020, 1000, 40, 180, 10, 980, 34},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Explorer e = At(c.X, c.Y, c.Eye, c.Heading);
        Run(e, Forward(), c.Frames);
        EXPECT_NEAR(e.X(), c.EndX, 1e-3);
        EXPECT_NEAR(e.Y(), c.Y, 1e-6);
        EXPECT_DOUBLE_EQ(e.Eye(), c.EndEye);
        EXPECT_TRUE(e.AtRest());
    }
}

TEST_F(ExplorerTest, FallsOntoTheFloorBelowInTheSameTimeAtAnyFrameRate) {
    // Off the platform's east edge (x 1240) at 60: a drop of 60, which at 400 units/s^2 takes
    // sqrt(2 * 60 / 400) = 0.548 s.
    std::vector<double> landed;
    for (const int fps : {30, 60}) {
        Explorer e = At(1235, 1000, 94, 0);
        EXPECT_DOUBLE_EQ(e.Eye(), 94);
        Run(e, Forward(), fps / 10, fps);  // 0.1 s: 12 units, over the edge
        EXPECT_FALSE(e.AtRest());
        EXPECT_LT(e.Eye(), 94);
        int frames = 0;
        while (!e.AtRest() && frames < 10 * fps) {
            e.Step({}, 1.0 / fps);
            ++frames;
        }
        EXPECT_DOUBLE_EQ(e.Eye(), 34);
        landed.push_back(0.1 + static_cast<double>(frames) / fps);
    }
    EXPECT_NEAR(landed[0], landed[1], 1.0 / 30);
    EXPECT_NEAR(landed[1], 0.1 + std::sqrt(2 * 60 / 400.0) - 0.05, 0.1);
}

TEST_F(ExplorerTest, KeepsItsMarginFromTheBorder) {
    const ExplorerSettings s;
    // Started outside the margin it is brought inside; walking towards the border stops at it.
    Explorer e = At(10, 2040, 34, 180);
    EXPECT_DOUBLE_EQ(e.X(), s.BorderMargin);
    EXPECT_DOUBLE_EQ(e.Y(), 2048 - s.BorderMargin);
    Run(e, Forward(), 60);
    EXPECT_DOUBLE_EQ(e.X(), s.BorderMargin);
    ExplorerInput north = Forward();
    north.TurnLeft = true;
    Run(e, north, 60);  // turning a half turn in 2 s while walking: never past the margin
    EXPECT_GE(e.X(), s.BorderMargin);
    EXPECT_LE(e.Y(), 2048 - s.BorderMargin);
}

TEST_F(ExplorerTest, FliesThroughWallsAndLandsWhenWalkingAgain) {
    Explorer e = At(1040, 1000, 40, 0);
    ExplorerInput toggle;
    toggle.ToggleFly = true;
    e.Step(toggle, 1.0 / 30);
    EXPECT_TRUE(e.Flying());
    ExplorerInput rise;
    rise.Rise = true;
    Run(e, rise, 30);  // a second at 120 units a second
    EXPECT_NEAR(e.Eye(), 160, 1e-9);
    Run(e, Forward(), 30);  // over the wall of 100 and through nothing: flying has no walls
    EXPECT_NEAR(e.X(), 1160, 1e-9);
    e.Step(toggle, 1.0 / 30);
    EXPECT_FALSE(e.Flying());
    for (int i = 0; i < 90 && !e.AtRest(); ++i) e.Step({}, 1.0 / 30);
    EXPECT_DOUBLE_EQ(e.Eye(), 34);
}

TEST_F(ExplorerTest, TheSamePathAtThirtyAndSixtyFramesASecond) {
    // Two seconds of walking, turning and walking again, over the step and into the wall.
    struct Leg {
        ExplorerInput Input;
        double Seconds;
    };
    ExplorerInput turnLeft;
    turnLeft.TurnLeft = true;
    ExplorerInput turnRight;
    turnRight.TurnRight = true;
    ExplorerInput forwardLeft = Forward();
    forwardLeft.StrafeLeft = true;
    const Leg legs[] = {
        {Forward(), 0.2}, {turnLeft, 0.3}, {forwardLeft, 0.5}, {turnRight, 0.3}, {Forward(), 1.0}};
    double x[2], y[2], eye[2], heading[2];
    for (const int fps : {30, 60}) {
        const int i = fps == 30 ? 0 : 1;
        Explorer e = At(990, 1000, 34, 0);
        for (const Leg& leg : legs) Run(e, leg.Input, static_cast<int>(std::lround(leg.Seconds * fps)), fps);
        x[i] = e.X(), y[i] = e.Y(), eye[i] = e.Eye(), heading[i] = e.Heading();
    }
    EXPECT_NEAR(x[0], x[1], 1e-6);
    EXPECT_NEAR(y[0], y[1], 1e-6);
    EXPECT_DOUBLE_EQ(eye[0], eye[1]);
    EXPECT_NEAR(std::remainder(heading[0] - heading[1], 360), 0, 1e-9);
    // Over the step and down, sideways, and on to the wall of 100 at x 1060.
    EXPECT_NEAR(x[0], 1060 - ExplorerSettings{}.BodyRadius, 1e-3);
    EXPECT_NEAR(y[0], 1057, 1);
}

TEST_F(ExplorerTest, TurnsByDegreesASecondAndByMouseCounts) {
    const ExplorerSettings s;
    struct Case {
        const char* What;
        bool Left, Right;
        int32_t MouseX;
        int Frames;
        double Heading;
    };
    const Case cases[] = {
        {"left key, a second", true, false, 0, 30, s.TurnSpeed},
        {"right key, a second", false, true, 0, 30, 360 - s.TurnSpeed},
        {"both keys", true, true, 0, 30, 0},
        {"mouse rightwards turns right", false, false, 100, 1, 360 - 100 * s.MouseTurn},
        {"mouse leftwards, each frame", false, false, -10, 30, 300 * s.MouseTurn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Explorer e = At(1000, 1000, 34, 0);
        ExplorerInput in;
        in.TurnLeft = c.Left;
        in.TurnRight = c.Right;
        in.MouseX = c.MouseX;
        Run(e, in, c.Frames);
        EXPECT_NEAR(std::remainder(e.Heading() - c.Heading, 360), 0, 1e-9);
        EXPECT_DOUBLE_EQ(e.X(), 1000);  // turning moves nothing
        EXPECT_EQ(e.Turned(), c.Heading != 0);
    }
}

TEST_F(ExplorerTest, CameraDirectionLiesOnTheSquare) {
    struct Case {
        double Heading;
        int32_t X, Y;
    };
    const Case cases[] = {
        {0, kFullDirection, 0},
        {45, kFullDirection, kFullDirection},
        {90, 0, kFullDirection},
        {180, -kFullDirection, 0},
        {270, 0, -kFullDirection},
        // tan 30 degrees = 0.57735: the minor component along the side of the square.
        {30, kFullDirection, 605395},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Heading);
        Explorer e = At(1000, 1000, 34, c.Heading);
        int32_t x = 0, y = 0;
        e.CameraDirection(x, y);
        EXPECT_NEAR(x, c.X, 1);
        EXPECT_NEAR(y, c.Y, 1);
    }
}

// What the driver presses and releases on the emulated keyboard.
struct KeyLog final : platform::InputSink {
    std::vector<std::pair<int, bool>> Keys;  // code, pressed
    void Key(uint8_t code, bool, bool pressed) override { Keys.emplace_back(code, pressed); }
    void Quit() override {}
};

TEST_F(ExplorerTest, TheDriverHoldsTheFrameKeyWhileItMovesAndSetsTheCameraForTheDemosRaise) {
    constexpr int PgUp = 0x49, PgDn = 0x51;
    At(800, 900, 34, 0);
    ExplorerDriver driver(*World, {}, 30);
    KeyLog keyboard;
    // Before the user does anything the demo's first help stays.
    driver.Settle(keyboard);
    EXPECT_TRUE(keyboard.Keys.empty());
    // The explorer's keys stay with it; others go on.
    EXPECT_TRUE(driver.Key(Key{0x48, true}, true));
    EXPECT_FALSE(driver.Key(Key{0x1F, false}, true));
    driver.Settle(keyboard);
    ASSERT_EQ(keyboard.Keys, (std::vector<std::pair<int, bool>>{{PgUp, true}}));
    // The demo dispatches the frame key with step 16 and raises the camera by it.
    driver.Dispatch(PgUp, 16);
    World->Raise(16);
    EXPECT_EQ(World->xOrg, (800 * 256) + 4 * 256);  // a frame at 120 units a second
    EXPECT_EQ(World->zOrg, 34 * 256);
    // Someone else places the camera: the walk goes on from there.
    World->SetPosition(1000 * 256, 1100 * 256, 34 * 256);
    driver.Dispatch(PgUp, 32);
    World->Raise(32);
    EXPECT_EQ(World->xOrg, 1004 * 256);
    EXPECT_EQ(World->yOrg, 1100 * 256);
    // Keys released and standing: the frame key goes up, the demo waits.
    driver.Key(Key{0x48, true}, false);
    driver.Settle(keyboard);
    EXPECT_EQ(keyboard.Keys.back(), std::make_pair(PgUp, false));
    // Flying above 1024 the frame key is PgDn, which lowers the camera that was set higher.
    driver.Key(Key{0x21, false}, true);  // F: fly
    driver.Key(Key{0x49, true}, true);   // PgUp: rise
    World->SetPosition(1000 * 256, 1100 * 256, 1500 * 256);
    driver.Dispatch(PgUp, 8);
    World->Raise(8);
    EXPECT_TRUE(driver.Viewer().Flying());
    EXPECT_EQ(World->zOrg, 1504 * 256);
    driver.Settle(keyboard);
    EXPECT_EQ(keyboard.Keys.back(), std::make_pair(PgDn, true));
    driver.Dispatch(PgDn, 8);
    World->Raise(-8);
    EXPECT_EQ(World->zOrg, 1508 * 256);
}

}  // namespace
}  // namespace orb

// SPDX-License-Identifier: MIT
#include "tools/bench_path.h"

#include <cmath>

#include "world/start_camera.h"

namespace {

// A camera of the walk: position in whole units and heading in degrees, counter-clockwise from +x.
struct Station {
    int32_t X, Y, Z, Degrees;
};

// Streets, lanes, parks, walls, terraces and roofs of the demo world, at heights from 20 to 400, eight
// views in every octant. Chosen once from candidates whose frames show a varied scene (many colours),
// so that no camera stares at a wall an arm's length away.
constexpr Station kWalk[] = {
    {1296, 1617, 25, 4},   {1183, 716, 128, 18},   {1178, 654, 266, 44},   {667, 745, 329, 3},
    {787, 680, 113, 76},   {777, 783, 209, 88},    {1435, 539, 272, 77},   {1604, 410, 377, 64},
    {452, 511, 64, 120},   {1090, 755, 183, 109},  {1654, 738, 239, 116},  {736, 1415, 318, 118},
    {775, 987, 56, 160},   {1584, 1525, 197, 170}, {1563, 1584, 267, 176}, {658, 1380, 353, 154},
    {1310, 1597, 63, 198}, {844, 904, 203, 213},   {949, 1365, 235, 190},  {1107, 577, 387, 196},
    {1153, 770, 98, 237},  {792, 416, 201, 235},   {933, 815, 301, 249},   {475, 1071, 383, 238},
    {1625, 1286, 68, 296}, {505, 1200, 147, 276},  {780, 1729, 303, 296},  {1503, 973, 322, 310},
    {1141, 865, 113, 318}, {615, 646, 195, 346},   {868, 677, 216, 321},   {1040, 701, 383, 319},
    {1627, 1143, 87, 2},   {851, 611, 209, 2},     {819, 563, 262, 12},    {553, 1295, 372, 38},
    {971, 1483, 68, 89},   {1494, 735, 151, 67},   {969, 561, 265, 67},    {1166, 614, 351, 62},
    {465, 926, 60, 100},   {792, 367, 123, 106},   {1118, 748, 241, 116},  {1369, 898, 337, 105},
    {714, 1096, 95, 156},  {951, 1072, 207, 168},  {1675, 501, 280, 160},  {1354, 1079, 329, 141},
    {535, 977, 91, 201},   {1074, 579, 117, 191},  {1131, 897, 226, 189},  {1491, 625, 337, 211},
    {390, 791, 112, 247},  {1428, 803, 168, 240},  {957, 1107, 224, 234},  {794, 1313, 346, 242},
    {448, 521, 35, 304},   {426, 1143, 171, 303},  {1009, 835, 292, 287},  {1182, 927, 393, 294},
    {386, 672, 57, 316},   {1286, 1649, 182, 358}, {1028, 828, 239, 350},  {1341, 547, 379, 354},
};

// Turn sizes applied after the direction is set, in order, so every size of turn is on the path.
constexpr int32_t kTurns[] = {0, 1, -3, 8, -17, 30, -45, 64, -90, 90, 5, -60};

}  // namespace

std::vector<BenchCamera> BenchPath() {
    std::vector<BenchCamera> path;
    // The demo's start view: on the citadel plaza, looking along +x turned about 10 degrees to +y.
    const orb::StartCamera& start = orb::kStartCamera;
    path.push_back({start.X, start.Y, start.Z, start.XAng, start.YAng, 0});
    for (const Station& s : kWalk) {
        const double a = s.Degrees * 3.14159265358979323846 / 180.0;
        path.push_back({s.X, s.Y, s.Z, static_cast<int32_t>(std::lround(1048576.0 * std::cos(a))),
                        static_cast<int32_t>(std::lround(1048576.0 * std::sin(a))),
                        kTurns[path.size() % (sizeof kTurns / sizeof kTurns[0])]});
    }
    return path;
}

int32_t ReliefHeight(int32_t i, int32_t j) {
    // Three waves whose amplitudes add up to one: 63 + 63 x (a sum within [-1, 1]) lies in 0..126.
    constexpr double kTau = 2 * 3.14159265358979323846;
    const double x = i, y = j;
    const double wave = 0.5 * std::sin(kTau * x / 341 + 0.7) * std::cos(kTau * y / 277) +
                        0.3 * std::sin(kTau * (x + y) / 450 + 1.9) + 0.2 * std::cos(kTau * (x - 2 * y) / 233);
    return static_cast<int32_t>(std::lround(63.0 + 63.0 * wave));
}

std::vector<BenchCamera> TerrainPoses(int32_t originX, int32_t originY) {
    std::vector<BenchCamera> poses;
    constexpr int32_t kPoses = 16;
    constexpr double kPi = 3.14159265358979323846;
    const int32_t middle = kReliefSide / 2;
    for (int32_t k = 0; k < kPoses; ++k) {
        // On a ring 0.4 of the side from the middle, looking back past the middle (a little to the
        // side), at heights that take every step from 20 to 160 in a scattered order.
        const double around = 2 * kPi * k / kPoses;
        const int32_t i = middle + static_cast<int32_t>(std::lround(0.4 * kReliefSide * std::cos(around)));
        const int32_t j = middle - static_cast<int32_t>(std::lround(0.4 * kReliefSide * std::sin(around)));
        const double look = around + kPi + (k % 2 == 0 ? 0.2 : -0.2);
        const int32_t above = 20 + 140 * ((k * 7) % kPoses) / (kPoses - 1);
        poses.push_back({originX + i, originY + kReliefSide - 1 - j, ReliefHeight(i, j) + above,
                         static_cast<int32_t>(std::lround(1048576.0 * std::cos(look))),
                         static_cast<int32_t>(std::lround(1048576.0 * std::sin(look))), 0});
    }
    return poses;
}

std::vector<BenchCamera> SkyPoses() {
    std::vector<BenchCamera> poses;
    constexpr double kPi = 3.14159265358979323846;
    for (int32_t k = 0; k < 8; ++k) {
        const double a = 2 * kPi * (k + 0.3) / 8;
        poses.push_back({1024, 1024, 2046, static_cast<int32_t>(std::lround(1048576.0 * std::cos(a))),
                         static_cast<int32_t>(std::lround(1048576.0 * std::sin(a))), 0});
    }
    return poses;
}

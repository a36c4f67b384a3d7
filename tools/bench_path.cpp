#include "tools/bench_path.h"

#include <cmath>

std::vector<BenchCamera> BenchPath() {
    std::vector<BenchCamera> path;
    // The demo's start view first.
    path.push_back({1259, 1229, 340, 1048576, 186244, 0});
    // A closed loop around the centre of the world: radius and height vary along it, the view
    // direction sweeps all eight octants twice, and each camera adds a turn of a different size.
    constexpr int kCameras = 71;
    const int turns[] = {0, 1, -3, 8, -17, 30, -45, 64, -90, 90};
    for (int i = 0; i < kCameras; ++i) {
        const double t = 2.0 * M_PI * i / kCameras;
        const double radius = 140.0 + 110.0 * std::sin(3.0 * t);
        const int32_t x = static_cast<int32_t>(1024.0 + radius * std::cos(t) + 0.5);
        const int32_t y = static_cast<int32_t>(1024.0 + radius * std::sin(t) + 0.5);
        const int32_t z = 20 + (i * 53) % 381;  // 20 .. 400
        const double heading = 2.0 * 2.0 * M_PI * i / kCameras + 0.3 * std::sin(5.0 * t);
        const int32_t xAng = static_cast<int32_t>(std::lround(1048576.0 * std::cos(heading)));
        const int32_t yAng = static_cast<int32_t>(std::lround(1048576.0 * std::sin(heading)));
        path.push_back({x, y, z, xAng, yAng, turns[i % 10]});
    }
    return path;
}

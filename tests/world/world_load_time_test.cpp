// SPDX-License-Identifier: MIT
// Loading takes time linear in the file's size: a small world in which every cluster of every row
// shares one long z list (and one long pattern list per profile kind) loads no slower than twice the
// demo world, at list lengths from a few dozen to a few thousand heights.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "world/r3d.h"
#include "shared_list_world.h"
#include "world_test_util.h"

using namespace world_test;

namespace {

// The shortest of three loads of the file at `path`, in seconds; "" in `defect` when it loaded.
double LoadSeconds(const std::string& path, std::string& defect) {
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        testing::internal::CaptureStdout();
        const auto start = std::chrono::steady_clock::now();
        try {
            r3D world;
            world.Load(path.c_str());
        } catch (const WorldError& e) {
            defect = e.Message();
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        testing::internal::GetCapturedStdout();
        best = std::min(best, took.count());
    }
    return best;
}

TEST(WorldLoadTime, ListsSharedByEveryClusterLoadInLinearTime) {
    std::string defect;
    const double demo = LoadSeconds(ORB_DEMO_WORLD, defect);
    ASSERT_EQ(defect, "");
    std::printf("demo world: %.3f s\n", demo);
    for (const int32_t heights : {50, 57, 200, 2000, 4000}) {
        const std::string file = SharedListWorld(heights);
        const std::string path = TempPath("shared" + std::to_string(heights) + ".dat");
        WriteFile(path, file);
        const double took = LoadSeconds(path, defect);
        std::remove(path.c_str());
        EXPECT_EQ(defect, "") << heights;
        std::printf("%d heights shared by every cluster (%zu bytes): %.3f s\n", heights, file.size(), took);
        EXPECT_LE(took, 2 * demo) << heights << " heights";
    }
}

}  // namespace

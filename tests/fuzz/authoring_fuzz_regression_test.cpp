// SPDX-License-Identifier: MIT
// Replays the seed corpora of the world-making fuzz targets (tests/fuzz/corpus/vox, .../scene) and
// every input they ever crashed on (tests/fuzz/regressions/vox, .../scene) in the ordinary build. A
// regressions folder also holds damaged inputs made by hand (vox: a model cut short inside its voxel
// data); an empty or missing one fails, so that a lost folder cannot pass unnoticed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "tests/fuzz/authoring_fuzz_inputs.h"

namespace {

std::vector<std::vector<uint8_t>> Inputs(const std::string& folder) {
    std::vector<std::vector<uint8_t>> inputs;
    const std::filesystem::path dir = std::filesystem::path(ORB_FUZZ_DIR) / folder;
    if (!std::filesystem::exists(dir)) return inputs;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        inputs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return inputs;
}

TEST(AuthoringFuzzRegression, VoxSeedsAreAcceptedAndCrashInputsReturn) {
    const auto seeds = Inputs("corpus/vox");
    ASSERT_GE(seeds.size(), 3u) << "the vox seeds are missing";
    for (const auto& s : seeds) EXPECT_TRUE(fuzz::RunVoxInput(s.data(), s.size()));
    const auto regressions = Inputs("regressions/vox");
    ASSERT_FALSE(regressions.empty()) << "no inputs in regressions/vox";
    for (const auto& r : regressions) fuzz::RunVoxInput(r.data(), r.size());
}

TEST(AuthoringFuzzRegression, SceneSeedsAreAcceptedAndCrashInputsReturn) {
    const auto seeds = Inputs("corpus/scene");
    ASSERT_GE(seeds.size(), 3u) << "the scene seeds are missing";
    for (const auto& s : seeds) EXPECT_TRUE(fuzz::RunSceneInput(s.data(), s.size()));
    const auto regressions = Inputs("regressions/scene");
    ASSERT_FALSE(regressions.empty()) << "no inputs in regressions/scene";
    for (const auto& r : regressions) fuzz::RunSceneInput(r.data(), r.size());
}

}  // namespace

// SPDX-License-Identifier: MIT
// Replays the config-file fuzz target's seeds (tests/fuzz/corpus/config, the config file's examples)
// and every input it or a hostile run ever broke the reader with (tests/fuzz/regressions/config) in the
// ordinary build. The seeds are accepted; the regressions are refused with their one-line message.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "tests/fuzz/config_fuzz_inputs.h"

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

TEST(ConfigFuzzRegression, TheExamplesAreAcceptedAndTheFindingsRefused) {
    const auto seeds = Inputs("corpus/config");
    ASSERT_GE(seeds.size(), 3u) << "the config seeds are missing";
    for (const auto& s : seeds) EXPECT_TRUE(fuzz::RunConfigInput(s.data(), s.size()));
    const auto regressions = Inputs("regressions/config");
    ASSERT_GE(regressions.size(), 5u) << "the config regressions are missing";
    for (const auto& r : regressions) EXPECT_FALSE(fuzz::RunConfigInput(r.data(), r.size()));
}

}  // namespace

// SPDX-License-Identifier: MIT
// Replays the fuzz inputs in the ordinary build: the seed corpora must behave as seeds (the world
// seeds load), and every input a fuzzer ever crashed on must now run through cleanly. Under the
// sanitizer build this also checks that none of them reads or writes outside its data.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_inputs.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The files of tests/fuzz/<dir>, sorted; none when the folder does not exist.
std::vector<fs::path> Inputs(const std::string& dir) {
    std::vector<fs::path> files;
    const fs::path folder = fs::path(ORB_FUZZ_DIR) / dir;
    if (!fs::is_directory(folder)) return files;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
        if (e.is_regular_file() && e.path().filename().string()[0] != '.') files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(FuzzCorpus, WorldSeedsLoad) {
    const std::vector<fs::path> seeds = Inputs("corpus/world");
    ASSERT_GE(seeds.size(), 3u);
    for (const fs::path& seed : seeds) {
        const std::vector<uint8_t> bytes = Bytes(seed);
        EXPECT_EQ(fuzz::RunWorldInput(bytes.data(), bytes.size()), fuzz::WorldOutcome::Loaded) << seed;
    }
}

TEST(FuzzCorpus, BmpSeedsRead) {
    std::vector<fs::path> seeds = Inputs("corpus/bmp");
    ASSERT_GE(seeds.size(), 2u);
    // The BMP fixtures are seeds too.
    for (const fs::path& fixture : Inputs("../bmp/fixtures")) {
        if (fixture.extension() == ".bmp") seeds.push_back(fixture);
    }
    for (const fs::path& seed : seeds) {
        const std::vector<uint8_t> bytes = Bytes(seed);
        EXPECT_EQ(fuzz::RunBmpInput(bytes.data(), bytes.size()), 2) << seed;
    }
}

// tests/fuzz/regressions/<target> holds the inputs a fuzzer crashed on (minimised) and damaged files
// made by hand at the places where reads past the data were mended: a z list named at the odd last
// byte of its block (the world check's entry-count table was read one past its end), and an RLE8
// picture cut short inside its codes. An empty folder fails the test, so that a lost or
// misnamed folder cannot pass unnoticed.
TEST(FuzzRegressions, WorldInputsRunThrough) {
    const std::vector<fs::path> inputs = Inputs("regressions/world");
    ASSERT_FALSE(inputs.empty()) << "no inputs in " << ORB_FUZZ_DIR << "/regressions/world";
    for (const fs::path& input : inputs) {
        SCOPED_TRACE(input.string());
        const std::vector<uint8_t> bytes = Bytes(input);
        fuzz::RunWorldInput(bytes.data(), bytes.size());
    }
}

TEST(FuzzRegressions, BmpInputsRunThrough) {
    const std::vector<fs::path> inputs = Inputs("regressions/bmp");
    ASSERT_FALSE(inputs.empty()) << "no inputs in " << ORB_FUZZ_DIR << "/regressions/bmp";
    for (const fs::path& input : inputs) {
        SCOPED_TRACE(input.string());
        const std::vector<uint8_t> bytes = Bytes(input);
        fuzz::RunBmpInput(bytes.data(), bytes.size());
    }
}

}  // namespace

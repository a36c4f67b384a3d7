// Host options of orb, parsed before the demo runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/host_options.h"

using namespace orb;

namespace {

std::optional<HostOptions> Parse(std::vector<const char*> args, std::string& error) {
    args.insert(args.begin(), "orb");
    return ParseHostOptions(static_cast<int>(args.size()), args.data(), error);
}

TEST(HostOptions, DefaultsAndValues) {
    std::string error;
    const auto none = Parse({}, error);
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->Headless);
    EXPECT_FALSE(none->Fps.has_value());
    const auto all = Parse(
        {"--fullscreen", "--scale", "3", "--fps", "0", "--keys", "Up:2,Esc,Y", "--record", "out"}, error);
    ASSERT_TRUE(all) << error;
    EXPECT_TRUE(all->Fullscreen);
    EXPECT_EQ(all->Scale, 3);
    EXPECT_EQ(all->Fps, 0);
    EXPECT_TRUE(all->Headless);  // a key script needs no window
    EXPECT_EQ(all->Keys->Steps().size(), 12u);
    EXPECT_EQ(all->RecordDir, "out");
}

TEST(HostOptions, BadOptionsSayWhy) {
    const std::vector<std::vector<const char*>> bad = {{"--scale"},      {"--scale", "0"},   {"--scale", "x"},
                                                       {"--fps", "-1"},  {"--keys", "Home"}, {"--record", ""},
                                                       {"--frobnicate"}, {"SWORLD1.DAT"}};
    for (const auto& args : bad) {
        std::string error;
        EXPECT_FALSE(Parse(args, error)) << args[0];
        EXPECT_FALSE(error.empty());
    }
}

TEST(HostOptions, HelpListsEveryOption) {
    for (const char* option :
         {"--help", "--fullscreen", "--scale N", "--fps N", "--headless", "--keys SCRIPT", "--record DIR"}) {
        EXPECT_NE(std::string(kHostUsage).find(option), std::string::npos) << option;
    }
    testing::internal::CaptureStdout();
    const char* argv[] = {"orb", "--help"};
    EXPECT_EQ(OrbMain(2, argv), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), kHostUsage);
    testing::internal::CaptureStderr();
    const char* bad[] = {"orb", "--nope"};
    EXPECT_EQ(OrbMain(2, bad), 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "orb: unknown option '--nope' (see orb --help)\n");
}

}  // namespace

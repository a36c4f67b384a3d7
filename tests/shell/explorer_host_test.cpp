// SPDX-License-Identifier: MIT
// orb --explore through the whole host, on the demo world: the same walk at 30 and at 60 frames a
// second, a recorded walk (keys held together, the mouse, flying) replayed frame for frame, and the
// config file's key map in both modes.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>

#include "shell/orb_main.h"
#include "tests/shell/demo_fixture.h"

using namespace orb;
using namespace orb::demo_test;

namespace {

class ExplorerHost : public Demo {
  protected:
    using Result = OrbRun;
    static Result Orb(std::vector<const char*> args) {
        args.insert(args.begin(), {"orb", "--world", ORB_DEMO_WORLD});
        return RunOrbMain(std::move(args));
    }
    // The recorded frames of `folder`, in order.
    static std::vector<std::string> Frames(const char* folder) {
        std::vector<fs::path> names;
        for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path());
        std::sort(names.begin(), names.end());
        std::vector<std::string> frames;
        for (const fs::path& name : names) frames.push_back(ReadFile(name.c_str()));
        return frames;
    }
    static void WriteConfig(const std::string& text) {
        const fs::path config = Dir / "config" / "orb" / "orb.toml";
        fs::create_directories(config.parent_path());
        std::ofstream(config) << text;
    }
};

TEST_F(ExplorerHost, WalksTheSamePathAtThirtyAndSixtyFramesASecond) {
    // Y dismisses the first help (the demo draws one frame for that, at either rate); then the same
    // fifth of a second forwards, a turn of 12 degrees and a fifth of a second forwards again, counted
    // in frames.
    const Result at30 =
        Orb({"--explore", "--fps", "30", "--keys", "Y,Up:6,Left:4,Up:6,Esc,Y", "--record", "a"});
    const Result at60 =
        Orb({"--explore", "--fps", "60", "--keys", "Y,Up:12,Left:8,Up:12,Esc,Y", "--record", "b"});
    ASSERT_EQ(at30.Status, 0) << at30.Stderr;
    ASSERT_EQ(at60.Status, 0) << at60.Stderr;
    const std::vector<std::string> a = Frames("a"), b = Frames("b");
    // Besides the walk's frames: the first with its help, the one without, the one before the exit
    // prompt and the prompt.
    ASSERT_GE(a.size(), 4u + 16);
    ASSERT_GE(b.size(), 4u + 32);
    EXPECT_EQ(a.size() - 16, b.size() - 32);
    EXPECT_TRUE(a[a.size() - 3] == b[b.size() - 3]) << "the place walked to";
    EXPECT_FALSE(a[a.size() - 3] == a[1]) << "a walk that went nowhere";
    // Frame 2 is the first step's; after the first fifth of a second the same place too.
    EXPECT_TRUE(a[2 + 5] == b[2 + 11]);
    EXPECT_FALSE(a[2 + 5] == b[2 + 10]);
}

TEST_F(ExplorerHost, ARecordedWalkReplaysFrameForFrame) {
    // Keys held together, mouse turns, flying up and landing, a help page and a view change on the way.
    const char* live =
        "+Up,~6,+Left,~4,-Left,Mouse:-40,~2,Mouse:25,~3,-Up,~2,F,+PgUp,~8,-PgUp,F,~20,"
        "+Comma,~5,S,~2,-Comma,~3,Up:4,Esc,N,~2,Down:3,Esc,Y";
    const Result first = Orb({"--explore", "--keys", live, "--record-keys", "walk.keys", "--record", "a"});
    ASSERT_EQ(first.Status, 0) << first.Stderr;
    const Result replay = Orb({"--explore", "--keys", "@walk.keys", "--record", "b"});
    ASSERT_EQ(replay.Status, 0) << replay.Stderr;
    const std::vector<std::string> a = Frames("a"), b = Frames("b");
    ASSERT_GE(a.size(), 50u);
    EXPECT_EQ(a.size(), b.size()) << ReadFile("walk.keys");
    EXPECT_TRUE(a == b) << ReadFile("walk.keys");
    // The timedemo of the recording draws as many frames between its first and last key reads.
    const Result timed = Orb({"--explore", "--timedemo", "@walk.keys"});
    std::smatch m;
    ASSERT_TRUE(std::regex_search(timed.Stdout, m, std::regex("timedemo: (\\d+) frames"))) << timed.Stdout;
    EXPECT_GE(std::stoul(m[1]), a.size() - 4);
    EXPECT_LE(std::stoul(m[1]), a.size());
}

TEST_F(ExplorerHost, KeysOfTheConfigFileActAsTheKeysTheyName) {
    for (const bool explore : {false, true}) {
        SCOPED_TRACE(explore ? "explore" : "demo");
        for (const auto& e : fs::directory_iterator(Dir)) fs::remove_all(e.path());
        std::vector<const char*> common = {"--record", "a"};
        if (explore) common.push_back("--explore");
        std::vector<const char*> arrows = common, letters = common;
        arrows.insert(arrows.end(), {"--keys", "Up:6,Right:4,PgUp:3,Esc,Y"});
        ASSERT_EQ(Orb(arrows).Status, 0);
        fs::rename("a", "arrows");
        WriteConfig("[keys]\nw = \"Up\"\nd = \"Right\"\nr = \"PgUp\"\n");
        letters.insert(letters.end(), {"--keys", "W:6,D:4,R:3,Esc,Y"});
        const Result mapped = Orb(letters);
        ASSERT_EQ(mapped.Status, 0) << mapped.Stderr;
        EXPECT_EQ(mapped.Stderr, "");
        EXPECT_TRUE(Frames("a") == Frames("arrows"));
        fs::remove_all("a");
        // Without the map the letters are keys the demo does not know: help pages, and no walk.
        fs::remove_all(Dir / "config");
        ASSERT_EQ(Orb(letters).Status, 0);
        EXPECT_FALSE(Frames("a") == Frames("arrows"));
    }
}

TEST_F(ExplorerHost, ExploreInTheConfigFileActsAsTheOption) {
    ASSERT_EQ(Orb({"--explore", "--keys", "Up:10,Left:5,Esc,Y", "--record", "a"}).Status, 0);
    WriteConfig("explore = true\n");
    ASSERT_EQ(Orb({"--keys", "Up:10,Left:5,Esc,Y", "--record", "b"}).Status, 0);
    fs::remove_all(Dir / "config");
    ASSERT_EQ(Orb({"--keys", "Up:10,Left:5,Esc,Y", "--record", "c"}).Status, 0);
    EXPECT_TRUE(Frames("a") == Frames("b"));
    EXPECT_FALSE(Frames("a") == Frames("c")) << "the demo's own walk is another";
}

}  // namespace

// SPDX-License-Identifier: MIT
// --watch: a scene rewritten while the demo runs is rebuilt and swapped in between two frames with the
// camera kept; a broken edit keeps the old world; what editors and file systems do to the files on
// the way (deleted and made anew, half written, a folder or FIFO in a file's place) never stops it.
#include <sys/stat.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "authoring/scene/world_cache.h"
#include "shell/orb_main.h"
#include "shell/world_watch.h"
#include "tests/authoring/authoring_test_util.h"
#include "tests/shell/demo_fixture.h"

using namespace orb;
using namespace orb::demo_test;

namespace {

constexpr auto kBuildTime = std::chrono::seconds(60);  // far above a small scene's build

// A scene of one coloured box in front of the camera, and its colour.
std::string BoxScene(const char* colour, const char* texture = nullptr) {
    std::string scene = "[materials.wall]\n";
    scene += texture != nullptr ? std::string("texture = \"") + texture + "\"\n"
                                : std::string("colour = \"") + colour + "\"\n";
    scene +=
        "[[shape]]\ntype = \"box\"\nmin = [1300, 1200, 0]\nmax = [1320, 1260, 400]\nmaterial = \"wall\"\n";
    return scene;
}

class WorldWatchTest : public Demo {
  protected:
    void SetUp() override {
        Demo::SetUp();
        setenv("XDG_CACHE_HOME", (Dir / "cache").c_str(), 1);
    }
    static void WriteScene(const std::string& text) { std::ofstream("scene.toml", std::ios::binary) << text; }
    // The scene as orb opens it: built into the cache.
    static authoring::OpenedWorld Open() {
        authoring::OpenedWorld opened;
        const std::string error =
            authoring::OpenWorld((Dir / "scene.toml").string(), {},
                                 authoring::WorldCache(authoring::DefaultCacheFolder()), opened);
        EXPECT_EQ(error, "");
        return opened;
    }
    static std::unique_ptr<WorldWatch> Watch(const authoring::OpenedWorld& opened) {
        auto watch = std::make_unique<WorldWatch>(
            opened, authoring::WorldCache(authoring::DefaultCacheFolder()), ORB_MKWORLD_PROGRAM);
        EXPECT_EQ(watch->Start(), "");
        return watch;
    }
};

// What the demo showed on a script, with `atRead(n, program)` called at each read.
struct Shown {
    std::vector<CapturingPresenter::Frame> Frames;
    int32_t X = 0, Y = 0, Z = 0, XAng = 0, YAng = 0;
};

Shown RunDemo(const char* keys, const std::function<void(int, DemoProgram&)>& atRead) {
    std::string error;
    const auto script = platform::KeyScript::Parse(keys, error);
    EXPECT_TRUE(script) << error;
    auto* screen = new CapturingPresenter(*script);
    platform::Machine pc{std::unique_ptr<platform::Presenter>(screen)};
    Shown shown;
    {
        DemoProgram program;
        struct Context {
            int Reads = 0;
            DemoProgram* Program;
            const std::function<void(int, DemoProgram&)>* AtRead;
        } context{0, &program, &atRead};
        program.ObserveReads(
            [](void* c, uint8_t) {
                auto& ctx = *static_cast<Context*>(c);
                (*ctx.AtRead)(++ctx.Reads, *ctx.Program);
            },
            &context);
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(program.Run(), 0);
        ::testing::internal::GetCapturedStdout();
        shown.X = program.World.xOrg, shown.Y = program.World.yOrg, shown.Z = program.World.zOrg;
        shown.XAng = program.World.xAng, shown.YAng = program.World.yAng;
    }
    shown.Frames = std::move(screen->Frames);
    return shown;
}

bool SamePicture(const CapturingPresenter::Frame& a, const CapturingPresenter::Frame& b) {
    return a.Width == b.Width && a.Height == b.Height && a.Pixels == b.Pixels;
}

TEST_F(WorldWatchTest, AnEditIsOnScreenInTheNextFramesWithTheCameraKeptAndABrokenEditKeepsTheOldWorld) {
    // The world the edit makes, shown from the start: the frames the watched run must turn into.
    constexpr const char* kKeys = "N,Up:3,Left:3,Up:3,Esc,Y";
    WriteScene(BoxScene("#30c030"));
    const authoring::OpenedWorld green = Open();
    fs::copy_file(green.WorldFile, kWorldFileName);
    const Shown reference = RunDemo(kKeys, [](int, DemoProgram&) {});

    WriteScene(BoxScene("#c03030"));
    const authoring::OpenedWorld red = Open();
    fs::copy_file(red.WorldFile, kWorldFileName, fs::copy_options::overwrite_existing);
    const std::unique_ptr<WorldWatch> watch = Watch(red);
    std::vector<std::string> lines;
    size_t swapAt = 0, brokenAt = 0;
    std::string said;
    const Shown watched = RunDemo(kKeys, [&](int read, DemoProgram& program) {
        if (read == 3) {
            WriteScene(BoxScene("#30c030"));  // the edit
        } else if (read == 6) {
            WriteScene(BoxScene("#30c030") + "[[shape]]\ntype = \"box\"\nmin = [1, 2\n");  // broken
        } else {
            return;
        }
        ASSERT_TRUE(watch->WaitForUpdate(kBuildTime));
        ::testing::internal::CaptureStderr();
        SwapInBetweenFrames(*watch, program, [&](const std::string& line) { lines.push_back(line); });
        said += ::testing::internal::GetCapturedStderr();
        (read == 3 ? swapAt : brokenAt) = 1;
    });
    ASSERT_EQ(swapAt, 1u);
    ASSERT_EQ(brokenAt, 1u);
    // One frame more than the reference: the swap presents the new world at once, from the camera of
    // the frame before it; after it every frame is the reference's (the broken edit presents none).
    ASSERT_EQ(watched.Frames.size(), reference.Frames.size() + 1);
    size_t first = 0;  // the swap's frame
    while (first < reference.Frames.size() && !SamePicture(watched.Frames[first], reference.Frames[first]))
        ++first;
    // The first frames showed the red world, which the reference never shows.
    EXPECT_GT(first, 0u);
    for (first = 1; first < watched.Frames.size(); ++first) {
        if (SamePicture(watched.Frames[first], reference.Frames[first - 1]) &&
            !SamePicture(watched.Frames[first - 1], reference.Frames[first - 1]))
            break;
    }
    ASSERT_LT(first, watched.Frames.size()) << "no frame of the new world from the old camera";
    for (size_t i = first; i < watched.Frames.size(); ++i) {
        EXPECT_TRUE(SamePicture(watched.Frames[i], reference.Frames[i - 1])) << "frame " << i;
    }
    EXPECT_EQ(std::tie(watched.X, watched.Y, watched.Z, watched.XAng, watched.YAng),
              std::tie(reference.X, reference.Y, reference.Z, reference.XAng, reference.YAng));
    // The broken edit is said with its place, on the terminal and as the window's line.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1].rfind((Dir / "scene.toml").string() + ":10:", 0), 0u) << lines[1];
    EXPECT_NE(said.find("orb: " + lines[1] + "\n"), std::string::npos) << said;
}

TEST_F(WorldWatchTest, WhatEditorsAndFileSystemsDoNeverStopsTheWatch) {
    ASSERT_TRUE(authoring::test::WritePng((Dir / "t.png").string(), 8, 8, 3, 8,
                                          std::vector<uint16_t>(8 * 8 * 3, 200)));
    std::ifstream png(Dir / "t.png", std::ios::binary);
    const std::string texture(std::istreambuf_iterator<char>(png), {});
    WriteScene(BoxScene("", "t.png"));
    const std::unique_ptr<WorldWatch> watch = Watch(Open());
    struct Case {
        const char* What;
        std::function<void()> Change;
        bool Builds;            // a world comes of it, or an error
        const char* ErrorSays;  // part of the error
    };
    const auto writeTexture = [&](const std::string& bytes) {
        fs::remove_all("t.png");
        std::ofstream("t.png", std::ios::binary) << bytes;
    };
    const Case cases[] = {
        {"the scene deleted", [] { fs::remove("scene.toml"); }, false, "No such file or directory"},
        {"the scene made anew", [] { WriteScene(BoxScene("", "t.png") + "# again\n"); }, true, ""},
        {"a half-written texture", [&] { writeTexture(texture.substr(0, texture.size() / 2)); }, false,
         "t.png"},
        {"the texture complete again", [&] { writeTexture(texture + ""); }, true, ""},
        {"a folder in the texture's place", [] { fs::remove("t.png"), fs::create_directory("t.png"); }, false,
         "Is a directory"},
        {"a FIFO in the texture's place", [] { fs::remove("t.png"), mkfifo("t.png", 0600); }, false,
         "not a regular file"},
        {"the scene written twice at once (one build)",
         [&] {
             writeTexture(texture);
             WriteScene("# first write of a save\n");
             WriteScene(BoxScene("", "t.png") + "# saved\n");
         },
         true, ""},
    };
    for (const Case& c : cases) {
        c.Change();
        ASSERT_TRUE(watch->WaitForUpdate(kBuildTime)) << c.What;
        const std::optional<WorldWatch::Update> update = watch->Take();
        ASSERT_TRUE(update) << c.What;
        EXPECT_EQ(!update->WorldFile.empty(), c.Builds) << c.What << ": " << update->Error;
        EXPECT_NE(update->Error.find(c.ErrorSays), std::string::npos) << c.What << ": " << update->Error;
        if (c.Builds) {
            EXPECT_TRUE(fs::is_regular_file(update->WorldFile)) << c.What;
        }
    }
    // No second update from the save written twice.
    EXPECT_FALSE(watch->WaitForUpdate(std::chrono::milliseconds(300)));
}

// The same through orb's command line: `orb --watch FILE` builds the scene, and a scene replaced as
// editors save (written beside, then renamed over it) at a chosen read is on screen from the next
// frame on, seen from where the walk had got to. The test waits for the rebuild between the two
// frames, so the frames do not depend on how fast the machine builds.
TEST_F(WorldWatchTest, OrbWatchingASceneShowsItsNewWorldFromTheCameraOfTheWalk) {
    constexpr const char* kKeys = "N,Up:3,Left:3,Up:3,Esc,Y";
    const auto orb = [&](const char* record, const BetweenFrames& betweenFrames, bool watch) {
        std::vector<const char*> args = {"orb", "--headless", "--keys", kKeys, "--record", record};
        if (watch) args.push_back("--watch");
        args.push_back("scene.toml");
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(OrbMain(static_cast<int>(args.size()), args.data(), betweenFrames), 0);
        ::testing::internal::GetCapturedStdout();
        return ::testing::internal::GetCapturedStderr();
    };
    const auto frames = [](const char* folder) {
        std::vector<fs::path> names;
        for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path());
        std::sort(names.begin(), names.end());
        std::vector<std::string> pictures;
        for (const fs::path& name : names) pictures.push_back(ReadFile(name.c_str()));
        return pictures;
    };
    setenv("ORB_MKWORLD", ORB_MKWORLD_PROGRAM, 1);
    WriteScene(BoxScene("#30c030"));
    orb("reference", {}, false);

    WriteScene(BoxScene("#c03030"));
    bool waited = false;
    const std::string said = orb(
        "watched",
        [&](int64_t read, WorldWatch* watch) {
            ASSERT_NE(watch, nullptr);
            if (read != 4) return;
            std::ofstream(".scene.toml.new", std::ios::binary) << BoxScene("#30c030");
            fs::rename(".scene.toml.new", "scene.toml");
            waited = watch->WaitForUpdate(kBuildTime);
        },
        true);
    unsetenv("ORB_MKWORLD");
    ASSERT_TRUE(waited) << said;
    EXPECT_NE(said.find("orb: the world is rebuilt and shown"), std::string::npos) << said;
    // The swap presents one frame more, the new world from the old camera; from there on every frame
    // is the reference's one frame earlier, and before it none showed the new world.
    const std::vector<std::string> reference = frames("reference"), watched = frames("watched");
    ASSERT_EQ(watched.size(), reference.size() + 1);
    size_t swap = 1;
    while (swap < watched.size() && watched[swap] != reference[swap - 1]) ++swap;
    ASSERT_LT(swap, watched.size()) << "no frame of the new world";
    EXPECT_GT(swap, 1u);
    EXPECT_NE(watched[0], reference[0]);
    for (size_t i = swap; i < watched.size(); ++i) EXPECT_EQ(watched[i], reference[i - 1]) << "frame " << i;
}

}  // namespace

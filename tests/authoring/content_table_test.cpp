// SPDX-License-Identifier: MIT
// The table of content readers: every kind recognised by its first bytes whatever its name, and built;
// the cache of built worlds keyed by the content of every input and bounded; the camera kept with a
// cached world.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "authoring/scene/content_table.h"
#include "authoring/scene/world_cache.h"
#include "tests/authoring/authoring_test_util.h"
#include "world/r3d.h"

using namespace orb::authoring;
using orb::kStartCamera;
using orb::StartCamera;
using orb::authoring::test::ScratchDir;
using orb::authoring::test::VoxBytes;

namespace {

// A small file of each kind, written under a name that says nothing of its kind ("input.bin").
std::string GridWorldBytes() {
    r3D world;
    world.SizeX = kWorldSize;
    world.SizeY = kWorldSize;
    world.MaxScale = kWorldMaxScale;
    world.BuildGridWorld(0, 16, 60, 100, 150, 200);
    world.BuildGridWorld(1, 16, 60, 100, 150, 200);
    world.ComputeHRefs();
    std::ostringstream bytes;
    world.Save(bytes);
    return bytes.str();
}

const std::map<ContentKind, std::function<std::string(const ScratchDir&)>> kFixtures = {
    {ContentKind::World, [](const ScratchDir& d) { return d.Write("input.bin", GridWorldBytes()); }},
    {ContentKind::Scene,
     [](const ScratchDir& d) {
         return d.Write("input.bin",
                        std::string("[materials.a]\ncolour = [200, 40, 40]\n[[shape]]\ntype = \"box\"\n"
                                    "min = [10, 10, 0]\nmax = [20, 20, 30]\nmaterial = \"a\"\n"));
     }},
    {ContentKind::Model,
     [](const ScratchDir& d) {
         return d.Write("input.bin", VoxBytes::File({VoxBytes::Size(2, 2, 2),
                                                     VoxBytes::Xyzi({{0, 0, 0, 1}, {1, 1, 1, 2}})}));
     }},
    {ContentKind::Heightmap,
     [](const ScratchDir& d) {
         std::vector<uint16_t> grey(16 * 16);
         for (size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<uint16_t>(i % 16 * 4);
         EXPECT_TRUE(orb::authoring::test::WritePng(d.File("input.bin"), 16, 16, 1, 8, grey));
         return d.File("input.bin");
     }},
};

// Every row of the table has a fixture, is recognised by its bytes alone and builds a sound world: the
// checklist of adding a kind (content_table.h) is kept by this test.
TEST(ContentTable, EveryKindIsRecognisedByItsBytesAndBuilds) {
    for (const ContentReader& reader : ContentReaders()) {
        SCOPED_TRACE(reader.Name);
        const auto fixture = kFixtures.find(reader.Kind);
        ASSERT_NE(fixture, kFixtures.end()) << "a kind of the table without a fixture here";
        const ScratchDir dir;
        const std::string path = fixture->second(dir);
        OpenedContent content;
        ASSERT_EQ(ReadContent(path, {}, content), "");
        EXPECT_EQ(content.Reader, &reader);
        EXPECT_TRUE(content.Recognised);
        EXPECT_EQ(content.Inputs, std::vector<std::string>{path});
        const std::string world = dir.File("built.dat");
        if (reader.Read != nullptr) {
            r3D built;
            SceneFigures figures;
            ASSERT_EQ(BuildContent(built, content, figures), "");
            built.Save(world.c_str());
        } else {
            std::filesystem::copy_file(path, world);
        }
        r3D loaded;
        std::ifstream in(world, std::ios::binary);
        EXPECT_NO_THROW(loaded.Load(in));
    }
}

TEST(ContentTable, WhatIsNoFileOfAnyKindIsSaidOrLeftToTheWorldLoader) {
    const ScratchDir dir;
    std::filesystem::create_directory(dir.File("folder"));
    ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
    dir.Write("binary", std::string("\x01\x02\x03\x04 not a world", 16));
    dir.Write("scene.toml", std::string("[materials.a]\ntexture = \"fifo\"\n"));
    const struct {
        const char* File;
        std::string Says;  // "" when it is read, as a world file
    } cases[] = {
        {"missing", dir.File("missing") + ": cannot open the file: No such file or directory"},
        {"folder", dir.File("folder") + ": cannot open the file: Is a directory"},
        {"fifo", dir.File("fifo") + ": cannot open the file: not a regular file (a FIFO)"},
        {"scene.toml", dir.File("scene.toml") + ": " + dir.File("fifo") +
                           ": cannot open the file: not a regular file (a FIFO)"},
        {"binary", ""},
    };
    for (const auto& c : cases) {
        OpenedContent content;
        EXPECT_EQ(ReadContent(dir.File(c.File), {}, content), c.Says) << c.File;
    }
    OpenedContent content;
    ASSERT_EQ(ReadContent(dir.File("binary"), {}, content), "");
    EXPECT_FALSE(content.Recognised);
    EXPECT_EQ(content.Reader->Kind, ContentKind::World);
}

TEST(ContentTable, TheCacheKeyFollowsTheContentOfEveryInputNeverNamesOrTimes) {
    const ScratchDir dir;
    std::filesystem::create_directory(dir.File("a"));
    std::filesystem::create_directory(dir.File("b"));
    const std::string scene = "[materials.a]\ntexture = \"t.bmp\"\n";
    const auto key = [](const std::string& path, ContentOptions options = {}) {
        OpenedContent content;
        EXPECT_EQ(ReadContent(path, options, content), "");
        std::string error;
        const std::string k = ContentKey(content, error);
        EXPECT_EQ(error, "");
        EXPECT_EQ(k.size(), 16u);
        return k;
    };
    dir.Write("a/s.toml", scene);
    dir.Write("a/t.bmp", std::string("BM texture bytes"));
    const std::string first = key(dir.File("a/s.toml"));
    // The same bytes elsewhere, and a file touched without a change: the same key.
    dir.Write("b/s.toml", scene);
    dir.Write("b/t.bmp", std::string("BM texture bytes"));
    EXPECT_EQ(key(dir.File("b/s.toml")), first);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    dir.Write("a/t.bmp", std::string("BM texture bytes"));
    EXPECT_EQ(key(dir.File("a/s.toml")), first);
    // A byte of the texture, of the scene, or an option that changes the build: another key.
    dir.Write("a/t.bmp", std::string("BM texture byteS"));
    const std::string texture = key(dir.File("a/s.toml"));
    EXPECT_NE(texture, first);
    dir.Write("a/s.toml", scene + "# a comment\n");
    EXPECT_NE(key(dir.File("a/s.toml")), texture);
    dir.Write("m.vox", VoxBytes::File({VoxBytes::Size(1, 1, 1), VoxBytes::Xyzi({{0, 0, 0, 1}})}));
    ContentOptions scaled;
    scaled.Scale = 2;
    EXPECT_NE(key(dir.File("m.vox"), scaled), key(dir.File("m.vox")));
}

TEST(ContentTable, TheCacheKeepsTheWorldsUsedLastAndTheirCameras) {
    const ScratchDir dir;
    const WorldCache cache(dir.File("cache"), 2);
    ASSERT_EQ(cache.Prepare(), "");
    const auto store = [&](const std::string& key, int32_t x) {
        std::ofstream(cache.WorldPath(key)) << "world";
        EXPECT_EQ(cache.StoreCamera(key, StartCamera{x, 2, 3, 4, 5, 6}), "");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // distinct times of use
    };
    store("0000000000000001", 1);
    store("0000000000000002", 2);
    StartCamera camera = kStartCamera;
    ASSERT_TRUE(cache.Find("0000000000000001", camera));  // used again: now the newest
    EXPECT_EQ(camera, (StartCamera{1, 2, 3, 4, 5, 6}));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    store("0000000000000003", 3);
    EXPECT_TRUE(cache.Find("0000000000000001", camera));
    EXPECT_FALSE(cache.Find("0000000000000002", camera));
    EXPECT_FALSE(std::filesystem::exists(cache.WorldPath("0000000000000002")));
    EXPECT_TRUE(cache.Find("0000000000000003", camera));
    EXPECT_EQ(camera.X, 3);
}

TEST(ContentTable, AWorldIsBuiltOnceAndFoundAgainWithItsCamera) {
    const ScratchDir dir;
    const std::string scene =
        dir.Write("s.toml", std::string("[world]\nstart = [0, 0, 0]\n[camera]\nposition = [10, 20, 30]\n"
                                        "direction = [0, -1048576]\n"));
    const WorldCache cache(dir.File("cache"));
    OpenedWorld first, again;
    ASSERT_EQ(OpenWorld(scene, {}, cache, first), "");
    EXPECT_TRUE(first.Built);
    ASSERT_TRUE(first.HasCamera);
    // The camera moves with the scene: its start (0, 0, 0) lands on the demo's (1259, 1229, 340).
    EXPECT_EQ(first.Camera, (StartCamera{1269, 1249, 370, 4, 0, -1048576}));
    ASSERT_EQ(OpenWorld(scene, {}, cache, again), "");
    EXPECT_FALSE(again.Built);
    EXPECT_EQ(again.WorldFile, first.WorldFile);
    EXPECT_EQ(again.Camera, first.Camera);
    // A world file is presented as it is, without a camera of its own.
    OpenedWorld world;
    ASSERT_EQ(OpenWorld(first.WorldFile, {}, cache, world), "");
    EXPECT_EQ(world.WorldFile, first.WorldFile);
    EXPECT_FALSE(world.HasCamera);
}

}  // namespace

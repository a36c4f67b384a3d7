// SPDX-License-Identifier: MIT
// The host program orb around the demo: exit statuses, the program's folder, failed logs and
// recordings, record and replay, timedemo.
#include <SDL.h>
#include <gtest/gtest.h>

#include <regex>

#include "authoring/scene/world_cache.h"
#include "cp/fnv1a.h"
#include "cp/program_files.h"
#include "shell/display_check.h"
#include "shell/orb_main.h"
#include "tests/authoring/authoring_test_util.h"
#include "tests/shell/demo_fixture.h"

using namespace orb;
using namespace orb::demo_test;

namespace {

class OrbHost : public Demo {
  protected:
    using Result = OrbRun;
    static Result Orb(std::vector<const char*> args) {
        args.insert(args.begin(), "orb");
        return RunOrbMain(std::move(args));
    }
    // FNV-1a of each frame's size and pixels: a fault anywhere in a picture changes its hash.
    static std::vector<uint64_t> Hashes(const std::vector<CapturingPresenter::Frame>& frames) {
        std::vector<uint64_t> hashes;
        for (const auto& f : frames) {
            const uint64_t start = 1469598103934665603ull ^ static_cast<uint64_t>(f.Width * 65536 + f.Height);
            hashes.push_back(orb::Fnv1a(f.Pixels.data(), f.Pixels.size(), start));
        }
        return hashes;
    }
};

TEST_F(OrbHost, EveryFailureOfTheDemoExitsOne) {
    const struct {
        const char* Case;
        std::string World;  // the bytes of SWORLD1.DAT; empty: none
        bool LogIsAFolder;
        std::vector<const char*> Args;
        int Status;
    } cases[] = {
        {"left with Esc, Y", GridWorld, false, {"--keys", "N,Esc,Y"}, 0},
        {"script ran out (a closed window)", GridWorld, false, {"--keys", "N,Up:3"}, 0},
        {"no world in the folder", "", false, {"--keys", "Esc,Y"}, 1},
        {"--world names no file", GridWorld, false, {"--keys", "Esc,Y", "--world", "absent.dat"}, 1},
        {"damaged world", GridWorld.substr(0, 100), false, {"--keys", "Esc,Y"}, 1},
        {"no log can be created", GridWorld, true, {"--keys", "Esc,Y"}, 1},
    };
    for (const auto& c : cases) {
        for (const auto& e : fs::directory_iterator(Dir)) fs::remove_all(e.path());
        if (!c.World.empty()) WriteWorld(c.World);
        if (c.LogIsAFolder) fs::create_directory(kLogFileName);
        const Result r = Orb(c.Args);
        EXPECT_EQ(r.Status, c.Status) << c.Case << "\n" << r.Stdout;
    }
    // A --world the host cannot open is named, with the reason, before the demo starts: the demo
    // itself could only say that it cannot open its SWORLD1.DAT.
    for (const auto& e : fs::directory_iterator(Dir)) fs::remove_all(e.path());
    WriteWorld(GridWorld);
    const Result absent = Orb({"--keys", "Esc,Y", "--world", "absent.dat"});
    EXPECT_EQ(absent.Status, 1);
    EXPECT_EQ(absent.Stdout, "");
    EXPECT_EQ(absent.Stderr, "orb: absent.dat: cannot open the world file: No such file or directory\n");
    EXPECT_FALSE(fs::exists(kLogFileName));
    // Without --world the demo looks for its own file, and its own texts stay what they were.
    fs::remove(kWorldFileName);
    const Result missing = Orb({"--keys", "Esc,Y"});
    EXPECT_EQ(missing.Status, 1);
    EXPECT_NE(missing.Stdout.find("### Initializing r3D from: SWORLD1.DAT\n"), std::string::npos);
    EXPECT_NE(missing.Stdout.find("* Orb ERROR: Cannot Open File\n"), std::string::npos);
    // ... with a line of its own that names the file it looked for and how to give another; and the run
    // leaves nothing behind, not even the demo's empty D0.TXT.
    EXPECT_NE(missing.Stdout.find("\n* no SWORLD1.DAT in " + fs::current_path().string() +
                                  ": orb --world FILE opens a world, scene, model or image\n"),
              std::string::npos)
        << missing.Stdout;
    EXPECT_TRUE(fs::is_empty(Dir)) << "the run left files behind";
}

TEST_F(OrbHost, AKeyScriptFileThatCannotBeReadIsAFailureNamingIt) {
    WriteWorld(GridWorld);
    std::ofstream("bad.keys") << "Up:3,\nHom\n";
    fs::create_directory("folder.keys");
    const struct {
        std::vector<const char*> Args;
        std::string Says;  // the start of the one line on standard error
    } cases[] = {
        {{"--keys", "@missing.keys"},
         "orb: missing.keys: cannot read the key script: No such file or directory\n"},
        {{"--timedemo", "@missing.keys"},
         "orb: missing.keys: cannot read the key script: No such file or directory\n"},
        {{"--keys", "@folder.keys"}, "orb: folder.keys: cannot read the key script: Is a directory\n"},
        {{"--keys", "@bad.keys"}, "orb: bad.keys: "},
    };
    for (const auto& c : cases) {
        const Result r = Orb(c.Args);
        EXPECT_EQ(r.Status, 1) << c.Args[1] << ": " << r.Stderr;
        EXPECT_EQ(r.Stderr.rfind(c.Says, 0), 0u) << r.Stderr;
        EXPECT_EQ(std::count(r.Stderr.begin(), r.Stderr.end(), '\n'), 1) << r.Stderr;
        EXPECT_EQ(r.Stdout, "") << "the demo did not start";
        EXPECT_FALSE(fs::exists(kLogFileName));
    }
}

// The environment of a display, set for a test and given back after it.
class DisplayVariables {
  public:
    DisplayVariables() {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            Saved_.emplace_back(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
    }
    ~DisplayVariables() {
        for (const auto& [name, value] : Saved_) {
            if (value)
                setenv(name, value->c_str(), 1);
            else
                unsetenv(name);
        }
    }

  private:
    static constexpr const char* kNames[] = {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR",
                                             "SDL_VIDEODRIVER"};
    std::vector<std::pair<const char*, std::optional<std::string>>> Saved_;
};

TEST_F(OrbHost, WithoutADisplayOrbSaysSoInOneLineBeforeSdlStarts) {
    const DisplayVariables none;
    WriteWorld(GridWorld);
    const Result r = Orb({"--record-keys", "walk.keys"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Stderr,
              "orb: no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set); orb "
              "--headless runs "
              "without a window\n");
    EXPECT_EQ(r.Stdout, "");
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    EXPECT_FALSE(fs::exists("walk.keys"));
    EXPECT_FALSE(fs::exists(kLogFileName));
    // Headless, no display is needed.
    EXPECT_EQ(Orb({"--headless", "--keys", "N,Esc,Y"}).Status, 0);

    // Each way the environment may offer a display lets SDL try it.
    fs::create_directory("runtime");
    const std::string runtime = (Dir / "runtime").string();
    const struct {
        DisplayEnvironment Environment;
        bool Offers;
    } cases[] = {
        {{}, false},
        {{.RuntimeDir = runtime.c_str()}, false},
        {{.Display = "", .WaylandDisplay = ""}, false},
        {{.Display = ":0"}, true},
        {{.WaylandDisplay = "wayland-1"}, true},
        {{.VideoDriver = "kmsdrm"}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(NoDisplayReason(c.Environment).empty(), c.Offers);
    std::ofstream("runtime/wayland-0") << "";  // the default socket, as a client finds it
    EXPECT_EQ(NoDisplayReason({.RuntimeDir = runtime.c_str()}), "");
}

TEST_F(OrbHost, ALogThatCannotBeWrittenInFullIsAFailure) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full to stand for a full disk";
    WriteWorld(GridWorld);
    platform::MachineOptions options;
    options.Files.Presented = {{kLogFileName, "/dev/full"}};
    const Outcome o = Run("N,Esc,Y", nullptr, options);
    EXPECT_EQ(o.Status, 1);
    EXPECT_TRUE(
        o.Stdout.ends_with(std::string(kExitBanner[13]) + "\n\n\n###### Cannot Write LOG FILE:SWORLD1.LOG\n"))
        << o.Stdout;
}

// The bytes of a file.
std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(OrbHost, EveryKindOfContentOpensDirectlyAtItsCamera) {
    setenv("XDG_CACHE_HOME", (Dir / "cache").c_str(), 1);
    std::ofstream("grid.bin", std::ios::binary) << GridWorld;
    std::ofstream("scene.bin") << "[materials.a]\ncolour = [200, 40, 40]\n[[shape]]\ntype = \"box\"\n"
                                  "min = [1300, 1200, 0]\nmax = [1310, 1260, 300]\nmaterial = \"a\"\n"
                                  "[camera]\nposition = [1200, 1230, 100]\ndirection = [1048576, 0]\n";
    {
        using authoring::test::VoxBytes;
        const std::vector<uint8_t> vox = VoxBytes::File(
            {VoxBytes::Size(4, 4, 4), VoxBytes::Xyzi({{0, 0, 0, 1}, {3, 3, 3, 2}, {1, 2, 3, 3}})});
        std::ofstream("model.bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(vox.data()), vox.size());
        std::vector<uint16_t> grey(32 * 32);
        for (size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<uint16_t>(i % 32 * 3);
        ASSERT_TRUE(authoring::test::WritePng("height.bin", 32, 32, 1, 8, grey));
    }
    const char* kinds[] = {"grid.bin", "scene.bin", "model.bin", "height.bin"};
    for (const char* file : kinds) {
        SCOPED_TRACE(file);
        // Opened directly ...
        const std::string a = std::string(file) + ".a";
        const Result direct = Orb({file, "--keys", "N,Esc,Y", "--record", a.c_str()});
        ASSERT_EQ(direct.Status, 0) << direct.Stderr;
        // A build is said before it starts (a world file needs none); opened again, the cache has it.
        const bool world = file == std::string("grid.bin");
        EXPECT_EQ(direct.Stderr.rfind(std::string("orb: building ") + file + " into ", 0),
                  world ? std::string::npos : 0u)
            << direct.Stderr;
        EXPECT_EQ(Orb({file, "--keys", "N,Esc,Y"}).Stderr, "");
        // ... it shows what the world built by the library shows from the camera built with it.
        authoring::OpenedWorld opened;
        ASSERT_EQ(
            authoring::OpenWorld(file, {}, authoring::WorldCache(authoring::DefaultCacheFolder()), opened),
            "");
        EXPECT_FALSE(opened.Built) << "opened directly, it was built into the cache";
        std::vector<std::string> args = {"--world", opened.WorldFile, "--keys",
                                         "N,Esc,Y", "--record",       std::string(file) + ".b"};
        if (opened.HasCamera) {
            const StartCamera& c = opened.Camera;
            args.insert(args.end(),
                        {"--pos", std::to_string(c.X) + "," + std::to_string(c.Y) + "," + std::to_string(c.Z),
                         "--direction", std::to_string(c.XAng) + "," + std::to_string(c.YAng)});
        }
        std::vector<const char*> argv;
        for (const std::string& arg : args) argv.push_back(arg.c_str());
        ASSERT_EQ(Orb(argv).Status, 0);
        EXPECT_EQ(Bytes(a + "/frame-00000.png"), Bytes(std::string(file) + ".b/frame-00000.png"));
        EXPECT_FALSE(Bytes(a + "/frame-00000.png").empty());
        // A built world has a camera of its own, and it is not the demo's start.
        if (file != std::string("grid.bin")) {
            ASSERT_TRUE(opened.HasCamera);
            ASSERT_EQ(
                Orb({"--world", opened.WorldFile.c_str(), "--keys", "N,Esc,Y", "--record", "start"}).Status,
                0);
            EXPECT_NE(Bytes(a + "/frame-00000.png"), Bytes("start/frame-00000.png"));
        }
    }
    // The scene's camera is the one its [camera] names.
    authoring::OpenedWorld scene;
    ASSERT_EQ(
        authoring::OpenWorld("scene.bin", {}, authoring::WorldCache(authoring::DefaultCacheFolder()), scene),
        "");
    EXPECT_EQ(scene.Camera, (StartCamera{1200, 1230, 100, 4, 1048576, 0}));
}

TEST_F(OrbHost, PosAndDirectionPlaceTheStartCamera) {
    WriteWorld(GridWorld);
    // The demo starts where the host places it ...
    {
        std::string error;
        auto* screen = new CapturingPresenter(*platform::KeyScript::Parse("N,Esc,Y", error));
        platform::Machine pc{std::unique_ptr<platform::Presenter>(screen)};
        DemoProgram program;
        program.StartAt({300, 400, 50, 4, 0, -1048576});
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(program.Run(), 0);
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(std::tie(program.World.xOrg, program.World.yOrg, program.World.zOrg),
                  std::make_tuple(300 << 8, 400 << 8, 50 << 8));
        EXPECT_EQ(std::tie(program.World.xAng, program.World.yAng), std::make_tuple(0, -1048576));
    }
    // ... which --pos and --direction do; without them the demo's own start stands.
    const Result placed =
        Orb({"--pos", "300,400,50", "--direction", "0,-1048576", "--keys", "N,Esc,Y", "--record", "placed"});
    ASSERT_EQ(placed.Status, 0) << placed.Stderr;
    ASSERT_EQ(Orb({"--keys", "N,Esc,Y", "--record", "start"}).Status, 0);
    EXPECT_NE(Bytes("placed/frame-00000.png"), Bytes("start/frame-00000.png"));
    ASSERT_EQ(Orb({"--pos", "300,400,50", "--keys", "N,Esc,Y", "--record", "position"}).Status, 0);
    EXPECT_NE(Bytes("position/frame-00000.png"), Bytes("placed/frame-00000.png")) << "the direction was lost";
}

TEST_F(OrbHost, DirAndWorldPlaceTheProgramsFiles) {
    fs::create_directories("state");
    fs::create_directories("elsewhere");
    std::ofstream("elsewhere/grid.dat", std::ios::binary) << GridWorld;
    const Result r = Orb({"--keys", "N,Esc,Y", "--dir", "state", "--world", "elsewhere/grid.dat"});
    EXPECT_EQ(r.Status, 0) << r.Stdout << r.Stderr;
    // The program itself still names its own files.
    EXPECT_TRUE(
        r.Stdout.starts_with("### Initializing r3D from: SWORLD1.DAT\n"
                             "### Restoring 3D structure from: SWORLD1.DAT\n### After r3D Init\n"))
        << r.Stdout;
    EXPECT_GT(fs::file_size("state/SWORLD1.LOG"), 1000u);
    EXPECT_TRUE(fs::exists("state/D0.TXT"));
    EXPECT_FALSE(fs::exists("SWORLD1.LOG"));
    EXPECT_FALSE(fs::exists("D0.TXT"));
    EXPECT_FALSE(fs::exists("state/SWORLD1.DAT"));
    // The setting ends with the emulated PC.
    EXPECT_EQ(ProgramFilePath(kWorldFileName), kWorldFileName);
    // --dir alone: the folder's own world.
    std::ofstream("state/SWORLD1.DAT", std::ios::binary) << GridWorld;
    EXPECT_EQ(Orb({"--keys", "N,Esc,Y", "--dir", "state"}).Status, 0);
}

// A run as a user's fingers make it: keys replaced while held, releases of keys no longer latched, long
// and no pauses, a tap too quick for any read, help pages, a view change, a declined exit, and a key
// still held when the window is closed. Its replay from the recorded script draws the same frames.
TEST_F(OrbHost, AReplayOfARecordedRunDrawsTheSameFrames) {
    WriteWorld(GridWorld);
    constexpr uint8_t PgUp = 73, Right = 77, N = 49;
    platform::KeyScript live;
    live.Hold(3);
    live.Press(Up, true).Hold(4).Press(Left, true).Hold(3).Release(Up, true).Hold(2);
    live.Release(Left, true).Hold(5);
    live.Press(F1).Release(F1).Hold(1);
    live.Press(PgUp, true).Hold(3).Release(PgUp, true);
    live.Press(S).Hold(2).Release(S).Hold(2);
    live.Press(Up, true).Hold(6).Release(Up, true).Hold(1);
    live.Press(F1).Hold(3).Press(Up, true).Hold(2).Release(Up, true).Release(F1).Hold(2);
    live.Press(Esc).Hold(1).Release(Esc).Press(N).Hold(1).Release(N).Hold(3);
    live.Press(Right, true).Hold(5);
    platform::KeyScriptRecorder recorder;
    const Outcome first = Run(live, nullptr, {}, &recorder);
    std::string error;
    const auto script = platform::KeyScript::Parse(recorder.Text(), error);
    ASSERT_TRUE(script) << error << "\n" << recorder.Text();
    const Outcome replay = Run(*script);
    ASSERT_GE(first.Frames.size(), 25u);
    EXPECT_EQ(Hashes(replay.Frames), Hashes(first.Frames)) << recorder.Text();
    EXPECT_EQ(replay.Dispatches, first.Dispatches);
    EXPECT_EQ(std::tie(replay.X, replay.Y, replay.Z, replay.XAng, replay.YAng),
              std::tie(first.X, first.Y, first.Z, first.XAng, first.YAng));
}

TEST_F(OrbHost, RecordKeysThenKeysFromTheFileRecordTheSameFrames) {
    WriteWorld(GridWorld);
    const Result run =
        Orb({"--keys", "Up:6,Left:3,S,Up:4,B,F1,Esc,Y", "--record-keys", "walk.keys", "--record", "a"});
    ASSERT_EQ(run.Status, 0) << run.Stderr;
    std::ifstream in("walk.keys");
    std::string header;
    std::getline(in, header);
    EXPECT_EQ(header.rfind("# orb key script", 0), 0u) << header;
    const Result replay = Orb({"--keys", "@walk.keys", "--record", "b"});
    ASSERT_EQ(replay.Status, 0) << replay.Stderr;
    size_t frames = 0;
    for (const auto& e : fs::directory_iterator("a")) {
        const fs::path other = fs::path("b") / e.path().filename();
        ASSERT_TRUE(fs::exists(other)) << other;
        EXPECT_EQ(ReadFile(e.path().c_str()), ReadFile(other.c_str())) << e.path();
        ++frames;
    }
    EXPECT_GE(frames, 15u);
    EXPECT_EQ(frames, static_cast<size_t>(std::distance(fs::directory_iterator("b"), {})));
}

TEST_F(OrbHost, RecordingsThatCannotBeWrittenAreFailures) {
    WriteWorld(GridWorld);
    // A frame's file name taken by a folder: the message, the run goes on to its end, exit 1.
    fs::create_directories("rec/frame-00001.png");
    const Result frames = Orb({"--keys", "N,Esc,Y", "--record", "rec"});
    EXPECT_EQ(frames.Status, 1);
    EXPECT_EQ(frames.Stderr, "orb: rec/frame-00001.png: cannot write the recorded frame: Is a directory\n");
    EXPECT_NE(frames.Stdout.find(kExitBanner[2]), std::string::npos);
    // A recording folder that cannot be made: named with the reason, before the demo starts.
    fs::remove(kLogFileName);
    std::ofstream("taken") << "a file";
    const Result folder = Orb({"--keys", "N,Esc,Y", "--record", "taken/frames"});
    EXPECT_EQ(folder.Status, 1);
    EXPECT_EQ(folder.Stderr, "orb: taken/frames: cannot create the folder for --record: Not a directory\n");
    EXPECT_FALSE(fs::exists(kLogFileName));
    // A key script into a folder that is not there: said before the demo starts.
    fs::remove(kLogFileName);
    const Result keys = Orb({"--keys", "N,Esc,Y", "--record-keys", "no/such/walk.keys"});
    EXPECT_EQ(keys.Status, 1);
    EXPECT_EQ(keys.Stderr,
              "orb: no/such/walk.keys: cannot write the key script: No such file or directory\n");
    EXPECT_FALSE(fs::exists(kLogFileName));
}

TEST_F(OrbHost, TheConfigFileSetsDefaultsAndABadOneIsNamedAndIgnored) {
    WriteWorld(GridWorld);
    const fs::path config = Dir / "config" / "orb" / "orb.toml";
    fs::create_directories(config.parent_path());
    // threads = 3 stands where --threads would: the frames are the same, the run as well.
    std::ofstream(config) << "threads = 3\nfps = 0\n";
    Result r = Orb({"--keys", "N,Esc,Y"});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Stderr, "");
    std::ofstream(config) << "threads = 3\nscale = nine\n";
    r = Orb({"--keys", "N,Esc,Y"});
    EXPECT_EQ(r.Status, 0) << "a bad config file is never fatal";
    EXPECT_NE(r.Stderr.find(config.string() + ":2:10: "), std::string::npos) << r.Stderr;
    EXPECT_NE(r.Stdout.find(kExitBanner[2]), std::string::npos);
    // --help and --version answer without it.
    for (const char* option : {"--help", "--version"}) {
        r = Orb({option});
        EXPECT_EQ(r.Status, 0);
        EXPECT_EQ(r.Stderr, "") << option;
    }
    // A timedemo runs unpaced whatever refresh rate the file sets (at 2 a second its eight frames
    // would take four seconds).
    std::ofstream(config) << "fps = 2\n";
    r = Orb({"--timedemo", "Up:6,Esc,Y"});
    EXPECT_EQ(r.Status, 0) << r.Stderr;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.Stdout, m, std::regex("timedemo: 8 frames, (\\d+\\.\\d+) seconds")))
        << r.Stdout;
    EXPECT_LT(std::stod(m[1]), 2.0);
    fs::remove_all(Dir / "config");
}

TEST_F(OrbHost, TimedemoPrintsFramesSecondsAndRate) {
    WriteWorld(GridWorld);
    const Result r = Orb({"--timedemo", "Up:10,Esc,Y"});
    EXPECT_EQ(r.Status, 0) << r.Stderr;
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    // From the first key read on: the first frame and nine more of Up, the frame before the exit
    // prompt and the prompt.
    const std::string last = r.Stdout.substr(r.Stdout.rfind('\n', r.Stdout.size() - 2) + 1);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(
        last, m, std::regex("timedemo: (\\d+) frames, (\\d+\\.\\d{3}) seconds, (\\d+\\.\\d) fps\n")))
        << last;
    EXPECT_EQ(m[1], "12");
    const double seconds = std::stod(m[2]), fps = std::stod(m[3]);
    ASSERT_GT(seconds, 0.001);
    // Without a world there is nothing to time, and no figure is printed.
    fs::remove(kWorldFileName);
    const Result failed = Orb({"--timedemo", "Up:10,Esc,Y"});
    EXPECT_EQ(failed.Status, 1);
    EXPECT_EQ(failed.Stdout.find("timedemo:"), std::string::npos) << failed.Stdout;
    // The rate is the frames over the unrounded seconds, which lie within half a millisecond.
    EXPECT_GE(fps, 12 / (seconds + 0.0005) - 0.05);
    EXPECT_LE(fps, 12 / (seconds - 0.0005) + 0.05);
}

}  // namespace

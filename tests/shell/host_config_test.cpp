// SPDX-License-Identifier: MIT
// The config file of the host options: settings read, bad files named with their line and ignored.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "shell/host_config.h"

using namespace orb;
namespace fs = std::filesystem;

namespace {

// Feeds small TOML texts to ReadHostConfig through a scratch file and checks three results
// together: the returned flag, the HostOptions passed in and the warning text. The tests that read
// a file call Write first and then read the same Path, which SetUp places in a fresh directory and
// TearDown removes. The last test needs no file: it changes the process environment, checks the
// path DefaultConfigPath builds from it and puts the environment back.
class HostConfig : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes running side by side apart. Tests within one process
        // share the name, so each relies on the TearDown before it to start without a file.
        Dir = fs::temp_directory_path() / ("orb-host-config-" + std::to_string(getpid()));
        fs::create_directories(Dir);
        Path = (Dir / "orb.toml").string();
    }
    void TearDown() override { fs::remove_all(Dir); }
    // Each call replaces the whole file. The temporary stream closes at the end of the statement,
    // so the text is on disk before a read opens it.
    void Write(const std::string& text) { std::ofstream(Path, std::ios::binary) << text; }
    fs::path Dir;
    std::string Path;
};

TEST_F(HostConfig, SettingsAreReadAndAMissingFileChangesNothing) {
    HostOptions o;
    std::string warning;
    EXPECT_TRUE(ReadHostConfig(Path, o, warning));  // not there
    EXPECT_EQ(o.Scale, 0);
    EXPECT_FALSE(o.Fps);
    Write("# my window\nscale = 3\nfullscreen = true\nfps = 0\nthreads = 4\n");
    ASSERT_TRUE(ReadHostConfig(Path, o, warning)) << warning;
    EXPECT_EQ(o.Threads, 4);
    EXPECT_EQ(o.Scale, 3);
    EXPECT_TRUE(o.Fullscreen);
    EXPECT_EQ(o.Fps, 0);
    Write("fps = 60\n");  // only what the file names changes
    ASSERT_TRUE(ReadHostConfig(Path, o, warning)) << warning;
    EXPECT_EQ(o.Fps, 60);
    // The 3 comes from the first text: the same options go through both reads, and the second text
    // has no scale.
    EXPECT_EQ(o.Scale, 3);
}

TEST_F(HostConfig, TheExplorerAndTheKeysAreRead) {
    Write(
        "explore = true\n[explorer]\nwalk_speed = 200\neye_height = 20.5\n"
        "[keys]\nw = \"Up\"\nSPACE = \"fly\"\nComma = \"Left\"\n");
    HostOptions o;
    std::string warning;
    ASSERT_TRUE(ReadHostConfig(Path, o, warning)) << warning;
    EXPECT_TRUE(o.Explore);
    EXPECT_EQ(o.Explorer.WalkSpeed, 200);
    // 20.5 has an exact binary form, so comparing for equality holds.
    EXPECT_EQ(o.Explorer.EyeHeight, 20.5);
    EXPECT_EQ(o.Explorer.TurnSpeed, ExplorerSettings{}.TurnSpeed);  // not named: as it was
    // Names in any case; a key not named goes through as it is.
    EXPECT_EQ(o.KeyMapping.Apply(Key{0x11, false}), (Key{0x48, true}));   // W acts as Up
    EXPECT_EQ(o.KeyMapping.Apply(Key{0x39, false}), (Key{0x21, false}));  // Space as F, the fly key
    EXPECT_EQ(o.KeyMapping.Apply(Key{0x33, false}), (Key{0x4B, true}));   // Comma as Left
    EXPECT_EQ(o.KeyMapping.Apply(Key{0x48, true}), (Key{0x48, true}));
}

TEST_F(HostConfig, ABadFileIsNamedWithItsLineAndIgnoredAsAWhole) {
    const struct {
        const char* Text;
        // Both count from 1. A bad value is marked at its first character (column 9 in "scale =
        // 0"), an unknown table at its name, past the bracket. In the nested key the 64th letter
        // stands at column 127, so 128 is the dot that opens level 65.
        const char* Place;  // LINE:COLUMN
        const char* Says;
    } cases[] = {
        {"scale = 2\nfps = \n", "2:7", ""},                         // not TOML
        {"scale = 2\nfps = 30\nvsync = true\n", "3:1", "'vsync'"},  // unknown setting
        {"scale = 0\n", "1:9", "scale: takes a whole number from 1 to 8, not '0'"},  // out of range
        {"scale = 2.0\n", "1:9", "scale: takes a whole number from 1 to 8, not '2.0'"},  // not a whole number
        {"fps = 1001\n", "1:7", "fps: takes a whole number from 0 to 1000, not '1001'"},
        {"fps = \"30\"\n", "1:7", "fps: takes a whole number from 0 to 1000, not '\"30\"'"},
        {"threads = 0\n", "1:11", "threads"},
        {"scale = 2\n\nfullscreen = 1\n", "3:14", "fullscreen: takes true or false, not '1'"},
        {"[window]\nscale = 2\n", "1:2", "'window'"},
        {"threads = 0\nfps = 2000\n", "1:11", "threads"},  // of two mistakes, the first in the file
        // What the TOML reader cannot take safely is refused before it reads.
        {"\xC3\xA9 = 1\n", "1:1", "the character U+00E9 is accepted in comments only"},
        {"x = [1,\xE2\x80\xA8]\n", "1:8", "the character U+2028 is accepted in strings and comments only"},
        {"[\xD4\x80]\n", "1:2", "the character U+0500 is accepted in strings and comments only"},
        {"a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a"
         ".a.a.a.a.a.a.a.a.a.a.a.a.a.a.a = 1\n",
         "1:128", "nested deeper than 64 levels"},
        {"explore = 1\n", "1:11", "explore: takes true or false, not '1'"},
        {"[explorer]\nwalk_speed = 0\n", "2:14", "explorer.walk_speed: takes a number from 1 to 2000, not '0'"},
        {"[explorer]\nturn_speed = \"fast\"\n", "2:14", "explorer.turn_speed: takes a number from 1 to 1000"},
        {"[explorer]\nrun_speed = 3\n", "2:1", "unknown setting 'explorer.run_speed'"},
        {"[keys]\nw = \"Up\"\nq = \"Jump\"\n", "3:5",
         "keys.q: takes the name of a key or Fly, StrafeLeft, StrafeRight, not '\"Jump\"'"},
        {"[keys]\nwhoops = \"Up\"\n", "2:1", "keys: no key is called 'whoops'"},
        {"[keys]\nw = 72\n", "2:5", "keys.w: takes the name of a key"},
    };
    for (const auto& c : cases) {
        Write(c.Text);
        HostOptions o;
        // No text below sets 5, so a "scale = 2" taken before a later mistake would show.
        o.Scale = 5;
        std::string warning;
        EXPECT_FALSE(ReadHostConfig(Path, o, warning)) << c.Text;
        // A search backwards from position 0 can match only there, so this tests how the warning
        // begins.
        EXPECT_EQ(warning.rfind(Path + ":" + c.Place + ": ", 0), 0u) << c.Text << warning;
        EXPECT_NE(warning.find(c.Says), std::string::npos) << warning;
        EXPECT_EQ(warning.find('\n'), std::string::npos) << warning;
        EXPECT_EQ(o.Scale, 5) << c.Text;  // nothing of a bad file is taken
        EXPECT_FALSE(o.Fullscreen);
        // The case with vsync has a valid "fps = 30" before its mistake; that must be dropped too.
        EXPECT_FALSE(o.Fps);
        EXPECT_FALSE(o.Explore);
        // Likewise the valid W entry ahead of the bad Q entry.
        EXPECT_TRUE(o.KeyMapping.Empty());
    }
}

TEST_F(HostConfig, ThePathFollowsTheBaseDirectoryVariables) {
    const char* savedConfig = std::getenv("XDG_CONFIG_HOME");
    // Copied because setenv may invalidate the pointer from getenv. Afterwards the pointer serves
    // only to tell unset from set.
    const std::string config = savedConfig != nullptr ? savedConfig : "";
    setenv("XDG_CONFIG_HOME", "/etc/xdg-test", 1);
    EXPECT_EQ(DefaultConfigPath(), "/etc/xdg-test/orb/orb.toml");
    setenv("XDG_CONFIG_HOME", "relative", 1);  // invalid: HOME's default instead
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        EXPECT_EQ(DefaultConfigPath(), std::string(home) + "/.config/orb/orb.toml");
    }
    // The environment belongs to the whole process, so later tests would see a value left here.
    // The checks above are EXPECTs, which carry on after a failure, so this is still reached.
    if (savedConfig != nullptr) {
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    } else {
        unsetenv("XDG_CONFIG_HOME");
    }
}

}  // namespace

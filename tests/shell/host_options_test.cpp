// SPDX-License-Identifier: MIT
// Host options of orb, parsed before the demo runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "cp/usable_cpus.h"
#include "shell/host_options.h"
#include "shell/orb_main.h"

using namespace orb;

namespace {

// Checks how a command line becomes a HostOptions, or is refused with a reason in error, and what
// OrbMain then prints and returns. Parse puts the program name in front of the arguments, since
// ParseHostOptions takes an argc and argv pair as main does; it works on its own copy, so the
// tables of cases stay as written. The first tests look at the parsed fields and the error texts
// through it, or call ParseHostOptions directly when a config is passed. The later ones run
// OrbMain with its output captured, where the stream and the exit status matter too.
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
    EXPECT_EQ(none->Threads, 1);
    EXPECT_TRUE(none->Skip);
    const auto all = Parse({"--fullscreen", "--scale", "3", "--fps", "0", "--keys", "Up:2,Esc,Y", "--record",
                            "out", "--threads", "4", "--no-skip"},
                           error);
    ASSERT_TRUE(all) << error;
    EXPECT_TRUE(all->Fullscreen);
    EXPECT_EQ(all->Scale, 3);
    // Fps is an optional, so 0 given by the user is a value and differs from no --fps at all,
    // which the empty command line above leaves unset. An unset Fps would fail this comparison.
    EXPECT_EQ(all->Fps, 0);
    EXPECT_TRUE(all->Headless);  // a key script needs no window
    // The count is of the steps the script expands to, not of its comma-separated items: three
    // items give 12 here, and the single item Up:3 gives 4 further down.
    EXPECT_EQ(all->Keys->Steps().size(), 12u);
    EXPECT_EQ(all->RecordDir, "out");
    EXPECT_EQ(all->Threads, 4);
    EXPECT_FALSE(all->Skip);
    EXPECT_FALSE(all->Timedemo);
    const auto files = Parse({"--world", "w.dat", "--dir", "here", "--record-keys", "k.txt"}, error);
    ASSERT_TRUE(files) << error;
    EXPECT_EQ(files->World, "w.dat");
    EXPECT_EQ(files->Dir, "here");
    EXPECT_EQ(files->RecordKeys, "k.txt");
    // Recording the keys does not imply Headless, unlike replaying them with --keys: the keys to
    // record may come from a user at a window.
    EXPECT_FALSE(files->Headless);
    // A bare file name fills the same World field as --world. The value of --direction starts with
    // a minus sign and must still be taken as a value, not as an unknown option.
    const auto content =
        Parse({"h.png", "--colormap", "c.png", "--pos", "10,-20,30", "--direction", "-1048576,5", "--watch"},
              error);
    ASSERT_TRUE(content) << error;
    EXPECT_EQ(content->World, "h.png");
    EXPECT_EQ(content->ColourFile, "c.png");
    EXPECT_EQ(content->Position, (std::array<int32_t, 3>{10, -20, 30}));
    // -1048576 is accepted as a component, while the table of bad options has 1048577, one further
    // from zero, refused.
    EXPECT_EQ(content->Direction, (std::array<int32_t, 2>{-1048576, 5}));
    EXPECT_TRUE(content->Watch);
    EXPECT_FALSE(none->Position.has_value());
    EXPECT_FALSE(none->Watch);
    const auto timedemo = Parse({"--timedemo", "Up:3"}, error);
    ASSERT_TRUE(timedemo) << error;
    EXPECT_TRUE(timedemo->Timedemo);
    EXPECT_TRUE(timedemo->Headless);
    // --timedemo takes the script itself, so it fills Keys just as --keys does, and turns on
    // Headless as well.
    EXPECT_EQ(timedemo->Keys->Steps().size(), 4u);
}

TEST(HostOptions, AKeyScriptFileIsReadAfterTheCommandLine) {
    // The command line only names the file; whether it can be read is found out afterwards, as a
    // failure of its own (orb_main_test).
    std::string error;
    auto o = Parse({"--keys", "@/no/such/script"}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_TRUE(o->Headless);
    // Keys stays unset until the file is read; until then only KeysFile, without its leading @,
    // tells that a script was asked for.
    EXPECT_FALSE(o->Keys);
    EXPECT_EQ(o->KeysFile, "/no/such/script");
    EXPECT_FALSE(ReadKeysFile(*o, error));
    EXPECT_EQ(error, "/no/such/script: cannot read the key script: No such file or directory");
    // A script given as text needs no file.
    o = Parse({"--keys", "Up:3"}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_TRUE(o->KeysFile.empty());
    // With KeysFile empty, ReadKeysFile succeeds and leaves the steps already parsed in place, so
    // a caller can call it after every successful parse without first asking which form was given.
    EXPECT_TRUE(ReadKeysFile(*o, error)) << error;
    EXPECT_EQ(o->Keys->Steps().size(), 4u);
}

TEST(HostOptions, TheCommandLineWinsOverTheConfigFile) {
    HostOptions config;
    config.Scale = 3;
    config.Fps = 60;
    config.Fullscreen = true;
    std::string error;
    std::vector<const char*> args = {"orb", "--scale", "1"};
    // The config is the starting point of the parse: an option on the command line replaces its
    // field, and the others keep the config's value. Here Scale goes from 3 to 1, while Fps stays
    // 60 and Fullscreen stays on.
    const auto o = ParseHostOptions(static_cast<int>(args.size()), args.data(), error, config);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->Scale, 1);
    EXPECT_EQ(o->Fps, 60);
    EXPECT_TRUE(o->Fullscreen);
    args = {"orb", "--fps", "0"};
    // Being given is what counts, not being non-zero: --fps 0 replaces the 60 of the config.
    EXPECT_EQ(ParseHostOptions(static_cast<int>(args.size()), args.data(), error, config)->Fps, 0);
}

TEST(HostOptions, BadOptionsNameTheArgument) {
    // Each bad command line, and the text its one-line reason must contain.
    const std::vector<std::pair<std::vector<const char*>, const char*>> bad = {
        {{"--scale"}, "--scale"},
        {{"--scale", "0"}, "--scale"},
        {{"--scale", "x"}, "--scale"},
        {{"--fps", "-1"}, "--fps"},
        {{"--keys", "Hom"}, "Hom"},
        {{"--record", ""}, "--record"},
        {{"--threads", "0"}, "--threads"},
        {{"--frobnicate"}, "--frobnicate"},
        {{"a.dat", "b.dat"}, "b.dat"},
        {{"a.dat", "--world", "b.dat"}, "--world"},
        {{"--pos", "1,2"}, "--pos: takes three whole numbers X,Y,Z, not '1,2'"},
        {{"--pos", "1,2,5000000"}, "--pos: takes coordinates from -4194304 to 4194303"},
        {{"--direction", "0,0"}, "--direction: needs a non-zero direction"},
        {{"--direction", "1048577,0"}, "--direction: needs a non-zero direction"},
        {{"--colormap", ""}, "--colormap"},
        {{"--world", ""}, "--world"},
        {{"--dir", ""}, "--dir"},
        {{"--record-keys"}, "--record-keys"},
        {{"--timedemo", "Up", "--keys", "Up"}, "--timedemo"},
        {{"--timedemo", "Up", "--fps", "5"}, "--fps"},
        {{"--keys", "@"}, "--keys"},
        {{"--shell-completion", "tcsh"}, "--shell-completion"}};
    // The text to find is the option in most rows, but the offending word where that helps more,
    // such as the misspelt key Hom or the second file b.dat. Each row needs at least one argument,
    // because a failure is reported with args[0].
    for (const auto& [args, named] : bad) {
        std::string error;
        EXPECT_FALSE(Parse(args, error)) << args[0];
        EXPECT_NE(error.find(named), std::string::npos) << "'" << error << "' does not name " << named;
        // The reason must stay on one line, and the check after this one keeps CLI11's own range
        // hint out of it.
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_EQ(error.find("INT in ["), std::string::npos) << error;
    }
}

// The numbers are refused in the words every program uses for a value out of its range.
TEST(HostOptions, NumbersOutOfRangeAreRefusedInTheProgramsWording) {
    // The most threads fit the machine: 4 per usable CPU, at least 16.
    const std::string threads = "--threads: takes a thread count from 1 to " + std::to_string(MostThreads());
    // The first count above the limit. With 8 usable CPUs the limit is 32 and this is 33; with 2
    // the floor of 16 applies and this is 17. The string must outlive the table below, which keeps
    // a pointer to its characters.
    const std::string tooMany = std::to_string(MostThreads() + 1);
    const std::pair<std::vector<const char*>, std::string> cases[] = {
        {{"--threads", "0"}, threads + ", not '0'"},
        {{"--threads", "four"}, threads + ", not 'four'"},
        {{"--threads", tooMany.c_str()}, threads + ", not '" + tooMany + "'"},
        {{"--scale", "9"}, "--scale: takes a whole number from 1 to 8, not '9'"},
        {{"--fps", "-1"}, "--fps: takes a whole number from 0 to 1000, not '-1'"},
    };
    for (const auto& [args, says] : cases) {
        std::string error;
        EXPECT_FALSE(Parse(args, error)) << args[0];
        // The whole text is compared here, unlike the search for a part in the test before, so a
        // change of wording or range has to be made here too.
        EXPECT_EQ(error, says);
    }
}

TEST(HostOptions, HelpAndVersionGoToStandardOutput) {
    // No config file of the user's may add its warnings to the output.
    setenv("XDG_CONFIG_HOME", "/nonexistent/orb-test", 1);
    const std::string usage = HostUsage();
    EXPECT_EQ(usage.rfind("Usage: orb", 0), 0u) << usage;
    for (const char* option :
         {"--help", "--version", "--fullscreen", "--scale N", "--fps N", "--headless", "--keys SCRIPT",
          "--record DIR", "--record-keys FILE", "--timedemo SCRIPT", "--world FILE", "--dir DIR",
          "--threads N", "--no-skip", "@FILE", "orb.toml", "Alt+Enter"}) {
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    }
    // The values are named as above, without CLI11's type and range hints.
    for (const char* hint : {"TEXT", "INT", "REQUIRED", "Excludes", " in ["}) {
        EXPECT_EQ(usage.find(hint), std::string::npos) << hint << " in\n" << usage;
    }
    // Filled to an 80-column terminal.
    std::istringstream lines(usage);
    // 79 characters at most leave the last column free, so that a line does not wrap on a terminal
    // that breaks after filling column 80.
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
    // The flag comes after a valid option, and the help must still be all that is printed, with
    // status 0. Both streams are captured anew in each round, as googletest allows one capture of
    // a stream at a time.
    for (const char* flag : {"--help", "-h"}) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const char* argv[] = {"orb", "--scale", "2", flag};
        EXPECT_EQ(OrbMain(4, argv), 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), usage);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
    testing::internal::CaptureStdout();
    const char* version[] = {"orb", "--version"};
    EXPECT_EQ(OrbMain(2, version), 0);
    const std::string line = testing::internal::GetCapturedStdout();
    EXPECT_EQ(line, HostVersionLine() + "\n");
    EXPECT_EQ(line.rfind("orb ", 0), 0u);
}

// The hidden --shell-completion answers with the script alone, whatever else the command line holds
// (the build runs it to make the installed completions), and stays out of the help.
TEST(HostOptions, ShellCompletionGoesToStandardOutput) {
    setenv("XDG_CONFIG_HOME", "/nonexistent/orb-test", 1);
    EXPECT_EQ(HostUsage().find("--shell-completion"), std::string::npos);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // --bogus would be refused on an ordinary command line, yet it must not spoil the script or
    // the status 0 here, even though it follows the request.
    const char* argv[] = {"orb", "--scale", "2", "--shell-completion", "bash", "--bogus"};
    EXPECT_EQ(OrbMain(6, argv), 0);
    const std::string script = testing::internal::GetCapturedStdout();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // This is the line by which bash ties the function _orb to the command orb; without it the
    // script would define a function that completion never calls.
    EXPECT_NE(script.find("complete -F _orb orb\n"), std::string::npos) << script;
    EXPECT_NE(script.find("--threads"), std::string::npos) << script;
}

TEST(HostOptions, BadCommandLineExitsTwoWithOneLine) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const char* bad[] = {"orb", "--headless", "--nope"};
    // Status 2 sets a bad command line apart from a run that failed, which exits with 1. The valid
    // --headless before it makes sure that the reason names the argument at fault and not just the
    // first one.
    EXPECT_EQ(OrbMain(3, bad), 2);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(err.rfind("orb: ", 0), 0u) << err;
    EXPECT_NE(err.find("--nope"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

}  // namespace

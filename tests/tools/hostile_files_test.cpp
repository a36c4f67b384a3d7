// SPDX-License-Identifier: MIT
// Every file every program reads or writes, given something that is no proper file: a FIFO (which
// would block a plain open for ever), a folder, /dev/zero (endless), a 300,000-level TOML key and a
// file of control characters as inputs; a FIFO that nobody reads and a device node as outputs. Each
// run ends within seconds with its one-line message naming the file and its exit status; a device
// stays a device.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/scratch_dir.h"
#include "tests/tools/program_run.h"

namespace {

namespace fs = std::filesystem;

using testing_program_run::ProgramRun;

class HostileFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        Dir = testing_scratch::ScratchDir("orb-hostile-files");
        ASSERT_EQ(mkfifo((Dir / "fifo").c_str(), 0600), 0);
        fs::create_directories(Dir / "folder");
        std::string deep = "a";
        for (int i = 0; i < 300000; ++i) deep += ".a";
        Write("deep.toml", deep + " = 1\n");
        Write("control.txt", "\x1b[2J\x1b]0;owned\x07 = 1\n\x01\x02\x7f\n");
        fs::copy_file(std::string(ORB_TEXTURES) + "/flat_grass.bmp", Dir / "good.bmp");
    }
    void TearDown() override { fs::remove_all(Dir); }

    void Write(const std::string& name, const std::string& text) {
        std::ofstream(Dir / name, std::ios::binary) << text;
    }
    // Runs the shell command `command` in the scratch folder, at most 20 seconds.
    ProgramRun Run(const std::string& command) {
        return testing_program_run::RunInFolder(Dir, "timeout 20 " + command);
    }

    fs::path Dir;
};

std::string Q(const std::string& s) {
    return "'" + s + "'";
}

// One way a program reads a file: the command with FILE where the file goes, the status a refusal
// exits with, and whether the file is read as TOML. A world that opens but is no world is refused by
// the demo itself, in its own framed error on standard output (Demo).
struct InputPath {
    std::string Command;
    int Status;
    bool Toml = false;
    bool Demo = false;
};

// A scene that names FILE in one of its parts.
std::string SceneNaming(const std::string& part) {
    if (part == "texture") return "[materials.m]\ntexture = \"FILE\"\n";
    if (part == "height") return "[[terrain]]\nheight = \"FILE\"\ncolour = \"good.bmp\"\n";
    if (part == "colour") return "[[terrain]]\nheight = \"good.bmp\"\ncolour = \"FILE\"\n";
    if (part == "model") return "[[model]]\nfile = \"FILE\"\n";
    return "[[slices]]\nfiles = [\"FILE\"]\n";
}

TEST_F(HostileFiles, EveryInputRefusesWhatIsNoProperFileAtOnce) {
    const std::string world = Q(ORB_DEMO_WORLD);
    const std::string orb = Q(ORB_PROGRAM) + " --headless";
    std::vector<InputPath> paths = {
        {Q(ORB_WORLD) + " info FILE", 1, false},
        {Q(ORB_WORLD) + " check FILE", 1, false},
        {Q(ORB_RENDER) + " --world FILE -o out.png", 1, false},
        {Q(ORB_BMP) + " info FILE", 1, false},
        {Q(ORB_BMP) + " convert FILE out.bmp", 1, false},
        {Q(ORB_MKWORLD) + " FILE -o out.dat", 1, true},
        {Q(ORB_MKWORLD) + " --vox FILE -o out.dat", 1, false},
        {Q(ORB_MKWORLD) + " --heightmap FILE -o out.dat", 1, false},
        {Q(ORB_MKWORLD) + " --heightmap good.bmp --colormap FILE -o out.dat", 1, false},
        {orb + " --world FILE --keys Esc,Y", 1, false, true},
        {orb + " --world " + world + " --keys @FILE", 1, false},
        {orb + " --world " + world + " --timedemo @FILE", 1, false},
        // A config file that cannot be taken is said and ignored: the demo runs.
        {"env XDG_CONFIG_HOME='" + (Dir / "config").string() + "' " + orb + " --world " + world +
             " --keys Esc,Y",
         0, true},
#ifdef ORB_BENCH
        {Q(ORB_BENCH) + " --world FILE --summary-only", 1, false},
#endif
    };
    for (const char* part : {"texture", "height", "colour", "model", "slices"}) {
        const std::string scene = std::string("scene-") + part + ".toml";
        paths.push_back({Q(ORB_MKWORLD) + " " + scene + " -o out.dat", 1, false});
    }
    const struct {
        std::string File;
        const char* Says;      // for every input path
        const char* TomlSays;  // for a TOML input, when it differs
    } kinds[] = {
        {"fifo", "not a regular file (a FIFO)", nullptr},
        {"folder", "Is a directory", nullptr},
        {"/dev/zero", "not a regular file (a device)", nullptr},
        {"deep.toml", "", "nested deeper than 64 levels"},
        {"control.txt", "", ""},
    };
    for (const auto& kind : kinds) {
        const std::string file = kind.File[0] == '/' ? kind.File : (Dir / kind.File).string();
        for (const char* part : {"texture", "height", "colour", "model", "slices"}) {
            std::string text = SceneNaming(part);
            text.replace(text.find("FILE"), 4, file);
            Write(std::string("scene-") + part + ".toml", text);
        }
        fs::remove_all(Dir / "config");
        fs::create_directories(Dir / "config" / "orb");
        fs::create_symlink(file, Dir / "config" / "orb" / "orb.toml");
        for (const InputPath& path : paths) {
            std::string command = path.Command;
            if (const size_t at = command.find("FILE"); at != std::string::npos)
                command.replace(at, 4, Q(file));
            const auto start = std::chrono::steady_clock::now();
            const ProgramRun run = Run(command);
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const std::string where = kind.File + " as " + path.Command + ":\n  " + run.Err;
            EXPECT_EQ(run.Status, path.Status) << where;
            EXPECT_LT(seconds, 10.0) << where;
            if (path.Demo && run.Err.empty()) {
                EXPECT_NE(run.Out.find("* Orb ERROR: "), std::string::npos) << where << run.Out;
                continue;
            }
            // The message names the file (a config file by its own name), in one line of readable length,
            // with nothing of the file's control characters.
            const std::string named =
                path.Command.starts_with("env ") ? "orb.toml" : fs::path(file).filename().string();
            EXPECT_NE(run.Err.find(named), std::string::npos) << where;
            EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << where;
            EXPECT_LT(run.Err.size(), 400u) << where;
            EXPECT_EQ(run.Err.find_first_of("\x1b\x07\x01\x02\x7f"), std::string::npos) << where;
            const char* says = path.Toml && kind.TomlSays != nullptr ? kind.TomlSays : kind.Says;
            EXPECT_NE(run.Err.find(says), std::string::npos) << where << "  (wanted '" << says << "')";
        }
    }
}

TEST_F(HostileFiles, EveryOutputWritesADeviceInPlaceAndRefusesAFifoNobodyReads) {
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(mknod((Dir / "null-copy").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    }
    const std::string world = Q(ORB_DEMO_WORLD);
    const std::string orb = Q(ORB_PROGRAM) + " --headless --world " + world + " --keys Esc,Y";
    const std::vector<std::string> outputs = {
        Q(ORB_RENDER) + " --world " + world + " -o FILE",
        Q(ORB_MKWORLD) + " --grid 16 -o FILE",
        Q(ORB_BMP) + " convert good.bmp FILE",
        orb + " --record-keys FILE",
    };
    for (const std::string& output : outputs) {
        for (const std::string& name : {std::string("fifo"), std::string("null-copy")}) {
            if (name == "null-copy" && !root) continue;  // mknod needs root
            std::string command = output;
            command.replace(command.find("FILE"), 4, name);
            const ProgramRun run = Run(command);
            const std::string where = name + " as " + output + ":\n  " + run.Err;
            if (name == "fifo") {
                EXPECT_EQ(run.Status, 1) << where;
                EXPECT_EQ(run.Err.find("fifo: "), run.Err.find(':') + 2) << where;  // named first
                EXPECT_NE(run.Err.find(": a FIFO that no process reads\n"), std::string::npos) << where;
            } else {
                EXPECT_EQ(run.Status, 0) << where;
            }
            struct stat info {};
            ASSERT_EQ(lstat((Dir / name).c_str(), &info), 0) << where;
            EXPECT_TRUE(name == "fifo" ? S_ISFIFO(info.st_mode) : S_ISCHR(info.st_mode)) << where;
        }
    }
    // Standard output is written in place too, and the line naming it goes to standard error.
    const std::pair<std::string, std::string> toStandardOutput[] = {
        {outputs[0], "\x89PNG"}, {outputs[2], "BM"}, {outputs[3], "#"}};
    for (const auto& [output, starts] : toStandardOutput) {
        std::string command = output;
        command.replace(command.find("FILE"), 4, "/dev/stdout");
        const ProgramRun run = Run(command);
        EXPECT_EQ(run.Status, 0) << command << ": " << run.Err;
        EXPECT_EQ(run.Out.rfind(starts, 0), 0u) << command << ": " << run.Out.substr(0, 40);
        if (!command.starts_with(orb)) {
            EXPECT_NE(run.Err.find(": wrote /dev/stdout"), std::string::npos) << command << ": " << run.Err;
        }
    }
    // No temporary is left beside the outputs.
    for (const auto& entry : fs::directory_iterator(Dir)) {
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
    }
}

}  // namespace

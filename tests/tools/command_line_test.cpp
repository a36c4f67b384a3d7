// SPDX-License-Identifier: MIT
// The command-line style every program shares: --help and --version on standard output with status 0,
// a refused command line as one line naming the argument with status 2, a failure as one line naming
// the file with status 1.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cp/command_line.h"
#include "cp/usable_cpus.h"
#include "tests/tools/program_run.h"

namespace {

using testing_program_run::ProgramRun;

class CommandLineTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        Dir = std::filesystem::path(::testing::TempDir()) / ("orb_command_line_" + std::to_string(getpid()));
        std::filesystem::create_directories(Dir);
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(Dir); }

    // Runs `program args` in the scratch folder, standard output and error kept apart, after the shell
    // commands `setup` (e.g. a limit).
    static ProgramRun Execute(const std::string& program, const std::string& args,
                              const std::string& setup = "") {
        return testing_program_run::RunInFolder(
            Dir, (setup.empty() ? "" : setup + " && ") + "'" + program + "' " + args);
    }
    static std::string Read(const std::string& path) { return testing_program_run::ReadText(path); }
    static size_t Lines(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

    static inline std::filesystem::path Dir;
};

struct Program {
    const char* Name;
    const char* Path;
};

const std::vector<Program>& Programs() {
    static const std::vector<Program> programs = {
        {"orb-render", ORB_RENDER},   {"orb-world", ORB_WORLD},
        {"orb-mkworld", ORB_MKWORLD}, {"orb-bmp", ORB_BMP},
#ifdef ORB_BENCH
        {"orb-bench", ORB_BENCH},
#endif
    };
    return programs;
}

TEST_F(CommandLineTest, EveryProgramHasHelpVersionAndRefusesAnUnknownOption) {
    for (const Program& p : Programs()) {
        const std::string name = p.Name;
        const ProgramRun help = Execute(p.Path, "--help");
        EXPECT_EQ(help.Status, 0) << name;
        EXPECT_NE(help.Out.find("Usage: " + name + " "), std::string::npos) << name << ": " << help.Out;
        EXPECT_NE(help.Out.find("--version"), std::string::npos) << name;
        EXPECT_EQ(help.Err, "") << name;

        const ProgramRun version = Execute(p.Path, "--version");
        EXPECT_EQ(version.Status, 0) << name;
        EXPECT_EQ(version.Out, name + " " + orb::OrbVersion() + "\n");
        EXPECT_EQ(version.Err, "") << name;

        const ProgramRun bogus = Execute(p.Path, "--bogus-option");
        EXPECT_EQ(bogus.Status, 2) << name;
        EXPECT_EQ(bogus.Out, "") << name;
        EXPECT_EQ(Lines(bogus.Err), 1u) << name << ": " << bogus.Err;
        EXPECT_EQ(bogus.Err.rfind(name + ": ", 0), 0u) << bogus.Err;
        EXPECT_NE(bogus.Err.find("--bogus-option"), std::string::npos) << bogus.Err;

        // The completion scripts the build installs, hidden from the help.
        EXPECT_EQ(help.Out.find("--shell-completion"), std::string::npos) << name;
        std::string function = "_" + name;
        std::replace(function.begin(), function.end(), '-', '_');
        for (const auto& [shell, registers] :
             {std::pair{"bash", "complete -F " + function + " " + name + "\n"},
              std::pair{"zsh", "#compdef " + name + "\n"}, std::pair{"fish", "complete -c " + name + " "}}) {
            const ProgramRun script = Execute(p.Path, std::string("--shell-completion ") + shell);
            EXPECT_EQ(script.Status, 0) << name << " " << shell << ": " << script.Err;
            EXPECT_NE(script.Out.find(registers), std::string::npos) << name << " " << shell << ":\n"
                                                                     << script.Out;
            EXPECT_EQ(script.Err, "") << name;
        }
    }
    EXPECT_STRNE(orb::OrbVersion(), "");
}

// Every help, of a program and of each of its commands, starts with its usage line and names option
// values as the program does (FILE, N), without CLI11's own type and range hints.
TEST_F(CommandLineTest, EveryHelpReadsCleanly) {
    std::vector<std::pair<const char*, std::string>> helps;
    for (const Program& p : Programs()) helps.emplace_back(p.Path, "--help");
    for (const char* command : {"info", "cluster", "position", "check"})
        helps.emplace_back(ORB_WORLD, command + std::string(" --help"));
    for (const char* command : {"info", "pixels", "convert", "half", "colors"})
        helps.emplace_back(ORB_BMP, command + std::string(" --help"));
    const std::regex hint(
        "\\b(TEXT|INT|UINT|FLOAT|REQUIRED|SUBCOMMANDS?|Positionals|Subcommands)\\b|in \\[|:[A-Z]");
    for (const auto& [path, args] : helps) {
        const ProgramRun run = Execute(path, args);
        EXPECT_EQ(run.Status, 0) << path << " " << args;
        EXPECT_EQ(run.Out.rfind("Usage: ", 0), 0u) << path << " " << args << ":\n" << run.Out;
        std::smatch m;
        EXPECT_FALSE(std::regex_search(run.Out, m, hint))
            << path << " " << args << ": '" << m.str() << "' in\n"
            << run.Out;
        EXPECT_NE(run.Out.find("Exit status: 0 on success, 1 on a failure"), std::string::npos)
            << path << " " << args;
        // Filled to an 80-column terminal.
        std::istringstream lines(run.Out);
        for (std::string line; std::getline(lines, line);) {
            EXPECT_LE(line.size(), 79u) << path << " " << args << ": " << line;
        }
    }
}

// The help's texts are filled at spaces: paragraphs kept, a word too long for the width alone on its line.
TEST(FillParagraphsTest, FillsWordsIntoLinesAndKeepsParagraphs) {
    struct Case {
        const char* Text;
        size_t Width;
        const char* Filled;
    };
    const Case cases[] = {
        {"", 10, ""},
        {"one two three", 20, "one two three"},
        {"one two three", 7, "one two\nthree"},
        {"one two three", 6, "one\ntwo\nthree"},
        {"one\ntwo  three ", 20, "one two three"},
        {"a b\n\nc d", 20, "a b\n\nc d"},
        {"a\n \n\nb", 20, "a\n\nb"},
        {"short averyveryverylongword end", 8, "short\naveryveryverylongword\nend"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(orb::FillParagraphs(c.Text, c.Width), c.Filled) << "'" << c.Text << "' at " << c.Width;
    }
}

TEST_F(CommandLineTest, RefusedCommandLinesNameTheArgument) {
    struct Case {
        const char* Path;
        std::string Args;
        const char* Names;
    };
    const Case cases[] = {
        {ORB_RENDER, "--view 9", "--view"},
        {ORB_RENDER, "--fill 300", "--fill"},
        {ORB_RENDER, "stray", "stray"},
        {ORB_WORLD, "check w.dat extra", "extra"},
        {ORB_WORLD, "cluster w.dat 5 x", "x"},
        {ORB_WORLD, "", "command"},
        {ORB_MKWORLD, "--grid 0", "--grid"},
        {ORB_MKWORLD, "-o", "--output"},
        {ORB_MKWORLD, "--vox m.vox --scale", "--scale"},
        {ORB_MKWORLD, "--vox m.vox --scale 0", "--scale"},
        {ORB_MKWORLD, "--vox m.vox --shade dark", "--shade"},
        {ORB_MKWORLD, "--heightmap h.png --shade faces", "--shade faces with --vox"},
        {ORB_MKWORLD, "--vox m.vox --repeat", "--repeat goes with --heightmap"},
        {ORB_BMP, "colors in.bmp 0 out.bmp", "N"},
        {ORB_BMP, "frobnicate", "frobnicate"},
        {ORB_BMP, "half in.bmp out.bmp --shift-z", "--shift-z"},
        {ORB_WORLD, "--shell-completion tcsh", "--shell-completion: takes bash, zsh or fish, not 'tcsh'"},
        // An empty file or folder name is refused by every program alike, before anything is read.
        {ORB_RENDER, "-o ''", "-o: wants a file name"},
        {ORB_MKWORLD, "-o ''", "--output: wants a file name"},
        {ORB_MKWORLD, "--textures ''", "--textures: wants a folder"},
        {ORB_MKWORLD, "''", "SCENE: wants a file name"},
        {ORB_WORLD, "info ''", "FILE: wants a file name"},
        {ORB_BMP, "convert in.bmp ''", "OUT: wants a file name"},
#ifdef ORB_BENCH
        {ORB_BENCH, "--view 7", "--view"},
        {ORB_BENCH, "--benchmark_nonsense=1", "--benchmark_nonsense"},
        {ORB_BENCH, "--world ''", "--world: wants a file name"},
#endif
    };
    for (const Case& c : cases) {
        const ProgramRun run = Execute(c.Path, c.Args);
        EXPECT_EQ(run.Status, 2) << c.Path << " " << c.Args << ": " << run.Err;
        EXPECT_EQ(Lines(run.Err), 1u) << c.Args << ": " << run.Err;
        EXPECT_NE(run.Err.find(c.Names), std::string::npos) << c.Args << ": " << run.Err;
        // CLI11's type and range hints stay out of the refusals as out of the help.
        for (const char* hint : {"INT", "TEXT", " in ["})
            EXPECT_EQ(run.Err.find(hint), std::string::npos) << run.Err;
        EXPECT_FALSE(std::filesystem::exists(Dir / "out.bmp"));
    }
}

// A number out of its range, or no number, is refused in one wording by every program and option:
// "NAME: OPTION: takes WHAT from LOW to HIGH, not 'VALUE'", whether CLI11 checks the range or the
// program's own parser does.
TEST_F(CommandLineTest, NumbersOutOfRangeAreRefusedInOneWording) {
    struct Case {
        const char* Path;
        std::string Args;
        std::string Says;  // after "NAME: "
    };
    // The most threads fit the machine: 4 per usable CPU, at least 16.
    const std::string threads =
        "--threads: takes a thread count from 1 to " + std::to_string(orb::MostThreads());
    const Case cases[] = {
        {ORB_RENDER, "--threads 0", threads + ", not '0'"},
        {ORB_RENDER, "--threads 100000", threads + ", not '100000'"},
        {ORB_RENDER, "--view 9", "--view: takes a view number from 0 to 3, not '9'"},
        {ORB_MKWORLD, "--vox m.vox --scale 0", "--scale: takes a whole number from 1 to 256, not '0'"},
        {ORB_MKWORLD, "--heightmap h.png --height-scale 40000",
         "--height-scale: takes a number from 0 to 32766, not '40000'"},
        // A NaN compares false with both bounds: it must not slip through as a height scale.
        {ORB_MKWORLD, "--heightmap h.png --height-scale nan",
         "--height-scale: takes a number from 0 to 32766, not 'nan'"},
        {ORB_MKWORLD, "--heightmap h.png --height-scale x",
         "--height-scale: takes a number from 0 to 32766, not 'x'"},
        {ORB_BMP, "colors in.bmp 257 out.bmp", "N: takes a whole number from 1 to 256, not '257'"},
#ifdef ORB_BENCH
        {ORB_BENCH, "--threads 0", threads + ", not '0'"},
        {ORB_BENCH, "--threads many", threads + ", not 'many'"},
        {ORB_BENCH, "--view 7", "--view: takes a view number from 0 to 3, not '7'"},
#endif
    };
    for (const Case& c : cases) {
        const ProgramRun run = Execute(c.Path, c.Args);
        const std::string name = std::filesystem::path(c.Path).filename().string();
        EXPECT_EQ(run.Status, 2) << c.Args << ": " << run.Err;
        EXPECT_EQ(run.Err, name + ": " + c.Says + " (see " + name + " --help)\n");
    }
}

TEST_F(CommandLineTest, FailuresAreOneLineNamingTheFile) {
    const std::string missing = (Dir / "missing.dat").string();
    const std::string noDir = (Dir / "no" / "such" / "dir").string();
    struct Case {
        const char* Path;
        std::string Args;
        std::string Names;
    };
    const Case cases[] = {
        {ORB_RENDER, "--world '" + missing + "' -o x.png", missing},
        {ORB_RENDER, "--world '" + std::string(ORB_DEMO_WORLD) + "' -o '" + noDir + "/x.png'",
         noDir + "/x.png"},
        {ORB_MKWORLD, "--grid 16 -o '" + noDir + "/x.dat'", noDir + "/x.dat"},
        {ORB_WORLD, "info '" + missing + "'", missing},
        {ORB_BMP, "info '" + missing + "'", missing},
    };
    for (const Case& c : cases) {
        const ProgramRun run = Execute(c.Path, c.Args);
        EXPECT_EQ(run.Status, 1) << c.Path << " " << c.Args << ": " << run.Err;
        EXPECT_EQ(run.Out, "") << c.Args;
        EXPECT_EQ(Lines(run.Err), 1u) << c.Args << ": " << run.Err;
        EXPECT_NE(run.Err.find(c.Names + ": "), std::string::npos) << c.Args << ": " << run.Err;
    }
}

// An input file that cannot be opened is named with the system's reason, by every program alike; a
// folder is no file (the scene reader would read it as an empty scene and build a world of it).
TEST_F(CommandLineTest, UnreadableInputsAreNamedWithTheReason) {
    std::filesystem::create_directories(Dir / "folder");
    const std::string missing = "'" + (Dir / "missing.in").string() + "'";
    const std::string folder = "'" + (Dir / "folder").string() + "'";
    struct Case {
        const char* Path;
        std::string Args;  // FILE stands for the input
        std::string What;
    };
    const Case cases[] = {
        {ORB_RENDER, "--world FILE -o x.png", "the world file"},
        {ORB_WORLD, "info FILE", "the world file"},
        {ORB_WORLD, "check FILE", "the world file"},
        {ORB_MKWORLD, "FILE -o x.dat", "the scene file"},
        {ORB_MKWORLD, "--heightmap FILE -o x.dat", "the height image"},
        {ORB_MKWORLD, "--vox FILE -o x.dat", "the model"},
        {ORB_BMP, "info FILE", "the BMP file"},
        {ORB_BMP, "convert FILE x.bmp", "the BMP file"},
#ifdef ORB_BENCH
        {ORB_BENCH, "--summary-only --world FILE", "the world file"},
#endif
    };
    for (const Case& c : cases) {
        for (const auto& [input, why] :
             {std::pair{missing, "No such file or directory"}, {folder, "Is a directory"}}) {
            std::string args = c.Args;
            args.replace(args.find("FILE"), 4, input);
            const ProgramRun run = Execute(c.Path, args);
            const std::string name = std::filesystem::path(c.Path).filename().string();
            EXPECT_EQ(run.Status, 1) << args << ": " << run.Err;
            EXPECT_EQ(run.Out, "") << args;
            EXPECT_EQ(run.Err, name + ": " + input.substr(1, input.size() - 2) + ": cannot open " + c.What +
                                   ": " + why + "\n");
        }
        EXPECT_FALSE(std::filesystem::exists(Dir / "x.dat"));
        EXPECT_FALSE(std::filesystem::exists(Dir / "x.png"));
        EXPECT_FALSE(std::filesystem::exists(Dir / "x.bmp"));
    }
}

// A world file that loads no further is named with the world's own error text, by every program that
// reads one alike ("NAME: FILE: TEXT"), without codes.
TEST_F(CommandLineTest, ADamagedWorldIsNamedWithTheWorldsErrorText) {
    const std::string cut = (Dir / "cut.dat").string();
    std::ofstream(cut, std::ios::binary) << std::string(15, '\0');  // shorter than the world header
    const std::string text = cut + ": Cannot Read from File - File Corrupted\n";
    struct Case {
        const char* Path;
        std::string Args;
    };
    const Case cases[] = {
        {ORB_RENDER, "--world '" + cut + "' -o x.png"},
        {ORB_WORLD, "info '" + cut + "'"},
        {ORB_WORLD, "check '" + cut + "'"},
#ifdef ORB_BENCH
        {ORB_BENCH, "--summary-only --world '" + cut + "'"},
#endif
    };
    for (const Case& c : cases) {
        const ProgramRun run = Execute(c.Path, c.Args);
        EXPECT_EQ(run.Status, 1) << c.Args;
        EXPECT_EQ(run.Out, "") << c.Args;
        EXPECT_EQ(run.Err, std::filesystem::path(c.Path).filename().string() + ": " + text) << c.Args;
    }
    EXPECT_FALSE(std::filesystem::exists(Dir / "x.png"));
}

// Every command that writes a file names it on standard output, and says nothing else there.
TEST_F(CommandLineTest, EveryWriterNamesTheFileItWrote) {
    const std::string world = ORB_DEMO_WORLD;
    const std::string texture = "'" ORB_TEXTURES "/flat_cobble.bmp'";
    struct Case {
        const char* Path;
        std::string Args;
        std::string Out;
    };
    const Case cases[] = {
        {ORB_RENDER, "--world '" + world + "' --view 2 -o named.png",
         "orb-render: wrote named.png (320 x 200, view 2)\n"},
        {ORB_BMP, "convert " + texture + " plain.bmp",
         "orb-bmp: wrote plain.bmp (64 x 64, 8 bits per pixel, uncompressed)\n"},
        {ORB_BMP, "convert " + texture + " rle.bmp --rle",
         "orb-bmp: wrote rle.bmp (64 x 64, 8 bits per pixel, RLE8)\n"},
        {ORB_BMP, "half " + texture + " half.bmp",
         "orb-bmp: wrote half.bmp (32 x 32, 8 bits per pixel, uncompressed)\n"},
        {ORB_BMP, "colors " + texture + " 4 four.bmp",
         "orb-bmp: wrote four.bmp (64 x 64, 8 bits per pixel, uncompressed)\n"},
    };
    for (const Case& c : cases) {
        const ProgramRun run = Execute(c.Path, c.Args);
        EXPECT_EQ(run.Status, 0) << c.Args << ": " << run.Err;
        EXPECT_EQ(run.Out, c.Out) << c.Args;
        EXPECT_EQ(run.Err, "") << c.Args;
        const std::string file =
            c.Out.substr(c.Out.find("wrote ") + 6, c.Out.find(" (") - c.Out.find("wrote ") - 6);
        EXPECT_TRUE(std::filesystem::exists(Dir / file)) << file;
    }
    // orb-mkworld adds its figures and time: the start of its line is fixed.
    const ProgramRun grid = Execute(ORB_MKWORLD, "--grid 16 -o grid.dat");
    EXPECT_EQ(grid.Status, 0) << grid.Err;
    EXPECT_EQ(grid.Out.rfind("orb-mkworld: wrote grid.dat (grid world of period 16, ", 0), 0u) << grid.Out;
    EXPECT_EQ(Lines(grid.Out), 1u) << grid.Out;

    // Without -o the default file is written, and said so.
    const ProgramRun unnamed = Execute(ORB_RENDER, "--world '" + world + "'");
    EXPECT_EQ(unnamed.Status, 0) << unnamed.Err;
    EXPECT_EQ(unnamed.Out, "orb-render: wrote frame.png (640 x 480, view 0)\n");
    EXPECT_TRUE(std::filesystem::exists(Dir / "frame.png"));
}

// orb-render's direction of sight is --direction (orb's --dir is the demo's folder); the old name
// still works, draws the same frame, and stays out of the help.
TEST_F(CommandLineTest, RenderTakesDirectionAndTheOldDirAlike) {
    const std::string world = "--world '" + std::string(ORB_DEMO_WORLD) + "' --view 3 ";
    const ProgramRun named = Execute(ORB_RENDER, world + "--direction -1048576,-300000 -o direction.png");
    const ProgramRun old = Execute(ORB_RENDER, world + "--dir -1048576,-300000 -o dir.png");
    const ProgramRun start = Execute(ORB_RENDER, world + "-o start.png");
    ASSERT_EQ(named.Status, 0) << named.Err;
    ASSERT_EQ(old.Status, 0) << old.Err;
    EXPECT_EQ(Read((Dir / "direction.png").string()), Read((Dir / "dir.png").string()));
    EXPECT_NE(Read((Dir / "direction.png").string()), Read((Dir / "start.png").string()));
    for (const char* name : {"--direction", "--dir"}) {
        const ProgramRun bad = Execute(ORB_RENDER, std::string(name) + " 0,0");
        EXPECT_EQ(bad.Status, 2) << name;
        EXPECT_EQ(bad.Err.rfind(std::string("orb-render: ") + name + ": needs a non-zero direction", 0), 0u)
            << bad.Err;
    }
    const ProgramRun help = Execute(ORB_RENDER, "--help");
    EXPECT_NE(help.Out.find("--direction XANG,YANG"), std::string::npos) << help.Out;
    EXPECT_EQ(help.Out.find("--dir "), std::string::npos) << help.Out;
}

// Standard output holds the tool's own output: the world loader's lines (the demo's console text) go
// to standard error with --verbose, and nowhere without it.
TEST_F(CommandLineTest, TheLoadersLinesShowOnlyWithVerboseOnStandardError) {
    const std::string world = "'" + std::string(ORB_DEMO_WORLD) + "'";
    const std::string loading = "### Restoring 3D structure from: " + std::string(ORB_DEMO_WORLD) + "\n";
    struct Case {
        const char* Path;
        std::string Args;
        std::string Out;  // the start of standard output
    };
    const Case cases[] = {
        {ORB_RENDER, "--world " + world + " --view 3 -o v.png",
         "orb-render: wrote v.png (320 x 200, view 3)\n"},
        {ORB_WORLD, "check " + world, std::string(ORB_DEMO_WORLD) + ": every invariant holds\n"},
        {ORB_WORLD, "info " + world, "\nHeader\n"},
    };
    for (const Case& c : cases) {
        const ProgramRun quiet = Execute(c.Path, c.Args);
        EXPECT_EQ(quiet.Status, 0) << c.Args << ": " << quiet.Err;
        EXPECT_EQ(quiet.Out.rfind(c.Out, 0), 0u) << c.Args << ":\n" << quiet.Out;
        EXPECT_EQ(quiet.Out.find("###"), std::string::npos) << c.Args;
        EXPECT_EQ(quiet.Err, "") << c.Args;
        const ProgramRun verbose = Execute(c.Path, c.Args + " --verbose");
        EXPECT_EQ(verbose.Status, 0) << c.Args << ": " << verbose.Err;
        EXPECT_EQ(verbose.Out, quiet.Out) << c.Args;
        EXPECT_EQ(verbose.Err, loading) << c.Args;
    }
}

TEST_F(CommandLineTest, AFullDiskLeavesTheOldFileWholeAndNoTemporary) {
    // Every file larger than 2 KiB fails to grow past it (the shell's file size limit, in 512-byte
    // blocks, with SIGXFSZ ignored so that the write fails with EFBIG instead of ending the program),
    // as a full disk fails a write: each program must fail with one line naming its file, and leave
    // the file it was replacing as it was.
    const std::string smallDisk = "trap '' XFSZ && ulimit -f 4";
    const std::string world = ORB_DEMO_WORLD;
    struct Case {
        const char* Path;
        std::string Args;
        const char* Output;
    };
    const Case cases[] = {
        {ORB_MKWORLD, "--grid 16 -o old.dat", "old.dat"},
        {ORB_RENDER, "--world '" + world + "' -o old.png", "old.png"},
        {ORB_BMP, "convert '" ORB_TEXTURES "/flat_cobble.bmp' old.bmp", "old.bmp"},
    };
    for (const Case& c : cases) {
        const std::filesystem::path old = Dir / c.Output;
        std::ofstream(old) << "the old file";
        const ProgramRun run = Execute(c.Path, c.Args, smallDisk);
        EXPECT_EQ(run.Status, 1) << c.Args << ": " << run.Err;
        EXPECT_EQ(Lines(run.Err), 1u) << c.Args << ": " << run.Err;
        EXPECT_NE(run.Err.find(std::string(c.Output) + ": "), std::string::npos) << run.Err;
        EXPECT_EQ(Read(old.string()), "the old file") << c.Args;
        for (const auto& e : std::filesystem::directory_iterator(Dir)) {
            EXPECT_NE(e.path().filename().string().rfind("." + std::string(c.Output), 0), 0u)
                << "temporary left: " << e.path();
        }
        // With room on the disk the same command replaces the file.
        const ProgramRun roomy = Execute(c.Path, c.Args);
        EXPECT_EQ(roomy.Status, 0) << c.Args << ": " << roomy.Err;
        EXPECT_GT(std::filesystem::file_size(old), 2048u) << c.Args;
    }
}

}  // namespace

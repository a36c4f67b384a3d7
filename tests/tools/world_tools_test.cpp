// SPDX-License-Identifier: MIT
// orb-mkworld and orb-world from the command line: arguments, outputs, exit codes, and damaged
// world files, which must give an error and never a crash.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The fields tell three endings apart: Status of 0 or more is a normal exit, -1 with Crashed set
// is an end by other means such as a signal, and -1 with Crashed clear means that popen could not
// start the command.
struct ProgramRun {
    int Status = -1;  // exit status, or -1 when the program did not exit normally
    bool Crashed = false;
    std::string Output;  // standard output and standard error
};

// Runs the command through the shell, so quoting and redirection work as typed. The appended 2>&1
// folds standard error into the one pipe that popen gives, which lets the tests match messages
// without knowing their stream.
ProgramRun Execute(const std::string& command) {
    ProgramRun run;
    std::FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (p == nullptr) return run;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) run.Output.append(buffer, n);
    // Closing waits for the command to end and yields its wait status. It comes after the loop has
    // read to end of file, since closing earlier could cut off a program that is still writing.
    const int status = pclose(p);
    if (WIFEXITED(status)) {
        run.Status = WEXITSTATUS(status);
    } else {
        run.Crashed = true;
    }
    return run;
}

// Shell quoting for paths and odd arguments; the text must hold no single quote of its own, which
// would end the quoting early.
std::string Quote(const std::string& s) {
    return "'" + s + "'";
}

// The tests share one scratch folder and one world, made once for the suite because both live in
// static members. Tests treat Grid as read-only: those that need a damaged world change a copy of
// its bytes and write that under another name.
class WorldToolsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The process id in the name keeps test processes that run at the same time out of each
        // other's folder.
        Dir = std::filesystem::temp_directory_path() / ("orb_world_tools_" + std::to_string(getpid()));
        std::filesystem::create_directories(Dir);
        Grid = (Dir / "grid16.dat").string();
        const ProgramRun made = Execute(std::string(ORB_MKWORLD) + " --grid 16 -o " + Quote(Grid));
        ASSERT_EQ(made.Status, 0) << made.Output;
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(Dir); }

    // The arguments are pasted in as they stand, so one string can carry several of them; callers
    // therefore quote each path themselves.
    static ProgramRun World(const std::string& args) { return Execute(std::string(ORB_WORLD) + " " + args); }
    static ProgramRun MkWorld(const std::string& args) {
        return Execute(std::string(ORB_MKWORLD) + " " + args);
    }

    // Gives an empty vector when the file cannot be opened.
    static std::vector<char> Bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(in), {});
    }
    static std::string Write(const std::string& name, const std::vector<char>& bytes) {
        const std::string path = (Dir / name).string();
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before a caller hands the path to a program.
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    static inline std::filesystem::path Dir;
    static inline std::string Grid;
};

TEST_F(WorldToolsTest, MkWorldExplainsItselfAndRefusesBadArguments) {
    const ProgramRun help = MkWorld("--help");
    EXPECT_EQ(help.Status, 0);
    EXPECT_NE(help.Output.find("--grid G"), std::string::npos) << help.Output;
    EXPECT_NE(help.Output.find("-o,--output FILE"), std::string::npos);
    // 0 and 129 lie just outside the range 1 to 128, x is no number, and the bare options lack
    // their value.
    for (const char* args : {"--grid 0", "--grid 129", "--grid x", "--grid", "-o", "--bogus"}) {
        const ProgramRun run = MkWorld(args);
        EXPECT_EQ(run.Status, 2) << args << ": " << run.Output;
        EXPECT_NE(run.Output.find("orb-mkworld: "), std::string::npos) << args;
    }
    // A period that is not a power of two would leave patterns that no world file can carry: refused
    // on the command line, saying what is allowed, and nothing is written.
    const std::string odd = (Dir / "grid-odd.dat").string();
    // 3, 12 and 127 are in range but no powers of two, 256 is a power of two but out of range, and
    // 16x has trailing text. The whole output is compared, so the message must repeat the argument
    // as typed.
    for (const char* period : {"3", "12", "127", "16x", "256", "-4"}) {
        const ProgramRun run = MkWorld(std::string("--grid ") + period + " -o " + Quote(odd));
        EXPECT_EQ(run.Status, 2) << period << ": " << run.Output;
        EXPECT_EQ(run.Output,
                  std::string("orb-mkworld: --grid: takes a power of two from 1 to 128 (1, 2, 4, 8, 16, "
                              "32, 64 or 128), not '") +
                      period + "' (see orb-mkworld --help)\n");
        EXPECT_FALSE(std::filesystem::exists(odd));
    }
    // A textures folder that is not there is named as such, not by its first texture.
    const ProgramRun textures =
        MkWorld("--textures " + Quote((Dir / "no-textures").string()) + " -o " + Quote(odd));
    // Status 1, not 2: the command line is well formed and the failure comes from the file system.
    EXPECT_EQ(textures.Status, 1) << textures.Output;
    EXPECT_EQ(textures.Output, "orb-mkworld: " + (Dir / "no-textures").string() +
                                   ": cannot open the textures folder: No such file or directory\n");
    EXPECT_FALSE(std::filesystem::exists(odd));
    // Both ends of the range are accepted. These runs come last because they create the file whose
    // absence is checked above.
    for (const char* period : {"1", "128"}) {
        const ProgramRun run = MkWorld(std::string("--grid ") + period + " -o " + Quote(odd));
        EXPECT_EQ(run.Status, 0) << period << ": " << run.Output;
    }
}

TEST_F(WorldToolsTest, WorldInfoCheckAndDumpsOfAGridWorld) {
    const ProgramRun info = World("info " + Quote(Grid));
    ASSERT_EQ(info.Status, 0) << info.Output;
    // The strings searched for include the tool's column padding, so a change of layout in info
    // fails here even when the numbers are right.
    EXPECT_NE(info.Output.find("MaxScale             = 10"), std::string::npos) << info.Output;
    EXPECT_NE(info.Output.find("2048 of 2048"), std::string::npos);
    EXPECT_NE(info.Output.find("    2 of    2"), std::string::npos) << "scale 10 rows";
    EXPECT_NE(info.Output.find("Patterns       3"), std::string::npos) << "the patterns level";

    const ProgramRun check = World("check " + Quote(Grid));
    EXPECT_EQ(check.Status, 0) << check.Output;
    EXPECT_NE(check.Output.find("every invariant holds"), std::string::npos);
    // A world that loads but breaks the invariants (one scale only) is a failure, not a bad command line.
    const ProgramRun defects = World("check ../fuzz/corpus/world/seed_grid16_maxscale0.dat");
    EXPECT_EQ(defects.Status, 1) << defects.Output;
    EXPECT_NE(defects.Output.find("DEFECTS FOUND"), std::string::npos) << defects.Output;

    const ProgramRun cluster = World("cluster " + Quote(Grid) + " 5 0");
    EXPECT_EQ(cluster.Status, 0) << cluster.Output;
    EXPECT_NE(cluster.Output.find("HStarts leading to Cluster:\n0:4096 1:6143 "), std::string::npos)
        << cluster.Output;
    // The four numbers come back in the same order in the dump: DOM_Coord, DOM_Cluster, NDO_Coord,
    // NDO_Cluster.
    const ProgramRun position = World("position " + Quote(Grid) + " 5 0 4101 0");
    EXPECT_EQ(position.Status, 0) << position.Output;
    EXPECT_NE(position.Output.find("**** Position Dump"), std::string::npos);
    EXPECT_NE(position.Output.find("DOM_Coord=5   DOM_Cluster=0   NDO_Coord=4101   NDO_Cluster=0"),
              std::string::npos);
}

// --prefix writes the deepest levels of ZStarts, HStarts and HRefs with the widths asked for, which
// info reads back; the file checks and dumps like the aligned one.
TEST_F(WorldToolsTest, MkWorldWritesTheLengthPrefixesAskedForAndInfoShowsThem) {
    const std::string prefixed = (Dir / "grid16-124.dat").string();
    const ProgramRun made = MkWorld("--grid 16 --prefix 1,2,4 -o " + Quote(prefixed));
    ASSERT_EQ(made.Status, 0) << made.Output;
    const ProgramRun info = World("info " + Quote(prefixed));
    ASSERT_EQ(info.Status, 0) << info.Output;
    // The widths 1,2,4 belong to ZStarts, HStarts and HRefs in that order; without --prefix, as in
    // Grid, info shows 0.
    EXPECT_NE(info.Output.find("\t ZStarts              = 1\n\t HStarts              = 2\n"
                               "\t HRefs                = 4\n"),
              std::string::npos)
        << info.Output;
    const ProgramRun aligned = World("info " + Quote(Grid));
    EXPECT_NE(aligned.Output.find("\t ZStarts              = 0\n\t HStarts              = 0\n"),
              std::string::npos)
        << aligned.Output;
    const ProgramRun check = World("check " + Quote(prefixed));
    EXPECT_EQ(check.Status, 0) << check.Output;
    // The same dump but for the first line, which names the file.
    const auto dump = [](const std::string& file) {
        const std::string out = World("cluster " + Quote(file) + " 5 0").Output;
        // Output without any newline makes substr throw, which fails the test instead of comparing
        // two empty dumps.
        return out.substr(out.find('\n'));
    };
    EXPECT_EQ(dump(prefixed), dump(Grid));
    // 1,2 and 1,2,4,0 miss the three widths by one either way, and 1,,2 leaves the middle one
    // empty.
    for (const char* widths : {"3", "1,2", "1,2,4,0", "1,,2", "x"}) {
        const ProgramRun run = MkWorld("--grid 16 --prefix " + Quote(widths) + " -o " + Quote(prefixed));
        EXPECT_EQ(run.Status, 2) << widths << ": " << run.Output;
        EXPECT_NE(run.Output.find("--prefix"), std::string::npos) << widths << ": " << run.Output;
    }
}

TEST_F(WorldToolsTest, WorldRefusesBadArgumentsAndFiles) {
    struct Case {
        std::string Args;
        std::string Says;
        int Status;  // 1: the file or the numbers in it failed; 2: the command line was refused
    };
    const std::string missing = (Dir / "missing.dat").string();
    // The first record starts at byte 16, so 15 bytes end before it.
    const std::string shortFile = Write("short.dat", std::vector<char>(15, 0));
    std::vector<char> wrongMagic = Bytes(Grid);
    wrongMagic[0] ^= 1;
    const std::string magic = Write("magic.dat", wrongMagic);
    std::vector<char> wrongTag = Bytes(Grid);
    // Byte 16 is the low byte of the tag, so flipping its lowest bit turns 6632701 into 6632700,
    // the number the message must report.
    wrongTag[16] ^= 1;  // the first record's tag
    const std::string tag = Write("tag.dat", wrongTag);
    const Case cases[] = {
        {"info " + Quote(missing), "missing.dat: cannot open the world file: No such file or directory\n", 1},
        {"info " + Quote(shortFile), "Cannot Read from File", 1},
        {"info " + Quote(magic), "File Corrupted or Wrong Type", 1},
        {"info " + Quote(tag),
         "tag.dat: File Corrupted or Wrong Type File (ID mismatch): Patterns, level 3 "
         "(tag 6632701), record at byte 16: tag 6632700, not 6632701\n",
         1},
        // The world's error texts, after the file's name, as every program words a failure.
        {"cluster " + Quote(Grid) + " 8190 0", "orb-world: " + Grid + ": Line Outside Boundaries\n", 1},
        {"cluster " + Quote(Grid) + " 5 7", "orb-world: " + Grid + ": Depth Outside Boundaries\n", 1},
        {"cluster " + Quote(Grid) + " 5", "K", 2},
        {"cluster " + Quote(Grid) + " five 0", "five", 2},
        {"check " + Quote(Grid) + " extra", "extra", 2},
        {"frobnicate " + Quote(Grid), "frobnicate", 2},
        {"", "command is needed", 2},
    };
    for (const Case& c : cases) {
        const ProgramRun run = World(c.Args);
        EXPECT_EQ(run.Status, c.Status) << c.Args << ": " << run.Output;
        EXPECT_NE(run.Output.find(c.Says), std::string::npos) << c.Args << ": " << run.Output;
    }
}

TEST_F(WorldToolsTest, DamagedWorldFilesNeverCrash) {
    const std::vector<char> good = Bytes(Grid);
    // The damage below takes remainders by the size less 16, which must not be zero or wrap
    // around.
    ASSERT_GT(good.size(), 1000u);
    // A fixed seed gives the same damaged files on each run, so a failing number can be
    // reproduced. The generator relies on unsigned wraparound, and next keeps the upper 31 bits
    // because the low ones repeat after short periods.
    uint64_t state = 12345;
    auto next = [&] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<size_t>(state >> 33);
    };
    for (int i = 0; i < 24; ++i) {
        std::vector<char> bad = good;
        if (i < 8) {
            // The new length runs from 16 to one less than the full size, so the first 16 bytes
            // survive and at least one byte is lost.
            bad.resize(16 + next() % (good.size() - 16));  // cut short
        } else {
            // Between one and five changes: file 8 gets 1 + 8 % 5 = 4, file 10 gets 1. The mask is
            // 1 to 255, never 0, so each step alters its byte.
            for (int flips = 0; flips < 1 + i % 5; ++flips)
                bad[16 + next() % (bad.size() - 16)] ^= static_cast<char>(1 + next() % 255);
        }
        const std::string path = Write("damaged" + std::to_string(i) + ".dat", bad);
        for (const char* command : {"info", "check"}) {
            const ProgramRun run = World(std::string(command) + " " + Quote(path));
            EXPECT_FALSE(run.Crashed) << command << " on damaged file " << i << ": " << run.Output;
            // A shell that outlives the program reports death by a signal as an ordinary exit
            // above 128, such as 139 for signal 11. Crashed stays clear then, and this range
            // catches it.
            EXPECT_TRUE(run.Status == 0 || run.Status == 1 || run.Status == 2)
                << command << " " << i << run.Output;
        }
    }
}

}  // namespace

// SPDX-License-Identifier: MIT
// Where the host puts the demo's files: --dir, --world, and an installed orb started elsewhere.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "shell/program_folder.h"

using namespace orb;
namespace fs = std::filesystem;

namespace {

// An installed tree (prefix/bin, prefix/share/orb/SWORLD1.DAT), a state folder not made yet, and a
// working folder that is the current directory during the test.
class ProgramFolders : public ::testing::Test {
  protected:
    void SetUp() override {
        Root = fs::temp_directory_path() / ("orb-program-folder-" + std::to_string(getpid()));
        fs::remove_all(Root);
        fs::create_directories(Root / "prefix" / "share" / "orb");
        fs::create_directories(Root / "work");
        std::ofstream(Root / "prefix" / "share" / "orb" / "SWORLD1.DAT") << "world";
        Places.InstalledWorld = (Root / "prefix" / "share" / "orb" / "SWORLD1.DAT").string();
        Places.StateFolder = (Root / "state" / "orb").string();
        Cwd_ = fs::current_path();
        fs::current_path(Root / "work");
    }
    void TearDown() override {
        fs::current_path(Cwd_);
        fs::remove_all(Root);
    }
    ProgramFolder For(const HostOptions& o) {
        std::string error;
        std::optional<ProgramFolder> folder = ProgramFolderFor(o, Places, error);
        EXPECT_TRUE(folder) << error;
        return folder.value_or(ProgramFolder{});
    }
    fs::path Root;
    HostPlaces Places;

  private:
    fs::path Cwd_;
};

using Presented = std::vector<std::pair<std::string, std::string>>;

TEST_F(ProgramFolders, AnInstalledOrbUsesTheInstalledWorldAndTheStateFolder) {
    const ProgramFolder f = For({});
    EXPECT_EQ(f.Folder, Places.StateFolder);
    EXPECT_TRUE(fs::is_directory(Places.StateFolder));
    EXPECT_EQ(f.Presented, (Presented{{"SWORLD1.DAT", Places.InstalledWorld}}));
}

TEST_F(ProgramFolders, AFolderWithItsOwnWorldBehavesAsItAlwaysDid) {
    std::ofstream("SWORLD1.DAT") << "mine";
    const ProgramFolder f = For({});
    EXPECT_TRUE(f.Folder.empty());
    EXPECT_TRUE(f.Presented.empty());
    EXPECT_FALSE(fs::exists(Places.StateFolder));
    // Without an installed world nothing changes either: the demo reports the missing file.
    fs::remove("SWORLD1.DAT");
    Places.InstalledWorld = (Root / "nowhere" / "SWORLD1.DAT").string();
    EXPECT_TRUE(For({}).Presented.empty());
}

TEST_F(ProgramFolders, DirAndWorldAreTakenAsGivenRelativeToTheCurrentDirectory) {
    fs::create_directory("logs");
    HostOptions o;
    o.Dir = "logs";
    ProgramFolder f = For(o);
    EXPECT_EQ(f.Folder, (Root / "work" / "logs").string());
    EXPECT_TRUE(f.Presented.empty());  // the world is the folder's own
    o.World = "../other.dat";
    std::ofstream(o.World) << "world";
    f = For(o);
    EXPECT_EQ(f.Presented, (Presented{{"SWORLD1.DAT", (Root / "work" / "../other.dat").string()}}));
    o.Dir.clear();
    f = For(o);
    EXPECT_TRUE(f.Folder.empty());
    EXPECT_FALSE(fs::exists(Places.StateFolder));
}

TEST_F(ProgramFolders, FailuresSayWhatIsMissing) {
    HostOptions o;
    o.Dir = "absent";
    std::string error;
    EXPECT_FALSE(ProgramFolderFor(o, Places, error));
    EXPECT_EQ(error, "absent: cannot use the --dir folder: No such file or directory");
    std::ofstream("a-file") << "not a folder";
    o.Dir = "a-file";
    EXPECT_FALSE(ProgramFolderFor(o, Places, error));
    EXPECT_EQ(error, "a-file: cannot use the --dir folder: Not a directory");
    // A world the host cannot read is named with the system's reason, before the demo starts.
    o.Dir.clear();
    fs::create_directory("folder.dat");
    std::ofstream("locked.dat") << "world";
    fs::permissions("locked.dat", fs::perms::none);
    const bool root = geteuid() == 0;  // root reads a file whatever its permissions
    for (const auto& [world, why] :
         {std::pair<std::string, std::string>{"missing.dat", "No such file or directory"},
          {"folder.dat", "Is a directory"},
          {"locked.dat", root ? "" : "Permission denied"}}) {
        if (why.empty()) continue;
        o.World = world;
        error.clear();
        EXPECT_FALSE(ProgramFolderFor(o, Places, error)) << world;
        EXPECT_EQ(error, world + ": cannot open the world file: " + why);
    }
    EXPECT_FALSE(fs::exists(Places.StateFolder));
    // A state folder under a file cannot be made.
    std::ofstream(Root / "state") << "a file";
    EXPECT_FALSE(ProgramFolderFor({}, Places, error));
    EXPECT_NE(error.find(Places.StateFolder), std::string::npos) << error;
    Places.StateFolder.clear();
    EXPECT_FALSE(ProgramFolderFor({}, Places, error));
    EXPECT_NE(error.find("--dir"), std::string::npos) << error;
}

}  // namespace

// SPDX-License-Identifier: MIT
// AtomicFile: a file is replaced whole or not at all, also when the disk fills up part-way.
#include "cp/atomic_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cp/image/indexed_png.h"

namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Dir = fs::path(::testing::TempDir()) /
              ("orb_atomic_file_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(Dir);
    }
    void TearDown() override { fs::remove_all(Dir); }

    std::string PathOf(const char* name) const { return (Dir / name).string(); }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static void Write(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    // The names in the folder: after any write, committed or not, only the destinations.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(Dir)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path Dir;
};

// A disk that is full after `bytes` bytes of any one file: the file size limit makes every write
// beyond it fail with EFBIG, as a full disk fails with ENOSPC. SIGXFSZ, which would end the process,
// is ignored meanwhile.
class SmallDisk {
  public:
    explicit SmallDisk(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &Old);
        OldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = Old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~SmallDisk() {
        setrlimit(RLIMIT_FSIZE, &Old);
        std::signal(SIGXFSZ, OldHandler);
    }

  private:
    rlimit Old{};
    void (*OldHandler)(int) = nullptr;
};

TEST_F(AtomicFileTest, CommitReplacesTheFileAndKeepsItsMode) {
    const std::string path = PathOf("world.dat");
    Write(path, "old content");
    chmod(path.c_str(), 0640);
    {
        orb::AtomicFile file(path);
        ASSERT_TRUE(file.IsOpen()) << file.Error();
        file.Out() << "new ";
        std::fputs("content", file.Stream());
        // Nothing is seen under the destination's name before the commit.
        EXPECT_EQ(Read(path), "old content");
        ASSERT_TRUE(file.Commit()) << file.Error();
        EXPECT_EQ(file.Error(), "");
    }
    EXPECT_EQ(Read(path), "new content");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(Names(), std::vector<std::string>{"world.dat"});

    // A new file gets the mode open() would give it, not mkstemp's private 0600.
    const mode_t mask = umask(022);
    {
        orb::AtomicFile file(PathOf("new.png"));
        file.Out() << "x";
        ASSERT_TRUE(file.Commit());
    }
    umask(mask);
    ASSERT_EQ(stat(PathOf("new.png").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST_F(AtomicFileTest, ASymbolicLinkIsWrittenThrough) {
    fs::create_directory(Dir / "data");
    Write(PathOf("data/world.dat"), "old");
    fs::create_symlink("data/world.dat", Dir / "link.dat");
    {
        orb::AtomicFile file(PathOf("link.dat"));
        file.Out() << "new";
        ASSERT_TRUE(file.Commit()) << file.Error();
    }
    EXPECT_TRUE(fs::is_symlink(Dir / "link.dat"));
    EXPECT_EQ(Read(PathOf("data/world.dat")), "new");
    EXPECT_EQ(Names(), (std::vector<std::string>{"data", "link.dat"}));
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir / "data"), fs::directory_iterator()), 1);
}

TEST_F(AtomicFileTest, AFileNotCommittedLeavesTheOldOneAndNoTemporary) {
    const std::string path = PathOf("frame.png");
    Write(path, "old");
    {
        orb::AtomicFile file(path);
        file.Out() << "half a picture";
    }
    {
        orb::AtomicFile file(path);
        file.Out() << "discarded";
        file.Discard();
        EXPECT_FALSE(file.Commit());
    }
    EXPECT_EQ(Read(path), "old");
    EXPECT_EQ(Names(), std::vector<std::string>{"frame.png"});

    // Absent before, absent after.
    { orb::AtomicFile file(PathOf("never.bmp")); }
    EXPECT_EQ(Names(), std::vector<std::string>{"frame.png"});
}

TEST_F(AtomicFileTest, AFolderThatIsNotThereIsRefusedWithItsReason) {
    orb::AtomicFile file(PathOf("no/such/folder/x.dat"));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Error(), "No such file or directory");
    file.Out() << "lost";
    EXPECT_FALSE(file.Out().good());
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(Names(), std::vector<std::string>{});
}

TEST_F(AtomicFileTest, AFullDiskLeavesTheOldFileWholeAndNoTemporary) {
    const std::string big(256 * 1024, 'n');
    // Through the ostream, and through the stdio stream (as libpng and the BMP writer use it): the
    // failure shows in the write itself, or only when the buffered rest is flushed at the commit.
    for (const bool viaStdio : {false, true}) {
        const std::string path = PathOf(viaStdio ? "stdio.dat" : "ostream.dat");
        Write(path, "the old world");
        bool committed = true;
        std::string error;
        {
            const SmallDisk disk(64 * 1024);
            orb::AtomicFile file(path);
            ASSERT_TRUE(file.IsOpen());
            if (viaStdio) {
                std::fwrite(big.data(), 1, big.size(), file.Stream());
            } else {
                file.Out().write(big.data(), static_cast<std::streamsize>(big.size()));
                EXPECT_FALSE(file.Out().good());
            }
            committed = file.Commit();
            error = file.Error();
        }
        EXPECT_FALSE(committed) << viaStdio;
        EXPECT_EQ(error, "File too large") << viaStdio;
        EXPECT_EQ(Read(path), "the old world") << viaStdio;
    }
    EXPECT_EQ(Names(), (std::vector<std::string>{"ostream.dat", "stdio.dat"}));
}

TEST_F(AtomicFileTest, APngThatDoesNotFitLeavesTheOldPng) {
    // Noise does not compress: 256 x 256 pixels need far more than the 8 KiB the disk holds.
    std::vector<uint8_t> pixels(256 * 256);
    uint32_t state = 1;
    for (uint8_t& p : pixels) p = static_cast<uint8_t>((state = state * 1664525u + 1013904223u) >> 24);
    std::vector<orb::Rgb8> palette(256);
    const std::string path = PathOf("frame-00001.png");
    Write(path, "old frame");
    std::string error;
    bool written = true;
    {
        const SmallDisk disk(8 * 1024);
        written = orb::WriteIndexedPng(path, pixels.data(), 256, 256, palette.data(), &error);
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(error, "File too large");
    EXPECT_EQ(Read(path), "old frame");
    EXPECT_EQ(Names(), std::vector<std::string>{"frame-00001.png"});

    ASSERT_TRUE(orb::WriteIndexedPng(path, pixels.data(), 256, 256, palette.data(), &error)) << error;
    EXPECT_GT(fs::file_size(path), 64u * 1024);
}

}  // namespace

namespace {

// Destinations that are not regular files are written in place and stay what they are; a FIFO that
// no process reads is refused at once.
TEST_F(AtomicFileTest, ADeviceOrFifoIsWrittenInPlaceAndStaysWhatItIs) {
    const std::string fifo = PathOf("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const bool root = geteuid() == 0;
    const std::string node = PathOf("null-copy");
    if (root) {
        ASSERT_EQ(mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    }
    fs::create_symlink(root ? node : "/dev/null", Dir / "link-to-device");
    {
        orb::AtomicFile file(fifo);
        EXPECT_FALSE(file.IsOpen());
        EXPECT_EQ(file.Error(), "a FIFO that no process reads");
    }
    // With a reader the FIFO receives the bytes.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    {
        orb::AtomicFile file(fifo);
        ASSERT_TRUE(file.IsOpen()) << file.Error();
        EXPECT_TRUE(file.IsDirect());
        file.Out() << "through";
        EXPECT_TRUE(file.Commit()) << file.Error();
    }
    char got[16] = {};
    EXPECT_EQ(read(reader, got, sizeof got), 7);
    EXPECT_STREQ(got, "through");
    close(reader);
    for (const std::string& device : {PathOf("link-to-device"), root ? node : std::string("/dev/null")}) {
        orb::AtomicFile file(device);
        ASSERT_TRUE(file.IsOpen()) << device << ": " << file.Error();
        file.Out() << "discarded";
        EXPECT_TRUE(file.Commit()) << file.Error();
    }
    struct stat info {};
    if (root) {
        ASSERT_EQ(stat(node.c_str(), &info), 0);
        EXPECT_TRUE(S_ISCHR(info.st_mode));
    }
    ASSERT_EQ(lstat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_TRUE(fs::is_symlink(Dir / "link-to-device"));
    ASSERT_EQ(stat("/dev/null", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    // A folder is no destination.
    fs::create_directories(Dir / "folder");
    orb::AtomicFile folder(PathOf("folder"));
    EXPECT_FALSE(folder.IsOpen());
    EXPECT_EQ(folder.Error(), "Is a directory");
}

// A process ended by SIGINT, SIGTERM or SIGHUP mid-write removes its temporary; one killed outright
// leaves it, and the next write of the destination removes it once that process is gone.
TEST_F(AtomicFileTest, TemporariesGoWithTheirWriter) {
    const std::string path = PathOf("out.dat");
    Write(path, "old");
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            orb::AtomicFile file(path);
            file.Out() << std::string(100000, 'x');
            std::fflush(file.Stream());
            raise(signal);
            _exit(3);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal)
            << "signal " << signal << " status " << status;
        EXPECT_EQ(Read(path), "old");
        if (signal != SIGKILL) {
            EXPECT_EQ(Names(), std::vector<std::string>{"out.dat"}) << "signal " << signal;
        }
    }
    // The killed writer's temporary is there; so is one of a writer that still runs (this process).
    EXPECT_EQ(Names().size(), 2u);
    const std::string live = "." + std::string("out.dat.") + std::to_string(getpid()) + ".abcdef";
    Write(PathOf(live.c_str()), "a live writer's");
    Write(PathOf(".out.dat.x.abcdef"), "not a temporary's name");
    orb::AtomicFile file(path);
    file.Out() << "new";
    ASSERT_TRUE(file.Commit()) << file.Error();
    EXPECT_EQ(Read(path), "new");
    EXPECT_EQ(Names(), (std::vector<std::string>{live, ".out.dat.x.abcdef", "out.dat"}));
}

}  // namespace

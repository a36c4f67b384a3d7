// SPDX-License-Identifier: MIT
// Reading what the user names: only regular files, never blocking, text within its limit; TOML screened
// before the reader so that nothing deep or misread reaches it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "cp/printable_text.h"
#include "cp/readable_file.h"
#include "cp/toml_document.h"
#include "tests/scratch_dir.h"

namespace orb {
namespace {

namespace fs = std::filesystem;

// Each file test gets a scratch folder of its own, made in SetUp and deleted with all it holds in
// TearDown. Write puts a named file there and returns its path, which the tests hand to the file
// readers to compare the refusal, the text read and the stream opened. The TOML and printable-text
// tests need no files: they run tables of input and expected result through ParseToml and
// PrintableText, including inputs far past the limits.
class TextInput : public ::testing::Test {
  protected:
    void SetUp() override { Dir = testing_scratch::ScratchDir("orb-text-input"); }
    void TearDown() override { fs::remove_all(Dir); }
    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = (Dir / name).string();
        // The temporary stream is destroyed at the end of this statement, so the bytes are flushed
        // and the file closed before a test opens it. Binary mode keeps the bytes as given.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    fs::path Dir;
};

TEST_F(TextInput, OnlyRegularFilesAreReadAndNothingBlocks) {
    const std::string fifo = (Dir / "fifo").string();
    // Nothing opens this FIFO for writing, so a plain blocking open for reading would wait here
    // without end.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directories(Dir / "folder");
    const std::string file = Write("file.txt", "hello");
    fs::create_symlink(file, Dir / "link.txt");
    fs::create_symlink(fifo, Dir / "fifo-link");
    // The NUL case begins with the path of a real file. A C call would stop at the NUL and open
    // file.txt, so the refusal has to come from looking at the whole string.
    const struct {
        std::string Path;
        const char* Why;  // empty: read
    } cases[] = {
        {file, ""},
        {(Dir / "link.txt").string(), ""},  // a link to a file is followed
        {fifo, "not a regular file (a FIFO)"},
        {(Dir / "fifo-link").string(), "not a regular file (a FIFO)"},
        {(Dir / "folder").string(), "Is a directory"},
        {"/dev/zero", "not a regular file (a device)"},
        {(Dir / "missing").string(), "No such file or directory"},
        {file + std::string(1, '\0') + "x", "the name holds a NUL character"},
    };
    const auto start = std::chrono::steady_clock::now();
    for (const auto& c : cases) {
        EXPECT_EQ(WhyUnreadable(c.Path), c.Why) << c.Path;
        // The old value shows that a refused read leaves the text empty and that a good one
        // replaces the text instead of appending to it.
        std::string text = "old";
        EXPECT_EQ(ReadTextFile(c.Path, 100, text), c.Why) << c.Path;
        EXPECT_EQ(text, *c.Why ? "" : "hello") << c.Path;
        std::string why;
        std::FILE* stream = OpenRegularStream(c.Path, why);
        EXPECT_EQ(why, c.Why);
        EXPECT_EQ(stream != nullptr, !*c.Why) << c.Path;
        if (stream != nullptr) {
            // The descriptor is an ordinary blocking one.
            EXPECT_EQ(fcntl(fileno(stream), F_GETFL) & O_NONBLOCK, 0);
            std::fclose(stream);
        }
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// The limit is inclusive: 2048 bytes pass at 2048 and are refused at 2047, which also clears the
// text of the read before. The message gives 2047 in bytes but 1024 as 1 KiB. An empty file passes
// even a limit of 0.
TEST_F(TextInput, ATextFileLargerThanItsLimitIsRefusedNamingTheLimit) {
    std::string text;
    const std::string path = Write("big.txt", std::string(2048, 'x'));
    EXPECT_EQ(ReadTextFile(path, 2048, text), "");
    EXPECT_EQ(text.size(), 2048u);
    EXPECT_EQ(ReadTextFile(path, 2047, text), "larger than 2047 bytes, the most this file may hold");
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(ReadTextFile(path, 1024, text), "larger than 1 KiB, the most this file may hold");
    EXPECT_EQ(ReadTextFile(Write("empty.txt", ""), 0, text), "");
    EXPECT_EQ(SizeText(size_t{16} << 20), "16 MiB");
}

TEST(TomlDocument, TheScreenRefusesDepthAndMisreadCodePointsWithTheirPlace) {
    // Dot k stands in column 2k and opens level k + 1, so level 65 starts at column 128. One
    // bracket in front moves that to 129, two to 130.
    const std::string deepKey = [] {
        std::string key = "a";
        for (int i = 0; i < 300000; ++i) key += ".a";
        return key + " = 1";
    }();
    // The outermost bracket is the value of x itself and lies at depth 1, so bracket k lies at
    // depth k and the 65th is refused. Behind "x = " that is column 4 + 65 = 69, or 5 + 3 * 64 =
    // 197 when each level takes the three characters of "{a=".
    const auto nested = [](int levels, const char* open, const char* close, const char* inner) {
        std::string text = "x = ";
        for (int i = 0; i < levels; ++i) text += open;
        text += inner;
        for (int i = 0; i < levels; ++i) text += close;
        return text;
    };
    const std::string deepHeader = "[" + deepKey.substr(0, deepKey.size() - 4) + "]\n";
    const std::string tooDeep = "nested deeper than 64 levels";
    // The first 2n - 1 characters of deepKey are a key of n parts. In the mixed case 30 header
    // parts and 20 key parts put the first bracket at depth 50, so the 16th reaches 65, in column
    // 39 + 3 + 16 = 58.
    const struct {
        std::string Text;
        std::string Error;  // the start of the refusal after "t.toml:"; empty when the text parses
    } cases[] = {
        {deepKey, "1:128: " + tooDeep},
        {deepHeader, "1:129: " + tooDeep},
        {"[[" + deepKey.substr(0, 200) + "]]", "1:130: " + tooDeep},
        {nested(300000, "[", "]", "1"), "1:69: " + tooDeep},  // x lies at depth 1
        {nested(300000, "{a=", "}", "1"), "1:" + std::to_string(5 + 3 * 64) + ": " + tooDeep},
        // Depth adds up over a header, a dotted key and the brackets of its value.
        {"[" + deepKey.substr(0, 2 * 30 - 1) + "]\n" + deepKey.substr(0, 2 * 20 - 1) + " = " +
             nested(20, "[", "]", "1").substr(4),
         "2:" + std::to_string(39 + 3 + 16) + ": " + tooDeep},  // 30 + 20 + 15 levels
        // Deep, but within the limit; dots in strings, numbers and comments count nothing.
        {nested(60, "[", "]", "1"), ""},
        {deepKey.substr(0, 2 * 62 - 1) + " = 1", ""},
        {"x = [" +
             [] {
                 std::string many;
                 // A thousand dots would pass the limit of 64 many times over if the dot of a
                 // number counted as a level.
                 for (int i = 0; i < 1000; ++i) many += "1.5, ";
                 return many;
             }() +
             "2.5]\n\"a.b.c.d.e.f\" = 'g.h.i'\n# " + deepKey,
         ""},
        // Code points toml++ misjudges, and non-ASCII outside strings.
        {"\xC3\xA9 = 1",
         "1:1: the character U+00E9 is accepted in comments only (in a string, write it as \\u00E9)"},
        {"x = [1,\xE2\x80\xA8]", "1:8: the character U+2028 is accepted in strings and comments only"},
        {"[\xD4\x80]", "1:2: the character U+0500 is accepted in strings and comments only"},
        {"x = \"\xD4\x80\" # \xC3\xA9", ""},
        // The reader's own errors carry line and column.
        {"x = 1\ny = \x01\n", "2:5: "},
    };
    for (const auto& c : cases) {
        std::string error;
        const std::optional<toml::table> table = ParseToml(c.Text, "t.toml", error);
        if (c.Error.empty()) {
            EXPECT_TRUE(table.has_value()) << c.Text.substr(0, 80) << "\n  gave " << error;
        } else {
            EXPECT_FALSE(table.has_value()) << c.Text.substr(0, 80);
            // rfind from position 0 can match only at the start, so this is a prefix test and the
            // wording after the expected part stays free.
            EXPECT_EQ(error.rfind("t.toml:" + c.Error, 0), 0u)
                << c.Text.substr(0, 80) << "\n  gave " << error;
        }
    }
}

TEST(PrintableText, ControlsAreEscapedAndLongTextIsCut) {
    // The bell literal is split after \x07 because b and e are hex digits and would join the
    // escape. A text of exactly Most characters is kept whole; the three dots of a cut come on top
    // of Most.
    const struct {
        std::string Text;
        size_t Most;
        std::string Shown;
    } cases[] = {
        {"Up:3", 60, "Up:3"},
        {"\x1b[2J\x07"
         "bell\r",
         60, "\\x1B[2J\\x07bell\\x0D"},  // a terminal's escape sequence stays text
        {std::string("a\0b", 3), 60, "a\\x00b"},
        {"caf\xC3\xA9 \xC2\x9B \xFF", 60,
         "caf\xC3\xA9 \\xC2\\x9B \\xFF"},  // UTF-8 kept; C1 and bad bytes escaped
        {std::string(10 << 20, 'x'), 5, "xxxxx..."},
        {"abcde", 5, "abcde"},
    };
    for (const auto& c : cases) EXPECT_EQ(PrintableText(c.Text, c.Most), c.Shown) << c.Text.substr(0, 20);
}

}  // namespace
}  // namespace orb

// SPDX-License-Identifier: MIT
// Key scripts read from files, and the recorder that turns a run's key reads back into a script.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/headless_presenter.h"
#include "platform/input_recorder.h"
#include "platform/key_script.h"
#include "platform/key_script_recorder.h"

using namespace orb::platform;
namespace fs = std::filesystem;

namespace {

class KeyScriptFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        Dir = fs::temp_directory_path() / ("orb-key-recording-" + std::to_string(getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(Dir);
        fs::create_directories(Dir);
    }
    void TearDown() override { fs::remove_all(Dir); }
    std::string Write(const char* name, const std::string& text) {
        std::ofstream(Dir / name, std::ios::binary) << text;
        return (Dir / name).string();
    }
    fs::path Dir;
};

// The reads a script gives, one per service point, as the program's key latch would see them.
std::vector<uint8_t> Reads(const KeyScript& script) {
    std::vector<uint8_t> reads;
    uint8_t latch = 0;
    for (const ScriptStep& step : script.Steps()) {
        if (step.What == ScriptStep::Kind::Press) latch = step.MakeCode;
        if (step.What == ScriptStep::Kind::Release && step.MakeCode == latch) latch = 0;
        if (step.What == ScriptStep::Kind::Hold) reads.insert(reads.end(), step.Reads, latch);
    }
    return reads;
}

// What a presenter hands over at each Poll: the keys and mouse motions, as text.
struct PollLog final : InputSink {
    std::vector<std::string> Polls{""};
    void Key(uint8_t code, bool extended, bool pressed) override {
        Polls.back() += (pressed ? "+" : "-") + std::to_string(code) + (extended ? "e " : " ");
    }
    void MouseMotion(int32_t dx, int32_t) override { Polls.back() += "m" + std::to_string(dx) + " "; }
    void Quit() override { Polls.back() += "quit"; }
};

TEST(InputRecorder, TheRecordedStepsArriveAtTheSameReadsWhenPlayed) {
    // A run as it happened: what arrived before each read, reads of nothing included.
    const std::vector<std::vector<ScriptStep>> live = {
        {},
        {{ScriptStep::Kind::Press, 0x48, true, 0, 0}, {ScriptStep::Kind::Press, 0x11, false, 0, 0}},
        {},
        {},
        {{ScriptStep::Kind::Motion, 0, false, 0, -7}},
        {{ScriptStep::Kind::Release, 0x11, false, 0, 0}, {ScriptStep::Kind::Motion, 0, false, 0, 3}},
        {{ScriptStep::Kind::Release, 0x48, true, 0, 0}},
        {},
        {{ScriptStep::Kind::Press, 0x02, false, 0, 0}},  // the digit 1: written by its code
        {},
    };
    InputRecorder recorder;
    PollLog expected;
    for (const auto& read : live) {
        for (const ScriptStep& step : read) {
            if (step.What == ScriptStep::Kind::Motion) {
                recorder.Mouse(step.MouseX);
                expected.MouseMotion(step.MouseX, 0);
            } else {
                recorder.Key(step.MakeCode, step.Extended, step.What == ScriptStep::Kind::Press);
                expected.Key(step.MakeCode, step.Extended, step.What == ScriptStep::Kind::Press);
            }
        }
        recorder.Read();
        expected.Polls.emplace_back();
    }
    expected.Quit();  // the read after the last asks to quit
    std::string error;
    const auto script = KeyScript::Parse(recorder.Text(), error);
    ASSERT_TRUE(script) << error << "\n" << recorder.Text();
    HeadlessPresenter replay(*script);
    PollLog played;
    for (size_t i = 0; i <= live.size(); ++i) {
        replay.Poll(played);
        if (i < live.size()) played.Polls.emplace_back();
    }
    EXPECT_EQ(played.Polls, expected.Polls) << recorder.Text();
    EXPECT_EQ(recorder.Text(), "~1,+Up,+W,~3,Mouse:-7,~1,-W,Mouse:3,\n~1,-Up,~2,+2,~2");
}

TEST(KeyScriptRecorder, RunsOfReadsBecomeEntriesByName) {
    KeyScriptRecorder recorder;
    EXPECT_EQ(recorder.Text(), "");
    // Leading zeros vanish; a run of zeros of any length is one entry boundary; a key replaced while
    // held (72 -> 75 with no zero between) still starts an entry of its own; a code without a name is
    // written as its number.
    for (const uint8_t latch : {0, 0, 72, 72, 72, 0, 0, 0, 72, 75, 75, 0, 44, 1, 0, 21}) recorder.Read(latch);
    EXPECT_EQ(recorder.Text(), "Up:3,Up,Left:2,44,Esc,Y");
    std::string error;
    const auto replay = KeyScript::Parse(recorder.Text(), error);
    ASSERT_TRUE(replay) << error;
    EXPECT_EQ(Reads(*replay), (std::vector<uint8_t>{72, 72, 72, 0, 72, 0, 75, 75, 0, 44, 0, 1, 0, 21, 0}));
}

TEST(KeyScriptRecorder, LongRecordingsAreLaidOutInLines) {
    KeyScriptRecorder recorder;
    for (int i = 0; i < 20; ++i) {
        recorder.Read(static_cast<uint8_t>(i % 2 == 0 ? 72 : 80));
        recorder.Read(0);
    }
    const std::string text = recorder.Text();
    EXPECT_EQ(text.substr(0, text.find('\n')), "Up,Down,Up,Down,Up,Down,Up,Down,");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
    std::string error;
    const auto replay = KeyScript::Parse(text, error);
    ASSERT_TRUE(replay) << error;
    EXPECT_EQ(replay->Steps().size(), 20u * 4);
}

TEST_F(KeyScriptFiles, ScriptFilesWithCommentsLinesAndErrorsThatNameTheFile) {
    std::string error;
    const auto script = KeyScript::FromArgument(
        "@" + Write("walk.keys", "# a walk\nUp:3,  Left:2,\n  Esc ,Y # and out\n"), error);
    ASSERT_TRUE(script) << error;
    EXPECT_EQ(Reads(*script), (std::vector<uint8_t>{72, 72, 72, 0, 75, 75, 0, 1, 0, 21, 0}));
    // A file of comments only is the empty script (a recording in which no key was read).
    const auto empty = KeyScript::FromArgument("@" + Write("empty.keys", "# nothing\n\n"), error);
    ASSERT_TRUE(empty) << error;
    EXPECT_TRUE(empty->Steps().empty());
    const std::string bad = Write("bad.keys", "Up,Hom\n");
    EXPECT_FALSE(KeyScript::FromArgument("@" + bad, error));
    EXPECT_NE(error.find(bad), std::string::npos) << error;
    EXPECT_NE(error.find("'Hom'"), std::string::npos) << error;
    EXPECT_FALSE(KeyScript::FromArgument("@" + (Dir / "missing.keys").string(), error));
    EXPECT_NE(error.find("missing.keys"), std::string::npos) << error;
    // Without '@' the argument is the script itself; an empty one is still refused.
    EXPECT_FALSE(KeyScript::FromArgument("", error));
}

TEST_F(KeyScriptFiles, WrittenScriptsReplayAndFailedWritesLeaveNothing) {
    KeyScriptRecorder recorder;
    for (const uint8_t latch : {72, 72, 0, 73}) recorder.Read(latch);
    std::string error;
    const std::string path = (Dir / "run.keys").string();
    ASSERT_TRUE(recorder.Write(path, error)) << error;
    const auto replay = KeyScript::FromArgument("@" + path, error);
    ASSERT_TRUE(replay) << error;
    EXPECT_EQ(Reads(*replay), (std::vector<uint8_t>{72, 72, 0, 73, 0}));
    // Into a folder that is not there: refused, with the file named, and nothing left.
    const std::string nowhere = (Dir / "no" / "run.keys").string();
    EXPECT_FALSE(recorder.Write(nowhere, error));
    EXPECT_NE(error.find(nowhere), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(Dir / "no"));
    // Written again over the first: the new content replaces the old one whole.
    recorder.Read(0);
    recorder.Read(80);
    ASSERT_TRUE(recorder.Write(path, error)) << error;
    EXPECT_EQ(Reads(*KeyScript::FromArgument("@" + path, error)),
              (std::vector<uint8_t>{72, 72, 0, 73, 0, 80, 0}));
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir), {}), 1);
}

}  // namespace

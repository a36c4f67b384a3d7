// SPDX-License-Identifier: MIT
// The serial diagnostic channel and D0.TXT.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "display/diagnostic_file.h"
#include "display/serial_channel.h"
#include "tests/display/display_fixture.h"

using namespace orb;

namespace {

using Serial = OnEmulatedPc;

// Constructing the channel programs the port; sends then run together in one text. SendInt and
// SendHex each add a space, and 3 * 2^32 plus half of 2^32 prints as 3.50000 in 12 characters.
// Send ignores the enable flag, while DSend and DSendFormat obey it.
TEST_F(Serial, ProgramsTheFirstPortAndSendsThroughTheStream) {
    SerialChannel channel;
    EXPECT_EQ(Pc.Serial().Divisor(), 1);
    EXPECT_EQ(Pc.Serial().LineControl(), 0x03);
    EXPECT_EQ(Pc.Serial().ModemControl(), 0x00);
    EXPECT_TRUE(Pc.InterruptsEnabled());
    channel.Send("ab");
    channel.SendInt(-12);
    channel.SendHex(255);
    channel.SendFixed((int64_t{3} << 32) | 0x80000000u);
    channel.Stream << "z" << 7;
    channel.Stream.flush();
    EXPECT_EQ(Pc.Serial().Sent(), "ab-12 FF      3.50000 z7");
    channel.DSend("never");
    channel.DSendFormat("%d", 1);
    EXPECT_EQ(Pc.Serial().Sent().size(), 24u);  // the enable flag is 0
}

// D0.TXT is opened in the working directory, so the test moves to a folder named after its process
// id.
TEST_F(Serial, DiagnosticFileIsCreatedEmpty) {
    const auto dir = std::filesystem::temp_directory_path() / ("orb-d0-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    {
        std::ofstream old("D0.TXT");
        old << "old contents";
    }
    {
        DiagnosticFile d0;
        EXPECT_TRUE(d0.Stream.is_open());
    }
    EXPECT_EQ(std::filesystem::file_size(dir / "D0.TXT"), 0u);
    // Leave the folder before deleting it, so that later tests have a valid working directory.
    std::filesystem::current_path(cwd);
    std::filesystem::remove_all(dir);
}

}  // namespace

// SPDX-License-Identifier: MIT
// The world's and the store's errors, caught as the programs catch them: one arm for every exception,
// the code's text with the detail after it.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "cp/coded_error.h"
#include "cp/dynvect/dvect_error.h"
#include "world/world_error.h"

namespace {

// What is the fixed text behind the code, as what() gives it; Message is that text with the detail
// after a colon. The two are equal where no detail was given. Throw is a function, so errors of
// unrelated types fit one table.
struct ThrownCase {
    const char* Name;
    std::function<void()> Throw;
    const char* What;
    const char* Message;
};

TEST(CodedErrorTest, OneCatchArmGivesEachErrorsText) {
    const ThrownCase cases[] = {
        {"world error", [] { throw WorldError(WorldError_CannotRead); },
         "Cannot Read from File - File Corrupted", "Cannot Read from File - File Corrupted"},
        {"world error with detail", [] { throw WorldError(WorldError_FileCorrupted, "ZStarts, slot 3"); },
         "File Corrupted or Wrong Type", "File Corrupted or Wrong Type: ZStarts, slot 3"},
        {"world error past the table", [] { throw WorldError(99); }, "Unknown Error", "Unknown Error"},
        {"store error", [] { throw orb::DVectError(orb::DVE_Read_Error); }, "Disk Read Error Occurred",
         "Disk Read Error Occurred"},
        {"store error with detail", [] { throw orb::DVectError(orb::DVE_Corrupted, "level 3"); },
         "File Corrupted or Wrong Type File (ID mismatch)",
         "File Corrupted or Wrong Type File (ID mismatch): level 3"},
        {"any other exception", [] { throw std::runtime_error("bad_alloc, say"); }, "bad_alloc, say",
         "bad_alloc, say"},
    };
    for (const ThrownCase& c : cases) {
        SCOPED_TRACE(c.Name);
        try {
            c.Throw();
            // Reached only when Throw returns; without it a case that throws nothing would pass
            // unnoticed.
            ADD_FAILURE() << "nothing thrown";
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), c.What);
            EXPECT_EQ(orb::ErrorMessage(e), c.Message);
        }
    }
}

TEST(CodedErrorTest, CodesAndDetailsSurviveCopiesAndWithin) {
    const orb::DVectError plain(orb::DVE_Corrupted);
    // Within returns a new error with the same code; plain keeps no detail, as checked below.
    const orb::DVectError placed = plain.Within("Patterns");
    EXPECT_EQ(placed.Code, orb::DVE_Corrupted);
    EXPECT_STREQ(placed.Detail(), "Patterns");
    // With a detail already present, the place goes in front of it, joined by the given separator:
    // "HRefs" + ": " + "record at byte 16".
    const orb::DVectError deeper =
        orb::DVectError(orb::DVE_Read_Error, "record at byte 16").Within("HRefs", ": ");
    EXPECT_EQ(deeper.Message(), "Disk Read Error Occurred: HRefs: record at byte 16");
    // Thrown objects may be copied, so a copy must carry the detail text too.
    const orb::DVectError copy = deeper;
    EXPECT_STREQ(copy.Detail(), "HRefs: record at byte 16");
    EXPECT_FALSE(plain.HasDetail());
    EXPECT_STREQ(plain.Detail(), "");

    // Both are CodedErrors, so one arm catches either with its code.
    try {
        throw WorldError(WorldError_NotEnoughRam, "the arena");
    } catch (const orb::CodedError& e) {
        // Code and detail are read through the base reference, so this arm needs no knowledge of
        // the WorldError type.
        EXPECT_EQ(e.Code, WorldError_NotEnoughRam);
        EXPECT_EQ(e.Message(), "Not Enough RAM: the arena");
    }
}

}  // namespace

#include "cp/assert.h"

#include <gtest/gtest.h>

namespace {

TEST(AssertDeathTest, FailedConditionPrintsModuleAndLineThenStops) {
#if !defined(ORB_ASSERTIONS)
    GTEST_SKIP() << "assertions are compiled out in this build";
#endif
    const int width = 3;
    const int expected_line = __LINE__ + 1;
    EXPECT_DEATH(ORB_ASSERT("adynv", width < 2), "Assertion failed: width < 2, file adynv, line " +
                                                     std::to_string(expected_line) + "\n");
}

TEST(AssertDeathTest, TextFormReportsTheGivenCondition) {
#if !defined(ORB_ASSERTIONS)
    GTEST_SKIP() << "assertions are compiled out in this build";
#endif
    EXPECT_DEATH(ORB_ASSERT_TEXT("3d_pos", false, "d<1.0"), "Assertion failed: d<1.0, file 3d_pos, line ");
}

TEST(AssertTest, HoldingConditionDoesNothing) {
    ORB_ASSERT("adynv", 1 + 1 == 2);
    SUCCEED();
}

}  // namespace

// SPDX-License-Identifier: MIT
#include "cp/assert.h"

#include <gtest/gtest.h>

namespace {

TEST(AssertDeathTest, FailedConditionPrintsModuleAndLineThenStops) {
#if !defined(ORB_ASSERTIONS)
    GTEST_SKIP() << "assertions are compiled out in this build";
#endif
    const int width = 3;
    const int expected_line = __LINE__ + 1;
    EXPECT_DEATH(ORB_ASSERT("adynv", width < 2),
                 "Assertion failed: width < 2, file adynv, line " + std::to_string(expected_line) + "\n");
}

TEST(AssertDeathTest, TextFormReportsTheGivenCondition) {
#if !defined(ORB_ASSERTIONS)
    GTEST_SKIP() << "assertions are compiled out in this build";
#endif
    // The pattern stops before the number, so this test accepts whatever line is reported.
    EXPECT_DEATH(ORB_ASSERT_TEXT("3d_pos", false, "d<1.0"), "Assertion failed: d<1.0, file 3d_pos, line ");
}

TEST(AssertDeathTest, ValuesFormPrintsTheValuesOnTheNextLine) {
#if !defined(ORB_ASSERTIONS)
    GTEST_SKIP() << "assertions are compiled out in this build";
#endif
    const int iElem = 70000, DBase_Len = 12;
    EXPECT_DEATH(
        ORB_ASSERT_VALUES("adynv", iElem < DBase_Len, "iElem<DBase_Len", ORB_VALUE(iElem),
                          ORB_VALUE(DBase_Len)),
        "Assertion failed: iElem<DBase_Len, file adynv, line [0-9]+\n\t iElem = 70000, DBase_Len = 12\n");
}

// A holding condition is evaluated once (never when assertions are compiled out), and the values are
// evaluated only for a failure: an assertion may name a call with effects or a costly value.
TEST(AssertTest, HoldingConditionIsEvaluatedOnceAndItsValuesNever) {
    int conditionCalls = 0, valueCalls = 0;
    const auto holds = [&conditionCalls] { return ++conditionCalls > 0; };
    const auto value = [&valueCalls] { return ++valueCalls; };
    ORB_ASSERT("adynv", holds());
    ORB_ASSERT_TEXT("adynv", holds(), "holds");
    ORB_ASSERT_VALUES("adynv", holds(), "holds", ORB_VALUE(value()));
#if defined(ORB_ASSERTIONS)
    EXPECT_EQ(conditionCalls, 3);
#else
    EXPECT_EQ(conditionCalls, 0);
#endif
    EXPECT_EQ(valueCalls, 0);
}

}  // namespace

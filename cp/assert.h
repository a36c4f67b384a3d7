// SPDX-License-Identifier: MIT
// Debug assertions of every module.
//
// A failed assertion prints "Assertion failed: <condition>, file <module>, line <line>\n" to stderr
// and stops the program. The module is the short source-module label of the caller ("adynv",
// "3d_coord", "3d_pos", "bmp", ...), not a path, so the message reads the same on every machine.
// Assertions guard programming errors only; outside input never reaches them.
//
// ORB_ASSERT_VALUES also names the values that broke the condition, on a second line
// ("\t iElem = 70000, DBase_Len = 12\n"), so that the message says what the caller passed.
#pragma once

#include <initializer_list>

namespace orb {

// One value an assertion reports beside its condition.
struct AssertValue {
    const char* Name;
    long long Value;
};

// Prints the assertion message for (condition, module, line) and aborts.
[[noreturn]] void AssertionFailed(const char* condition, const char* module, int line);
// The same, followed by the line of values.
[[noreturn]] void AssertionFailed(const char* condition, const char* module, int line,
                                  std::initializer_list<AssertValue> values);

}  // namespace orb

// ORB_VALUE(x): x and its name, for ORB_ASSERT_VALUES.
#define ORB_VALUE(x) (::orb::AssertValue{#x, static_cast<long long>(x)})

#if defined(ORB_ASSERTIONS)
// ORB_ASSERT(module, condition): checks condition in builds with assertions on.
#define ORB_ASSERT(module, condition) \
    ((condition) ? static_cast<void>(0) : ::orb::AssertionFailed(#condition, module, __LINE__))
// ORB_ASSERT_TEXT(module, condition, text): as ORB_ASSERT, reporting `text` as the condition.
#define ORB_ASSERT_TEXT(module, condition, text) \
    ((condition) ? static_cast<void>(0) : ::orb::AssertionFailed(text, module, __LINE__))
// ORB_ASSERT_VALUES(module, condition, text, ORB_VALUE(a), ...): as ORB_ASSERT_TEXT, also printing the
// values. They are evaluated only when the condition fails.
#define ORB_ASSERT_VALUES(module, condition, text, ...) \
    ((condition) ? static_cast<void>(0) : ::orb::AssertionFailed(text, module, __LINE__, {__VA_ARGS__}))
#else
// Compiled out: the condition is named but never evaluated, so what it uses does not count as unused.
#define ORB_ASSERT(module, condition) static_cast<void>(sizeof((condition) ? 1 : 0))
#define ORB_ASSERT_TEXT(module, condition, text) static_cast<void>(sizeof((condition) ? 1 : 0))
#define ORB_ASSERT_VALUES(module, condition, text, ...) static_cast<void>(sizeof((condition) ? 1 : 0))
#endif

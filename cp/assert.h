// Debug assertions of every module.
//
// A failed assertion prints "Assertion failed: <condition>, file <module>, line <line>\n" to stderr
// and stops the program. The module is the short source-module label of the caller ("adynv",
// "3d_coord", "3d_pos", "bmp", ...), not a path, so the message reads the same on every machine.
// Assertions guard programming errors only; outside input never reaches them.
#pragma once

namespace orb {

// Prints the assertion message for (condition, module, line) and aborts.
[[noreturn]] void AssertionFailed(const char* condition, const char* module, int line);

}  // namespace orb

#if defined(ORB_ASSERTIONS)
// ORB_ASSERT(module, condition): checks condition in builds with assertions on.
#define ORB_ASSERT(module, condition) \
    ((condition) ? static_cast<void>(0) : ::orb::AssertionFailed(#condition, module, __LINE__))
// ORB_ASSERT_TEXT(module, condition, text): as ORB_ASSERT, reporting `text` as the condition.
#define ORB_ASSERT_TEXT(module, condition, text) \
    ((condition) ? static_cast<void>(0) : ::orb::AssertionFailed(text, module, __LINE__))
#else
// Compiled out: the condition is named but never evaluated, so what it uses does not count as unused.
#define ORB_ASSERT(module, condition) static_cast<void>(sizeof((condition) ? 1 : 0))
#define ORB_ASSERT_TEXT(module, condition, text) static_cast<void>(sizeof((condition) ? 1 : 0))
#endif

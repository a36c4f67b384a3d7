// SPDX-License-Identifier: MIT
#include "cp/assert.h"

#include <cstdio>
#include <cstdlib>

namespace orb {

void AssertionFailed(const char* condition, const char* module, int line) {
    AssertionFailed(condition, module, line, {});
}

void AssertionFailed(const char* condition, const char* module, int line,
                     std::initializer_list<AssertValue> values) {
    std::fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", condition, module, line);
    const char* separator = "\t ";
    for (const AssertValue& v : values) {
        std::fprintf(stderr, "%s%s = %lld", separator, v.Name, v.Value);
        separator = ", ";
    }
    // With an empty list, as the overload without values passes, the message's own newline has
    // already ended the output.
    if (values.size() > 0) std::fputc('\n', stderr);
    // abort() need not flush stdio streams, so without this a buffered stderr could lose the
    // message.
    std::fflush(stderr);
    std::abort();
}

}  // namespace orb

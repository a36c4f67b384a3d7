// SPDX-License-Identifier: MIT
// ReadOnce: a file named in many places is read at its first use, shared until its last, then let go.
#include "authoring/scene/read_once.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orb::authoring {
namespace {

TEST(ReadOnce, AFileIsReadOnceForAllItsUsesAndLetGoAfterTheLast) {
    std::map<std::string, int> reads;
    const auto read = [&reads](const std::string& path, std::vector<int>& value) -> std::string {
        ++reads[path];
        if (path == "bad") return "cannot open it";
        value.assign(1000, static_cast<int>(path.size()));
        return "";
    };
    ReadOnce<std::vector<int>> files;
    for (const char* path : {"a", "bb", "a", "bad", "a", "bad"}) files.Expect(path);
    const auto first = files.Use("a", read);
    EXPECT_EQ(files.Use("bb", read)->Value.front(), 2);
    const auto second = files.Use("a", read);
    EXPECT_EQ(first.get(), second.get());  // the same content, not a copy
    EXPECT_EQ(files.Use("bad", read)->Error, "cannot open it");
    std::weak_ptr<const ReadOnce<std::vector<int>>::Result> kept = files.Use("a", read);
    EXPECT_EQ(files.Use("bad", read)->Error, "cannot open it");  // a failure is not tried again
    EXPECT_FALSE(kept.expired());                                // still held by first and second
    const ReadOnce<std::vector<int>>::Result* content = first.get();
    EXPECT_EQ(content->Value.size(), 1000u);
    EXPECT_EQ(reads, (std::map<std::string, int>{{"a", 1}, {"bb", 1}, {"bad", 1}}));
    // Past its last counted use, a file is no longer kept: a further use reads it again.
    EXPECT_EQ(files.Use("bb", read)->Value.front(), 2);
    EXPECT_EQ(reads["bb"], 2);
}

}  // namespace
}  // namespace orb::authoring

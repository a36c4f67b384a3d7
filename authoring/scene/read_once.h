// SPDX-License-Identifier: MIT
// Files read once however many times a scene names them: the content of a file (a model's placed
// voxels, a picture) is kept from its first use to its last and shared by every use in between, so
// that a scene naming one large file in many places costs one read, and memory for it only as long
// as a use is still to come.
#pragma once

#include <map>
#include <memory>
#include <string>

namespace orb::authoring {

template <typename Content>
class ReadOnce {
  public:
    // What reading a file gave: its content, or the reason it could not be read.
    struct Result {
        std::string Error;
        Content Value;
    };

    // Counts one use of `path` to come; every use is counted before the first is made.
    void Expect(const std::string& path) { ++Files_[path].UsesLeft; }

    // The result for one use of `path`: read by read(path, value) -> error at the first use, the kept
    // result after it. The last counted use takes the result out of the keeping. A path that was
    // never counted is read for this use alone.
    template <typename Read>
    std::shared_ptr<const Result> Use(const std::string& path, Read read) {
        Kept& kept = Files_[path];
        if (!kept.Value) {
            auto result = std::make_shared<Result>();
            result->Error = read(path, result->Value);
            kept.Value = std::move(result);
        }
        std::shared_ptr<const Result> value = kept.Value;
        if (--kept.UsesLeft <= 0) Files_.erase(path);
        return value;
    }

  private:
    struct Kept {
        int UsesLeft = 0;
        std::shared_ptr<const Result> Value;
    };
    std::map<std::string, Kept> Files_;
};

}  // namespace orb::authoring

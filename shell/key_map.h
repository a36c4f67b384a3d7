// SPDX-License-Identifier: MIT
// Key remapping: which key the demo (or the explorer) receives when the user presses a key, as the
// config file's [keys] table says ("w = \"Up\"": W acts as the Up arrow). Keys are set-1 make codes
// with the extended flag (platform/key_names.h); a key the map does not name is passed on as it is.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/key_names.h"

namespace orb {

using platform::Key;

// The key of a name for the right side of a [keys] entry: the names of platform::KeyOfName, and the
// explorer's own keys Fly (F), StrafeLeft (Comma) and StrafeRight (Period).
std::optional<Key> ActionKeyOfName(std::string_view name);

class KeyMap {
  public:
    // From now on `from` is delivered as `to`.
    void Map(Key from, Key to);
    // What a key press or release of `key` is delivered as.
    Key Apply(Key key) const;
    bool Empty() const { return Count_ == 0; }

  private:
    // Per key (code + 128 * extended): 0 for no mapping, else 0x100 | the target (code + 128 * extended).
    uint16_t To_[256] = {};
    int Count_ = 0;
};

}  // namespace orb

// SPDX-License-Identifier: MIT
// The one way a TOML file is read (scene files, the config file): the text is screened before the
// TOML reader sees it, and every refusal names its place as "SOURCE:LINE:COLUMN: what is wrong".
//
// The screen refuses what the reader (toml++ 3.3) cannot take safely:
// - code points it misjudges as whitespace (undefined behaviour inside it) anywhere but in comments,
//   and any other non-ASCII code point outside strings and comments (TOML's own syntax is ASCII);
// - nesting deeper than kTomlDepthLimit: the segments of table headers and dotted keys and the
//   brackets of arrays and inline tables together, which the reader would follow by recursion until
//   its stack ran out.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <toml++/toml.h>

namespace orb {

// The deepest a value may lie: headers' and keys' segments and open arrays and inline tables
// together. Far above any file written by hand, far below what exhausts a thread's stack.
inline constexpr int kTomlDepthLimit = 64;

// Screens and parses `text`. The table, or nothing with `error` set to "SOURCE:LINE:COLUMN: ...".
std::optional<toml::table> ParseToml(std::string_view text, const std::string& sourceName,
                                     std::string& error);

// "SOURCE:LINE:COLUMN: " for a place the reader reports.
std::string TomlPlace(const std::string& sourceName, const toml::source_position& at);

}  // namespace orb

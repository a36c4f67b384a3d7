// SPDX-License-Identifier: MIT
#include "shell/host_config.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <utility>
#include <vector>

#include "cp/printable_text.h"
#include "cp/readable_file.h"
#include "cp/toml_document.h"
#include "cp/usable_cpus.h"

namespace orb {

namespace {

// The place where the region begins, put in front of a message's text; every refusal of a setting
// in this file starts with it.
std::string At(const std::string& path, const toml::source_region& where) {
    return TomlPlace(path, where.begin);
}

// The value as the file writes it, for a refusal: the text of its source region when that lies on one
// line of `text` (the file's text), else empty.
std::string WrittenValue(std::string_view text, const toml::source_region& where) {
    if (where.begin.line == 0 || where.begin.line != where.end.line || where.end.column <= where.begin.column)
        return {};
    size_t lineStart = 0;
    for (toml::source_index line = 1; line < where.begin.line; ++line) {
        lineStart = text.find('\n', lineStart);
        if (lineStart == std::string_view::npos) return {};
        ++lineStart;
    }
    // Columns count from 1 and the end column lies one past the value. In `scale = 12` the value
    // spans columns 9 to 11, which gives offset 8 and length 2.
    const size_t start = lineStart + where.begin.column - 1;
    const size_t length = where.end.column - where.begin.column;
    // substr would cut an overlong length silently, so a region that does not fit the text gives
    // no quote rather than a partial one.
    if (start + length > text.size()) return {};
    return std::string(text.substr(start, length));
}

// A setting refused as the command line refuses its option: "KEY: takes WHAT, not 'VALUE'".
std::string Refusal(const std::string& path, std::string_view text, const toml::node& node,
                    std::string_view key, const std::string& what) {
    // The quoted value is the user's own text, so it goes through PrintableText before it enters
    // the message. When there is nothing to quote, the message ends after WHAT.
    const std::string value = PrintableText(WrittenValue(text, node.source()));
    return At(path, node.source()) + std::string(key) + ": takes " + what +
           (value.empty() ? std::string() : ", not '" + value + "'");
}

// Reads an integer setting in [low, high]; false with `warning` for any other value.
bool ReadCount(const std::string& path, std::string_view text, const toml::node& node, std::string_view key,
               int low, int high, int& value, std::string& warning) {
    // value_exact accepts only a TOML integer, so 2.0 and "2" are refused. The range is checked on
    // the 64-bit value, before the cast to int, so a huge number cannot wrap into range.
    const std::optional<int64_t> v = node.value_exact<int64_t>();
    if (!v || *v < low || *v > high) {
        warning = Refusal(path, text, node, key,
                          "a whole number from " + std::to_string(low) + " to " + std::to_string(high));
        return false;
    }
    value = static_cast<int>(*v);
    return true;
}

// The entries of `table` in the order the file gives them (the table keeps its keys sorted), so that
// of several mistakes the first one in the file is named.
std::vector<std::pair<const toml::key*, const toml::node*>> InFileOrder(const toml::table& table) {
    // The entries point into `table`, which must outlive them.
    std::vector<std::pair<const toml::key*, const toml::node*>> entries;
    for (const auto& [key, node] : table) entries.emplace_back(&key, &node);
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return a.first->source().begin < b.first->source().begin;
    });
    return entries;
}

// Reads a number setting in [low, high] (whole numbers count as numbers).
bool ReadNumber(const std::string& path, std::string_view text, const toml::node& node, std::string_view key,
                double low, double high, double& value, std::string& warning) {
    // The is_number test comes first because value<double>() converts; with it only integers and
    // floats get through.
    const std::optional<double> v = node.is_number() ? node.value<double>() : std::nullopt;
    // Written as a negated "inside the range" so that nan, which TOML allows and which fails every
    // comparison, is refused as well.
    if (!v || !(*v >= low && *v <= high)) {
        char range[64];
        std::snprintf(range, sizeof range, "a number from %g to %g", low, high);
        warning = Refusal(path, text, node, key, range);
        return false;
    }
    value = *v;
    return true;
}

// The [explorer] table: its speeds and sizes.
bool ReadExplorer(const std::string& path, std::string_view text, const toml::table& table,
                  ExplorerSettings& s, std::string& warning) {
    // Each row ties a key to the field it fills and the range it accepts. A new setting needs a
    // row here and its name in the list of the "unknown setting" message below.
    const struct {
        const char* Key;
        double ExplorerSettings::*Field;
        double Low, High;
    } kSettings[] = {
        {"walk_speed", &ExplorerSettings::WalkSpeed, 1, 2000},
        {"turn_speed", &ExplorerSettings::TurnSpeed, 1, 1000},
        {"climb_speed", &ExplorerSettings::ClimbSpeed, 1, 2000},
        {"eye_height", &ExplorerSettings::EyeHeight, 1, 500},
        {"step_height", &ExplorerSettings::StepHeight, 0, 500},
        {"mouse_turn", &ExplorerSettings::MouseTurn, 0.001, 10},
    };
    for (const auto& [keyAt, nodeAt] : InFileOrder(table)) {
        bool known = false;
        for (const auto& k : kSettings) {
            if (keyAt->str() != k.Key) continue;
            known = true;
            // This writes straight into `s`, so settings read before a mistake are already stored
            // when false is returned. ParseHostConfig passes its working copy, which it then
            // drops.
            if (!ReadNumber(path, text, *nodeAt, std::string("explorer.") + k.Key, k.Low, k.High, s.*k.Field,
                            warning))
                return false;
        }
        if (!known) {
            warning =
                At(path, keyAt->source()) + "unknown setting 'explorer." + std::string(keyAt->str()) +
                "' (settings: walk_speed, turn_speed, climb_speed, eye_height, step_height, mouse_turn)";
            return false;
        }
    }
    return true;
}

// The [keys] table: KEY = "KEY IT ACTS AS".
bool ReadKeys(const std::string& path, std::string_view text, const toml::table& table, KeyMap& keys,
              std::string& warning) {
    for (const auto& [keyAt, nodeAt] : InFileOrder(table)) {
        // The left side must name a key; action names such as Fly are accepted only on the right.
        const std::optional<Key> from = platform::KeyOfName(keyAt->str());
        if (!from) {
            warning = At(path, keyAt->source()) + "keys: no key is called '" + std::string(keyAt->str()) +
                      "' (keys: " + platform::KeyNamesText() + ")";
            return false;
        }
        // A value that is not a string yields no name and ends in the same refusal as an unknown
        // name.
        const std::optional<std::string_view> name = nodeAt->value<std::string_view>();
        const std::optional<Key> to = name ? ActionKeyOfName(*name) : std::nullopt;
        if (!to) {
            warning = Refusal(path, text, *nodeAt, "keys." + std::string(keyAt->str()),
                              "the name of a key or Fly, StrafeLeft, StrafeRight");
            return false;
        }
        // Both names are resolved by now, so a refused entry never reaches the map.
        keys.Map(*from, *to);
    }
    return true;
}

}  // namespace

// XDG_CONFIG_HOME wins over HOME: with only HOME=/home/me the result is
// /home/me/.config/orb/orb.toml. The path is built without looking whether the file exists.
std::string DefaultConfigPath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // A relative XDG_CONFIG_HOME is invalid and ignored, as the base directory rules say.
    if (config != nullptr && config[0] == '/')
        return (std::filesystem::path(config) / "orb" / "orb.toml").string();
    if (home != nullptr && home[0] == '/') {
        return (std::filesystem::path(home) / ".config" / "orb" / "orb.toml").string();
    }
    // With neither variable holding an absolute path there is no default file; ReadHostConfig
    // takes the empty path as nothing to read.
    return {};
}

// True means the host can go on, which includes having no file at all: `settings` then stays as it
// came. False comes with `warning` filled and `settings` equally untouched.
bool ReadHostConfig(const std::string& path, HostOptions& settings, std::string& warning) {
    std::error_code ec;
    // A dangling link is a missing file too; any other file that is there must be read.
    if (path.empty() || !std::filesystem::exists(path, ec)) return true;
    std::string text;
    // ReadTextFile returns the reason for a failure, and an empty string when `text` holds the
    // file.
    if (const std::string why = ReadTextFile(path, kConfigFileLimit, text); !why.empty()) {
        warning = path + ": cannot read the file: " + why;
        return false;
    }
    return ParseHostConfig(text, path, settings, warning);
}

// All or nothing: the settings are read into a copy, and the first mistake in file order returns
// false before anything reaches the caller.
bool ParseHostConfig(std::string_view text, const std::string& path, HostOptions& settings,
                     std::string& warning) {
    const std::optional<toml::table> parsed = ParseToml(text, path, warning);
    if (!parsed) return false;
    const toml::table& table = *parsed;
    // Starting from the caller's values lets a key that the file leaves out keep what it had.
    HostOptions read = settings;
    for (const auto& [keyAt, nodeAt] : InFileOrder(table)) {
        const toml::key& key = *keyAt;
        const toml::node& node = *nodeAt;
        if (key == "scale") {
            if (!ReadCount(path, text, node, key.str(), 1, 8, read.Scale, warning)) return false;
        } else if (key == "fps") {
            // ReadCount fills an int, so the value goes through a local and reaches read.Fps only
            // once accepted. Unlike scale and threads, 0 is in range here.
            int fps = 0;
            if (!ReadCount(path, text, node, key.str(), 0, 1000, fps, warning)) return false;
            read.Fps = fps;
        } else if (key == "threads") {
            if (!ReadCount(path, text, node, key.str(), 1, MostThreads(), read.Threads, warning))
                return false;
        } else if (key == "fullscreen") {
            // Only a bare true or false passes; 1 or "true" in quotes is refused.
            const std::optional<bool> on = node.value_exact<bool>();
            if (!on) {
                warning = Refusal(path, text, node, "fullscreen", "true or false");
                return false;
            }
            read.Fullscreen = *on;
        } else if (key == "explore") {
            const std::optional<bool> on = node.value_exact<bool>();
            if (!on) {
                warning = Refusal(path, text, node, "explore", "true or false");
                return false;
            }
            read.Explore = *on;
        } else if (key == "explorer" && node.is_table()) {
            if (!ReadExplorer(path, text, *node.as_table(), read.Explorer, warning)) return false;
        } else if (key == "keys" && node.is_table()) {
            if (!ReadKeys(path, text, *node.as_table(), read.KeyMapping, warning)) return false;
        } else {
            // A plain value under a table's name, such as `keys = 1`, lands here too, because the
            // branches above also require a table. The brackets in the list show which names are
            // tables.
            warning = At(path, key.source()) + "unknown setting '" + std::string(key.str()) +
                      "' (settings: scale, fullscreen, fps, threads, explore, [explorer], [keys])";
            return false;
        }
    }
    // Reached only when every entry was accepted.
    settings = read;
    return true;
}

}  // namespace orb

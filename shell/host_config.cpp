// SPDX-License-Identifier: MIT
#include "shell/host_config.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <utility>
#include <vector>

#include "cp/readable_file.h"
#include "cp/toml_document.h"
#include "cp/usable_cpus.h"

namespace orb {

namespace {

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
    const size_t start = lineStart + where.begin.column - 1;
    const size_t length = where.end.column - where.begin.column;
    if (start + length > text.size()) return {};
    return std::string(text.substr(start, length));
}

// A setting refused as the command line refuses its option: "KEY: takes WHAT, not 'VALUE'".
std::string Refusal(const std::string& path, std::string_view text, const toml::node& node,
                    std::string_view key, const std::string& what) {
    const std::string value = WrittenValue(text, node.source());
    return At(path, node.source()) + std::string(key) + ": takes " + what +
           (value.empty() ? std::string() : ", not '" + value + "'");
}

// Reads an integer setting in [low, high]; false with `warning` for any other value.
bool ReadCount(const std::string& path, std::string_view text, const toml::node& node, std::string_view key,
               int low, int high, int& value, std::string& warning) {
    const std::optional<int64_t> v = node.value_exact<int64_t>();
    if (!v || *v < low || *v > high) {
        warning = Refusal(path, text, node, key,
                          "a whole number from " + std::to_string(low) + " to " + std::to_string(high));
        return false;
    }
    value = static_cast<int>(*v);
    return true;
}

}  // namespace

std::string DefaultConfigPath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // A relative XDG_CONFIG_HOME is invalid and ignored, as the base directory rules say.
    if (config != nullptr && config[0] == '/')
        return (std::filesystem::path(config) / "orb" / "orb.toml").string();
    if (home != nullptr && home[0] == '/') {
        return (std::filesystem::path(home) / ".config" / "orb" / "orb.toml").string();
    }
    return {};
}

bool ReadHostConfig(const std::string& path, HostOptions& settings, std::string& warning) {
    std::error_code ec;
    // A dangling link is a missing file too; any other file that is there must be read.
    if (path.empty() || !std::filesystem::exists(path, ec)) return true;
    std::string text;
    if (const std::string why = ReadTextFile(path, kConfigFileLimit, text); !why.empty()) {
        warning = path + ": cannot read the file: " + why;
        return false;
    }
    const std::optional<toml::table> parsed = ParseToml(text, path, warning);
    if (!parsed) return false;
    const toml::table& table = *parsed;
    HostOptions read = settings;
    // The table keeps its keys sorted; the settings are judged in the order the file gives them, so
    // that of several mistakes the first one in the file is named.
    std::vector<std::pair<const toml::key*, const toml::node*>> entries;
    for (const auto& [key, node] : table) entries.emplace_back(&key, &node);
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return a.first->source().begin < b.first->source().begin;
    });
    for (const auto& [keyAt, nodeAt] : entries) {
        const toml::key& key = *keyAt;
        const toml::node& node = *nodeAt;
        if (key == "scale") {
            if (!ReadCount(path, text, node, key.str(), 1, 8, read.Scale, warning)) return false;
        } else if (key == "fps") {
            int fps = 0;
            if (!ReadCount(path, text, node, key.str(), 0, 1000, fps, warning)) return false;
            read.Fps = fps;
        } else if (key == "threads") {
            if (!ReadCount(path, text, node, key.str(), 1, MostThreads(), read.Threads, warning))
                return false;
        } else if (key == "fullscreen") {
            const std::optional<bool> on = node.value_exact<bool>();
            if (!on) {
                warning = Refusal(path, text, node, "fullscreen", "true or false");
                return false;
            }
            read.Fullscreen = *on;
        } else {
            warning = At(path, key.source()) + "unknown setting '" + std::string(key.str()) +
                      "' (settings: scale, fullscreen, fps, threads)";
            return false;
        }
    }
    settings = read;
    return true;
}

}  // namespace orb

// SPDX-License-Identifier: MIT
#include "cp/toml_document.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "cp/printable_text.h"

namespace orb {

namespace {

// toml++ 3.3 reaches __builtin_unreachable (undefined behaviour) when it asks whether one of these
// code points is whitespace, which it does for the characters it scans outside comments (and for
// some inside strings), so they are accepted in comments alone; strings take them as \uXXXX escapes.
bool MisreadCodePoint(uint32_t c) {
    return (c >= 0xA1 && c <= 0x499) || (c >= 0x2C5E && c <= 0x3057 && c != 0x3000) ||
           (c >= 0xFB26 && c <= 0xFEFE);
}

std::string CodePointName(uint32_t c) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "U+%04X", c);
    return hex;
}

// One pass over the text that tracks strings and comments, the code points outside comments and
// the nesting depth. Every quote opens a string here, also one that the parser takes as part of a
// bare word: that word is no value, so the parser stops at its end, and until then the code points
// are refused inside the supposed string as well. Malformed UTF-8 and malformed TOML are left to
// the parser: the depth counted for them may be wrong, but is never smaller than the parser's.
class Screen {
  public:
    explicit Screen(std::string_view text) : Text_(text) {}

    // Empty when the text may be parsed; otherwise "LINE:COLUMN: what is wrong".
    std::string Run();

  private:
    enum class State { Plain, Comment, Basic, Literal, MultiBasic, MultiLiteral };

    // What a bracket opened (a table header's brackets, an array, an inline table) and the depth
    // of that array or table.
    struct Opening {
        enum Kind : uint8_t { Header, Array, InlineTable } Kind;
        int Depth;
    };

    std::string At(const std::string& what) const {
        return std::to_string(Line_) + ":" + std::to_string(Column_) + ": " + what;
    }
    // The depth of the table that keys read here are put in.
    int Base() const { return Opened_.empty() ? TableDepth_ : Opened_.back().Depth; }
    std::string TooDeep() const {
        return At("nested deeper than " + std::to_string(kTomlDepthLimit) +
                  " levels (table headers, dotted keys, arrays and inline tables together)");
    }
    // Takes one ASCII character outside strings and comments; a refusal or empty.
    std::string Structure(char c);

    std::string_view Text_;
    State State_ = State::Plain;
    int Line_ = 1, Column_ = 1;
    // The segments of the last table header, which every key below it adds to.
    int TableDepth_ = 0;
    // The dots of the key (or header) being read.
    int KeySegments_ = 0;
    // Whether a key is being read (else a value, or the rest of a header's line).
    bool InKey_ = true;
    // The depth of a value about to be read: an array or inline table opened here lies there.
    int ValueDepth_ = 1;
    // The brackets open at this place, innermost last; never deeper than the depth limit.
    std::vector<Opening> Opened_;
};

std::string Screen::Structure(char c) {
    const bool topLevel = Opened_.empty();
    const bool inHeader = !topLevel && Opened_.back().Kind == Opening::Header;
    switch (c) {
        case '\n':
            if (topLevel) InKey_ = true, KeySegments_ = 0;
            break;
        case '.':
            if (InKey_ || inHeader) {
                ++KeySegments_;
                if (Base() + KeySegments_ + 1 > kTomlDepthLimit) return TooDeep();
            }
            break;
        case '=':
            if (InKey_) {
                InKey_ = false;
                ValueDepth_ = Base() + KeySegments_ + 1;
                KeySegments_ = 0;
            }
            break;
        case '[':
            if (Opened_.size() >= static_cast<size_t>(kTomlDepthLimit)) return TooDeep();
            if ((topLevel && InKey_) || inHeader) {
                // A table header ([a.b] or [[a.b]]): its segments are the depth of the keys below it.
                if (topLevel) KeySegments_ = 0;
                Opened_.push_back({Opening::Header, 0});
            } else {
                if (ValueDepth_ > kTomlDepthLimit) return TooDeep();
                Opened_.push_back({Opening::Array, ValueDepth_});
                ValueDepth_ = Opened_.back().Depth + 1;
            }
            break;
        case '{':
            if (Opened_.size() >= static_cast<size_t>(kTomlDepthLimit)) return TooDeep();
            if (ValueDepth_ > kTomlDepthLimit) return TooDeep();
            Opened_.push_back({Opening::InlineTable, ValueDepth_});
            InKey_ = true;
            KeySegments_ = 0;
            break;
        case ',':
            if (!topLevel && Opened_.back().Kind == Opening::InlineTable) InKey_ = true, KeySegments_ = 0;
            break;
        case ']':
        case '}':
            if (topLevel) break;
            Opened_.pop_back();
            if (inHeader) {
                if (Opened_.empty()) TableDepth_ = KeySegments_ + 1, KeySegments_ = 0, InKey_ = false;
            } else {
                InKey_ = false;
                if (!Opened_.empty() && Opened_.back().Kind == Opening::Array)
                    ValueDepth_ = Opened_.back().Depth + 1;
            }
            break;
        default:
            break;
    }
    return {};
}

std::string Screen::Run() {
    const std::string_view text = Text_;
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<uint8_t>(text[i]);
        // One code point and its length in bytes.
        uint32_t c = byte;
        size_t n = 1;
        if (byte >= 0xC0 && byte < 0xE0 && i + 1 < text.size()) {
            c = (byte & 0x1Fu) << 6 | (static_cast<uint8_t>(text[i + 1]) & 0x3Fu), n = 2;
        } else if (byte >= 0xE0 && byte < 0xF0 && i + 2 < text.size()) {
            c = (byte & 0x0Fu) << 12 | (static_cast<uint8_t>(text[i + 1]) & 0x3Fu) << 6 |
                (static_cast<uint8_t>(text[i + 2]) & 0x3Fu),
            n = 3;
        }
        if (State_ != State::Comment && MisreadCodePoint(c)) {
            const std::string hex = CodePointName(c);
            return At("the character " + hex + " is accepted in comments only (in a string, write it as \\u" +
                      hex.substr(2) + ")");
        }
        if (State_ == State::Plain && c >= 0x80) {
            return At("the character " + CodePointName(c) + " is accepted in strings and comments only");
        }
        const std::string_view rest = text.substr(i);
        size_t step = n;
        // The character after a backslash is still tested (the parser looks at it), unless it is an
        // ASCII one, which is skipped so that an escaped quote does not end the string here.
        const bool escapesAscii =
            i + 1 < text.size() && text[i + 1] != '\n' && static_cast<uint8_t>(text[i + 1]) < 0x80;
        switch (State_) {
            case State::Plain:
                if (c == '#') {
                    State_ = State::Comment;
                } else if (rest.starts_with("\"\"\"")) {
                    State_ = State::MultiBasic, step = 3;
                } else if (rest.starts_with("'''")) {
                    State_ = State::MultiLiteral, step = 3;
                } else if (c == '"') {
                    State_ = State::Basic;
                } else if (c == '\'') {
                    State_ = State::Literal;
                } else if (std::string refusal = Structure(static_cast<char>(c)); !refusal.empty()) {
                    return refusal;
                }
                break;
            case State::Comment:
                if (c == '\n') State_ = State::Plain, Structure('\n');
                break;
            case State::Basic:
                if (c == '\\' && escapesAscii)
                    step = 2;  // an escaped quote or backslash cannot end the string
                if (c == '"' || c == '\n') State_ = State::Plain;
                if (c == '\n') Structure('\n');
                break;
            case State::Literal:
                if (c == '\'' || c == '\n') State_ = State::Plain;
                if (c == '\n') Structure('\n');
                break;
            case State::MultiBasic:
                if (c == '\\' && escapesAscii)
                    step = 2;  // an escaped quote or backslash cannot end the string
                if (rest.starts_with("\"\"\"")) State_ = State::Plain, step = 3;
                break;
            case State::MultiLiteral:
                if (rest.starts_with("'''")) State_ = State::Plain, step = 3;
                break;
        }
        for (size_t k = 0; k < step && i < text.size(); ++k, ++i) {
            if (text[i] == '\n') {
                ++Line_;
                Column_ = 1;
            } else if ((static_cast<uint8_t>(text[i]) & 0xC0) != 0x80) {
                ++Column_;
            }
        }
    }
    return {};
}

}  // namespace

std::string TomlPlace(const std::string& sourceName, const toml::source_position& at) {
    return sourceName + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) + ": ";
}

std::optional<toml::table> ParseToml(std::string_view text, const std::string& sourceName,
                                     std::string& error) {
    error.clear();
    if (std::string refusal = Screen(text).Run(); !refusal.empty()) {
        error = sourceName + ":" + refusal;
        return std::nullopt;
    }
    try {
        return toml::parse(text, sourceName);
    } catch (const toml::parse_error& e) {
        // The reader quotes the text it stopped at, line ends and control characters as they are.
        error = TomlPlace(sourceName, e.source().begin) + PrintableText(e.description(), 200);
    }
    return std::nullopt;
}

}  // namespace orb

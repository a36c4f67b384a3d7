// SPDX-License-Identifier: MIT
// The command-line style every Orb program shares, on CLI11:
//   --help       the options on standard output, exit status 0
//   --version    "NAME VERSION" on standard output, exit status 0
//   a bad command line: one line on standard error naming the offending argument, exit status 2
// Failures after the command line was accepted are the program's to report, with Fail: one line
// "NAME: FILE: what went wrong" on standard error and exit status 1 (kExitFailure).
#pragma once

#include <CLI/CLI.hpp>
#include <iosfwd>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace orb {

constexpr int kExitFailure = 1;  // the program ran and failed (a file missing, unreadable, unwritable)
constexpr int kExitUsage = 2;    // the command line was refused; nothing was done

// Reports a failure after the command line was accepted: writes "program: text" as one line to
// standard error and returns kExitFailure, for the program to return. `text` names the file first
// where there is one ("w.dat: cannot open the world file: ...").
int Fail(const char* program, const std::string& text);

// The version of Orb, as the top-level project() sets it ("0.2.0").
const char* OrbVersion();

// Thrown while parsing when the command line asks for a shell completion script: SetUpCommandLine adds
// the option --shell-completion SHELL (bash, zsh or fish), hidden from the help, which the build runs to
// make the installed completions. Script goes to standard output, and the program exits with status 0.
class ShellCompletionRequest : public CLI::Success {
  public:
    explicit ShellCompletionRequest(std::string script)
        : CLI::Success("shell completion", 0), Script(std::move(script)) {}
    std::string Script;
};

// Gives `app` the shared help layout (usage line, description, arguments, options, commands; values
// named by their type_name or option_text alone), the --version flag, the help's closing line and the
// hidden --shell-completion SHELL. `synopsis`, when given, lists the program's forms for the usage
// lines ("info FILE", "check FILE"), in place of the one line CLI11 makes. Call once, after creating
// the app with its description and name (CLI::App{"What it does.", "orb-render"}).
void SetUpCommandLine(CLI::App& app, std::vector<std::string> synopsis = {});

// The words of `text` filled into lines of at most `width` columns (a word longer than that stands on
// a line of its own); a blank line between words ends a paragraph and stays. Line ends and runs of
// spaces inside a paragraph are word breaks like any space.
std::string FillParagraphs(const std::string& text, size_t width);

// A check for an option or argument that names a file or folder: refuses an empty value, saying
// "wants " + what (e.g. "a file name", "a folder").
CLI::Validator NotEmpty(const std::string& what);

// A number as the refusals show it: 1024, 0.5, 32766 (no trailing zeros).
std::string NumberText(double value);
template <typename T>
requires std::is_integral_v<T> std::string NumberText(T value) {
    return std::to_string(value);
}

// A check that a value is a number from `low` to `high`, refused in the programs' own words like every
// other value: "takes a whole number from 1 to 8, not '0'" (`what` names the value, e.g. "a thread
// count"; by default "a whole number", or "a number" for a floating-point T). It has no description,
// so the help shows only the value's name (N) beside the option; the option's description says the
// range in words.
template <typename T>
CLI::Validator InRange(T low, T high, std::string what = {}) {
    static_assert(std::is_arithmetic_v<T>);
    if (what.empty()) what = std::is_floating_point_v<T> ? "a number" : "a whole number";
    const std::string range = what + " from " + NumberText(low) + " to " + NumberText(high);
    return CLI::Validator(
        [low, high, range](const std::string& text) {
            T value{};
            // Written so that a NaN is refused.
            if (CLI::detail::lexical_cast(text, value) && value >= low && value <= high) return std::string();
            return "takes " + range + ", not '" + text + "'";
        },
        "");
}

// The camera options of orb and orb-render, checked alike: --pos X,Y,Z (whole units, each
// -4194304..4194303, so that the camera's 24.8 position stays inside 32 bits before it is clamped to
// the world) and --direction XANG,YANG (not both 0, each -1048576..1048576). A refusal throws a
// CLI::ValidationError that names `option` and the value.
void ParseCameraPosition(const std::string& option, const std::string& text, int32_t position[3]);
void ParseCameraDirection(const std::string& option, const std::string& text, int32_t direction[2]);

// Parses argv[1..argc-1] into `app`; an app with subcommands needs one of them. Returns nothing when the
// program should go on; otherwise the exit status the program should return at once, after the help or
// version was written to `out` or the refusal of the command line to `err`.
std::optional<int> ParseCommandLine(CLI::App& app, int argc, const char* const* argv, std::ostream& out,
                                    std::ostream& err);

// The same on standard output and standard error.
std::optional<int> ParseCommandLine(CLI::App& app, int argc, const char* const* argv);

}  // namespace orb

// The command-line style every Orb program shares, on CLI11:
//   --help       the options on standard output, exit status 0
//   --version    "NAME VERSION" on standard output, exit status 0
//   a bad command line: one line on standard error naming the offending argument, exit status 2
// Failures after the command line was accepted are the program's to report: one line
// "NAME: FILE: what went wrong" on standard error and exit status 1 (kExitFailure).
#pragma once

#include <CLI/CLI.hpp>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace orb {

constexpr int kExitFailure = 1;  // the program ran and failed (a file missing, unreadable, unwritable)
constexpr int kExitUsage = 2;    // the command line was refused; nothing was done

// The version of Orb, as the top-level project() sets it ("0.1.0").
const char* OrbVersion();

// Gives `app` the shared help layout (usage line, description, arguments, options, commands; values
// named by their type_name or option_text alone), the --version flag and the help's closing line.
// `synopsis`, when given, lists the program's forms for the usage lines ("info FILE", "check FILE"),
// in place of the one line CLI11 makes. Call once, after creating the
// app with its description and name (CLI::App{"What it does.", "orb-render"}).
void SetUpCommandLine(CLI::App& app, std::vector<std::string> synopsis = {});

// A check for an option or argument that names a file or folder: refuses an empty value, saying
// "wants " + what (e.g. "a file name", "a folder").
CLI::Validator NotEmpty(const std::string& what);

// CLI::Range(low, high) without its description, so that neither the help nor CLI11's own refusals
// ("--scale: 1 required N missing") show "INT in [low - high]" beside the value's name; the option's
// description says the range in words.
template <typename T>
CLI::Validator InRange(T low, T high) {
    return CLI::Range(low, high).description("");
}

// Parses argv[1..argc-1] into `app`; an app with subcommands needs one of them. Returns nothing when the program should go on; otherwise the exit
// status the program should return at once, after the help or version was written to `out` or the
// refusal of the command line to `err`.
std::optional<int> ParseCommandLine(CLI::App& app, int argc, const char* const* argv, std::ostream& out,
                                    std::ostream& err);

// The same on standard output and standard error.
std::optional<int> ParseCommandLine(CLI::App& app, int argc, const char* const* argv);

}  // namespace orb

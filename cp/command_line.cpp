// SPDX-License-Identifier: MIT
#include "cp/command_line.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cp/shell_completion.h"
#include "orb_version.h"

namespace orb {

const char* OrbVersion() {
    return ORB_VERSION;
}

namespace {

// The widest line of a help: an 80-column terminal shows it without wrapping.
constexpr size_t kHelpWidth = 79;

// The help of every program: the usage line first, then what the program does, its arguments,
// options and commands, and the closing lines. An option shows the name of its value as the program
// gave it (FILE, N, X,Y,Z), without CLI11's type and range hints, which the description says in words.
// The programs write their texts as prose, and the formatter fills them to the help's width: the
// description and the closing lines to kHelpWidth, an option's or command's description to what is
// left beside the name column.
class HelpFormatter final : public CLI::Formatter {
  public:
    explicit HelpFormatter(std::vector<std::string> synopsis) : Synopsis_(std::move(synopsis)) {
        column_width(kNameColumn);
        label("SUBCOMMAND", "COMMAND");
        label("SUBCOMMANDS", "COMMANDS");
        label("Positionals", "Arguments");
    }
    std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override {
        if (mode == CLI::AppFormatMode::Sub) return make_expanded(app);
        return make_usage(app, name) + "\n" + make_description(app) + make_positionals(app) +
               make_groups(app, mode) + make_subcommands(app, mode) + "\n" + make_footer(app);
    }
    // The program's forms, when it gave them, as GNU programs list theirs (and help2man reads them):
    // "Usage: NAME FORM" and "  or:  NAME FORM" lines. Its commands, which share this formatter,
    // have the usage line CLI11 makes.
    std::string make_usage(const CLI::App* app, std::string name) const override {
        if (Synopsis_.empty() || app->get_parent() != nullptr) return CLI::Formatter::make_usage(app, name);
        std::string out;
        for (const std::string& form : Synopsis_) {
            out += (out.empty() ? "Usage: " : "  or:  ") + name + " " + form + "\n";
        }
        return out;
    }
    std::string make_description(const CLI::App* app) const override {
        const std::string description = app->get_description();
        return description.empty() ? std::string() : FillParagraphs(description, kHelpWidth) + "\n";
    }
    std::string make_footer(const CLI::App* app) const override {
        const std::string footer = app->get_footer();
        return footer.empty() ? std::string() : FillParagraphs(footer, kHelpWidth) + "\n";
    }
    std::string make_option_desc(const CLI::Option* opt) const override {
        return FillParagraphs(opt->get_description(), kHelpWidth - kNameColumn);
    }
    std::string make_subcommand(const CLI::App* sub) const override {
        std::stringstream out;
        CLI::detail::format_help(out, sub->get_display_name(true),
                                 FillParagraphs(sub->get_description(), kHelpWidth - kNameColumn),
                                 kNameColumn);
        return out.str();
    }
    std::string make_option_opts(const CLI::Option* opt) const override {
        if (!opt->get_option_text().empty()) return " " + opt->get_option_text();
        if (opt->get_type_size() == 0 || opt->get_positional()) return "";
        // The type name runs on with the validators' descriptions after a colon.
        const std::string type = opt->get_type_name();
        const std::string value = type.substr(0, type.find(':'));
        return value.empty() ? "" : " " + value;
    }

  private:
    static constexpr size_t kNameColumn = 26;  // where the descriptions of options and commands begin
    std::vector<std::string> Synopsis_;
};

}  // namespace

std::string FillParagraphs(const std::string& text, size_t width) {
    std::string out;
    size_t column = 0;    // of the line being filled; 0: no word on it yet
    size_t newlines = 0;  // line ends seen since the last word: two or more end a paragraph
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ' || text[i] == '\n') {
            if (text[i] == '\n') ++newlines;
            ++i;
            continue;
        }
        const size_t end = std::min(text.find_first_of(" \n", i), text.size());
        const size_t length = end - i;
        if (!out.empty()) {
            if (newlines >= 2) {
                out += "\n\n";
                column = 0;
            } else if (column + 1 + length > width) {
                out += '\n';
                column = 0;
            } else {
                out += ' ';
                ++column;
            }
        }
        out.append(text, i, length);
        column += length;
        newlines = 0;
        i = end;
    }
    return out;
}

void SetUpCommandLine(CLI::App& app, std::vector<std::string> synopsis) {
    app.formatter(std::make_shared<HelpFormatter>(std::move(synopsis)));
    app.set_help_flag("-h,--help", "Print this help and exit");
    app.set_version_flag("--version", app.get_name() + " " + ORB_VERSION, "Print the version and exit");
    app.footer("Exit status: 0 on success, 1 on a failure (named with its file), 2 on a bad command line.");
    // Run at once when parsed, once the program has defined every option: the script describes them
    // all, whatever else the command line holds.
    app.add_option_function<std::string>(
           "--shell-completion",
           [&app](const std::string& shell) {
               std::string script = ShellCompletionScript(app, shell);
               if (script.empty()) {
                   throw CLI::ValidationError("--shell-completion",
                                              "takes bash, zsh or fish, not '" + shell + "'");
               }
               throw ShellCompletionRequest(std::move(script));
           },
           "The shell completion script of the program for SHELL (bash, zsh or fish)")
        ->type_name("SHELL")
        ->group("")
        ->trigger_on_parse();
}

std::string NumberText(double value) {
    std::ostringstream text;
    text << value;  // the shortest of six significant digits: 32766, 0.5
    return text.str();
}

CLI::Validator NotEmpty(const std::string& what) {
    // No description: the help names the value itself (FILE, DIR).
    return CLI::Validator(
        [what](const std::string& value) { return value.empty() ? "wants " + what : std::string(); }, "");
}

std::optional<int> ParseCommandLine(CLI::App& app, int argc, const char* const* argv, std::ostream& out,
                                    std::ostream& err) {
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        // help() describes the subcommand given before --help, if any.
        out << app.help();
        return 0;
    } catch (const CLI::CallForAllHelp&) {
        out << app.help("", CLI::AppFormatMode::All);
        return 0;
    } catch (const CLI::CallForVersion& e) {
        out << e.what() << '\n';
        return 0;
    } catch (const ShellCompletionRequest& request) {
        out << request.Script;
        return 0;
    } catch (const CLI::ParseError& e) {
        // CLI11's messages name the option or argument concerned; keep them to one line.
        std::string message = e.what();
        for (char& c : message) {
            if (c == '\n') c = ' ';
        }
        err << app.get_name() << ": " << message << " (see " << app.get_name() << " --help)\n";
        return kExitUsage;
    }
    // A program of commands needs one. (CLI11's own requirement would be checked before the unknown
    // word that was meant as a command, and hide it.)
    const std::vector<CLI::App*> commands = app.get_subcommands([](CLI::App*) { return true; });
    if (!commands.empty() && app.get_subcommands().empty()) {
        std::string names;
        for (const CLI::App* c : commands) names += (names.empty() ? "" : ", ") + c->get_name();
        err << app.get_name() << ": a command is needed: one of " << names << " (see " << app.get_name()
            << " --help)\n";
        return kExitUsage;
    }
    return std::nullopt;
}

int Fail(const char* program, const std::string& text) {
    std::cerr << program << ": " << text << '\n';
    return kExitFailure;
}

std::optional<int> ParseCommandLine(CLI::App& app, int argc, const char* const* argv) {
    return ParseCommandLine(app, argc, argv, std::cout, std::cerr);
}

}  // namespace orb

namespace orb {

namespace {

// Exactly `count` comma-separated whole numbers.
bool ParseWholeNumbers(const std::string& text, int32_t* values, int count) {
    size_t at = 0;
    for (int i = 0; i < count; ++i) {
        const size_t comma = text.find(',', at);
        const bool last = i == count - 1;
        if (last != (comma == std::string::npos)) return false;
        const std::string part = text.substr(at, last ? std::string::npos : comma - at);
        if (part.empty()) return false;
        errno = 0;
        char* end = nullptr;
        const long v = std::strtol(part.c_str(), &end, 10);
        if (errno != 0 || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
        values[i] = static_cast<int32_t>(v);
        at = comma + 1;
    }
    return true;
}

}  // namespace

void ParseCameraPosition(const std::string& option, const std::string& text, int32_t position[3]) {
    int32_t c[3];
    if (!ParseWholeNumbers(text, c, 3)) {
        throw CLI::ValidationError(option, "takes three whole numbers X,Y,Z, not '" + text + "'");
    }
    for (int32_t x : c) {
        if (x < -(1 << 22) || x >= (1 << 22)) {
            throw CLI::ValidationError(option,
                                       "takes coordinates from -4194304 to 4194303, not '" + text + "'");
        }
    }
    std::copy(c, c + 3, position);
}

void ParseCameraDirection(const std::string& option, const std::string& text, int32_t direction[2]) {
    constexpr int32_t kFull = 0x100000;
    int32_t d[2];
    if (!ParseWholeNumbers(text, d, 2)) {
        throw CLI::ValidationError(option, "takes two whole numbers XANG,YANG, not '" + text + "'");
    }
    if ((d[0] == 0 && d[1] == 0) || d[0] < -kFull || d[0] > kFull || d[1] < -kFull || d[1] > kFull) {
        throw CLI::ValidationError(
            option,
            "needs a non-zero direction with components from -1048576 to 1048576, not '" + text + "'");
    }
    direction[0] = d[0];
    direction[1] = d[1];
}

}  // namespace orb

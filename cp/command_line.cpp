#include "cp/command_line.h"

#include <iostream>
#include <string>

#include "orb_version.h"

namespace orb {

const char* OrbVersion() {
    return ORB_VERSION;
}

void SetUpCommandLine(CLI::App& app) {
    app.set_help_flag("-h,--help", "Print this help and exit");
    app.set_version_flag("--version", app.get_name() + " " + ORB_VERSION, "Print the version and exit");
    app.footer("Exit status: 0 on success, 1 on a failure (named with its file), 2 on a bad command line.");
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

std::optional<int> ParseCommandLine(CLI::App& app, int argc, const char* const* argv) {
    return ParseCommandLine(app, argc, argv, std::cout, std::cerr);
}

}  // namespace orb

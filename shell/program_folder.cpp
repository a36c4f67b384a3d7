// SPDX-License-Identifier: MIT
#include "shell/program_folder.h"

#include <cstdlib>
#include <filesystem>

#include "cp/installed_data.h"
#include "cp/readable_file.h"
#include "shell/demo_program.h"

namespace orb {

namespace fs = std::filesystem;

// Decides which folder the demo runs in and which host file stands in for its world.
// DefaultHostPlaces gathers the installed world and the per-user folder, leaving either empty when
// it cannot be found; ProgramFolderFor weighs them against the options. The installed world is
// used only as a fallback, so the state folder is not created when an option or a local world
// decides the matter.
HostPlaces DefaultHostPlaces() {
    HostPlaces places;
    const std::string data = InstalledDataFolder();
    if (!data.empty()) places.InstalledWorld = (fs::path(data) / kWorldFileName).string();
    // A relative XDG_STATE_HOME is invalid and ignored, as the base directory rules say.
    const char* state = std::getenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    if (state != nullptr && state[0] == '/') {
        places.StateFolder = (fs::path(state) / "orb").string();
    } else if (home != nullptr && home[0] == '/') {
        places.StateFolder = (fs::path(home) / ".local" / "state" / "orb").string();
    }
    return places;
}

std::optional<ProgramFolder> ProgramFolderFor(const HostOptions& options, const HostPlaces& places,
                                              std::string& error) {
    ProgramFolder folder;
    std::error_code ec;
    if (!options.Dir.empty()) {
        if (!fs::is_directory(options.Dir, ec)) {
            // is_directory is false both for a missing path and for a plain file, so a second look
            // picks the reason for the message.
            const std::errc why = fs::exists(options.Dir, ec) ? std::errc::not_a_directory
                                                              : std::errc::no_such_file_or_directory;
            error = options.Dir + ": cannot use the --dir folder: " + std::make_error_code(why).message();
            return std::nullopt;
        }
        folder.Folder = fs::absolute(options.Dir, ec).string();
    }
    if (!options.World.empty()) {
        // The demo would only say that it cannot open SWORLD1.DAT; the host knows the file and why.
        const std::string why = WhyUnreadable(options.World);
        if (!why.empty()) {
            error = options.World + ": cannot open the world file: " + why;
            return std::nullopt;
        }
        // Made absolute against the process's own current directory, even when --dir names another
        // folder for the demo.
        folder.Presented.emplace_back(kWorldFileName, fs::absolute(options.World, ec).string());
    }
    // When this fallback does not apply and --dir is absent, Folder stays empty, which stands for
    // the current directory.
    if (options.Dir.empty() && options.World.empty() && !fs::exists(kWorldFileName, ec) &&
        !places.InstalledWorld.empty() && fs::is_regular_file(places.InstalledWorld, ec)) {
        if (places.StateFolder.empty()) {
            error = "no folder for the log: neither XDG_STATE_HOME nor HOME is set (use --dir)";
            return std::nullopt;
        }
        fs::create_directories(places.StateFolder, ec);
        // Success is judged by the folder being there. This check leaves ec alone, so the message
        // can still give the reason from create_directories.
        if (!fs::is_directory(places.StateFolder)) {
            error = "cannot create the folder " + places.StateFolder + (ec ? ": " + ec.message() : "");
            return std::nullopt;
        }
        folder.Folder = places.StateFolder;
        folder.Presented.emplace_back(kWorldFileName, places.InstalledWorld);
    }
    return folder;
}

}  // namespace orb

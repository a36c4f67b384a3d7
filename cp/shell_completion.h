// SPDX-License-Identifier: MIT
// Shell completion scripts for bash, zsh and fish, made from a program's own command-line definition
// (its CLI::App, as SetUpCommandLine and the program built it), so that the completions name the
// options, commands and arguments the program parses and no second list is kept by hand.
//
// What a value completes to is read from the name the help shows for it: DIR completes folder names;
// FILE, IN, OUT, SCENE and any name with an extension (OUT.png, MODEL.vox) complete file names;
// any other (N, X,Y,Z, SCRIPT) offers nothing. Options and commands of the group "" (hidden from the
// help) are left out. Commands nest one level deep (orb-world info FILE), as the programs use them.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace orb {

// The script that completes `app` in `shell` ("bash", "zsh" or "fish"), for the program named by
// app.get_name(); empty for any other shell name. The bash script defines one function and registers
// it with `complete -F`; the zsh script is an autoloaded #compdef file; the fish script is a list of
// `complete` calls.
std::string ShellCompletionScript(const CLI::App& app, const std::string& shell);

}  // namespace orb

// SPDX-License-Identifier: MIT
// A program run as the user runs it, from a shell in a folder of the test's own: its exit status and
// what it wrote to standard output and standard error, kept apart.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace testing_program_run {

struct ProgramRun {
    int Status = -1;  // exit status, or -1 when the program did not exit normally
    std::string Out, Err;
};

// The whole of a file as text ("" when it cannot be read).
inline std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the shell command line `command` in `folder`, with no standard input; its two output streams go
// to stdout.txt and stderr.txt there and come back in the result.
inline ProgramRun RunInFolder(const std::filesystem::path& folder, const std::string& command) {
    const std::string out = (folder / "stdout.txt").string(), err = (folder / "stderr.txt").string();
    const std::string line =
        "cd '" + folder.string() + "' && " + command + " >'" + out + "' 2>'" + err + "' </dev/null";
    const int status = std::system(line.c_str());
    ProgramRun run;
    if (WIFEXITED(status)) run.Status = WEXITSTATUS(status);
    run.Out = ReadText(out);
    run.Err = ReadText(err);
    return run;
}

}  // namespace testing_program_run

#pragma once

// Runs a real program through the shell, as a user's script would, with its standard
// output and standard error captured.

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace tarnwell::testing {

struct ProgramResult {
    int status = -1;  // the exit status, -1 when the program did not exit normally
    std::string out;
    std::string err;
};

inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The argument in single quotes, safe to pass through the shell whatever it holds.
inline std::string ShellQuoted(const std::string& argument) {
    std::string quoted = "'";
    for (char c : argument) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

// Runs `commandLine` as it stands; the two streams go through files in `scratchFolder`.
inline ProgramResult RunProgram(const std::string& commandLine, const std::string& scratchFolder) {
    const std::string out = scratchFolder + "/stdout";
    const std::string err = scratchFolder + "/stderr";
    const std::string command = commandLine + " >" + ShellQuoted(out) + " 2>" + ShellQuoted(err);
    const int raw = std::system(command.c_str());
    ProgramResult result{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadWholeFile(out),
                         ReadWholeFile(err)};
    std::remove(out.c_str());
    std::remove(err.c_str());
    return result;
}

}  // namespace tarnwell::testing

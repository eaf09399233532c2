#include "app/ErrorLines.h"

#include <cstdio>

#include "app/ConsoleHost.h"

namespace tarnwell {

std::string ErrorLine(std::string_view name, std::string_view description) {
    std::string line(kProgramName);
    line += ": ";
    if (!name.empty()) {
        line += EscapedPath(name);
        line += ": ";
    }
    // A description is one line; a stray line break must not start a line of its own.
    for (const char c : description) line.push_back(c == '\n' || c == '\r' ? ' ' : c);
    line.push_back('\n');
    return line;
}

void PrintUsageError(std::string_view message) {
    std::string line = ErrorLine("", message);
    line.insert(line.size() - 1, " (see tarnwell-extract --help)");
    std::fputs(line.c_str(), stderr);
}

}  // namespace tarnwell

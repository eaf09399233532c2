#pragma once

#include <string>
#include <string_view>

namespace tarnwell {

inline constexpr std::string_view kProgramName = "tarnwell-extract";
inline constexpr std::string_view kStandardOutputName = "(standard output)";

// The exit status, as grep has it.
namespace exit_status {
inline constexpr int kFound = 0;     // at least one row, and nothing failed
inline constexpr int kNotFound = 1;  // no row, and nothing failed
inline constexpr int kTrouble = 2;   // a usage error, or any input or output failed
}  // namespace exit_status

// "tarnwell-extract: NAME: DESCRIPTION", one line; without "NAME: " when the name is
// empty. The name's control characters are escaped as --list-files writes them.
std::string ErrorLine(std::string_view name, std::string_view description);

// Writes a usage error to standard error: "tarnwell-extract: MESSAGE (see --help)".
void PrintUsageError(std::string_view message);

}  // namespace tarnwell

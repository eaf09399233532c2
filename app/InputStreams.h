#pragma once

#include <string>
#include <string_view>

#include "engine/RFTSFSO.h"

namespace tarnwell {

// The path that names standard input, and its name in messages and row prefixes.
inline constexpr std::string_view kStandardInputPath = "-";
inline constexpr std::string_view kStandardInputName = "(standard input)";

// The name of an input as messages and row prefixes show it.
std::string InputName(const std::string& path);

// All of standard input, read to its end into memory. Throws std::system_error when
// reading fails, Failure when it outgrows the memory budget.
FileLines ReadStandardInput();

// The lines of one input of the command line: "-" is standard input; a named pipe or a
// device (/dev/stdin, a shell's <(...)) is read to its end as a stream; anything else is
// read as a file is by the window.
FileLines ReadInputLines(const std::string& path);

}  // namespace tarnwell

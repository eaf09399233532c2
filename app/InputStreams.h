#pragma once

#include <string>
#include <string_view>

#include "engine/OpenInput.h"

namespace tarnwell {

// The name of standard input in messages and row prefixes.
inline constexpr std::string_view kStandardInputName = "(standard input)";

// The name of an input as messages and row prefixes show it; standard input takes
// `label` (--label), by default "(standard input)".
std::string InputName(const std::string& path, std::string_view label = kStandardInputName);

}  // namespace tarnwell

#pragma once

#include <string>
#include <string_view>

#include "engine/Errors.h"
#include "engine/ProcedureTags.h"

namespace tarnwell {

inline constexpr std::string_view kErrorReportTitle = "Application Error";

// The text of the report box: description, CR LF, tag, "at line N", CR CR, support request.
std::string FormatErrorReport(std::string_view description, std::string_view tag, int line);

}  // namespace tarnwell

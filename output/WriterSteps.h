#pragma once

#include <string>
#include <string_view>

#include "platform/Platform.h"

namespace tarnwell {

inline constexpr const char* kWritingFilePrefix = "Writing file: ";
inline constexpr const char* kWritingDone = "Done.";

// The progress value of a written row: ((m \ 2000) + i) / m * 100, `i` counted from 1.
inline double RowProgressValue(std::size_t rowNumber, std::size_t rowCount) {
    return static_cast<double>(rowCount / 2000 + rowNumber) / static_cast<double>(rowCount) * 100.0;
}

// "Writing file: name (i)", shown every 1000 rows.
inline std::string RowProgressText(const std::string& writing, std::size_t rowNumber) {
    return writing + " (" + std::to_string(rowNumber) + ")";
}

}  // namespace tarnwell

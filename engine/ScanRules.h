#pragma once

#include <cstdint>
#include <string_view>

namespace tarnwell::scan {

// A line of spaces only (or no characters) is blank; a TAB is not a space.
inline bool IsBlank(std::string_view line) {
    for (char c : line) {
        if (c != ' ') return false;
    }
    return true;
}

// Inside a window or a paragraph the scan yields before elements 3, 1003, 2003, ...
inline bool YieldsBefore(std::int64_t index) {
    return index % 1000 == 3;
}

}  // namespace tarnwell::scan

#pragma once

#include <string>
#include <string_view>

#include "engine/Errors.h"
#include "engine/Scan.h"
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

// The progress steps of one written row, with the statement numbers of the writer that
// takes them: yield, the value, every 1000 rows the text, yield. False when one failed.
struct RowProgressLines {
    int firstYield;
    int value;
    int text;
    int secondYield;
};

inline bool ShowRowProgress(Trap& trap, const RowProgressLines& lines,
                            platform::ProgressDisplay& progress, Yielder& yielder,
                            const std::string& writing, std::size_t rowNumber,
                            std::size_t rowCount) {
    return trap(lines.firstYield, [&] { yielder.Yield(); }) &&
           trap(lines.value, [&] { progress.SetValue(RowProgressValue(rowNumber, rowCount)); }) &&
           (rowNumber % 1000 != 0 ||
            trap(lines.text, [&] { progress.SetText(RowProgressText(writing, rowNumber)); })) &&
           trap(lines.secondYield, [&] { yielder.Yield(); });
}

}  // namespace tarnwell

#include "output/RowLines.h"

#include <charconv>

namespace tarnwell {

void RowLines::StartFile(std::string_view name) {
    if (prefix_.fileName) nameField_ = prefix_.nameField(name);
}

void RowLines::AppendScannedRow(std::string_view row, const RowOrigin& origin) {
    if (prefix_.fileName) out_.Write(nameField_);
    if (prefix_.lineNumber) {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, origin.line).ptr;
        out_.Write(std::string_view(digits, static_cast<std::size_t>(end - digits)));
        out_.Put(':');
    }
    AppendRow(row);
}

}  // namespace tarnwell

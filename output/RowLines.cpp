/*
 * Builds each file's name prefix once per file, and writes a prefixed row piece by piece when the
 * buffer lacks room for the whole line.
 */
#include "output/RowLines.h"

namespace tarnwell {

void RowLines::StartFile(std::string_view name) {
    if (prefix_.fileName) nameField_ = prefix_.nameField(name);
}

void RowLines::ScannedSlowly(std::string_view row, std::uint64_t line) {
    if (prefix_.fileName) out_.Write(nameField_);
    if (prefix_.lineNumber) {
        out_.Write(lineDigits_.Of(line));
        out_.Put(':');
    }
    AppendRow(row);
}

}  // namespace tarnwell

#include "output/RowLines.h"

#include <charconv>
#include <cstring>

namespace tarnwell {

void RowLines::StartFile(std::string_view name) {
    if (prefix_.fileName) nameField_ = prefix_.nameField(name);
}

void RowLines::AppendScannedRow(std::string_view row, const RowOrigin& origin) {
    // The whole line written in one pass where the buffer has room for it.
    const std::size_t most = nameField_.size() + 21 + row.size() + 1;
    if (char* to = out_.Room(most)) {
        char* const begin = to;
        if (prefix_.fileName) {
            std::memcpy(to, nameField_.data(), nameField_.size());
            to += nameField_.size();
        }
        if (prefix_.lineNumber) {
            to = std::to_chars(to, to + 20, origin.line).ptr;
            *to++ = ':';
        }
        if (!row.empty()) std::memcpy(to, row.data(), row.size());
        to += row.size();
        *to++ = '\n';
        out_.Commit(static_cast<std::size_t>(to - begin));
        out_.StopIfFailed();
        return;
    }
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

#include "output/RowLines.h"

#include <charconv>
#include <cstring>

namespace tarnwell {

void RowLines::StartFile(std::string_view name) {
    if (prefix_.fileName) nameField_ = prefix_.nameField(name);
}

std::string_view RowLines::LineDigits(std::uint64_t line) {
    // Rows often come from consecutive lines: counting on in the digits already written
    // costs less than writing the number anew.
    if (line == digitsLine_ + 1 && digitsLength_ > 0) {
        char* const first = digits_ + (sizeof digits_ - digitsLength_);
        char* at = digits_ + sizeof digits_;
        while (at != first && at[-1] == '9') *--at = '0';
        if (at != first) {
            ++at[-1];
        } else {
            first[-1] = '1';  // 999 + 1: one digit more
            ++digitsLength_;
        }
    } else {
        char written[24];
        const char* end = std::to_chars(written, written + sizeof written, line).ptr;
        digitsLength_ = static_cast<std::size_t>(end - written);
        std::memcpy(digits_ + (sizeof digits_ - digitsLength_), written, digitsLength_);
    }
    digitsLine_ = line;
    return {digits_ + (sizeof digits_ - digitsLength_), digitsLength_};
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
            const std::string_view digits = LineDigits(origin.line);
            std::memcpy(to, digits.data(), digits.size());
            to += digits.size();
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

/*
 * Writes each scanned row as one JSON object per line. StartFile caches the object's opening for
 * the file, and Scanned numbers the blocks and picks raw or decoded text for every row. It writes
 * straight into the output's buffer when that has room, else it builds the object in a reused
 * string. With parts, ScannedWithParts collects a block's rows up to its anchor line and then
 * appends the address fields.
 */
#include "output/JsonLines.h"

#include "engine/Text.h"
#include "output/RowText.h"

namespace tarnwell {

void AppendJsonString(std::string& out, std::string_view text) {
    const std::size_t size = out.size();
    // Sizes for the worst-case escaped length, writes, then shrinks to the end WriteJsonString
    // returns, so one pass suffices.
    out.resize(size + JsonStringRoom(text.size()));
    char* const end = WriteJsonString(out.data() + size, text);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

void JsonLines::StartFile(std::string_view name) {
    // Built once per file, so each row copies the escaped name instead of escaping it again.
    fileField_ = "{\"file\": ";
    AppendJsonString(fileField_, RowToUtf8(name));
    fileField_ += ", \"line\": ";
}

void JsonLines::Scanned(std::string_view row, std::uint64_t line, bool groupStart,
                        std::uint64_t anchorLine) {
    // A block_ of 0 means no row yet, so the first row opens block 1 even without groupStart.
    if (groupStart || block_ == 0) {
        ++block_;
        above_.Clear();
    }
    const bool plain = PlainJsonAscii(row);
    // Plain rows are copied between quotes unescaped; the others are decoded into text_ first.
    const std::string_view text = plain ? row : RowAsUtf8(row, text_);
    if (parts_) return ScannedWithParts(row, text, line, anchorLine);
    static constexpr std::string_view kNoFile = "{\"file\": \"\", \"line\": ";
    static constexpr std::string_view kBlock = ", \"block\": ";
    static constexpr std::string_view kText = ", \"text\": ";
    const std::string_view file = fileField_.empty() ? kNoFile : std::string_view(fileField_);
    // 20 is the most decimal digits of a uint64 (18446744073709551615), once for the line and once
    // for the block; 2 covers "}\n".
    const std::size_t most =
        file.size() + 20 + kBlock.size() + 20 + kText.size() + JsonStringRoom(text.size()) + 2;
    char* to = out_.Room(most);
    const bool held = to == nullptr;  // longer than the output's buffer
    if (held) {
        line_.resize(most);
        to = line_.data();
    }
    char* const begin = to;
    to = CopyBytes(to, file);
    to = CopyBytes(to, lineDigits_.Of(line));
    to = CopyBytes(to, kBlock);
    to = CopyBytes(to, blockDigits_.Of(block_));
    to = CopyBytes(to, kText);
    if (plain) {
        *to++ = '"';
        to = CopyBytes(to, text);
        *to++ = '"';
    } else {
        to = WriteJsonString(to, text);
    }
    *to++ = '}';
    *to++ = '\n';
    const auto size = static_cast<std::size_t>(to - begin);
    // Built in line_, so it is copied out; otherwise it is already in the output's buffer and only
    // committed.
    if (held) {
        out_.Write(std::string_view(begin, size));
    } else {
        out_.Commit(size);
    }
    out_.StopIfFailed();
}

void JsonLines::ScannedWithParts(std::string_view row, std::string_view text, std::uint64_t line,
                                 std::uint64_t anchorLine) {
    line_ = fileField_.empty() ? std::string("{\"file\": \"\", \"line\": ") : fileField_;
    line_ += lineDigits_.Of(line);
    line_ += ", \"block\": ";
    line_ += blockDigits_.Of(block_);
    line_ += ", \"text\": ";
    AppendJsonString(line_, text);
    Address::AddressParts parts;
    // The anchor row reads the address from the collected rows; when that fails it gets no address
    // fields.
    if (line != anchorLine) {
        above_.Add(row);
    } else if (above_.ReadAddress(row, parts)) {
        line_ += ", \"street\": ";
        AppendJsonString(line_, GroupRows::StreetOf(parts));
        line_ += ", \"city\": ";
        AppendJsonString(line_, RowToUtf8(parts.city));
        line_ += ", \"state\": ";
        AppendJsonString(line_, parts.state);
        line_ += ", \"zip\": ";
        AppendJsonString(line_, RowToUtf8(parts.zip));
        line_ += ", \"zip5\": ";
        AppendJsonString(line_, parts.zip5);
    }
    line_ += "}\n";
    out_.Write(line_);
    out_.StopIfFailed();
}

}  // namespace tarnwell

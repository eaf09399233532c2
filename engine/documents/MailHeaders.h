#pragma once

// The header block of a message found as lenient mail readers find it: blank lines and
// blanks before the first field, and an mbox "From " separator line, are passed over; the
// block ends at an empty line or at the first line that is no field and no continuation.
// Shared by detection and the e-mail converter.

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwell::documents {

struct HeaderBlock {
    std::size_t begin = 0;  // where the first field begins
    std::size_t end = 0;    // where the block ends: at its empty line, or at the line that ended it
    bool emptyLineEnds = false;  // an empty line ends the block (else a line of the body does)
    bool messageField = false;   // a field every message may carry is among the fields
    bool mimeVersion = false;    // MIME-Version: is among them
    bool mboxSeparator = false;  // an mbox "From " line comes before the fields
    bool from = false;           // From: is among them
    bool date = false;           // Date: is among them
    bool received = false;       // Received: is among them
    // A message's header block rather than a text that begins with a few "Name: value"
    // lines: MIME-Version, the two fields every message carries (From and Date), a relay's
    // trace (Received) beside another field of a message, or an mbox separator.
    bool IsMessage() const {
        return mimeVersion || (from && date) || (received && fields > 1) ||
               (mboxSeparator && messageField);
    }
    int fields = 0;  // the fields of the block
};

namespace mail_detail {

inline bool IsFieldNameChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u > 32 && u < 127 && c != ':';
}

inline bool SameNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The field's name when `line` is a field "Name: value" (blanks allowed before the colon,
// as old mail writes them), else empty.
inline std::string_view FieldName(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && IsFieldNameChar(line[i])) ++i;
    const std::string_view name = line.substr(0, i);
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (name.empty() || i >= line.size() || line[i] != ':') return {};
    return name;
}

// The fields that tell a message apart from a text that merely begins "Note: ...".
inline bool IsMessageField(std::string_view name) {
    static constexpr std::string_view kFields[] = {"From",
                                                   "To",
                                                   "Cc",
                                                   "Bcc",
                                                   "Subject",
                                                   "Date",
                                                   "Message-ID",
                                                   "Reply-To",
                                                   "Sender",
                                                   "Received",
                                                   "Return-Path",
                                                   "MIME-Version",
                                                   "Content-Type",
                                                   "In-Reply-To",
                                                   "References",
                                                   "Delivered-To",
                                                   "Content-Transfer-Encoding"};
    if (name.size() > 2 && SameNoCase(name.substr(0, 2), "X-")) return true;
    return std::any_of(std::begin(kFields), std::end(kFields),
                       [&](std::string_view field) { return SameNoCase(name, field); });
}

inline void NoteField(HeaderBlock& block, std::string_view name) {
    ++block.fields;
    block.messageField = block.messageField || IsMessageField(name);
    block.mimeVersion = block.mimeVersion || SameNoCase(name, "MIME-Version");
    block.from = block.from || SameNoCase(name, "From");
    block.date = block.date || SameNoCase(name, "Date");
    block.received = block.received || SameNoCase(name, "Received");
}

}  // namespace mail_detail

// The header block at the start of `text`, or nothing when the text begins with no field.
inline std::optional<HeaderBlock> FindHeaderBlock(std::string_view text) {
    using namespace mail_detail;
    HeaderBlock block;
    std::size_t at = 0;
    bool first = true;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (first) {
            // Before the first field: blank lines, blanks, an mbox separator line.
            const std::size_t content = line.find_first_not_of(" \t\f");
            if (content == std::string_view::npos) {
                at = next;
                continue;
            }
            if (block.begin == 0 && at == 0 && line.substr(0, 5) == "From ") {
                block.mboxSeparator = true;
                at = next;
                continue;
            }
            const std::string_view name = FieldName(line.substr(content));
            if (name.empty()) return std::nullopt;
            first = false;
            block.begin = at + content;
            NoteField(block, name);
            at = next;
            continue;
        }
        if (line.empty()) {
            block.end = at;
            block.emptyLineEnds = true;
            return block;
        }
        if (line[0] != ' ' && line[0] != '\t') {
            const std::string_view name = FieldName(line);
            if (name.empty()) {
                block.end = at;
                return block;
            }
            NoteField(block, name);
        }
        at = next;
    }
    if (first) return std::nullopt;
    block.end = text.size();
    return block;
}

// An mbox: messages one after the other, each after a separator line "From ...". The text
// is one when it begins with such a line.
inline bool StartsMbox(std::string_view text) {
    return text.substr(0, 5) == "From ";
}

// Where the message that begins at `begin` ends: at the next separator line (a line "From "
// followed by a header field, as a body's own "From " lines are not), or at the text's end.
inline std::size_t MboxMessageEnd(std::string_view text, std::size_t begin) {
    std::size_t at = text.find('\n', begin);
    while (at != std::string_view::npos) {
        const std::size_t line = at + 1;
        if (text.substr(line, 5) == "From ") {
            const std::size_t next = text.find('\n', line);
            if (next == std::string_view::npos) return text.size();
            const std::size_t nextEnd = text.find('\n', next + 1);
            if (!mail_detail::FieldName(text.substr(next + 1, nextEnd - next - 1)).empty()) {
                return line;
            }
        }
        at = text.find('\n', line);
    }
    return text.size();
}

// A message of an mbox as it was before it was stored: a line in it that began with "From "
// was stored as ">From ", and one that began with ">From " as ">>From " (and so on): such a
// line loses one '>'. Null when no line needs it.
inline std::optional<std::string> MboxUnescaped(std::string_view message) {
    const auto escaped = [](std::string_view line) {
        const std::size_t quotes = line.find_first_not_of('>');
        return quotes != std::string_view::npos && quotes > 0 && line.substr(quotes, 5) == "From ";
    };
    std::optional<std::string> text;
    for (std::size_t at = 0; at < message.size();) {
        const std::size_t newline = message.find('\n', at);
        const std::size_t end = newline == std::string_view::npos ? message.size() : newline + 1;
        if (message[at] == '>' && escaped(message.substr(at, end - at))) {
            if (!text) text.emplace(message.substr(0, at));
            text->append(message.substr(at + 1, end - at - 1));
        } else if (text) {
            text->append(message.substr(at, end - at));
        }
        at = end;
    }
    return text;
}

}  // namespace tarnwell::documents

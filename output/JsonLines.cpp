#include "output/JsonLines.h"

#include "engine/Text.h"

namespace tarnwell {

void AppendJsonString(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (byte < 0x20) {
                    out += "\\u00";
                    out.push_back(kHex[byte >> 4]);
                    out.push_back(kHex[byte & 15]);
                } else {
                    out.push_back(c);
                }
        }
    }
    out.push_back('"');
}

void JsonLines::StartFile(std::string_view name) {
    fileField_ = "{\"file\": ";
    AppendJsonString(fileField_, RowToUtf8(name));
    fileField_ += ", \"line\": ";
}

void JsonLines::AppendScannedRow(std::string_view row, const RowOrigin& origin) {
    if (origin.groupStart || block_ == 0) {
        ++block_;
        above_.Clear();
    }
    line_ = fileField_.empty() ? std::string("{\"file\": \"\", \"line\": ") : fileField_;
    line_ += std::to_string(origin.line);
    line_ += ", \"block\": ";
    line_ += std::to_string(block_);
    line_ += ", \"text\": ";
    AppendJsonString(line_, RowToUtf8(row));
    if (parts_) {
        Address::AddressParts parts;
        if (origin.line != origin.anchorLine) {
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
    }
    line_ += "}\n";
    out_.Write(line_);
    out_.StopIfFailed();
}

}  // namespace tarnwell

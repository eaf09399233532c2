#include "output/Records.h"

#include <algorithm>

#include "engine/Address.h"
#include "engine/Text.h"

namespace tarnwell {

std::string_view LastWord(std::string_view line) {
    const std::size_t end = line.find_last_not_of(' ');
    if (end == std::string_view::npos) return {};
    const std::size_t space = line.rfind(' ', end);
    const std::size_t begin = space == std::string_view::npos ? 0 : space + 1;
    return line.substr(begin, end + 1 - begin);
}

void GroupRows::Add(std::string_view row) {
    rows_[count_ % rows_.size()].assign(row);
    ++count_;
}

bool GroupRows::ReadAddress(std::string_view zipRow, Address::AddressParts& parts) const {
    Zip::LineContext context;
    context.line = zipRow;
    const std::size_t held = std::min(count_, rows_.size());
    for (std::size_t k = 0; k < held; ++k) {
        const std::string& row = rows_[(count_ - 1 - k) % rows_.size()];
        if (Zip::IsBlankForAddress(row)) break;
        context.above[static_cast<std::size_t>(context.aboveCount++)] = row;
    }
    return Address::ReadAddress(context, parts);
}

std::string GroupRows::StreetOf(const Address::AddressParts& parts) {
    std::string street = RowToUtf8(parts.street);
    if (!parts.unit.empty()) {
        street += ", ";
        street += RowToUtf8(parts.unit);
    }
    return street;
}

bool StartsFormula(std::string_view text) {
    return !text.empty() &&
           std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

void AppendCsvField(std::string& out, std::string_view field, bool spreadsheetSafe) {
    const bool formula = spreadsheetSafe && StartsFormula(field);
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        if (formula) out.push_back('\'');
        out += field;
        return;
    }
    out.push_back('"');
    if (formula) out.push_back('\'');
    for (const char c : field) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

Records::Records(BufferedOutput& out, bool spreadsheetSafe)
    : out_(out), spreadsheetSafe_(spreadsheetSafe) {
    out_.Write("file,line,zip,city,state,zip5,street,address\r\n");
}

void Records::StartFile(std::string_view name) {
    WriteGroup();  // groups never reach across files
    file_ = RowToUtf8(name);
}

void Records::AppendScannedRow(std::string_view row, const RowOrigin& origin) {
    if (origin.groupStart || !open_) {
        WriteGroup();
        open_ = true;
        anchorLine_ = origin.anchorLine;
    } else {
        address_.push_back('\n');
    }
    const std::string text = RowToUtf8(row);
    address_ += text;
    if (origin.line == origin.anchorLine) {
        zip_ = LastWord(text);
        // The parts, where the strict rule reads the ZIP line.
        Address::AddressParts parts;
        if (above_.ReadAddress(row, parts)) {
            zip_ = RowToUtf8(parts.zip);  // not a country or a mark after it
            city_ = RowToUtf8(parts.city);
            state_ = parts.state;
            zip5_ = parts.zip5;
            street_ = GroupRows::StreetOf(parts);
        }
    } else {
        above_.Add(row);
    }
    out_.StopIfFailed();
}

void Records::TakeBackFileRows() {
    ClearGroup();
    out_.RewindTo(fileStart_);
}

void Records::WriteGroup() {
    if (!open_) return;
    record_.clear();
    AppendCsvField(record_, file_, spreadsheetSafe_);
    record_.push_back(',');
    record_ += std::to_string(anchorLine_);
    record_.push_back(',');
    for (const std::string* field : {&zip_, &city_, &state_, &zip5_, &street_, &address_}) {
        AppendCsvField(record_, *field, spreadsheetSafe_);
        record_.push_back(field == &address_ ? '\r' : ',');
    }
    record_.push_back('\n');
    out_.Write(record_);
    ClearGroup();
}

void Records::ClearGroup() {
    open_ = false;
    zip_.clear();
    city_.clear();
    state_.clear();
    zip5_.clear();
    street_.clear();
    address_.clear();
    above_.Clear();
}

}  // namespace tarnwell

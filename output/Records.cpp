/*
 * Turns scanned rows into CSV records, one per group of rows. A group's rows collect in member
 * state until a new group, a new file or Finish calls WriteGroup. WriteGroup writes the record
 * straight into the output's buffer when it fits, and through a reused string when it does not.
 * BeginFile marks the output position so that TakeBackFileRows can cut off a file's records again.
 */
#include "output/Records.h"

#include <algorithm>

#include "engine/Address.h"
#include "engine/Text.h"

namespace tarnwell {

// end is the last non-space, and the word starts after the space before it. For "Austin TX 78701
// ", end is at the final 1 and the result is "78701"; a line of only spaces gives an empty view.
std::string_view LastWord(std::string_view line) {
    const std::size_t end = line.find_last_not_of(' ');
    if (end == std::string_view::npos) return {};
    const std::size_t space = line.rfind(' ', end);
    const std::size_t begin = space == std::string_view::npos ? 0 : space + 1;
    return line.substr(begin, end + 1 - begin);
}

// A ring of three slots: slot count_ % 3 is overwritten, so the fourth and fifth rows replace the
// first and second.
void GroupRows::Add(std::string_view row) {
    rows_[count_ % rows_.size()].assign(row);
    ++count_;
}

bool GroupRows::ReadAddress(std::string_view zipRow, Address::AddressParts& parts) const {
    Zip::LineContext context;
    context.line = zipRow;
    const std::size_t held = std::min(count_, rows_.size());
    // Newest first, so above[0] is the row just over the ZIP row; a blank row ends the block, and
    // no row held above it is passed on.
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

// Grows the string by the field's worst case, writes in place, then shrinks it to what was
// actually written.
void AppendCsvField(std::string& out, std::string_view field, bool spreadsheetSafe) {
    const std::size_t size = out.size();
    out.resize(size + CsvFieldRoom(field.size()));
    char* const end = WriteCsvField(out.data() + size, field, spreadsheetSafe);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

Records::Records(BufferedOutput& out, bool spreadsheetSafe)
    : out_(out), spreadsheetSafe_(spreadsheetSafe) {
    out_.Write("file,line,zip,city,state,zip5,street,address\r\n");
}

void Records::StartFile(std::string_view name) {
    WriteGroup();  // groups never reach across files
    fileField_.clear();
    AppendCsvField(fileField_, RowToUtf8(name), spreadsheetSafe_);
    fileField_.push_back(',');
}

void Records::AppendScannedRow(std::string_view row, const RowOrigin& origin) {
    // A group starts at a row marked as a group start, or at the first row after a group was
    // written or dropped; any other row joins the address after an LF.
    if (origin.groupStart || !open_) {
        WriteGroup();
        open_ = true;
        anchorLine_ = origin.anchorLine;
    } else {
        address_.push_back('\n');
    }
    const std::string_view text = RowAsUtf8(row, text_);
    address_ += text;
    // The anchor row's last word is the fallback ZIP; a successful strict read replaces it and
    // fills the other parts from the raw row and the held rows.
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
    // fileStart_ is the output position BeginFile took, so rewinding drops the records written for
    // this file.
    out_.RewindTo(fileStart_);
}

void Records::WriteGroup() {
    if (!open_) return;
    const std::string_view fields[] = {zip_, city_, state_, zip5_, street_, address_};
    // An upper bound: the file field, room for the line number's digits, and for each field its
    // worst-case size plus its comma, with the CR LF inside that margin.
    std::size_t most = fileField_.size() + 21;
    for (const std::string_view field : fields) most += CsvFieldRoom(field.size()) + 2;
    char* to = out_.Room(most);
    const bool held = to == nullptr;  // longer than the output's buffer
    if (held) {
        record_.resize(most);
        to = record_.data();
    }
    char* const begin = to;
    to = CopyBytes(to, fileField_);
    to = CopyBytes(to, lineDigits_.Of(anchorLine_));
    for (const std::string_view field : fields) {
        *to++ = ',';
        to = WriteCsvField(to, field, spreadsheetSafe_);
    }
    *to++ = '\r';
    *to++ = '\n';
    const auto size = static_cast<std::size_t>(to - begin);
    // Commit takes the bytes already written into Room's space; the held copy has to go through
    // Write.
    if (held) {
        out_.Write(std::string_view(begin, size));
    } else {
        out_.Commit(size);
    }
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

#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/Address.h"
#include "output/FileRowSink.h"
#include "output/RowText.h"
#include "output/StreamOutput.h"

namespace tarnwell {

// Appends one CSV field as RFC 4180 has it: quoted when it holds a comma, a quote, CR or
// LF, with its quotes doubled. `spreadsheetSafe`: a field a spreadsheet would take for a
// formula (see StartsFormula) is written after a '.
// The last space-separated word of a line; empty when it holds only spaces.
std::string_view LastWord(std::string_view line);

void AppendCsvField(std::string& out, std::string_view field, bool spreadsheetSafe = false);

// The rows of a group before its ZIP row, the last three, for reading the address block
// the ZIP row ends (the lines above it that the group holds).
class GroupRows {
  public:
    void Clear() { count_ = 0; }
    void Add(std::string_view row);
    // The parts of the address the ZIP row ends, read with the rows held above it; false
    // where the strict rule refuses it. The parts view `zipRow` and the held rows.
    bool ReadAddress(std::string_view zipRow, Address::AddressParts& parts) const;
    // The street column: the delivery line, with a unit of its own line after a comma.
    static std::string StreetOf(const Address::AddressParts& parts);

  private:
    std::array<std::string, 3> rows_;
    std::size_t count_ = 0;  // rows added since Clear; the last three are kept
};

// One CSV record per group of rows, in UTF-8 with CR LF, after the header
//   file,line,zip,city,state,zip5,street,address
// : the file, the number of the group's ZIP line (a paragraph's last line), the ZIP code
// of that line (its last word, or the ZIP code the strict rule reads in it), the parts of
// the address where the strict rule reads the ZIP line (empty otherwise): the city (on the
// ZIP line, or on the line above it), the state's USPS code, the ZIP code's first five
// digits and the street (the delivery line as written, with its units), read from the ZIP
// line and the group's rows above it; and the group's rows joined with LF.
class Records final : public FileRowSink {
  public:
    // `spreadsheetSafe`: see AppendCsvField.
    explicit Records(BufferedOutput& out, bool spreadsheetSafe = false);

    void StartFile(std::string_view name) override;
    void AppendRow(std::string_view row) override { AppendScannedRow(row, RowOrigin{}); }
    void AppendScannedRow(std::string_view row, const RowOrigin& origin) override;
    void AppendScannedRows(const char* bytes, const BatchRow* rows, std::size_t count,
                           std::uint64_t shift) override {
        for (std::size_t i = 0; i < count; ++i) {
            RowOrigin origin = rows[i].origin;
            origin.line += shift;
            origin.anchorLine += shift;
            Records::AppendScannedRow(std::string_view(bytes + rows[i].at, rows[i].size), origin);
        }
    }
    void Finish() override { WriteGroup(); }
    void BeginFile(int, std::string_view) override { fileStart_ = out_.Taken(); }
    // The open group is dropped; records written to a stream stay, those of --output's
    // file are cut off again.
    void TakeBackFileRows() override;

  private:
    void WriteGroup();
    void ClearGroup();

    BufferedOutput& out_;
    bool spreadsheetSafe_;
    std::uint64_t fileStart_ = 0;
    std::string fileField_ = ",";  // the current file's name as UTF-8, as its field and comma
    // The open group: nothing is written until its last row has come.
    bool open_ = false;
    std::uint64_t anchorLine_ = 0;
    std::string zip_;
    std::string city_;
    std::string state_;
    std::string zip5_;
    std::string street_;
    std::string address_;
    GroupRows above_;     // the group's rows before its ZIP row
    std::string record_;  // the record being written where the output's buffer cannot take
                          // it whole, reused
    std::string text_;    // a row read as Windows-1252, in UTF-8
    CountingDigits lineDigits_;
};

}  // namespace tarnwell

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "output/FileRowSink.h"
#include "output/StreamOutput.h"

namespace tarnwell {

// Appends one CSV field as RFC 4180 has it: quoted when it holds a comma, a quote, CR or
// LF, with its quotes doubled. `spreadsheetSafe`: a field a spreadsheet would take for a
// formula (see StartsFormula) is written after a '.
void AppendCsvField(std::string& out, std::string_view field, bool spreadsheetSafe = false);

// True when a spreadsheet opening the text as a cell would take it for a formula: it
// starts with =, +, -, @, a TAB or a CR.
bool StartsFormula(std::string_view text);

// One CSV record per group of rows, in UTF-8 with CR LF, after the header
//   file,line,zip,city,state,zip5,address
// : the file, the number of the group's ZIP line (a paragraph's last line), the ZIP code
// of that line (its last word, or the ZIP code the strict rule reads before a country or a
// mark), the city, the state's USPS code and the ZIP code's first five digits where
// the strict rule reads them from that line (empty otherwise), and the group's rows joined
// with LF.
class Records final : public FileRowSink {
  public:
    // `spreadsheetSafe`: see AppendCsvField.
    explicit Records(BufferedOutput& out, bool spreadsheetSafe = false);

    void StartFile(std::string_view name) override;
    void AppendRow(std::string_view row) override { AppendScannedRow(row, RowOrigin{}); }
    void AppendScannedRow(std::string_view row, const RowOrigin& origin) override;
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
    std::string file_;  // the current file's name, as UTF-8
    // The open group: nothing is written until its last row has come.
    bool open_ = false;
    std::uint64_t anchorLine_ = 0;
    std::string zip_;
    std::string city_;
    std::string state_;
    std::string zip5_;
    std::string address_;
    std::string record_;  // the record being written, reused
};

}  // namespace tarnwell

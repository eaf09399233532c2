#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "output/FileRowSink.h"
#include "output/Records.h"
#include "output/StreamOutput.h"

namespace tarnwell {

// Appends `text` (UTF-8) as a JSON string, quotes included: the quote, the backslash and
// the controls below U+0020 are escaped, everything else is written as it is.
void AppendJsonString(std::string& out, std::string_view text);

// One JSON object per row, one per line, keys in this order:
//   {"file": NAME, "line": N, "block": K, "text": ROW}
// `block` numbers the groups of rows across the whole run from 1. Names and rows are
// decoded with the one rule of the rows (UTF-8 when valid, else Windows-1252). With
// `parts` (a run under the strict rule), the group's ZIP row also carries the parts of
// the address it ends, read as the records read them:
//   ..., "text": ROW, "street": S, "city": C, "state": ST, "zip": Z, "zip5": Z5}
class JsonLines final : public FileRowSink {
  public:
    explicit JsonLines(BufferedOutput& out, bool parts = false) : out_(out), parts_(parts) {}

    void StartFile(std::string_view name) override;
    void AppendRow(std::string_view row) override { AppendScannedRow(row, RowOrigin{}); }
    void AppendScannedRow(std::string_view row, const RowOrigin& origin) override;
    void BeginFile(int, std::string_view) override {
        fileStart_ = out_.Taken();
        fileBlock_ = block_;
    }
    // Rows written to a stream stay; those of --output's file are cut off again, and the
    // blocks numbered anew from there.
    void TakeBackFileRows() override {
        if (out_.RewindTo(fileStart_)) block_ = fileBlock_;
    }

  private:
    BufferedOutput& out_;
    std::uint64_t fileStart_ = 0;
    std::uint64_t fileBlock_ = 0;
    std::string fileField_;  // {"file": NAME, "line":
    std::string line_;       // the object being written, reused
    std::uint64_t block_ = 0;
    const bool parts_;
    GroupRows above_;  // with parts_: the block's rows before its ZIP row
};

}  // namespace tarnwell

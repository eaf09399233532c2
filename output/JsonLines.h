#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "output/FileRowSink.h"
#include "output/Records.h"
#include "output/RowText.h"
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
    void AppendRow(std::string_view row) override { Scanned(row, 0, false, 0); }
    void AppendScannedRow(std::string_view row, const RowOrigin& origin) override {
        Scanned(row, origin.line, origin.groupStart, origin.anchorLine);
    }
    void AppendScannedRows(const char* bytes, const BatchRow* rows, std::size_t count,
                           std::uint64_t shift) override {
        for (std::size_t i = 0; i < count; ++i) {
            const RowOrigin& origin = rows[i].origin;
            Scanned(std::string_view(bytes + rows[i].at, rows[i].size), origin.line + shift,
                    origin.groupStart, origin.anchorLine + shift);
        }
    }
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
    void Scanned(std::string_view row, std::uint64_t line, bool groupStart,
                 std::uint64_t anchorLine);
    // A row of a run under the strict rule: a group's ZIP row carries its address's parts.
    void ScannedWithParts(std::string_view row, std::string_view text, std::uint64_t line,
                          std::uint64_t anchorLine);

    BufferedOutput& out_;
    std::uint64_t fileStart_ = 0;
    std::uint64_t fileBlock_ = 0;
    std::string fileField_;  // {"file": NAME, "line":
    std::string line_;       // the object being written where the output's buffer cannot
                             // take it whole, reused
    std::string text_;       // a row read as Windows-1252, in UTF-8
    CountingDigits lineDigits_;
    CountingDigits blockDigits_;
    std::uint64_t block_ = 0;
    const bool parts_;
    GroupRows above_;  // with parts_: the block's rows before its ZIP row
};

}  // namespace tarnwell

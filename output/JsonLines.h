#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "output/FileRowSink.h"
#include "output/StreamOutput.h"

namespace tarnwell {

// Appends `text` (UTF-8) as a JSON string, quotes included: the quote, the backslash and
// the controls below U+0020 are escaped, everything else is written as it is.
void AppendJsonString(std::string& out, std::string_view text);

// One JSON object per row, one per line, keys in this order:
//   {"file": NAME, "line": N, "block": K, "text": ROW}
// `block` numbers the groups of rows across the whole run from 1. Names and rows are
// decoded with the one rule of the rows (UTF-8 when valid, else Windows-1252).
class JsonLines final : public FileRowSink {
  public:
    explicit JsonLines(BufferedOutput& out) : out_(out) {}

    void StartFile(std::string_view name) override;
    void AppendRow(std::string_view row) override { AppendScannedRow(row, RowOrigin{}); }
    void AppendScannedRow(std::string_view row, const RowOrigin& origin) override;

  private:
    BufferedOutput& out_;
    std::string fileField_;  // {"file": NAME, "line":
    std::string line_;       // the object being written, reused
    std::uint64_t block_ = 0;
};

}  // namespace tarnwell

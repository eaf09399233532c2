#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "output/FileRowSink.h"
#include "output/StreamOutput.h"

namespace tarnwell {

// The outputs that write one line per file read instead of its rows: the files that gave
// rows (-l), those that gave none (-L), or each file's count of rows (--count: NAME:N, or
// N alone when names are not shown). A file whose reading failed is left out: its failure
// is reported instead.
class FileSummary final : public FileRowSink {
  public:
    enum class Kind { WithAddresses, WithoutAddress, Count };
    // Whether a count is preceded by its file's name; WhenSeveral: only when the run reads
    // more than one file (an archive's members are files), as one file given alone gives
    // its count alone.
    enum class Names { Always, Never, WhenSeveral };

    // `failedReads` tells how many files have failed so far in the run.
    FileSummary(BufferedOutput& out, Kind kind, bool nullAfterName,
                std::function<std::uint64_t()> failedReads)
        : out_(out),
          kind_(kind),
          nullAfterName_(nullAfterName),
          failedReads_(std::move(failedReads)) {}

    void StartFile(std::string_view name) override;
    void AppendRow(std::string_view) override { ++rows_; }
    void TakeBackFileRows() override { rows_ = 0; }
    void Finish() override;
    void SetNames(Names names) { names_ = names; }

  private:
    void EndFile();
    void WriteCount(std::string_view name, std::uint64_t rows, bool withName);

    BufferedOutput& out_;
    Kind kind_;
    bool nullAfterName_;
    std::function<std::uint64_t()> failedReads_;
    bool open_ = false;  // a file was started and its line is not written yet
    std::string name_;
    std::uint64_t rows_ = 0;
    std::uint64_t failedBefore_ = 0;
    Names names_ = Names::Always;
    std::uint64_t files_ = 0;  // files started
    // WhenSeveral: the first file's count, held until a second file shows whether names
    // are due.
    std::optional<std::pair<std::string, std::uint64_t>> first_;
};

}  // namespace tarnwell

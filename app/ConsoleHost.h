#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/InputStreams.h"
#include "engine/ExtractionRun.h"
#include "engine/run/ParallelRun.h"
#include "output/FileRowSink.h"
#include "output/StreamOutput.h"

namespace tarnwell {

// A path on one line: control characters as C escapes (\n, \t, \x1b, ...) and the
// backslash doubled, so a name holding a line break cannot pass for two. Other bytes,
// valid UTF-8 or not, are the name's own and pass unchanged.
std::string EscapedPath(std::string_view path);

// How a name is written before a row (-H), as a line of --list-files, -l or -L, or before
// a --count: escaped and followed by `separator`, or, with -0, as it is and followed by a
// NUL.
std::string NameField(std::string_view name, bool nullAfterName, char separator);

// Reports on standard error, one line each, naming the file being read. A failure that
// repeats for the same file (an overflow at every ZIP line) is written once; only the
// current file's lines are remembered for that, so a run of a million failing files holds
// no more than one's.
class ConsoleReporter : public ErrorReporter {
  public:
    explicit ConsoleReporter(bool onTerminal) : onTerminal_(onTerminal) {}
    void Report(const ErrorReportEntry& entry) override;
    void SetCurrentFile(std::string name) {
        if (name != currentFile_) written_.clear();
        currentFile_ = std::move(name);
        currentFailed_ = false;
    }
    // -s: reports are counted (for the exit status) but not written.
    void SetSilent(bool silent) { silent_ = silent; }
    // Failures reported (notices are not counted).
    int Count() const { return count_; }
    // Files whose reading failed (reported at the statement that reads them).
    std::uint64_t FailedReads() const { return failedReads_; }

  private:
    bool onTerminal_;
    bool silent_ = false;
    std::string currentFile_;
    std::set<std::string> written_;
    int count_ = 0;
    bool currentFailed_ = false;
    std::uint64_t failedReads_ = 0;
};

// Hosts the extraction run for the command line: the input list is the expanded paths
// ("-" is standard input), rows go to a sink that learns each file's name, progress goes
// to standard error when it is a terminal.
class ConsoleHost : public ExtractionHost {
  public:
    ConsoleHost(std::vector<std::string> paths, ModeSource& mode, FileRowSink& rows,
                ConsoleReporter& reporter, bool showProgress);

    // The name standard input takes in prefixes and messages (--label).
    void SetStandardInputLabel(std::string label) { label_ = std::move(label); }
    // Counts the groups of rows (for --stats): rows then go on one by one, each with its
    // origin, never gathered as lines.
    void CountGroups() { countGroups_ = true; }

    int InputCount() override { return static_cast<int>(paths_.size()); }
    std::string InputItem(int position) override;
    void SetProgressValue(double) override {}
    bool ProgressByBytes() const override { return false; }  // only "file i of n" is shown
    void SetProgressText(const std::string& text) override;
    void SetBusyPointer(bool) override {}
    void Yield() override {}
    bool DoesNothing() const override { return true; }
    void AppendRow(std::string_view row) override {
        ++rowCount_;
        rows_.AppendRow(row);
    }
    void AppendScannedRow(std::string_view row, const RowOrigin& origin) override {
        ++rowCount_;
        if (origin.groupStart) ++groupCount_;
        rows_.AppendScannedRow(row, origin);
    }
    void AppendScannedRows(const char* bytes, const BatchRow* rows, std::size_t count,
                           std::uint64_t shift) override {
        rowCount_ += count;
        for (std::size_t i = 0; i < count; ++i) groupCount_ += rows[i].origin.groupStart ? 1 : 0;
        rows_.AppendScannedRows(bytes, rows, count, shift);
    }
    // See FileRowSink.
    bool WritesRowsAsLines() const override { return !countGroups_ && rows_.WritesRowsAsLines(); }
    void AppendRowLines(std::string_view lines, std::size_t count) override {
        rowCount_ += count;
        rows_.AppendRowLines(lines, count);
    }
    char* RowLinesRoom(std::size_t least, std::size_t* size) override {
        return WritesRowsAsLines() ? rows_.RowLinesRoom(least, size) : nullptr;
    }
    void CommitRowLines(std::size_t bytes, std::size_t count) override {
        rowCount_ += count;
        rows_.CommitRowLines(bytes, count);
    }
    void BeginFile(int position, std::string_view path) override;
    void TakeBackFileRows() override {
        rowCount_ = fileStartRowCount_;
        groupCount_ = fileStartGroupCount_;
        rows_.TakeBackFileRows();
    }
    bool IsOption6Selected() override { return mode_.SelectedOption() == kParagraphOption; }
    ModeSource& Modes() override { return mode_; }
    void ShowMessage(const std::string& text) override;
    ErrorReporter& Reporter() override { return reporter_; }
    bool ReadsStreams() const override { return true; }
    bool InputListed(int position) const override {
        const auto at = static_cast<std::size_t>(position - 1);
        return at < listed_.size() && listed_[at];
    }
    // Which paths came from a folder listing (see InputListed).
    void SetListed(std::vector<bool> listed) { listed_ = std::move(listed); }
    bool ReportsNoticesEach() const override { return true; }

    std::uint64_t RowCount() const { return rowCount_; }
    std::uint64_t GroupCount() const { return groupCount_; }
    // Files whose reading began.
    std::uint64_t FilesBegun() const { return filesBegun_; }
    const std::vector<std::string>& Paths() const { return paths_; }
    // Files whose reading began and did not fail.
    std::uint64_t FilesRead() const { return filesBegun_ - reporter_.FailedReads(); }

  private:
    std::vector<std::string> paths_;
    std::vector<bool> listed_;
    ModeSource& mode_;
    FileRowSink& rows_;
    ConsoleReporter& reporter_;
    bool showProgress_;
    int current_ = 0;
    std::uint64_t rowCount_ = 0;
    std::uint64_t fileStartRowCount_ = 0;
    std::uint64_t groupCount_ = 0;
    std::uint64_t fileStartGroupCount_ = 0;
    std::uint64_t filesBegun_ = 0;
    std::string lastBegun_;  // the path of the file or member begun last
    std::string label_{kStandardInputName};
    bool countGroups_ = false;
};

// The thread pool's view of the console host: the pool makes the calls the
// single-threaded run makes, in the same order.
class ConsoleRunSink final : public RunSink {
  public:
    explicit ConsoleRunSink(ConsoleHost& host) : host_(host) {}
    void SelectInput(int position, std::string_view) override { host_.InputItem(position); }
    void SetProgressText(const std::string& text) override { host_.SetProgressText(text); }
    bool WritesRowsAsLines() const override { return host_.WritesRowsAsLines(); }
    void AppendRowLines(std::string_view lines, std::size_t count) override {
        host_.AppendRowLines(lines, count);
    }
    void AppendRow(std::string_view row) override { host_.AppendRow(row); }
    void AppendScannedRow(std::string_view row, const RowOrigin& origin) override {
        host_.AppendScannedRow(row, origin);
    }
    void AppendScannedRows(const char* bytes, const BatchRow* rows, std::size_t count,
                           std::uint64_t shift) override {
        host_.AppendScannedRows(bytes, rows, count, shift);
    }
    void BeginFile(int position, std::string_view path) override {
        host_.BeginFile(position, path);
    }
    void TakeBackFileRows() override { host_.TakeBackFileRows(); }
    ErrorReporter& Reporter() override { return host_.Reporter(); }

  private:
    ConsoleHost& host_;
};

}  // namespace tarnwell

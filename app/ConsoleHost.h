#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/ExtractionRun.h"
#include "output/StreamOutput.h"

namespace tarnwell {

// A path on one line: control characters as C escapes (\n, \t, \x1b, ...) and the
// backslash doubled, so a name holding a line break cannot pass for two. Other bytes,
// valid UTF-8 or not, are the name's own and pass unchanged.
std::string EscapedPath(std::string_view path);

// Reports on standard error, one line each, naming the file being read.
class ConsoleReporter : public ErrorReporter {
  public:
    explicit ConsoleReporter(bool onTerminal) : onTerminal_(onTerminal) {}
    void Report(const ErrorReportEntry& entry) override;
    void SetCurrentFile(std::string path) { currentFile_ = std::move(path); }
    int Count() const { return count_; }

  private:
    bool onTerminal_;
    std::string currentFile_;
    int count_ = 0;
};

// Hosts the extraction run for the command line: the input list is the expanded paths,
// rows go to a buffered output, progress goes to standard error when it is a terminal.
class ConsoleHost : public ExtractionHost {
  public:
    ConsoleHost(std::vector<std::string> paths, ModeSource& mode, RowSink& rows,
                ConsoleReporter& reporter, bool showProgress);

    int InputCount() override { return static_cast<int>(paths_.size()); }
    std::string InputItem(int position) override;
    void SetProgressValue(double) override {}
    void SetProgressText(const std::string& text) override;
    void SetBusyPointer(bool) override {}
    void Yield() override {}
    bool DoesNothing() const override { return true; }
    void AppendRow(std::string_view row) override { rows_.AppendRow(row); }
    void AppendScannedRow(std::string_view row, const RowOrigin& origin) override {
        rows_.AppendScannedRow(row, origin);
    }
    void BeginFile(int position, std::string_view path) override {
        rows_.BeginFile(position, path);
    }
    void TakeBackFileRows() override { rows_.TakeBackFileRows(); }
    bool IsOption6Selected() override { return mode_.SelectedOption() == kParagraphOption; }
    ModeSource& Modes() override { return mode_; }
    void ShowMessage(const std::string& text) override;
    ErrorReporter& Reporter() override { return reporter_; }

    bool NothingToDo() const { return nothingToDo_; }
    const std::vector<std::string>& Paths() const { return paths_; }

  private:
    std::vector<std::string> paths_;
    ModeSource& mode_;
    RowSink& rows_;
    ConsoleReporter& reporter_;
    bool showProgress_;
    int current_ = 0;
    bool nothingToDo_ = false;
};

}  // namespace tarnwell

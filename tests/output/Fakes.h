/*
 * Test doubles for the platform services, the error reporter and the results list that the output
 * commands use. Dialogs, pointer, progress and reporter each append short entries to one shared
 * Log, so a test can check the order in which a command asked, showed and reported. Each double
 * also keeps its own vectors or counters of what it received. Other doubles return fixed answers,
 * or count attempts to simulate failures. FakePlatform declares the Log first, so it exists before
 * any member holding a reference to it, and it bundles seven of the doubles into
 * platform::Services.
 */
#pragma once

#include <sys/stat.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/Text.h"
#include "output/ResultRows.h"
#include "output/Table.h"
#include "platform/Platform.h"
#include "window/ErrorReport.h"

namespace tarnwell::testing {

// One ordered record of what the commands did to the platform, e.g. "question ...".
using Log = std::vector<std::string>;

// Records messages, questions and save requests and answers them with preset values; InputBox,
// OpenFiles and BrowseForFolder return empty values and write nothing to the log.
class FakeDialogs : public platform::Dialogs {
  public:
    explicit FakeDialogs(Log& log) : log_(log) {}
    void Message(const std::string& text) override {
        messages.push_back(text);
        log_.push_back("message");
    }
    platform::Answer Question(const std::string& text) override {
        questions.push_back(text);
        log_.push_back("question");
        // Every question gets the same preset answer, Yes unless a test changes it.
        return answer;
    }
    std::optional<std::string> InputBox(const std::string&, const std::string&) override {
        return std::nullopt;
    }
    OpenFilesResult OpenFiles(const std::string&, const std::string&) override { return {}; }
    std::string SaveFile(const std::string& title, const std::string& filter) override {
        saveTitles.push_back(title);
        saveFilters.push_back(filter);
        log_.push_back("save dialog");
        // Returns the preset path whatever the title or filter was.
        return savePath;
    }
    std::string BrowseForFolder(const std::string&, const std::string&) override { return {}; }

    std::string savePath;  // what the save dialog returns; empty: cancelled
    platform::Answer answer = platform::Answer::Yes;
    std::vector<std::string> messages, questions, saveTitles, saveFilters;

  private:
    // A reference to a Log owned elsewhere, which must outlive this object; FakePlatform ensures
    // this by declaring its Log first.
    Log& log_;
};

// Every key reads as absent and every write is dropped, so each command sees default settings.
class NoSettings : public platform::SettingsStore {
  public:
    std::optional<std::string> Read(const std::string&) override { return std::nullopt; }
    void Write(const std::string&, const std::string&) override {}
};

// The real file system for the path test, which the savers consult.
class StatFiles : public platform::FileSystem {
  public:
    bool PathExists(const std::string& path) override {
        struct stat s {};
        // An empty path counts as absent without calling stat, and any stat failure, including a
        // permission error, also counts as absent.
        return !path.empty() && ::stat(path.c_str(), &s) == 0;
    }
    // The remaining queries answer as if nothing were a folder or file; only PathExists touches
    // the disk.
    bool IsFolder(const std::string&) override { return false; }
    bool IsExistingFile(const std::string&) override { return false; }
    std::uint32_t Attributes(const std::string&) override { return 0; }
    bool IsDriveRoot(const std::string&) override { return false; }
    std::vector<std::string> ListSubfolders(const std::string&) override { return {}; }
    std::vector<std::string> ListFiles(const std::string&) override { return {}; }
    std::optional<std::pair<std::uint64_t, std::uint64_t>> FolderIdentity(
        const std::string&) override {
        return std::nullopt;
    }
};

class FakeShell : public platform::Shell {
  public:
    // Keeps every address in call order instead of opening it.
    void Open(const std::string& address) override { opened.push_back(address); }
    std::vector<std::string> opened;
};

// A clipboard that fails its first `failures` attempts of each kind.
class FakeClipboard : public platform::Clipboard {
  public:
    bool Clear() override {
        ++clearAttempts;
        // With failures = 2, the first two Clear calls return false and leave text untouched, and
        // the third empties it; Clear and SetText keep separate counters.
        if (clearAttempts <= failures) return false;
        text.reset();
        return true;
    }
    bool SetText(std::shared_ptr<const platform::ClipboardBuffer> utf8) override {
        ++setAttempts;
        if (setAttempts <= failures) return false;
        // Keeps the text as DecodeRow turns the buffer's bytes into a u16string, for comparison
        // with expected rows.
        text = DecodeRow(utf8->Bytes());
        return true;
    }
    int failures = 0;
    int clearAttempts = 0;
    int setAttempts = 0;
    // Empty before the first successful SetText and after a successful Clear.
    std::optional<std::u16string> text;
};

class FakePointer : public platform::Pointer {
  public:
    explicit FakePointer(Log& log) : log_(log) {}
    platform::PointerState State() override { return state; }
    void SetState(platform::PointerState s) override {
        state = s;
        // Any state other than Busy and Default is logged as custom.
        log_.push_back(s == platform::PointerState::Busy      ? "pointer busy"
                       : s == platform::PointerState::Default ? "pointer default"
                                                              : "pointer custom");
    }
    platform::PointerState state = platform::PointerState::Default;

  private:
    Log& log_;
};

// Counts the yields and runs `onYield` at each, to act as the user would meanwhile.
class FakeYielder : public Yielder {
  public:
    void Yield() override {
        ++count;
        // onYield receives the running count, which is 1 at the first yield; when it is unset,
        // yields are only counted.
        if (onYield) onYield(count);
    }
    int count = 0;
    std::function<void(int)> onYield;
};

// Records every value and text shown, in order.
class FakeProgress : public platform::ProgressDisplay {
  public:
    explicit FakeProgress(Log& log) : log_(log) {}
    void SetValue(double percent) override {
        values.push_back(percent);
        // std::to_string prints six decimals, so a value of 50 logs as "value 50.000000".
        log_.push_back("value " + std::to_string(percent));
    }
    void SetText(const std::string& text) override {
        texts.push_back(text);
        log_.push_back("text " + text);
    }
    std::vector<double> values;
    std::vector<std::string> texts;

  private:
    Log& log_;
};

class FakeReporter : public ErrorReporter {
  public:
    explicit FakeReporter(Log& log) : log_(log) {}
    void Report(const ErrorReportEntry& entry) override {
        entries.push_back(entry);
        // Only the entry's line number goes into the shared log; the whole entry stays in entries.
        log_.push_back("report " + std::to_string(entry.line));
    }
    std::vector<ErrorReportEntry> entries;

  private:
    Log& log_;
};

// The results list: a RowsTable with a selection.
class FakeResults : public ResultsListView {
  public:
    // table_ is built over rows, which is declared before table_ and therefore constructed first.
    FakeResults() : table_(rows, kResultsHeader) {}
    explicit FakeResults(const std::vector<std::string>& texts) : FakeResults() {
        for (const auto& t : texts) rows.Append(t);
    }
    int ColumnCount() override { return table_.ColumnCount(); }
    std::string Header(int column) override { return table_.Header(column); }
    std::size_t RowCount() override { return table_.RowCount(); }
    // Reading calls go through table_, while RemoveRow and Clear change rows directly.
    std::string_view Cell(std::size_t row, int column) override { return table_.Cell(row, column); }
    bool IsChecked(std::size_t row) override { return table_.IsChecked(row); }
    // Returns whatever the test stored in selected, with no range check.
    std::optional<std::size_t> SelectedRow() override { return selected; }
    void RemoveRow(std::size_t row) override { rows.Remove(row); }
    void Clear() override { rows.Clear(); }

    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        // Copies each row's text in order, so a test can compare the list after a command.
        for (std::size_t i = 0; i < rows.Size(); ++i) out.emplace_back(rows.Row(i));
        return out;
    }

    ResultRows rows;
    std::optional<std::size_t> selected;

  private:
    RowsTable table_;
};

// A table of any shape, for the generic writers: rows of cells and their check states.
class GridTable : public Table {
  public:
    GridTable(std::vector<std::string> headers, std::vector<std::vector<std::string>> cells,
              std::vector<bool> checked = {})
        : headers_(std::move(headers)), cells_(std::move(cells)), checked_(std::move(checked)) {
        // Rows with no given check state count as checked, and a longer checked vector is cut down
        // to the row count.
        checked_.resize(cells_.size(), true);
    }
    int ColumnCount() override { return static_cast<int>(headers_.size()); }
    std::string Header(int column) override { return headers_.at(column); }
    std::size_t RowCount() override { return cells_.size(); }
    std::string_view Cell(std::size_t row, int column) override {
        // An out-of-range row throws Failure with kIndexOutOfBounds, while a bad column throws
        // std::out_of_range from at.
        if (row >= cells_.size()) throw Failure(kIndexOutOfBounds);
        return cells_[row].at(column);
    }
    bool IsChecked(std::size_t row) override {
        if (row >= cells_.size()) throw Failure(kIndexOutOfBounds);
        return checked_[row];
    }

  private:
    std::vector<std::string> headers_;
    std::vector<std::vector<std::string>> cells_;
    std::vector<bool> checked_;
};

// Everything the commands need, wired together.
struct FakePlatform {
    Log log;
    FakeDialogs dialogs{log};
    NoSettings settings;
    StatFiles files;
    FakeShell shell;
    FakeClipboard clipboard;
    FakePointer pointer{log};
    FakeYielder yielder;
    FakeProgress progress{log};
    FakeReporter reporter{log};
    // Progress and reporter stay outside Services and are passed to the commands separately.
    platform::Services services{dialogs, settings, files, shell, clipboard, pointer, yielder};
};

}  // namespace tarnwell::testing

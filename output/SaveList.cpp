/*
 * Writes the checked rows of a table as text padded into columns, with a TAB after every field and
 * CR LF line ends. A one-shot SpacedWriter first measures the widest text of each column over
 * every row. It then creates the target and writes the header and rows, each cell padded to its
 * column's width. Progress stages at 1, 10 and 20 come before the rows, and every statement runs
 * under the shared trap. The first statement that fails ends the pass with false.
 */
#include "output/SaveList.h"

#include <vector>

#include "engine/ExtractionRun.h"  // kProgressIdleText
#include "engine/Main.h"
#include "engine/ProcedureTags.h"
#include "engine/Text.h"
#include "output/WriterSteps.h"

namespace tarnwell::SaveList {
namespace {

// One call of the writer. Every statement runs under the trap; the first failure ends the
// pass (false), so one cause gives one report, not one per row.
class SpacedWriter {
  public:
    SpacedWriter(Table& list, OutputTarget& target, const std::string& name,
                 platform::ProgressDisplay* progress, Yielder& yielder, Trap& trap)
        : list_(list),
          target_(target),
          writing_(kWritingFilePrefix + name),
          progress_(progress),
          yielder_(yielder),
          trap_(trap) {}

    // Columns are measured before the target is created, so a failure while measuring ends the
    // pass before anything is created.
    bool Write() {
        if (!ShowStage(100, 1.0)) return false;
        if (!MeasureColumns()) return false;
        if (!ShowStage(142, 10.0)) return false;
        if (!trap_(156, [&] { out_ = &target_.Create(); })) return false;
        if (!WriteHeader()) return false;
        if (!ShowStage(172, 20.0)) return false;
        if (!WriteRows()) return false;
        if (!trap_(232, [&] { target_.Close(); })) return false;
        if (progress_) {
            trap_(228, [&] { progress_->SetValue(100.0); });
            trap_(230, [&] { progress_->SetText(kWritingDone); });
        }
        return true;
    }

  private:
    // With a progress display: yield, set the value, show "Writing file: name", yield.
    bool ShowStage(int line, double value) {
        // With no display this succeeds and does nothing. The tags are `line` plus 2, 4, 6 and 8,
        // so ShowStage(142, 10.0) uses 144 to 150.
        if (!progress_) return true;
        return trap_(line + 2, [&] { yielder_.Yield(); }) &&
               trap_(line + 4, [&] { progress_->SetValue(value); }) &&
               trap_(line + 6, [&] { progress_->SetText(writing_); }) &&
               trap_(line + 8, [&] { yielder_.Yield(); });
    }

    // A column's width is the longest RowLength among its header and every cell, read up to the
    // row count taken here. For a header "Name" with cells "Al" and "Bobby" the width is 5.
    // widths_ then holds one entry per column, and its size is the column count that the header
    // and row steps use.
    bool MeasureColumns() {
        int columns = 0;
        if (!trap_(112, [&] { columns = list_.ColumnCount(); })) return false;
        if (!trap_(120, [&] { rowCount_ = list_.RowCount(); })) return false;
        widths_.clear();
        for (int c = 0; c < columns; ++c) {
            std::size_t width = 0;
            if (!trap_(116, [&] { width = RowLength(list_.Header(c)); })) return false;
            for (std::size_t r = 0; r < rowCount_; ++r) {
                if (!trap_(122, [&] { yielder_.Yield(); })) return false;
                const bool ok = trap_(c == 0 ? 124 : 130, [&] {
                    const std::size_t length = RowLength(list_.Cell(r, c));
                    if (length > width) width = length;
                });
                if (!ok) return false;
            }
            widths_.push_back(width);
        }
        return true;
    }

    // The cell, its padding when it fits its column, and a TAB.
    void WriteCell(std::string_view cell, int column) {
        out_->Write(cell);
        // A cell longer than its measured width gets no padding, and the test keeps width - length
        // from wrapping. With width 5, "Al" gets three blanks and then the TAB.
        const std::size_t width = widths_[static_cast<std::size_t>(column)];
        const std::size_t length = RowLength(cell);
        if (width >= length) WriteBlanks(*out_, width - length);
        out_->Put('\t');
    }

    // Header texts are padded like cells, and each one, the last too, ends with a TAB.
    bool WriteHeader() {
        for (int c = 0; c < static_cast<int>(widths_.size()); ++c) {
            if (!trap_(160, [&] { yielder_.Yield(); })) return false;
            if (!trap_(164, [&] { WriteCell(list_.Header(c), c); })) return false;
        }
        return trap_(170, [&] {
            out_->Write("\r\n");
            ThrowIfFailed(*out_);
        });
    }

    // An unchecked row is skipped whole: no cells, no line end and no progress step. The number
    // shown is the row's place in the whole list out of the row count, so it jumps over skipped
    // rows.
    bool WriteRows() {
        const int columns = static_cast<int>(widths_.size());
        for (std::size_t i = 0; i < rowCount_; ++i) {
            if (!trap_(184, [&] { yielder_.Yield(); })) return false;
            bool checked = false;
            if (!trap_(188, [&] { checked = list_.IsChecked(i); })) return false;
            if (!checked) continue;
            for (int c = 0; c < columns; ++c) {
                if (!trap_(192, [&] { yielder_.Yield(); })) return false;
                if (!trap_(c == 0 ? 194 : 202, [&] { WriteCell(list_.Cell(i, c), c); })) {
                    return false;
                }
            }
            if (progress_ && !ShowRowProgress(i + 1)) return false;
            const bool written = trap_(222, [&] {
                out_->Write("\r\n");
                ThrowIfFailed(*out_);
            });
            if (!written) return false;
        }
        return true;
    }

    bool ShowRowProgress(std::size_t number) {
        return tarnwell::ShowRowProgress(trap_, {212, 214, 218, 220}, *progress_, yielder_,
                                         writing_, number, rowCount_);
    }

    Table& list_;
    OutputTarget& target_;
    const std::string writing_;  // "Writing file: " + the file's name
    platform::ProgressDisplay* progress_;
    Yielder& yielder_;
    Trap& trap_;
    BufferedOutput* out_ = nullptr;  // set once the target is created
    std::size_t rowCount_ = 0;       // rows when the writer started; later rows are not written
    std::vector<std::size_t> widths_;
};

}  // namespace

// After every pass, failed or not, the display goes back to 0 and the idle text; these two steps
// do not change the result.
bool SaveListviewProperlySpaced(Table& list, OutputTarget& target, const std::string& name,
                                platform::ProgressDisplay* progress, Yielder& yielder,
                                ErrorReporter& reporter) {
    Trap trap(reporter, tags::kSaveList);
    const bool written = SpacedWriter(list, target, name, progress, yielder, trap).Write();
    if (progress) {
        trap(240, [&] { progress->SetValue(0.0); });
        trap(242, [&] { progress->SetText(kProgressIdleText); });
    }
    return written;
}

// This overload asks no overwrite question, and the progress text shows only the file's name from
// `path`.
bool SaveListviewProperlySpaced(Table& list, const std::string& path,
                                platform::ProgressDisplay* progress, Yielder& yielder,
                                ErrorReporter& reporter) {
    FileTarget file(path);
    return SaveListviewProperlySpaced(list, file, Main::GetFileNameFromPath(path), progress,
                                      yielder, reporter);
}

}  // namespace tarnwell::SaveList

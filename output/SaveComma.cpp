/*
 * Writes a table as comma-joined lines to an output target, and the path overload asks first when
 * the file exists. Each public entry makes one Trap under the save's procedure tag and passes it
 * to WriteAndReset. WriteAndReset runs a CommaWriter once, then sets the progress display back to
 * idle. The writer goes through progress, target creation, an optional header, the rows and the
 * close, each statement trapped under its own number; the first one that returns false ends the
 * pass.
 */
#include "output/SaveComma.h"

#include "engine/ExtractionRun.h"  // kProgressIdleText
#include "engine/Main.h"
#include "engine/ProcedureTags.h"
#include "output/WriterSteps.h"

namespace tarnwell::SaveComma {
namespace {

// One call of the writer, from the start of the progress display to the close. The first
// failure ends the pass (false), so one cause gives one report, not one per row.
class CommaWriter {
  public:
    CommaWriter(Table& list, OutputTarget& target, const std::string& name,
                platform::ProgressDisplay* progress, Yielder& yielder, Trap& trap)
        : list_(list),
          target_(target),
          writing_(kWritingFilePrefix + name),
          progress_(progress),
          yielder_(yielder),
          trap_(trap) {}

    // Row and column counts are read once, after the target is created. The close is checked, but
    // the two final progress updates are not, so a failure in them still gives a written file.
    bool Write() {
        if (progress_) {
            const bool shown = trap_(110, [&] { yielder_.Yield(); }) &&
                               trap_(112, [&] { progress_->SetValue(1.0); }) &&
                               trap_(114, [&] { progress_->SetText(writing_); }) &&
                               trap_(116, [&] { yielder_.Yield(); });
            if (!shown) return false;
        }
        if (!trap_(120, [&] { out_ = &target_.Create(); })) return false;
        if (!trap_(122, [&] {
                columns_ = list_.ColumnCount();
                rowCount_ = list_.RowCount();
            })) {
            return false;
        }
        if (columns_ > 1 && !WriteHeader()) return false;
        if (!WriteRows()) return false;
        if (!trap_(182, [&] { target_.Close(); })) return false;
        if (progress_) {
            trap_(178, [&] { progress_->SetValue(100.0); });
            trap_(180, [&] { progress_->SetText(kWritingDone); });
        }
        return true;
    }

  private:
    // Every header is followed by a comma, the last one too, so headers H1 and H2 give "H1,H2,"
    // then CR LF.
    bool WriteHeader() {
        for (int c = 0; c < columns_; ++c) {
            const bool ok = trap_(128, [&] {
                out_->Write(list_.Header(c));
                out_->Put(',');
            });
            if (!ok) return false;
        }
        // ThrowIfFailed runs inside the trapped statement, so a failed write anywhere in the line
        // ends the pass under this tag.
        return trap_(132, [&] {
            out_->Write("\r\n");
            ThrowIfFailed(*out_);
        });
    }

    // Commas between cells are written outside the trap; the first cell and the others carry
    // different tags, 156 and 158.
    bool WriteRows() {
        for (std::size_t i = 0; i < rowCount_; ++i) {
            if (!trap_(136, [&] { yielder_.Yield(); })) return false;
            if (progress_ && !ShowRowProgress(i + 1)) return false;
            for (int c = 0; c < columns_; ++c) {
                if (!trap_(c == 0 ? 156 : 158, [&] { out_->Write(list_.Cell(i, c)); })) {
                    return false;
                }
                if (c + 1 < columns_) out_->Put(',');
            }
            // With one column, rows A, B and C give "A,", "B," and "C": only the last row has no
            // trailing comma.
            if (columns_ <= 1 && i + 1 != rowCount_) out_->Put(',');
            const bool written = trap_(172, [&] {
                out_->Write("\r\n");
                ThrowIfFailed(*out_);
            });
            if (!written) return false;
        }
        return true;
    }

    bool ShowRowProgress(std::size_t number) {
        return tarnwell::ShowRowProgress(trap_, {140, 142, 146, 148}, *progress_, yielder_,
                                         writing_, number, rowCount_);
    }

    Table& list_;
    OutputTarget& target_;
    const std::string writing_;  // "Writing file: " + the file's name
    platform::ProgressDisplay* progress_;
    Yielder& yielder_;
    Trap& trap_;
    BufferedOutput* out_ = nullptr;  // set once the target is created
    int columns_ = 0;
    std::size_t rowCount_ = 0;  // rows when the writer started; later rows are not written
};

// The reset to 0 and the idle text also run after a failed pass, and their own failures leave the
// result unchanged.
bool WriteAndReset(Table& list, OutputTarget& target, const std::string& name,
                   platform::ProgressDisplay* progress, Yielder& yielder, Trap& trap) {
    const bool written = CommaWriter(list, target, name, progress, yielder, trap).Write();
    if (progress) {
        trap(190, [&] { progress->SetValue(0.0); });
        trap(192, [&] { progress->SetText(kProgressIdleText); });
    }
    return written;
}

}  // namespace

std::string OverwriteQuestion(const std::string& path) {
    return "Are you sure you wish to overwrite " + path + " ?";
}

bool SaveListviewAsCommaDelimToFile(Table& list, OutputTarget& target, const std::string& name,
                                    platform::ProgressDisplay* progress, Yielder& yielder,
                                    ErrorReporter& reporter) {
    Trap trap(reporter, tags::kSaveComma);
    return WriteAndReset(list, target, name, progress, yielder, trap);
}

// The question and the writing share one trap. If the existence check fails, `exists` stays false
// and the save goes ahead without asking. If the question fails, the answer stays No and nothing
// is written.
bool SaveListviewAsCommaDelimToFile(Table& list, const std::string& path,
                                    platform::ProgressDisplay* progress,
                                    platform::Services& services, ErrorReporter& reporter) {
    Trap trap(reporter, tags::kSaveComma);
    bool exists = false;
    auto answer = platform::Answer::No;
    trap(100, [&] { exists = services.files.PathExists(path); });
    if (exists) {
        trap(102, [&] { answer = services.dialogs.Question(OverwriteQuestion(path)); });
    } else {
        answer = platform::Answer::Yes;
    }
    if (answer != platform::Answer::Yes) return false;
    // The progress text shows only the file's name, not the whole path.
    FileTarget file(path);
    return WriteAndReset(list, file, Main::GetFileNameFromPath(path), progress, services.yielder,
                         trap);
}

}  // namespace tarnwell::SaveComma

#pragma once

#include <QPointer>
#include <QProgressBar>
#include <QTimer>

#include "engine/ExtractionRun.h"
#include "platform/Platform.h"
#include "platform/qt/QtYielder.h"
#include "window/InputFilesModel.h"
#include "window/ResultsModel.h"

namespace tarnwell {

// A progress bar that draws a text of its own, taken literally (a file name may hold '%').
class TextProgressBar : public QProgressBar {
  public:
    using QProgressBar::QProgressBar;
    QString text() const override { return text_; }
    void SetText(const QString& text);

  private:
    QString text_;
};

// ProgressBar1: a percentage and a text, the text drawn on the bar. The bar takes every
// value and text at once; it is redrawn at most once per RepaintPace interval, a change
// that comes sooner being drawn when the interval is over (or at Show).
class ProgressBarDisplay : public platform::ProgressDisplay {
  public:
    // The bar counts in hundredths of a percent.
    static constexpr int kSteps = 10000;

    explicit ProgressBarDisplay(TextProgressBar* bar);
    void SetValue(double percent) override;
    void SetText(const std::string& text) override;
    // Draws a change that waits for its turn now.
    void Show();

  private:
    // Before a change: lets it draw now, or holds the bar's drawing until its turn.
    void Pace();

    QPointer<TextProgressBar> bar_;
    RepaintPace pace_;
    QTimer timer_;          // ends a held drawing
    bool holding_ = false;  // the bar's drawing is held
};

// Lends the extraction run what it needs of the window: the input list, the progress bar,
// the pointer, the results list, the mode buttons and the boxes.
class QtExtractionHost : public ExtractionHost {
  public:
    QtExtractionHost(InputFilesModel& inputs, ResultsModel& results, ProgressBarDisplay& progress,
                     platform::Pointer& pointer, platform::qt::QtYielder& yielder,
                     ModeSource& modes, platform::Dialogs& dialogs, ErrorReporter& reporter);

    int InputCount() override { return inputs_.Count(); }
    std::string InputItem(int position) override { return inputs_.Text(position); }
    void SetProgressValue(double percent) override { progress_.SetValue(percent); }
    void SetProgressText(const std::string& text) override { progress_.SetText(text); }
    void SetBusyPointer(bool busy) override;
    void Yield() override { yielder_.Yield(); }
    void AppendRow(std::string_view row) override { results_.AppendRow(row); }
    void AppendScannedRow(std::string_view row, const RowOrigin&) override {
        results_.AppendRow(row);
    }
    void BeginFile(int position, std::string_view path) override {
        results_.BeginFile(position, path);
    }
    void TakeBackFileRows() override { results_.TakeBackFileRows(); }
    void ExpectFileBytes(std::uint64_t bytes) override { results_.ExpectFileBytes(bytes); }
    bool IsOption6Selected() override { return modes_.SelectedOption() == kParagraphOption; }
    ModeSource& Modes() override { return modes_; }
    // The list and the bar show their last state before the message does.
    void ShowMessage(const std::string& text) override;
    ErrorReporter& Reporter() override { return reporter_; }

  private:
    InputFilesModel& inputs_;
    ResultsModel& results_;
    ProgressBarDisplay& progress_;
    platform::Pointer& pointer_;
    platform::qt::QtYielder& yielder_;
    ModeSource& modes_;
    platform::Dialogs& dialogs_;
    ErrorReporter& reporter_;
};

}  // namespace tarnwell

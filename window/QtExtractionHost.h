#pragma once

#include <QPointer>
#include <QProgressBar>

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

// ProgressBar1: a percentage and a text, the text drawn on the bar.
class ProgressBarDisplay : public platform::ProgressDisplay {
  public:
    // The bar counts in hundredths of a percent.
    static constexpr int kSteps = 10000;

    explicit ProgressBarDisplay(TextProgressBar* bar);
    void SetValue(double percent) override;
    void SetText(const std::string& text) override;

  private:
    QPointer<TextProgressBar> bar_;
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
    void BeginFile(int, std::string_view) override { fileStart_ = results_.RowCount(); }
    void TakeBackFileRows() override { results_.TruncateRows(fileStart_); }
    bool IsOption6Selected() override { return modes_.SelectedOption() == kParagraphOption; }
    ModeSource& Modes() override { return modes_; }
    void ShowMessage(const std::string& text) override { dialogs_.Message(text); }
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
    std::size_t fileStart_ = 0;  // rows before the current file's first
};

}  // namespace tarnwell

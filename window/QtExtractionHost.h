#pragma once

#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <functional>

#include "engine/ExtractionRun.h"
#include "platform/Platform.h"
#include "window/InputFilesModel.h"
#include "window/QtYielder.h"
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

// ProgressBar1: a percentage and a text, the text drawn on the bar. The display takes every
// value and text at once and hands the latest to the bar at most once per RepaintPace
// interval, a change that comes sooner reaching the bar when the interval is over (or at
// Show). The bar itself always draws in full: it shows its last state meanwhile, never
// a blank area.
class ProgressBarDisplay : public platform::ProgressDisplay {
  public:
    // The bar counts in hundredths of a percent.
    static constexpr int kSteps = 10000;

    explicit ProgressBarDisplay(TextProgressBar* bar);
    void SetValue(double percent) override;
    void SetText(const std::string& text) override;
    // Hands a change that waits for its turn to the bar now.
    void Show();
    // A hint drawn after the text for as long as it is set ("Escape stops"); empty: none.
    void SetHint(const QString& hint);
    // The latest value and text, handed to the bar or not.
    int Value() const { return value_; }
    const QString& Text() const { return text_; }

  private:
    // After a change: hands it to the bar now, or when its turn comes.
    void Pace();

    QPointer<TextProgressBar> bar_;
    RepaintPace pace_;
    QTimer timer_;          // ends a wait
    bool waiting_ = false;  // a change waits for its turn
    int value_ = 0;
    QString text_;
    QString shown_;  // the text last handed to the bar
    QString hint_;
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
    void BeginStoppable() override { yielder_.BeginStoppable(); }
    void EndStoppable() override { yielder_.EndStoppable(); }
    // The run's reports are held while it runs and shown once, together, as it ends.
    void SetRunning(bool running) override;
    // Documents are converted on a thread of their own: the window answers meanwhile.
    bool ConvertsAside() const override { return true; }
    // What the window does when a run begins and ends (the Start button becomes Stop).
    void OnRunning(std::function<void(bool)> handler) { onRunning_ = std::move(handler); }
    void AppendRow(std::string_view row) override { results_.AppendRow(row); }
    void AppendScannedRow(std::string_view row, const RowOrigin&) override {
        results_.AppendRow(row);
    }
    void BeginFile(int position, std::string_view path) override {
        held_.SetFile(std::string(path));
        results_.BeginFile(position, path);
    }
    void TakeBackFileRows() override { results_.TakeBackFileRows(); }
    void ExpectFileBytes(std::uint64_t bytes) override { results_.ExpectFileBytes(bytes); }
    bool IsOption6Selected() override { return modes_.SelectedOption() == kParagraphOption; }
    ModeSource& Modes() override { return modes_; }
    // The list and the bar show their last state before the message does.
    void ShowMessage(const std::string& text) override;
    ErrorReporter& Reporter() override { return held_; }

  private:
    InputFilesModel& inputs_;
    ResultsModel& results_;
    ProgressBarDisplay& progress_;
    platform::Pointer& pointer_;
    platform::qt::QtYielder& yielder_;
    ModeSource& modes_;
    platform::Dialogs& dialogs_;
    ErrorReporter& reporter_;
    HeldReports held_{reporter_};
    std::function<void(bool)> onRunning_;
};

}  // namespace tarnwell

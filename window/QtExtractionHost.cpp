#include "window/QtExtractionHost.h"

#include <algorithm>
#include <cmath>

namespace tarnwell {

void TextProgressBar::SetText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    update();
}

ProgressBarDisplay::ProgressBarDisplay(TextProgressBar* bar)
    : bar_(bar), value_(bar->value()), text_(bar->text()), shown_(text_) {
    bar_->setRange(0, kSteps);
    bar_->setTextVisible(true);
    timer_.setSingleShot(true);
    timer_.callOnTimeout([this] { Show(); });
}

void ProgressBarDisplay::Pace() {
    if (waiting_) return;  // handed over when the wait ends
    // Even a change that is due waits for the window's next events, so that a value and
    // the text set with it reach the bar together.
    waiting_ = true;
    timer_.start(RepaintPace::Milliseconds(pace_.Wait()));
}

void ProgressBarDisplay::Show() {
    timer_.stop();
    if (!waiting_) return;
    waiting_ = false;
    pace_.Drawn();
    if (!bar_) return;
    bar_->setValue(value_);
    shown_ = text_;
    bar_->SetText(text_ + hint_);
}

void ProgressBarDisplay::SetHint(const QString& hint) {
    if (hint == hint_) return;
    hint_ = hint;
    // At once, with the text the bar shows: the hint is no progress to pace.
    if (bar_) bar_->SetText(shown_ + hint_);
}

void ProgressBarDisplay::SetValue(double percent) {
    const double steps = std::isfinite(percent) ? percent * (kSteps / 100.0) : 0.0;
    const int value = static_cast<int>(std::lround(std::clamp(steps, 0.0, double(kSteps))));
    if (value == value_) return;
    value_ = value;
    Pace();
}

void ProgressBarDisplay::SetText(const std::string& text) {
    QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (shown == text_) return;
    text_ = std::move(shown);
    Pace();
}

QtExtractionHost::QtExtractionHost(InputFilesModel& inputs, ResultsModel& results,
                                   ProgressBarDisplay& progress, platform::Pointer& pointer,
                                   platform::qt::QtYielder& yielder, ModeSource& modes,
                                   platform::Dialogs& dialogs, ErrorReporter& reporter)
    : inputs_(inputs),
      results_(results),
      progress_(progress),
      pointer_(pointer),
      yielder_(yielder),
      modes_(modes),
      dialogs_(dialogs),
      reporter_(reporter) {}

void QtExtractionHost::ShowMessage(const std::string& text) {
    results_.AnnouncePending();
    progress_.Show();
    dialogs_.Message(text);
}

void QtExtractionHost::SetRunning(bool running) {
    if (running) held_.Hold();
    if (onRunning_) onRunning_(running);
    if (!running) {
        // The list, the bar and the Start button show where the run ended before the
        // report does.
        results_.AnnouncePending();
        progress_.Show();
        held_.Release();
    }
}

void QtExtractionHost::SetBusyPointer(bool busy) {
    pointer_.SetState(busy ? platform::PointerState::Busy : platform::PointerState::Default);
}

}  // namespace tarnwell

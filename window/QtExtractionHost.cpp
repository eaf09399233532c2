#include "window/QtExtractionHost.h"

#include <algorithm>
#include <cmath>

namespace tarnwell {

void TextProgressBar::SetText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    update();
}

ProgressBarDisplay::ProgressBarDisplay(TextProgressBar* bar) : bar_(bar) {
    bar_->setRange(0, kSteps);
    bar_->setTextVisible(true);
    timer_.setSingleShot(true);
    timer_.callOnTimeout([this] { Show(); });
}

void ProgressBarDisplay::Pace() {
    if (holding_) return;  // drawn when the held drawing ends
    const RepaintPace::Clock::duration wait = pace_.Wait();
    if (wait == RepaintPace::Clock::duration::zero()) {
        pace_.Drawn();  // the bar redraws itself for this change
        return;
    }
    // A bar whose updates are off neither repaints on a new value nor schedules a paint
    // for a new text; turning them on again schedules one paint of the whole bar.
    holding_ = true;
    bar_->setUpdatesEnabled(false);
    timer_.start(RepaintPace::Milliseconds(wait));
}

void ProgressBarDisplay::Show() {
    timer_.stop();
    if (!holding_) return;
    holding_ = false;
    pace_.Drawn();
    if (bar_) bar_->setUpdatesEnabled(true);
}

void ProgressBarDisplay::SetValue(double percent) {
    if (!bar_) return;
    Pace();
    const double steps = std::isfinite(percent) ? percent * (kSteps / 100.0) : 0.0;
    bar_->setValue(static_cast<int>(std::lround(std::clamp(steps, 0.0, double(kSteps)))));
}

void ProgressBarDisplay::SetText(const std::string& text) {
    if (!bar_) return;
    Pace();
    bar_->SetText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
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

void QtExtractionHost::SetBusyPointer(bool busy) {
    pointer_.SetState(busy ? platform::PointerState::Busy : platform::PointerState::Default);
}

}  // namespace tarnwell

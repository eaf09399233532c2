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
}

void ProgressBarDisplay::SetValue(double percent) {
    if (!bar_) return;
    const double steps = std::isfinite(percent) ? percent * (kSteps / 100.0) : 0.0;
    bar_->setValue(static_cast<int>(std::lround(std::clamp(steps, 0.0, double(kSteps)))));
}

void ProgressBarDisplay::SetText(const std::string& text) {
    if (!bar_) return;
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

void QtExtractionHost::SetBusyPointer(bool busy) {
    pointer_.SetState(busy ? platform::PointerState::Busy : platform::PointerState::Default);
}

}  // namespace tarnwell

/*
 * Decides when a long operation hands control to the Qt event loop, and turns a pending stop
 * request into OperationStopped. The inline Yield counts calls up to the stride. YieldIfDue reads
 * the clock and halves or doubles the stride. YieldNow runs the handlers and processes events.
 * BeginStoppable and EndStoppable keep a stack of the yield depths that stoppable operations run
 * at.
 */
#include "window/QtYielder.h"

#include <QCoreApplication>

namespace tarnwell::platform::qt {

void QtYielder::YieldIfDue() {
    calls_ = 0;
    const Clock::duration elapsed = Clock::now() - last_;
    if (elapsed < kInterval) {
        if (stride_ < kMaxStride) stride_ *= 2;
        return;
    }
    if (elapsed > 4 * kInterval && stride_ > 1) stride_ /= 2;
    YieldNow();
}

void QtYielder::YieldNow() {
    calls_ = 0;
    if (beforeEvents_) beforeEvents_();
    {
        ++depth_;
        struct Leave {
            int& depth;
            ~Leave() { --depth; }
        } leave{depth_};
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    last_ = Clock::now();
    // depth_ is back at the caller's level here, so only the innermost stoppable operation's own
    // yields throw; yields from handlers run inside processEvents are one level deeper and never
    // match.
    if (stopRequested_ && !stoppable_.empty() && stoppable_.back() == depth_) {
        stopRequested_ = false;
        throw OperationStopped();
    }
}

void QtYielder::BeginStoppable() {
    stoppable_.push_back(depth_);
    if (stoppable_.size() == 1 && onStoppable_) onStoppable_(true);
}

void QtYielder::EndStoppable() {
    if (stoppable_.empty()) return;
    stoppable_.pop_back();
    stopRequested_ = false;  // a request that came too late for the operation lapses with it
    if (stoppable_.empty() && onStoppable_) onStoppable_(false);
}

}  // namespace tarnwell::platform::qt

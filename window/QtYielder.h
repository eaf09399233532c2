#pragma once

#include <chrono>
#include <functional>
#include <vector>

#include "engine/Scan.h"

namespace tarnwell::platform::qt {

// Lets the window process its pending events, but only when a few milliseconds have
// passed since it last did. The clock is read once every `stride_` calls; the stride grows
// up to a few hundred while calls come fast (a scan yields per line) and shrinks back to
// one while they come slowly (a folder walk yields per folder), so a long loop is neither
// slowed down by event processing nor left without repaints.
class QtYielder final : public Yielder {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kMaxStride = 256;
    static constexpr Clock::duration kInterval = std::chrono::milliseconds(10);

    // Counting calls is the whole work of nearly every call: it stays inline.
    void Yield() override {
        if (++calls_ < stride_) return;
        YieldIfDue();
    }
    // Processes the events now, whatever the clock says.
    void YieldNow();
    // A new operation begins: its first call reads the clock, whatever came before.
    void StartOperation() {
        stride_ = 1;
        calls_ = 0;
    }

    // Stopping: an operation that may be stopped stops at the first of its own yields that
    // follows the request (not at the yields of another operation started meanwhile).
    void BeginStoppable() override;
    void EndStoppable() override;
    // Told when the first stoppable operation begins (true) and the last one ends (false):
    // the window disables the commands that would conflict with it meanwhile. The handler
    // must not throw.
    void SetOnStoppable(std::function<void(bool)> handler) { onStoppable_ = std::move(handler); }
    // Asks the innermost stoppable operation to stop; nothing when none is going.
    void RequestStop() {
        if (!stoppable_.empty()) stopRequested_ = true;
    }
    bool IsStoppable() const { return !stoppable_.empty(); }

    // Runs just before the events are processed (the results list announces its rows).
    void SetBeforeEvents(std::function<void()> hook) { beforeEvents_ = std::move(hook); }
    // True while the events are being processed from inside a long operation.
    bool InsideYield() const { return depth_ > 0; }

  private:
    void YieldIfDue();

    std::function<void()> beforeEvents_;
    std::function<void(bool)> onStoppable_;
    Clock::time_point last_ = Clock::now();
    int calls_ = 0;
    int stride_ = 1;  // 1 .. kMaxStride, a power of two
    int depth_ = 0;
    std::vector<int> stoppable_;  // the yield depth each stoppable operation runs at
    bool stopRequested_ = false;
};

}  // namespace tarnwell::platform::qt

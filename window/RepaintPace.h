#pragma once

#include <chrono>

namespace tarnwell {

// How often a long operation's changes reach the screen. A run appends rows by the
// thousand and may start a file every few microseconds; the eye takes in a few changes a
// second, so the list and the progress bar are redrawn at most once per interval (the
// values they hold are always current) and once more when the operation ends.
class RepaintPace {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration kInterval = std::chrono::milliseconds(200);

    // How long until the next redraw is due; zero when it is due now.
    Clock::duration Wait() const {
        const Clock::time_point now = Clock::now();
        const Clock::time_point due = last_ + kInterval;
        return now >= due ? Clock::duration::zero() : due - now;
    }
    bool Due() const { return Wait() == Clock::duration::zero(); }
    void Drawn() { last_ = Clock::now(); }
    // The next change is drawn at once (the view was emptied, say).
    void Reset() { last_ = Clock::time_point(); }

    // Milliseconds for a timer, rounded up so that it never fires early.
    static int Milliseconds(Clock::duration wait) {
        return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(wait).count());
    }

  private:
    Clock::time_point last_{};
};

}  // namespace tarnwell

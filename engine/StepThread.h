#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace tarnwell {

// A thread of its own for the long steps of a run that holds an event loop (converting a
// document, opening an archive's member): the run's thread hands a step over and, while it
// goes on, keeps calling a wait function that lets the window answer, at most a few
// milliseconds apart. Steps run one at a time, in the order they came.
class StepThread {
  public:
    StepThread() = default;
    // Waits for the step under way, and any abandoned ones, to end.
    ~StepThread();
    StepThread(const StepThread&) = delete;
    StepThread& operator=(const StepThread&) = delete;

    // Runs `step` on the thread and returns when it has ended, throwing what it threw.
    // `wait` is called on this thread meanwhile. When `wait` throws (the user stops the
    // run), the step is asked to stop (StopAsked turns true on its thread) and what `wait`
    // threw is thrown: at once when the step is `abandonable` (it owns what it works on and
    // ends on its own later), else once the step has ended.
    void Run(std::function<void()> step, const std::function<void()>& wait, bool abandonable);

    // On the thread, from inside a step: whether the step was asked to stop.
    bool StopAsked() const;

    // How far apart the wait function is called at most.
    static constexpr std::chrono::milliseconds kWaitInterval{15};

  private:
    struct Step {
        std::function<void()> work;
        std::atomic<bool> stop{false};
        bool done = false;
        std::exception_ptr error;
    };
    void Loop();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::shared_ptr<Step>> queue_;
    std::shared_ptr<Step> current_;  // the step under way; read by StopAsked on the thread
    bool closing_ = false;
    std::thread thread_;  // started by the first step
};

}  // namespace tarnwell
